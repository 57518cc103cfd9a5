#pragma once

#include "CommandLine.h"
#include "DataSender.h"
#include "Installer.h"
#include "MessagePort.h"
#include "VersionResponse.h"
#include "WorkFolder.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace patchwell {

// Request numbers of the updater's window.
enum UpdaterMessage : std::uint32_t {
    kMsgStatusQuery = platform::kWmUser + 10,
    kMsgVersionQuery = platform::kWmUser + 11,
    kMsgDownload = platform::kWmUser + 12,
    kMsgInstall = platform::kWmUser + 13,
    kMsgQuit = platform::kWmUser + 15,
};

enum UpdaterStatus : int {
    kStatusNothingDone = 0,
    kStatusReady = 1,
    kStatusDownloading = 2,
    kStatusNoVersionKnown = 3,
    kStatusRequestFailed = 5,
    kStatusBadPackage = 6,
    kStatusNoUpdater = 7,
};

inline constexpr std::int64_t kVersionReplyValue = 123;
inline constexpr int kAttempts = 4;

// The first stage: a message window that answers status and version requests, downloads,
// checks and unpacks the package and starts the elevated second stage.
class Updater {
public:
    Updater(CommandLine args, WorkPaths paths, TransportSettings transport, platform::ProcessRunner& runner,
            Sleeper sleep);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    bool openWindow(std::string* error = nullptr);
    platform::PortHandle windowHandle() const { return m_port.handle(); }
    // Runs the message loop until the quit request.
    void run();
    // Thread-safe: ends the message loop after the requests already waiting.
    void requestQuit();

    std::int64_t handleMessage(const platform::PortMessage& message);

    int status() const { return m_status.load(); }
    bool downloaded() const { return m_downloaded.load(); }
    std::string newVersion() const;
    // True while a query or download thread is at work.
    bool working() const { return m_queryRunning.load() || m_downloadRunning.load(); }

    static std::string versionQueryUrl(const std::string& serviceUrl);
    static std::string packageUrl(const std::string& serviceUrl, const std::string& token);

private:
    void replyStatus();
    void sendVersionReply(const std::string& version);
    void postDownloadReply();
    std::int64_t install();

    void queryVersion();
    void downloadPackage();
    bool downloadAttempt();

    CommandLine m_args;
    WorkPaths m_paths;
    TransportSettings m_transport;
    platform::ProcessRunner& m_runner;
    Sleeper m_sleep;
    platform::MessagePortServer m_port;

    std::atomic<std::uint64_t> m_replyWindow;
    std::atomic<int> m_status{kStatusNothingDone};
    std::atomic<bool> m_downloaded{false};
    std::atomic<bool> m_cancel{false};

    mutable std::mutex m_versionMutex;
    VersionInfo m_version;

    std::atomic<bool> m_queryRunning{false};
    std::atomic<bool> m_downloadRunning{false};
    std::thread m_queryThread;
    std::thread m_downloadThread;
};

} // namespace patchwell
