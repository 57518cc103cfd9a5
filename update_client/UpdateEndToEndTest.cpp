// A whole update as a user meets it: the desktop program started from a private installation
// folder on its own X server, the real updater, and a local HTTPS update service. The user
// presses "现在安装", the program quits and the updater's second stage (with a stand-in for
// pkexec, as no polkit authority runs here) installs the new version.

#include "Package.h"
#include "PatchwellTestSupport.h"
#include "ServiceProcess.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <memory>

namespace update_client {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using patchwell::test::makeZip;
using patchwell::test::readFile;
using patchwell::test::UpdateServer;
using patchwell::test::versionBody;
using patchwell::test::writeFile;
using platform::test::waitUntil;

// The confirm window's buttons sit at the bottom right, 96 x 31 and 12 px apart: "现在安装" in
// the corner, 26 px from the right and 24 px from the bottom of the window, "以后再说" left of it.
constexpr int kInstallNowFromRight = 26 + 96 / 2;
constexpr int kLaterFromRight = 26 + 96 + 12 + 96 / 2;
constexpr int kButtonsFromBottom = 24 + 31 / 2;

struct Outcome {
    int exitCode = -1;
    QString output;
};

class UpdateEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::test::ensureCoreApplication();
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "needs Xvfb and xdotool";
        m_xvfb = std::make_unique<platform::test::XvfbServer>();
        ASSERT_FALSE(m_xvfb->display().empty()) << m_xvfb->errorOutput().toStdString();
        m_display = QString::fromStdString(m_xvfb->display());
        ASSERT_TRUE(
            waitUntil([&] { return xdotool({QStringLiteral("getdisplaygeometry")}).exitCode == 0; }, 30s));

        for (const char* folder : {"config", "cache", "runtime", "install"}) {
            fs::create_directories(m_root.file(folder));
            ::chmod(m_root.file(folder).c_str(), 0700);
        }
        makeInstallation();
    }

    // The program is copied, so it finds itself (and the updater beside it) in the installation
    // folder; everything else it needs is linked from the build.
    void makeInstallation()
    {
        for (const auto& entry : fs::directory_iterator(LUMO_APP_DIR)) {
            const fs::path target = fs::path(m_root.file("install")) / entry.path().filename();
            if (entry.path().filename() == "TavrinLumo")
                fs::copy_file(entry.path(), target);
            else
                fs::create_symlink(entry.path(), target);
        }
    }

    // A package that replaces the program by one reporting the new version and runs a script.
    void offerNewVersion(UpdateServer& server)
    {
        const std::string zip = m_root.file("package.zip");
        makeZip(zip, {{"TavrinLumo", "#!/bin/sh\necho 1.0.41\n", 0100755},
                      {"post.sh", "echo installed > post-ran.txt\n", 0100644}});
        server.addPackage("tok", zip);
        server.setVersionBodies({versionBody("1.0.41", "tok", patchwell::sha256Hex(zip))});
        writeFile(
            m_root.file("config/Tavrin/TavrinLumo.conf"),
            "[General]\neverLaunched=true\ncameraEnabled=false\nadultMode=true\nautoUpdateEnabled=true\n"
            "canAutoRunHintShow=false\nupdateServiceUrl=" +
                server.url() + "\nupdateCaBundle=" + server.caBundle() + "\n");
        writeFile(m_root.file("config/Vozivadi/Client_debug.conf"), "[General]\nQT_SCALE_FACTOR=1\n");
        // Runs the second stage with our rights, the build's updater standing in for the installed one.
        writeFile(m_root.file("pkexec"), "#!/bin/sh\nshift\n\"" LUMO_APP_DIR "/Patchwell\" \"$@\" > \"" +
                                             m_root.file("second-stage.log") + "\" 2>&1\necho $? > \"" +
                                             m_root.file("second-stage.exit") + "\"\n");
        ::chmod(m_root.file("pkexec").c_str(), 0700);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "SESSION_MANAGER"})
            env.remove(QLatin1String(name));
        const QString nowhere = QString::fromStdString(m_root.file("no-such-socket"));
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(m_root.file("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(m_root.file("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(m_root.file("runtime")));
        env.insert(QStringLiteral("TAVRIN_UPDATER_ELEVATOR"), QString::fromStdString(m_root.file("pkexec")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + nowhere);
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + nowhere);
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + nowhere);
        return env;
    }

    Outcome run(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        if (!process.waitForFinished(60000))
            process.kill();
        process.waitForFinished(10000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput())};
    }

    Outcome xdotool(const QStringList& arguments) const { return run(QStringLiteral("xdotool"), arguments); }

    // The confirm window while it is shown (its caption, translated or not), or empty.
    QString confirmWindow() const
    {
        const Outcome found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--name"), QStringLiteral("^(Update|更新)$")});
        return found.exitCode == 0 ? found.output.split(QLatin1Char('\n')).first().trimmed() : QString();
    }

    void clickButton(const QString& window, int fromRight) const
    {
        const QString geometry =
            xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).output;
        const auto value = [&](const char* name) {
            const auto match =
                QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(name))).match(geometry);
            return match.captured(1).toInt();
        };
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                 QString::number(value("WIDTH") - fromRight),
                 QString::number(value("HEIGHT") - kButtonsFromBottom), QStringLiteral("click"),
                 QStringLiteral("1")});
    }

    // Starts the program from the installation folder; the confirm window once the start-up check
    // found 1.0.41 and the updater downloaded and verified it, or empty.
    QString startAndAwaitQuestion(QProcess& program) const
    {
        program.setProcessEnvironment(environment());
        program.start(QString::fromStdString(m_root.file("install/TavrinLumo")), QStringList());
        if (!program.waitForStarted(30000))
            return {};
        QString window;
        waitUntil([&] { return !(window = confirmWindow()).isEmpty(); }, 120s);
        return window;
    }

    // A click that comes before the window takes input is lost: click again while it shows.
    void answer(const QString& window, int fromRight) const
    {
        for (int attempt = 0; attempt < 5 && !confirmWindow().isEmpty(); ++attempt) {
            clickButton(window, fromRight);
            waitUntil([&] { return confirmWindow().isEmpty(); }, 10s);
        }
    }

    bool portsLeft() const
    {
        for (const auto& entry : fs::directory_iterator(m_root.file("runtime")))
            if (entry.path().filename().string().rfind("lumo-port-", 0) == 0)
                return true;
        return false;
    }

    platform::test::TempDir m_root{"lumo-update-e2e"};
    std::unique_ptr<platform::test::XvfbServer> m_xvfb;
    QString m_display;
};

TEST_F(UpdateEndToEndTest, InstallNowQuitsTheProgramAndInstallsTheNewVersion)
{
    UpdateServer server;
    offerNewVersion(server);
    QProcess program;
    const QString window = startAndAwaitQuestion(program);
    ASSERT_FALSE(window.isEmpty()) << program.readAllStandardError().toStdString();
    answer(window, kInstallNowFromRight);
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not quit for the install";
    EXPECT_EQ(program.exitCode(), 0);

    ASSERT_TRUE(waitUntil([&] { return fs::exists(m_root.file("second-stage.exit")); }, 120s));
    EXPECT_EQ(readFile(m_root.file("second-stage.exit")), "0\n") << readFile(m_root.file("second-stage.log"));
    const Outcome newProgram = run(QString::fromStdString(m_root.file("install/TavrinLumo")), QStringList());
    EXPECT_EQ(newProgram.exitCode, 0);
    EXPECT_EQ(newProgram.output, QStringLiteral("1.0.41\n"));
    EXPECT_EQ(readFile(m_root.file("install/post-ran.txt")), "installed\n");
    // The download is gone, and so is every updater: their ports close as they end.
    EXPECT_FALSE(fs::exists(m_root.file("cache/TavrinLumo/update/viduviruviviz.zip")));
    EXPECT_TRUE(waitUntil([&] { return !portsLeft(); }, 30s));
}

TEST_F(UpdateEndToEndTest, LaterKeepsTheProgramAndInstallsNothing)
{
    UpdateServer server;
    offerNewVersion(server);
    QProcess program;
    const QString window = startAndAwaitQuestion(program);
    ASSERT_FALSE(window.isEmpty()) << program.readAllStandardError().toStdString();
    answer(window, kLaterFromRight);
    ASSERT_TRUE(confirmWindow().isEmpty());
    EXPECT_EQ(program.state(), QProcess::Running);

    // Ending the program tells the updater to quit; an install would have started before that.
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return !portsLeft(); }, 30s));
    EXPECT_FALSE(fs::exists(m_root.file("second-stage.log")));
    EXPECT_EQ(fs::file_size(m_root.file("install/TavrinLumo")), fs::file_size(LUMO_APP_DIR "/TavrinLumo"));
}

} // namespace
} // namespace update_client
