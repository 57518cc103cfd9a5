#include "Updater.h"

#include "DataSender.h"
#include "Package.h"
#include "PatchwellTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace patchwell::test {

namespace fs = std::filesystem;

namespace {

using platform::PortMessage;

// An updater in its first stage, with its message loop on a thread, talking to a real
// HTTPS update service and a recording reply window.
class UpdaterFixture : public IsolatedHome {
protected:
    void SetUp() override
    {
        IsolatedHome::SetUp();
        // The space and the quotes in the folder name make wrong splitting or quoting of the path
        // show up.
        m_install = m_home.path() + "/opt/Tavrin \"Lumo\"/";
        writeFile(m_install + "Patchwell", "installed updater");
    }
    // The updater has to go before the server, the client and m_slept, because its threads use
    // them until they are joined.
    void TearDown() override { stopUpdater(); }

    void startUpdater(int mode = 0, std::string caBundle = {}, std::string url = {})
    {
        m_server = std::make_unique<UpdateServer>();
        m_client = std::make_unique<ClientPort>();
        CommandLine args{mode, m_client->handle(), "1.0.1", "ThinkPad", m_install, {}, {}};
        m_paths = workPathsIn(m_home.path() + "/work/", 1700000000);
        fs::create_directories(m_paths.tempFolder);
        TransportSettings transport{url.empty() ? m_server->url() : url,
                                    caBundle.empty() ? m_server->caBundle() : caBundle, kDownloadLimit};
        m_updater = std::make_unique<Updater>(args, m_paths, transport, m_runner, [this](auto d) {
            std::lock_guard<std::mutex> lock(m_sleptMutex);
            m_slept.push_back(d);
        });
        std::string error;
        ASSERT_TRUE(m_updater->openWindow(&error)) << error;
        m_loop = std::thread([this] { m_updater->run(); });
    }
    // Ends the loop and waits for the workers, so counts and states are final.
    void stopUpdater()
    {
        if (m_loop.joinable()) {
            platform::portPost(m_updater->windowHandle(), {kMsgQuit, 0, 0, false, {}});
            m_loop.join();
        }
        m_updater.reset();
    }
    void post(std::uint32_t message, std::uint64_t wParam = 0, std::int64_t lParam = 0)
    {
        ASSERT_TRUE(platform::portPost(m_updater->windowHandle(), {message, wParam, lParam, false, {}}));
    }
    std::optional<std::int64_t> send(std::uint32_t message, std::uint64_t wParam = 0, std::int64_t lParam = 0)
    {
        return platform::portSend(m_updater->windowHandle(), {message, wParam, lParam, false, {}});
    }
    size_t countRequests(const std::string& prefix)
    {
        const auto all = m_server->requests();
        return std::count_if(all.begin(), all.end(),
                             [&](const std::string& r) { return r.rfind(prefix, 0) == 0; });
    }
    std::vector<PortMessage> repliesTo(std::uint64_t request)
    {
        std::vector<PortMessage> found;
        for (const auto& m : m_client->messages()) {
            if (m.wParam == request)
                found.push_back(m);
        }
        return found;
    }
    // Offers a package built from entries; the checksum is the package's own unless given.
    void offerPackage(const std::vector<ZipEntry>& entries, std::string checksum = {}, bool truncate = false)
    {
        const std::string zip = m_home.path() + "/offer.zip";
        makeZip(zip, entries);
        if (truncate)
            fs::resize_file(zip, fs::file_size(zip) / 2);
        m_server->addPackage("pkg-1", zip);
        m_server->addRedirect("moved one", "pkg-1");
        m_server->setVersionBodies(
            {versionBody("1.0.41", "moved one", checksum.empty() ? sha256Hex(zip) : checksum)});
    }
    void findVersionAndDownload()
    {
        post(kMsgVersionQuery, m_client->handle());
        ASSERT_TRUE(m_client->waitForMessage(platform::kWmCopyData, kMsgVersionQuery));
        ASSERT_TRUE(send(kMsgDownload, m_client->handle()).has_value());
    }
    static constexpr std::uint64_t kDownloadLimit = 4 << 20;
    static constexpr const char* kVersionPath = "/app/tavrin-lumo/api/versions/?";
    static constexpr const char* kPackagePath = "/app/tavrin-lumo/api/versions/pkg-1";

    std::string m_install;
    WorkPaths m_paths;
    RecordingRunner m_runner;
    std::mutex m_sleptMutex;
    std::vector<std::chrono::milliseconds> m_slept;
    std::unique_ptr<UpdateServer> m_server;
    std::unique_ptr<ClientPort> m_client;
    std::unique_ptr<Updater> m_updater;
    std::thread m_loop;
};

TEST_F(UpdaterFixture, EarlyRequestsAnswerFromTheStateAlone)
{
    startUpdater();
    // This request names the reply window; the later status query passes 0 and is still answered
    // there.
    post(kMsgStatusQuery, m_client->handle());
    ASSERT_TRUE(m_client->waitForMessage(platform::kWmCopyData, kMsgStatusQuery));
    // A download before any version is known: status 3, nothing fetched, nothing replied.
    EXPECT_EQ(send(kMsgDownload, m_client->handle()), 0);
    EXPECT_EQ(send(kMsgInstall, 0, 10), kInstallNothingDownloaded);
    post(kMsgStatusQuery);
    ASSERT_TRUE(waitUntil([&] { return repliesTo(kMsgStatusQuery).size() == 2; }));

    const auto status = repliesTo(kMsgStatusQuery);
    EXPECT_EQ(status[0].lParam, kStatusNothingDone);
    EXPECT_EQ(status[0].data, "abcd");
    EXPECT_EQ(status[1].lParam, kStatusNoVersionKnown);
    EXPECT_TRUE(m_runner.started.empty());
    EXPECT_TRUE(m_server->requests().empty());
    EXPECT_TRUE(repliesTo(kMsgDownload).empty());
}

TEST_F(UpdaterFixture, NewVersionIsRepliedAfterIgnoringBadResponses)
{
    startUpdater();
    // Three bodies are rejected: broken JSON, a message other than "successful" and an array. They
    // use up three of the four attempts, so the version arrives with the last one allowed.
    m_server->setVersionBodies(
        {"{not json", versionBody("9.9", "t", "c", "failed"), "[1,2]", versionBody("1.0.41", "t", "c")});
    post(kMsgVersionQuery, m_client->handle());
    ASSERT_TRUE(m_client->waitForMessage(platform::kWmCopyData, kMsgVersionQuery));
    EXPECT_EQ(countRequests(kVersionPath), 4u);
    // The same count with the full query string shows that all four requests carried these fields
    // in this order.
    EXPECT_EQ(countRequests(std::string(kVersionPath) +
                            "deviceId=1235&os=windows&platform=x86&region=cn&channel=line"),
              4u);

    // Known now: the next query is answered without asking the service.
    post(kMsgVersionQuery);
    ASSERT_TRUE(waitUntil([&] { return repliesTo(kMsgVersionQuery).size() == 2; }));
    for (const auto& reply : repliesTo(kMsgVersionQuery)) {
        EXPECT_EQ(reply.message, platform::kWmCopyData);
        EXPECT_EQ(reply.lParam, kVersionReplyValue);
        EXPECT_EQ(reply.data, "1.0.41"); // no terminating zero
    }
    // Stopping joins any query thread the second request could have started, so the count below is
    // final.
    stopUpdater();
    EXPECT_EQ(countRequests(kVersionPath), 4u);
}

TEST_F(UpdaterFixture, UnsuccessfulResponsesAreTriedFourTimesThenSilence)
{
    startUpdater();
    m_server->setVersionBodies({versionBody("1.0.41", "t", "c", "busy")});
    post(kMsgVersionQuery, m_client->handle());
    // Right after the post, working() may still be false because the request has not been handled.
    // Waiting for four requests as well keeps the test from going on too early.
    ASSERT_TRUE(waitUntil([&] { return countRequests(kVersionPath) >= 4 && !m_updater->working(); }));
    stopUpdater();
    EXPECT_EQ(countRequests(kVersionPath), 4u);
    EXPECT_TRUE(repliesTo(kMsgVersionQuery).empty());
}

TEST_F(UpdaterFixture, UntrustedCertificateOrWrongHostNameFailsEveryAttempt)
{
    UpdateServer other; // its certificate is not the one we trust
    // The updater trusts the other server's certificate, while the service it is given is
    // m_server.
    startUpdater(0, other.caBundle());
    m_server->setVersionBodies({versionBody("1.0.41", "t", "c")});

    DataTo request;
    request.url = Updater::versionQueryUrl(m_server->url());
    // This exchange must succeed, or the failures that follow would prove nothing about
    // certificates.
    EXPECT_TRUE(DataSender({m_server->url(), m_server->caBundle()}).exchange(request).has_value());
    EXPECT_FALSE(DataSender({m_server->url(), other.caBundle()}).exchange(request).has_value());
    // Here the certificate is the trusted one, but the name in the URL is not the one it was made
    // for.
    request.url = Updater::versionQueryUrl(m_server->urlWithHost("localhost"));
    EXPECT_FALSE(DataSender({m_server->url(), m_server->caBundle()}).exchange(request).has_value());

    post(kMsgVersionQuery, m_client->handle());
    ASSERT_TRUE(send(kMsgStatusQuery).has_value()); // handled in order: the query has started
    ASSERT_TRUE(waitUntil([&] { return !m_updater->working(); }));
    EXPECT_EQ(countRequests(kVersionPath), 1u); // only the trusted exchange above got through
    EXPECT_TRUE(repliesTo(kMsgVersionQuery).empty());
}

// The mode goes into the updater's command line. Downloading works the same in both cases; only
// the answer to the install request differs.
struct InstallCase {
    const char* label;
    int mode;
    std::int64_t expectedResult;
    bool secondStageStarted;
};

// GoogleTest finds this overload by the argument's type and prints the label instead of the raw
// bytes of the struct.
void PrintTo(const InstallCase& c, std::ostream* os)
{
    *os << c.label;
}

class UpdaterInstall : public UpdaterFixture, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(UpdaterInstall, DownloadsVerifiesUnpacksThenInstalls)
{
    startUpdater(GetParam().mode);
    // The package can be offered only now, because startUpdater creates the server.
    offerPackage(
        {{"Patchwell", "new updater", 0100755}, {"bin/TavrinLumo", "gui", 0100755}, {"post.sh", "exit 0"}});
    findVersionAndDownload();
    ASSERT_TRUE(m_client->waitForMessage(kMsgDownload, kMsgDownload));
    // No waiting is needed: the status is set before the download reply is posted.
    EXPECT_EQ(m_updater->status(), kStatusReady);
    EXPECT_EQ(readFile(m_paths.unpackFolder + "bin/TavrinLumo"), "gui");
    EXPECT_EQ(readFile(m_paths.unpackFolder + "Patchwell"), "new updater");

    // Downloaded already: answered at once, nothing fetched again.
    EXPECT_TRUE(send(kMsgDownload).has_value());
    ASSERT_TRUE(waitUntil([&] { return repliesTo(kMsgDownload).size() == 2; }));
    EXPECT_EQ(countRequests(kPackagePath), 1u);

    // The handler returns after the second stage was started and the unpacked folder removed, so
    // both can be checked at once.
    EXPECT_EQ(send(kMsgInstall, 0, 10), GetParam().expectedResult);
    if (GetParam().secondStageStarted) {
        // Root runs the installed updater on the download it checks itself; nothing unpacked in
        // the user's folder is left for it to run.
        ASSERT_EQ(m_runner.started.size(), 1u);
        EXPECT_EQ(m_runner.started[0], secondStageCommand("1.0.1", "ThinkPad", m_install, m_paths.packageFile,
                                                          sha256Hex(m_home.path() + "/offer.zip")));
        m_loop.join(); // the first stage ends by itself
        EXPECT_FALSE(fs::exists(m_paths.unpackFolder));
        EXPECT_NE(std::find(m_slept.begin(), m_slept.end(), std::chrono::milliseconds(1000)), m_slept.end());
    } else {
        EXPECT_TRUE(m_runner.started.empty());
    }
}

// The labels become part of the test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Modes, UpdaterInstall,
                         ::testing::Values(InstallCase{"firstStage", 0, kInstallStarted, true},
                                           InstallCase{"notFirstStage", 2, kInstallNotSecondStage, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(UpdaterFixture, PackageWithoutUpdaterGetsTheInstalledOne)
{
    startUpdater();
    // Without Patchwell in the zip, the text read below can only be the one SetUp wrote into the
    // install folder.
    offerPackage({{"bin/TavrinLumo", "gui"}});
    findVersionAndDownload();
    ASSERT_TRUE(m_client->waitForMessage(kMsgDownload, kMsgDownload));
    EXPECT_EQ(readFile(m_paths.unpackFolder + "Patchwell"), "installed updater");
}

struct FailedDownload {
    const char* label;
    std::vector<ZipEntry> entries; // empty: the service has no package
    bool truncate;
    bool wrongChecksum;
    bool installedUpdaterMissing;
    int expectedStatus;
    bool endless = false; // the service sends bytes until the updater stops taking them
};

void PrintTo(const FailedDownload& c, std::ostream* os)
{
    *os << c.label;
}

class UpdaterDownloadFails : public UpdaterFixture, public ::testing::WithParamInterface<FailedDownload> {};

TEST_P(UpdaterDownloadFails, SetsTheStatusAfterFourAttemptsAndSendsNothing)
{
    const FailedDownload& c = GetParam();
    if (c.installedUpdaterMissing)
        fs::remove(m_install + "Patchwell");
    startUpdater();
    if (c.endless)
        m_server->serveEndless("pkg-1");
    if (c.entries.empty())
        m_server->setVersionBodies({versionBody("1.0.41", "pkg-1", std::string(64, 'a'))});
    else
        offerPackage(c.entries, c.wrongChecksum ? std::string(64, 'a') : std::string(), c.truncate);
    findVersionAndDownload();
    ASSERT_TRUE(waitUntil([&] { return countRequests(kPackagePath) >= 4 && !m_updater->working(); }));

    EXPECT_EQ(countRequests(kPackagePath), 4u);
    EXPECT_EQ(m_updater->status(), c.expectedStatus);
    EXPECT_FALSE(m_updater->downloaded());
    EXPECT_TRUE(repliesTo(kMsgDownload).empty());
    EXPECT_FALSE(fs::exists(m_home.path() + "/work/evil.txt"));
    EXPECT_FALSE(fs::exists(m_home.path() + "/evil.txt"));
    EXPECT_FALSE(fs::exists(m_paths.unpackFolder + "Patchwell"));
    // Nothing of a package turned down stays in the work folder.
    EXPECT_FALSE(fs::exists(m_paths.packageFile));
}

INSTANTIATE_TEST_SUITE_P(
    Packages, UpdaterDownloadFails,
    ::testing::Values(
        FailedDownload{"missing", {}, false, false, false, kStatusRequestFailed},
        FailedDownload{"wrongChecksum", {{"Patchwell", "x"}}, false, true, false, kStatusBadPackage},
        FailedDownload{
            "truncated", {{"Patchwell", std::string(5000, 'x')}}, true, false, false, kStatusBadPackage},
        FailedDownload{"escapingEntry",
                       {{"Patchwell", "x"}, {"../evil.txt", "x"}, {"../../evil.txt", "x"}},
                       false,
                       false,
                       false,
                       kStatusBadPackage},
        FailedDownload{
            "noUpdaterAnywhere", {{"bin/TavrinLumo", "gui"}}, false, false, true, kStatusNoUpdater},
        FailedDownload{"endless", {}, false, false, false, kStatusRequestFailed, true}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

} // namespace patchwell::test
