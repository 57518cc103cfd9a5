#pragma once

// Helpers shared by the updater's tests: temporary folders, a local HTTPS update service,
// zips made on the spot, a client port that records replies and a runner that only records.

#include "FakeProcessRunner.h"
#include "MessagePort.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace patchwell::test {

using platform::test::TempDir;
using platform::test::waitUntil;

// Points HOME and the XDG folders at a temporary folder for each test.
class IsolatedHome : public ::testing::Test {
protected:
    void SetUp() override;
    TempDir m_home{"patchwell-test"};
    std::vector<std::unique_ptr<platform::test::ScopedEnv>> m_env;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);

struct ZipEntry {
    std::string name;
    std::string content;
    unsigned mode = 0100644; // full st_mode; 0120777 makes a link
};
// Makes a zip with Python's zipfile, names exactly as given.
void makeZip(const std::string& path, const std::vector<ZipEntry>& entries);

// The update service on 127.0.0.1 with a self-signed certificate made for this run.
class UpdateServer {
public:
    UpdateServer();
    ~UpdateServer();
    const std::string& url() const { return m_url; }        // https://127.0.0.1:<port>
    const std::string& caBundle() const { return m_cert; }  // trusts this server only
    std::string urlWithHost(const std::string& host) const; // same port, another name
    void setVersionBodies(const std::vector<std::string>& bodies);
    void addPackage(const std::string& token, const std::string& zipPath);
    void addRedirect(const std::string& from, const std::string& to);
    // The package for `token` becomes an answer without end.
    void serveEndless(const std::string& token);
    std::vector<std::string> requests() const;

private:
    TempDir m_root;
    std::string m_cert;
    std::string m_url;
    int m_port = 0;
    pid_t m_pid = -1;
};

std::string versionBody(const std::string& version, const std::string& token, const std::string& checksum,
                        const std::string& message = "successful");

// A reply window for the updater, served on its own thread.
class ClientPort {
public:
    ClientPort();
    ~ClientPort();
    platform::PortHandle handle() const { return m_server.handle(); }
    std::vector<platform::PortMessage> messages();
    bool waitForMessage(std::uint32_t message, std::uint64_t wParam,
                        std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    std::mutex m_mutex;
    std::vector<platform::PortMessage> m_messages;
    platform::MessagePortServer m_server;
    std::thread m_thread;
};

// Records starts and really runs what it is asked to run, so scripts execute.
struct RecordingRunner : platform::FakeProcessRunner {
    RecordingRunner() { runForReal = true; }
};

// Starts a program with stdout and stderr going to a file.
pid_t spawnCapturing(const std::vector<std::string>& argv, const std::string& outputFile);
// Starts a program with stdout and stderr going into a pipe whose read end lands in *readFd.
pid_t spawnPiped(const std::vector<std::string>& argv, int* readFd);
// Its exit code, or -1 when it has not ended within the limit (it is then killed).
int waitForExit(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(20));
int runCapturing(const std::vector<std::string>& argv, const std::string& outputFile);

} // namespace patchwell::test
