// The update client against the real updater and a local HTTPS update service, in private
// home, configuration, cache and runtime folders.

#include "VersionManager.h"

#include "ConfirmUpdateWgt.h"
#include "Package.h"
#include "PackageDownloadingWgt.h"
#include "PatchwellTestSupport.h"
#include "StartUpdateExeThread.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <signal.h>
#include <sstream>

namespace update_client {
namespace {

namespace fs = std::filesystem;
using patchwell::test::ClientPort;
using patchwell::test::makeZip;
using patchwell::test::readFile;
using patchwell::test::UpdateServer;
using patchwell::test::versionBody;
using patchwell::test::writeFile;

// Upper limit for the event-loop waits, in milliseconds. A wait returns as soon as its condition
// holds, so a passing run does not take this long.
constexpr int kWaitMs = 30000;
// Sent to the updater's port with the asker's own handle in the second field. The answer comes
// back as a kWmCopyData message tagged with this same code, and its lParam carries the status.
constexpr std::uint32_t kMsgStatusQuery = platform::kWmUser + 10;
constexpr int kStatusBadPackage = 6;

// Creates the one QApplication the process may have and keeps it for the tests that follow.
// QApplication holds references to argc and argv for its whole life, so both are static rather
// than locals that would vanish on return. The object is left undeleted on purpose: widgets of
// later tests need it.
void ensureApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "lumo-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// A port counts as alive while its path exists in the file system. A handle of 0 stands for no
// port and reads as not alive, so a wait for the end of a port that never existed finishes at
// once.
bool portAlive(platform::PortHandle handle)
{
    return handle != 0 && fs::exists(platform::portPath(handle));
}

class VersionManagerTest : public patchwell::test::IsolatedHome {
protected:
    void SetUp() override
    {
        IsolatedHome::SetUp();
        ensureApplication();
        m_manager = std::make_unique<VersionManager>(nullptr, QStringLiteral(LUMO_APP_DIR "/Patchwell"),
                                                     QString::fromStdString(m_home.path() + "/install/"));
        ASSERT_NE(m_manager->replyPort(), 0u);
        m_replyPorts.push_back(platform::portPath(m_manager->replyPort()));
    }

    void TearDown() override
    {
        // Every updater the test started ends before its folders go.
        const platform::PortHandle updater = m_manager->updaterWindow();
        m_manager->quitUpdater();
        EXPECT_TRUE(patchwell::test::waitUntil([&] { return !portAlive(updater); }));
        m_manager.reset();
        // Start-ups let go of quit their updaters themselves.
        EXPECT_TRUE(patchwell::test::waitUntil([] { return StartUpdateExeThread::running() == 0; }));
        EXPECT_TRUE(patchwell::test::waitUntil([&] { return updaterPorts() == 0; }));
    }

    // Offers version 1.0.41 with a package holding one file, under the checksum given (its own
    // when empty), and points the updater's settings at the service.
    void offerPackage(UpdateServer& server, const std::string& checksum = {})
    {
        const std::string zip = m_home.path() + "/package.zip";
        // The mode 0100755 describes a regular file with execute permission, as the program in a
        // package needs; NEWS.txt keeps the default mode.
        makeZip(zip, {{"Patchwell", "new", 0100755}, {"NEWS.txt", "1.0.41"}});
        server.addPackage("tok", zip);
        // An empty checksum argument means the digest of the zip just written, so the offer is
        // valid. A given one is published unchanged, which lets a test announce a digest that does
        // not match.
        server.setVersionBodies(
            {versionBody("1.0.41", "tok", checksum.empty() ? patchwell::sha256Hex(zip) : checksum)});
        // Call this before the check starts the updater, so that the address and the certificate
        // bundle of the local service are already in the settings.
        writeFile(m_home.path() + "/XDG_CONFIG_HOME/Tavrin/TavrinLumo.conf",
                  "[General]\nupdateServiceUrl=" + server.url() + "\nupdateCaBundle=" + server.caBundle() +
                      "\n");
    }

    // Ports in the runtime directory other than the reply ports of our managers.
    int updaterPorts() const
    {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(m_home.path() + "/XDG_RUNTIME_DIR")) {
            const std::string name = entry.path().filename().string();
            count += name.rfind("lumo-port-", 0) == 0 &&
                     std::find(m_replyPorts.begin(), m_replyPorts.end(), entry.path()) == m_replyPorts.end();
        }
        return count;
    }

    std::unique_ptr<VersionManager> m_manager;
    std::vector<std::string> m_replyPorts;
};

TEST_F(VersionManagerTest, AnEmptyVersionReplyDoesNothing)
{
    QSignalSpy detected(m_manager.get(), &VersionManager::sigNewVersionDetected);
    // The two messages differ only in their text, so the empty text alone must account for any
    // difference in how they are handled.
    const platform::PortMessage empty{platform::kWmCopyData, kMsgVersionQuery, 123, true, {}};
    const platform::PortMessage newer{platform::kWmCopyData, kMsgVersionQuery, 123, true, "1.0.41"};
    ASSERT_TRUE(platform::portPost(m_manager->replyPort(), empty));
    ASSERT_TRUE(platform::portPost(m_manager->replyPort(), newer));
    // The second reply is handled after the first: once it is, the first had its chance.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detected.isEmpty(); }, kWaitMs));
    // One more pass of the event loop lets a signal still queued arrive before the count. Had the
    // empty reply been reported too, the count would be 2 instead of 1.
    QTest::qWait(0);
    ASSERT_EQ(detected.size(), 1);
    EXPECT_TRUE(detected.first().first().toBool());
}

TEST_F(VersionManagerTest, PressingUpdateTwiceStartsAFreshUpdaterAndQuitsThePreviousOne)
{
    m_manager->onUpdateBtnClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_manager->updaterWindow() != 0; }, kWaitMs));
    EXPECT_TRUE(m_manager->downloadingWindow()->isVisible());
    const platform::PortHandle first = m_manager->updaterWindow();
    EXPECT_TRUE(portAlive(first));

    m_manager->onUpdateBtnClicked();
    // The new handle must differ from both 0 and the first one: right after the second press the
    // manager may report no updater yet, or still the old one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_manager->updaterWindow() != 0 && m_manager->updaterWindow() != first; }, kWaitMs));
    EXPECT_TRUE(portAlive(m_manager->updaterWindow()));
    EXPECT_TRUE(patchwell::test::waitUntil([&] { return !portAlive(first); }));

    // Cancelling the download ends the updater as well.
    const platform::PortHandle second = m_manager->updaterWindow();
    // The click runs its slots before it returns, so the hidden window and the cleared handle are
    // checked at once. Only the end of the other process has to be waited for.
    m_manager->downloadingWindow()->cancelButton()->click();
    EXPECT_FALSE(m_manager->downloadingWindow()->isVisible());
    EXPECT_EQ(m_manager->updaterWindow(), 0u);
    EXPECT_TRUE(patchwell::test::waitUntil([&] { return !portAlive(second); }));
}

// The start-up check: a newer version is found, downloaded and verified, and the user is asked;
// "以后再说" hands the news to the settings page.
TEST_F(VersionManagerTest, AutomaticCheckDownloadsANewerVersionAndAsksToInstall)
{
    UpdateServer server;
    offerPackage(server);
    QSignalSpy detected(m_manager.get(), &VersionManager::sigNewVersionDetected);
    QSignalSpy downloaded(m_manager.get(), &VersionManager::sigNewVersionDownloded);
    QObject::connect(m_manager.get(), &VersionManager::sigNewVersionDetected, m_manager.get(),
                     [&](bool newer) {
                         if (newer)
                             m_manager->downloadNewVersion();
                     });
    // A package left from an earlier update goes before the new one comes.
    const std::string work = m_home.path() + "/XDG_CACHE_HOME/TavrinLumo/update/";
    writeFile(work + "viduviruviviz-1/old.txt", "old");

    m_manager->CheckExistNewVersion();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_manager->confirmWindow() && m_manager->confirmWindow()->isVisible(); }, kWaitMs));
    EXPECT_EQ(detected.size(), 1);
    EXPECT_TRUE(detected.first().first().toBool());
    EXPECT_TRUE(m_manager->finished());
    EXPECT_TRUE(
        m_manager->confirmWindow()->messageLabel()->text().contains(QStringLiteral("Install it now?")));
    EXPECT_FALSE(fs::exists(work + "viduviruviviz-1"));

    m_manager->confirmWindow()->cancelButton()->click();
    EXPECT_FALSE(m_manager->confirmWindow()->isVisible());
    EXPECT_EQ(downloaded.size(), 1);
    // The updater stays, so a later update needs no new download.
    EXPECT_TRUE(portAlive(m_manager->updaterWindow()));
}

TEST_F(VersionManagerTest, APackageThatFailsItsChecksumIsNeverOffered)
{
    UpdateServer server;
    // Sixty-four hex digits have the length of a SHA-256 digest, so the value is well formed and
    // fails only when compared with the package.
    offerPackage(server, std::string(64, 'a'));
    QObject::connect(m_manager.get(), &VersionManager::sigNewVersionDetected, m_manager.get(),
                     [&](bool newer) {
                         if (newer)
                             m_manager->downloadNewVersion();
                     });
    m_manager->CheckExistNewVersion();
    // Every attempt of the updater fetched the package and refused it.
    const auto packageRequests = [&] {
        // Adds 1 for each request whose path is that of the package under token "tok"; version
        // queries and other requests add 0.
        int count = 0;
        for (const std::string& path : server.requests())
            count += path == "/app/tavrin-lumo/api/versions/tok";
        return count;
    };
    // Waits for the fourth fetch of the package, with a longer limit than kWaitMs since several
    // attempts have to run one after another.
    ASSERT_TRUE(QTest::qWaitFor([&] { return packageRequests() == 4; }, 60000));
    ClientPort probe;
    ASSERT_TRUE(
        platform::portPost(m_manager->updaterWindow(), {kMsgStatusQuery, probe.handle(), 0, false, {}}));
    ASSERT_TRUE(probe.waitForMessage(platform::kWmCopyData, kMsgStatusQuery));
    EXPECT_EQ(probe.messages().back().lParam, kStatusBadPackage);
    QTest::qWait(0);
    // Either outcome passes: the window was never created, or it exists but is not shown.
    EXPECT_TRUE(!m_manager->confirmWindow() || !m_manager->confirmWindow()->isVisible());
    EXPECT_FALSE(m_manager->finished());
}

// Quitting right after the check began must also end the updater that is still starting.
TEST_F(VersionManagerTest, QuittingWhileTheUpdaterStartsLeavesNoUpdaterBehind)
{
    const std::string log = m_home.path() + "/started.txt";
    const std::string wrapper = m_home.path() + "/updater";
    // The script notes its start in the log and then uses exec, so the real updater replaces the
    // shell in the same process and receives the same arguments.
    writeFile(wrapper,
              "#!/bin/sh\necho started >> \"" + log + "\"\nexec \"" LUMO_APP_DIR "/Patchwell\" \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    // A second manager beside the fixture's, because the program path is given at construction. It
    // has its own reply port.
    VersionManager manager(nullptr, QString::fromStdString(wrapper),
                           QString::fromStdString(m_home.path() + "/install/"));
    const auto updaterPorts = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(m_home.path() + "/XDG_RUNTIME_DIR")) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 is a prefix test. The reply ports of both managers lie in the
            // same folder and are left out, so with no updater running the count is 0.
            count += name.rfind("lumo-port-", 0) == 0 &&
                     entry.path() != platform::portPath(manager.replyPort()) &&
                     entry.path() != platform::portPath(m_manager->replyPort());
        }
        return count;
    };
    manager.CheckExistNewVersion();
    manager.quitUpdater();
    // The log has to exist as well, since a count of 0 is also true before the updater has opened
    // its port. Both together show that it started and then went away.
    EXPECT_TRUE(patchwell::test::waitUntil([&] { return fs::exists(log) && updaterPorts() == 0; }));
}

// The update button, "Cancel" and quitting while updaters are still starting: none of them waits
// for an updater to answer, and every updater started is quit once it does.
TEST_F(VersionManagerTest, NothingWaitsForAnUpdaterStillStartingAndNoneStaysBehind)
{
    const std::string pids = m_home.path() + "/pids.txt";
    const std::string gate = m_home.path() + "/gate";
    const std::string wrapper = m_home.path() + "/slow-updater";
    writeFile(wrapper, "#!/bin/sh\necho $$ >> \"" + pids + "\"\nwhile [ ! -e \"" + gate +
                           "\" ]; do sleep 0.05; done\nexec \"" LUMO_APP_DIR "/Patchwell\" \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    const auto started = [&] {
        std::vector<pid_t> list;
        std::istringstream lines(readFile(pids));
        for (std::string line; std::getline(lines, line);)
            list.push_back(std::stoi(line));
        return list;
    };
    const auto alive = [](pid_t pid) { return ::kill(pid, 0) == 0; };
    {
        VersionManager manager(nullptr, QString::fromStdString(wrapper),
                               QString::fromStdString(m_home.path() + "/install/"));
        manager.onUpdateBtnClicked();
        ASSERT_TRUE(patchwell::test::waitUntil([&] { return started().size() == 1; }));
        manager.onUpdateBtnClicked(); // a fresh updater while the first is still starting
        ASSERT_TRUE(patchwell::test::waitUntil([&] { return started().size() == 2; }));
        manager.downloadingWindow()->cancelButton()->click();
        manager.CheckExistNewVersion();
        ASSERT_TRUE(patchwell::test::waitUntil([&] { return started().size() == 3; }));
    } // quitting
    // Had anything waited for them, their start-ups would have given up and ended them by now.
    for (const pid_t pid : started())
        EXPECT_TRUE(alive(pid)) << pid;

    writeFile(gate, "");
    for (const pid_t pid : started())
        EXPECT_TRUE(patchwell::test::waitUntil([&] { return !alive(pid); })) << pid;
    EXPECT_TRUE(patchwell::test::waitUntil([&] {
        for (const auto& entry : fs::directory_iterator(m_home.path() + "/XDG_RUNTIME_DIR")) {
            if (entry.path().filename().string().rfind("lumo-port-", 0) == 0 &&
                entry.path() != platform::portPath(m_manager->replyPort()))
                return false;
        }
        return true;
    }));
}

TEST(DeleteOldPackages, RemovesTheUpdatersDownloadsAndNothingElse)
{
    platform::test::TempDir root;
    const std::string folder = root.path() + "/update/";
    const std::string outside = root.path() + "/outside/";
    writeFile(outside + "keep.txt", "x");
    writeFile(folder + "viduviruviviz.zip", "zip");
    writeFile(folder + "viduviruviviz-1700000000/sub/file.txt", "x");
    writeFile(folder + "viduviruviviz-1700000001/.hidden", "x");
    writeFile(folder + "other.txt", "x");
    // The link has a name that matches the updater's downloads but leads outside the folder. It
    // must be removed as a link, without following it to keep.txt.
    fs::create_directory_symlink(outside, folder + "viduviruviviz-link");

    VersionManager::deleteOldPackages(QString::fromStdString(folder));

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    // The folder's iteration order is unspecified, which does not matter here because a single
    // name is expected.
    EXPECT_EQ(left, std::vector<std::string>{"other.txt"});
    EXPECT_TRUE(fs::exists(outside + "keep.txt"));
}

} // namespace
} // namespace update_client
