#include "Updater.h"

#include "Package.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace patchwell {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kThreadStartDelay{1000};
constexpr std::chrono::milliseconds kQuitDelay{1000};
// Replies are sent; a client that does not pump its port must not hang us.
constexpr std::chrono::milliseconds kReplyTimeout{2000};
constexpr const char* kVersionsPath = "/app/tavrin-lumo/api/versions/";

// kVersionsPath begins with a slash, so the service URL must lose its own or the joined path would
// hold two.
std::string withoutTrailingSlash(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

// The token comes from the network; escaped, it can only name a package, never another path.
std::string percentEncoded(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned, a byte above 127 still gives table indexes from 0 to 15 and a valid
    // argument for isalnum. A space, 0x20, becomes %20, so "moved one" turns into "moved%20one".
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

void startWorker(std::atomic<bool>& running, std::thread& thread, std::function<void()> work)
{
    // exchange sets the flag and reads its old value in one step, so a request that comes while
    // the worker runs starts nothing.
    if (running.exchange(true))
        return;
    // Assigning to a std::thread that is still joinable would end the process through
    // std::terminate.
    if (thread.joinable())
        thread.join(); // the previous run has finished: it cleared the flag as its last step
    thread = std::thread([&running, work = std::move(work)] {
        work();
        running.store(false);
    });
}

} // namespace

Updater::Updater(CommandLine args, WorkPaths paths, TransportSettings transport,
                 platform::ProcessRunner& runner, Sleeper sleep)
    : m_args(std::move(args)), m_paths(std::move(paths)), m_transport(std::move(transport)), m_runner(runner),
      m_sleep(std::move(sleep)), m_port([this](const platform::PortMessage& m) { return handleMessage(m); }),
      m_replyWindow(m_args.replyWindow)
{
}

// The workers use this object's members, so both must end before these are destroyed. The flag is
// set first to keep the retry loops from beginning another attempt.
Updater::~Updater()
{
    m_cancel.store(true);
    if (m_queryThread.joinable())
        m_queryThread.join();
    if (m_downloadThread.joinable())
        m_downloadThread.join();
}

bool Updater::openWindow(std::string* error)
{
    return m_port.open(error);
}

void Updater::run()
{
    m_port.run();
}

void Updater::requestQuit()
{
    m_port.postToSelf({kMsgQuit, 0, 0, false, {}});
}

std::string Updater::newVersion() const
{
    std::lock_guard<std::mutex> lock(m_versionMutex);
    return m_version.newVersion;
}

std::string Updater::versionQueryUrl(const std::string& serviceUrl)
{
    return withoutTrailingSlash(serviceUrl) + kVersionsPath +
           "?deviceId=1235&os=windows&platform=x86&region=cn&channel=line";
}

std::string Updater::packageUrl(const std::string& serviceUrl, const std::string& token)
{
    return withoutTrailingSlash(serviceUrl) + kVersionsPath + percentEncoded(token);
}

std::int64_t Updater::handleMessage(const platform::PortMessage& message)
{
    // A request with wParam 0 keeps the reply window of an earlier one.
    const bool isRequest = message.message >= kMsgStatusQuery && message.message <= kMsgQuit;
    if (isRequest && message.wParam != 0)
        m_replyWindow.store(message.wParam);

    switch (message.message) {
    case kMsgStatusQuery:
        replyStatus();
        return 0;
    case kMsgVersionQuery:
        if (const std::string version = newVersion(); !version.empty())
            sendVersionReply(version);
        else
            startWorker(m_queryRunning, m_queryThread, [this] { queryVersion(); });
        return 0;
    case kMsgDownload:
        if (newVersion().empty())
            m_status.store(kStatusNoVersionKnown);
        else if (m_downloaded.load())
            postDownloadReply();
        else
            startWorker(m_downloadRunning, m_downloadThread, [this] { downloadPackage(); });
        return 0;
    case kMsgInstall:
        return install();
    case kMsgQuit:
        m_port.stop();
        return 0;
    default:
        return 0;
    }
}

void Updater::replyStatus()
{
    // Status and version replies are both kWmCopyData; wParam tells the client which request is
    // answered.
    const platform::PortMessage reply{platform::kWmCopyData, kMsgStatusQuery, m_status.load(), true, "abcd"};
    platform::portSend(m_replyWindow.load(), reply, kReplyTimeout);
}

void Updater::sendVersionReply(const std::string& version)
{
    const platform::PortMessage reply{platform::kWmCopyData, kMsgVersionQuery, kVersionReplyValue, true,
                                      version};
    platform::portSend(m_replyWindow.load(), reply, kReplyTimeout);
}

void Updater::postDownloadReply()
{
    platform::portPost(m_replyWindow.load(), {kMsgDownload, kMsgDownload, 0, false, {}});
}

std::int64_t Updater::install()
{
    // A missing download is reported before the mode is looked at, so it wins when both refusals
    // apply.
    if (!m_downloaded.load())
        return kInstallNothingDownloaded;
    if (m_args.mode != 0)
        return kInstallNotSecondStage;
    std::string checksum;
    {
        std::lock_guard<std::mutex> lock(m_versionMutex);
        checksum = m_version.checksum;
    }
    const auto command = secondStageCommand(m_args.version, m_args.family, m_args.installFolder,
                                            m_paths.packageFile, checksum);
    if (!m_runner.startDetached(command))
        std::fprintf(stderr, "Failed to create worker process!\n");
    // The second stage works from the package alone; our unpacked copy has served its purpose.
    std::error_code ec;
    fs::remove_all(m_paths.unpackFolder, ec);
    m_sleep(kQuitDelay);
    // The quit is only queued, so the result below is returned before the loop gets to it.
    requestQuit();
    return kInstallStarted;
}

void Updater::queryVersion()
{
    m_sleep(kThreadStartDelay);
    // A failed exchange or a body that does not parse uses up an attempt. So does a parsed answer
    // without a new version, though it is stored.
    for (int attempt = 0; attempt < kAttempts && !m_cancel.load(); ++attempt) {
        DataSender sender(m_transport, &m_cancel);
        DataTo request;
        request.url = versionQueryUrl(m_transport.serviceUrl);
        const auto response = sender.exchange(request);
        const auto info = response ? parseVersionResponse(response->body) : std::nullopt;
        if (!info)
            continue;
        {
            // The lock covers only the copy: the reply may wait up to two seconds for the client,
            // and the loop needs this mutex to answer requests.
            std::lock_guard<std::mutex> lock(m_versionMutex);
            m_version = *info;
        }
        if (!info->newVersion.empty()) {
            sendVersionReply(info->newVersion);
            return;
        }
    }
}

void Updater::downloadPackage()
{
    m_sleep(kThreadStartDelay);
    m_status.store(kStatusDownloading);
    // When every attempt fails, the status stays as the last one left it, and a later request may
    // start four more.
    for (int attempt = 0; attempt < kAttempts && !m_cancel.load(); ++attempt) {
        if (downloadAttempt()) {
            // The flag is set before the client hears of the download, so an install request sent
            // in answer finds it.
            m_downloaded.store(true);
            m_status.store(kStatusReady);
            postDownloadReply();
            return;
        }
    }
}

bool Updater::downloadAttempt()
{
    std::string token;
    std::string checksum;
    {
        std::lock_guard<std::mutex> lock(m_versionMutex);
        token = m_version.token;
        checksum = m_version.checksum;
    }
    {
        DataSender sender(m_transport, &m_cancel);
        sender.setFailureAction([this](const DataTo&) { m_status.store(kStatusRequestFailed); });
        DataTo request;
        request.url = packageUrl(m_transport.serviceUrl, token);
        request.filePath = m_paths.packageFile;
        sender.exchange(request);
    }
    std::error_code ec;
    if (!fs::is_regular_file(m_paths.packageFile, ec))
        return false;
    // A package we turn down is of no use to anyone: it leaves the work folder at once.
    const auto reject = [this, &ec](int status) {
        fs::remove(m_paths.packageFile, ec);
        m_status.store(status);
        return false;
    };
    if (!packageMatchesChecksum(m_paths.packageFile, checksum)) {
        std::fprintf(stderr, "the package does not match its checksum\n");
        return reject(kStatusBadPackage);
    }
    // Each attempt unpacks into an empty folder, so nothing of a rejected package survives.
    fs::remove_all(m_paths.unpackFolder, ec);
    fs::create_directories(m_paths.unpackFolder, ec);
    if (const UnpackResult unpacked = unpackPackage(m_paths.packageFile, m_paths.unpackFolder);
        unpacked != UnpackResult::Ok) {
        std::fprintf(stderr, "the package cannot be unpacked (%d)\n", static_cast<int>(unpacked));
        fs::remove_all(m_paths.unpackFolder, ec);
        return reject(kStatusBadPackage);
    }
    if (fs::is_regular_file(m_paths.unpackFolder + kUpdaterFileName, ec))
        return true;
    if (copyUpdaterFiles(m_args.installFolder, m_paths.unpackFolder))
        return true;
    fs::remove_all(m_paths.unpackFolder, ec);
    return reject(kStatusNoUpdater);
}

} // namespace patchwell
