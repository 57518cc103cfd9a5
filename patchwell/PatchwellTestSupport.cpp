/*
 * Gives the updater's tests real surroundings: a private home, child processes, zip files, a local
 * HTTPS update service and a port that records messages. Children start through spawnWithOutput
 * and are reaped by waitForExit, on which makeZip and UpdateServer build. UpdateServer and its
 * Python process exchange everything but signals through files under m_root: the test writes what
 * to serve, the service writes its port and its request log. ClientPort receives on a thread of
 * its own, so its message list is touched only under m_mutex.
 */
#include "PatchwellTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <unistd.h>

// Handed to posix_spawn, so children see the variables the test has set, such as those of
// IsolatedHome.
extern char** environ;

namespace patchwell::test {

namespace {

// An absolute path is needed because posix_spawn, unlike posix_spawnp, does not search PATH.
constexpr const char* kPython = "/usr/bin/python3";

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    // Unsigned on purpose: as a signed char a UTF-8 byte would be negative, fall below 0x20 and be
    // escaped as a control character.
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace

void IsolatedHome::SetUp()
{
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const std::string folder = m_home.path() + "/" + name;
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        // Kept in m_env so the settings outlast this function; a local would undo them before the
        // test body starts.
        m_env.push_back(std::make_unique<platform::test::ScopedEnv>(name, folder));
    }
}

void writeFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so another process can read the
    // whole content once this returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A missing file reads as an empty string, which lets tests poll for output before the child has
// created its file.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// Starts argv[0] with stdout and stderr set up by addOutput.
pid_t spawnWithOutput(const std::vector<std::string>& argv,
                      const std::function<void(posix_spawn_file_actions_t*)>& addOutput)
{
    // The pointers refer to the caller's strings, so argv must outlive the spawn. It must not be
    // empty, as args[0] is the program.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    addOutput(&actions);
    // File actions run in the order added, so stdout is already redirected when stderr is made a
    // copy of it. The other way round stderr would go to the test's own stdout.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // Returns an error number and leaves errno alone; after a failure pid has no defined value,
    // hence the -1.
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

} // namespace

pid_t spawnCapturing(const std::vector<std::string>& argv, const std::string& outputFile)
{
    return spawnWithOutput(argv, [&](posix_spawn_file_actions_t* actions) {
        // The child opens the file itself. Truncating clears an earlier run's output, which could
        // otherwise pass for the new child's first line.
        posix_spawn_file_actions_addopen(actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    });
}

// The caller owns *readFd and has to close it. The parent's write end is closed right after the
// spawn, so the reader sees the end of the output once the child has gone.
pid_t spawnPiped(const std::vector<std::string>& argv, int* readFd)
{
    int fds[2];
    // Close-on-exec keeps both original ends out of the child; the copy dup2 makes as its stdout
    // does not inherit the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = spawnWithOutput(argv, [&](posix_spawn_file_actions_t* actions) {
        posix_spawn_file_actions_adddup2(actions, fds[1], 1);
    });
    ::close(fds[1]);
    *readFd = fds[0];
    return pid;
}

// Gives the exit code, or -1 when the child was ended by a signal or ran past the limit. A late
// child is killed and then reaped, so none is left as a zombie.
int waitForExit(pid_t pid, std::chrono::milliseconds limit)
{
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child still runs, so only the pid itself means it
    // has ended.
    const bool ended = waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runCapturing(const std::vector<std::string>& argv, const std::string& outputFile)
{
    const pid_t pid = spawnCapturing(argv, outputFile);
    return pid > 0 ? waitForExit(pid) : -1;
}

void makeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    std::string entryList = "[";
    for (const ZipEntry& entry : entries) {
        // A size above 1 means something follows the opening bracket, so a comma is due. One entry
        // with mode 0100755 gives [["Patchwell","new",33261]], the mode in decimal because JSON
        // has no octal numbers.
        entryList += (entryList.size() > 1 ? "," : "") + std::string("[") + jsonString(entry.name) + "," +
                     jsonString(entry.content) + "," + std::to_string(entry.mode) + "]";
    }
    entryList += "]";
    // Creator system 3 is Unix, and the upper 16 bits of the external attributes then hold the
    // file mode, which is how set-id bits get into a test package. The fixed date gives the
    // entries a known time.
    const std::string script = "import json,sys,zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                               "    for name, content, mode in json.loads(sys.argv[2]):\n"
                               "        info = zipfile.ZipInfo(name, (2021, 6, 15, 10, 30, 0))\n"
                               "        info.create_system = 3\n"
                               "        info.external_attr = mode << 16\n"
                               "        info.compress_type = zipfile.ZIP_DEFLATED\n"
                               "        z.writestr(info, content)\n";
    // A fatal failure here leaves only makeZip; the calling test goes on.
    ASSERT_EQ(runCapturing({kPython, "-c", script, path, entryList}, path + ".log"), 0)
        << readFile(path + ".log");
}

UpdateServer::UpdateServer()
{
    m_cert = m_root.path() + "/cert.pem";
    const std::string key = m_root.path() + "/key.pem";
    const int made =
        runCapturing({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                      "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", m_cert, "-days", "1",
                      "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                     m_root.path() + "/openssl.log");
    EXPECT_EQ(made, 0) << readFile(m_root.path() + "/openssl.log");
    std::filesystem::create_directories(m_root.path() + "/packages");
    m_pid = spawnCapturing({kPython, LUMO_UPDATE_SERVICE, "serve", m_root.path(), m_cert, key},
                           m_root.path() + "/server.log");
    const std::string portFile = m_root.path() + "/port";
    // The port file is the sign that the service is up. If it never appears the port is 0 and the
    // failure is reported with the server's log.
    const bool up = m_pid > 0 && waitUntil([&] { return std::filesystem::exists(portFile); });
    EXPECT_TRUE(up) << readFile(m_root.path() + "/server.log");
    m_port = up ? std::atoi(readFile(portFile).c_str()) : 0;
    m_url = urlWithHost("127.0.0.1");
}

UpdateServer::~UpdateServer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // Ends the process before the members, and with them m_root, are destroyed; waitForExit
        // kills it if SIGTERM has not worked within five seconds.
        waitForExit(m_pid, std::chrono::seconds(5));
    }
}

std::string UpdateServer::urlWithHost(const std::string& host) const
{
    return "https://" + host + ":" + std::to_string(m_port);
}

// Each body is stored as a JSON string, not as nested JSON, so a body that is not valid JSON can
// be served too.
void UpdateServer::setVersionBodies(const std::vector<std::string>& bodies)
{
    std::string list = "[";
    for (const std::string& body : bodies)
        list += (list.size() > 1 ? "," : "") + jsonString(body);
    writeFile(m_root.path() + "/versions.json", list + "]");
}

void UpdateServer::addPackage(const std::string& token, const std::string& zipPath)
{
    std::filesystem::copy_file(zipPath, m_root.path() + "/packages/" + token,
                               std::filesystem::copy_options::overwrite_existing);
}

void UpdateServer::addRedirect(const std::string& from, const std::string& to)
{
    // The file holds a single pair, so a second call replaces the first redirect.
    writeFile(m_root.path() + "/redirects.json", "{" + jsonString(from) + ":" + jsonString(to) + "}");
}

void UpdateServer::serveEndless(const std::string& token)
{
    writeFile(m_root.path() + "/endless.json", "[" + jsonString(token) + "]");
}

std::vector<std::string> UpdateServer::requests() const
{
    // Stays empty while the service has not yet written a log.
    std::vector<std::string> lines;
    std::istringstream log(readFile(m_root.path() + "/requests.log"));
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

std::string versionBody(const std::string& version, const std::string& token, const std::string& checksum,
                        const std::string& message)
{
    return "{\"message\":" + jsonString(message) + ",\"result\":{\"token\":" + jsonString(token) +
           ",\"notified\":true,\"upgradeMode\":\"silent\",\"newVersion\":" + jsonString(version) +
           ",\"checksum\":" + jsonString(checksum) + "}}";
}

// The handler runs on m_thread while the test reads from its own, hence the lock.
ClientPort::ClientPort()
    : m_server([this](const platform::PortMessage& message) {
          std::lock_guard<std::mutex> lock(m_mutex);
          m_messages.push_back(message);
          return 0;
      })
{
    std::string error;
    // Opened before the thread starts, so a failure is reported in the test that made the port.
    EXPECT_TRUE(m_server.open(&error)) << error;
    m_thread = std::thread([this] { m_server.run(); });
}

ClientPort::~ClientPort()
{
    m_server.stop();
    // stop() has to come first, or run() would not return and the join would wait for ever.
    // Destroying a thread that was not joined would end the program.
    m_thread.join();
}

std::vector<platform::PortMessage> ClientPort::messages()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy made under the lock, so callers can walk it while more messages arrive.
    return m_messages;
}

// Searches all messages received so far and removes none, so one that came before the call, or
// already met an earlier wait, counts at once.
bool ClientPort::waitForMessage(std::uint32_t message, std::uint64_t wParam, std::chrono::milliseconds limit)
{
    return waitUntil(
        [&] {
            for (const auto& m : messages()) {
                if (m.message == message && m.wParam == wParam)
                    return true;
            }
            return false;
        },
        limit);
}

} // namespace patchwell::test
