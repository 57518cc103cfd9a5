/*
 * Checks lumoctl at two levels: the argument parser and the status text are called directly, and
 * the built program is run as a child process against an app played by the test. That app listens
 * on its own thread, passes each message to the real command handling and posts the answers to the
 * utility, at once or when released. The program tests compare exit code, output, the app's
 * switches and the files in the runtime directory. Each of them has a runtime directory of its
 * own, set up before the app publishes its name there.
 */
#include "LocalSocket.h"
#include "LumoctlArguments.h"
#include "QuikoraCommands.h"
#include "QuikoraMessages.h"
#include "ServiceProcess.h"
#include "TestSupport.h"
#include "WindowNames.h"

#include <QProcess>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tools::lumoctl {
namespace {

using namespace shell::quikora;
using platform::test::waitUntil;

TEST(LumoctlArguments, ReadsCommandsAndOptions)
{
    using A = Request::Action;
    // The defaults let a row stop after its last interesting value. For rows that send nothing,
    // the fields after `action` are not compared.
    struct Case {
        std::vector<std::string> args;
        A action;
        std::uint32_t message = 0;
        std::uint64_t wParam = 0;
        std::uint32_t reply = 0;
        bool followWithStatus = false;
        int timeoutSeconds = 10;
    };
    // In wParam each switch has one hex digit, 1 for on and 2 for off: rest 1 and 2, distance 16
    // and 32, posture 256 and 512, attention 4096 and 8192. "all on" is 1 + 16 + 256 = 273 and
    // "all off" is 2 + 32 + 512 = 546, so "all" leaves attention out. The time-out rows hold the
    // limits: 600 is accepted, 0 and 601 are not, and the option may stand before, between or
    // after the command words.
    const Case cases[] = {
        {{"status"}, A::Send, 0x1431, 0, 0x1422},
        {{"rest", "on"}, A::Send, 0x1411, 1, 0x1445},
        {{"rest", "off"}, A::Send, 0x1411, 2, 0x1445},
        {{"distance", "on"}, A::Send, 0x1411, 16, 0x1445},
        {{"distance", "off"}, A::Send, 0x1411, 32, 0x1445},
        {{"posture", "on"}, A::Send, 0x1411, 256, 0x1445},
        {{"posture", "off"}, A::Send, 0x1411, 512, 0x1445},
        {{"attention", "on"}, A::Send, 0x1411, 4096, 0x1445},
        {{"attention", "off"}, A::Send, 0x1411, 8192, 0x1445},
        {{"all", "on"}, A::Send, 0x1411, 273, 0x1445},
        {{"all", "off"}, A::Send, 0x1411, 546, 0x1445},
        {{"settings"}, A::Send, 0x1441, 0, 0x1445},
        {{"adult-attention"}, A::Send, 0x4000, 0, 0x1422, true},
        {{"child-attention"}, A::Send, 0x1411, 16384, 0x1445},
        {{"--timeout", "3", "status"}, A::Send, 0x1431, 0, 0x1422, false, 3},
        {{"rest", "--timeout=600", "off"}, A::Send, 0x1411, 2, 0x1445, false, 600},
        {{"-h"}, A::Help},
        {{"status", "--help"}, A::Help},
        {{}, A::Invalid},
        {{"rest"}, A::Invalid},
        {{"rest", "maybe"}, A::Invalid},
        {{"rest", "on", "off"}, A::Invalid},
        {{"status", "now"}, A::Invalid},
        {{"ON"}, A::Invalid},
        {{"--timeout", "0", "status"}, A::Invalid},
        {{"--timeout", "601", "status"}, A::Invalid},
        {{"--timeout", "-5", "status"}, A::Invalid},
        {{"--timeout=1x", "status"}, A::Invalid},
        {{"status", "--timeout"}, A::Invalid},
        {{"--verbose", "status"}, A::Invalid},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(line);
        const Request request = parseArguments(c.args);
        ASSERT_EQ(request.action, c.action);
        // An error text must be there exactly when the line is unusable, so a request for help
        // carries none.
        EXPECT_EQ(request.error.empty(), c.action != A::Invalid);
        if (c.action != A::Send)
            continue;
        EXPECT_EQ(request.message, c.message);
        EXPECT_EQ(request.wParam, c.wParam);
        EXPECT_EQ(request.reply, c.reply);
        EXPECT_EQ(request.followWithStatus, c.followWithStatus);
        EXPECT_EQ(request.timeoutSeconds, c.timeoutSeconds);
    }
}

TEST(LumoctlArguments, DescribesTheStatusBits)
{
    // The digits are read from the right: 0x2121 has rest 1 (on), distance 2 (off), posture 1 (on)
    // and attention 2 (off).
    EXPECT_EQ(describeStatus(0x2121), "rest: on\ndistance: off\nposture: on\nattention: off\n");
    EXPECT_EQ(describeStatus(0x1212), "rest: off\ndistance: on\nposture: off\nattention: on\n");
    // Neither or both bits of a pair say nothing about that switch.
    EXPECT_EQ(describeStatus(0x3100), "rest: unknown\ndistance: unknown\nposture: on\nattention: unknown\n");
}

// TavrinLumo as the utility meets it: a port published as "Tavrin Lumo" whose messages go to the
// real command handling. Starts with rest and posture on, distance and attention off, and the
// camera not yet allowed. While answers are held, replies wait until release().
class FakeApp : public shell::QuikoraTarget {
public:
    // The switches are set before the thread starts, so they need no lock here. The port is opened
    // first because its handle is what gets published, and the thread comes last, when all that
    // handle() uses is ready.
    explicit FakeApp(bool allowCamera, bool holdAnswers = false)
        : m_allowCamera(allowCamera), m_holding(holdAnswers)
    {
        m_model.active.restCalculateEnabled = true;
        m_model.active.distanceCalculateEnabled = false;
        m_model.active.postureCalculateEnabled = true;
        m_model.active.attentionCalculateEnabled = false;
        m_model.cameraEnabled = false;
        EXPECT_TRUE(m_port.open());
        EXPECT_TRUE(platform::publishWindowName(kAppName, m_port.handle()));
        m_thread = std::thread([this] { m_port.run(); });
    }
    ~FakeApp() override
    {
        // The port thread works on m_commands and m_model, so it has to be stopped and joined
        // before the members are destroyed. The name is withdrawn while m_port, whose handle
        // identifies it, still exists.
        m_port.stop();
        m_thread.join();
        platform::withdrawWindowName(kAppName, m_port.handle());
    }

    bool askCameraPermission() override
    {
        m_model.cameraEnabled = m_allowCamera;
        return m_allowCamera;
    }
    // As the feature switches do.
    void setSettingsSwitch(shell::QuikoraFeature feature, bool on) override
    {
        settings::ModeProfile& p = m_model.active;
        // Indexed by the numeric value of the feature, so the order here must match the
        // enumerators: 0 rest, 1 distance, 2 posture, 3 attention.
        bool* const flags[] = {&p.restCalculateEnabled, &p.distanceCalculateEnabled,
                               &p.postureCalculateEnabled, &p.attentionCalculateEnabled};
        *flags[static_cast<int>(feature)] = on;
    }
    void clearPostureHistory() override {}
    void selectModeItem(int index) override { m_model.adultMode = index == 0; }
    void openSettingsPage() override {}

    // Called from the test thread while the port thread may be changing the switches, hence the
    // lock. The result has the digit layout that describeStatus reads.
    std::uint64_t status()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return shell::QuikoraCommands::statusBits(m_model.active);
    }
    std::vector<std::uint32_t> received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    // Ends the holding and posts the kept answers in the order they arose. All of it happens under
    // the lock, so an answer to a newer message cannot overtake the kept ones.
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holding = false;
        for (const auto& [message, wParam] : m_held)
            shell::QuikoraCommands::postToUtility(message, wParam);
        m_held.clear();
    }

private:
    // Runs on the port thread and keeps m_mutex for the whole command. What the command calls back
    // meanwhile, such as the switches or reply(), must not lock it again, since std::mutex is not
    // recursive. It also means that received() shows a message only once its handling has
    // returned.
    std::int64_t handle(const platform::PortMessage& message)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.push_back(message.message);
        m_commands.handleMessage(message.message, message.wParam);
        return 0;
    }
    // Reads m_holding and m_held without locking because it counts on the lock taken by handle().
    void reply(std::uint32_t message, std::uint64_t wParam)
    {
        if (m_holding)
            m_held.emplace_back(message, wParam);
        else
            shell::QuikoraCommands::postToUtility(message, wParam);
    }

    const bool m_allowCamera;
    // Guards m_holding, m_held, m_received and, once the thread runs, m_model.
    std::mutex m_mutex;
    bool m_holding;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> m_held;
    std::vector<std::uint32_t> m_received;
    settings::SettingsModel m_model;
    // Holds on to m_model and to this object, so it is declared after the model. m_port follows
    // because its handler leads here, and m_thread is last because it runs the port.
    shell::QuikoraCommands m_commands{
        *this, m_model, [this](std::uint32_t message, std::uint64_t wParam) { reply(message, wParam); }};
    platform::MessagePortServer m_port{[this](const platform::PortMessage& m) { return handle(m); }};
    std::thread m_thread;
};

// An exitCode of -1 stands for a run that crashed or had to be killed.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class LumoctlProgram : public ::testing::Test {
protected:
    void SetUp() override { platform::test::ensureCoreApplication(); }

    // Returns void because ASSERT_TRUE needs that. A failed start ends only this helper and marks
    // the test as failed.
    void start(QProcess& process, const QStringList& args)
    {
        process.start(QStringLiteral(LUMO_APP_DIR "/lumoctl"), args);
        ASSERT_TRUE(process.waitForStarted(30000));
    }
    Outcome finish(QProcess& process)
    {
        Outcome outcome;
        EXPECT_TRUE(process.waitForFinished(30000));
        // A run that hangs past 30 seconds is killed and waited for, so no child is left when the
        // QProcess is destroyed. Its output is dropped and the exit code stays -1.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
            return outcome;
        }
        // Death by a signal is reported as -1, so a test that expects kExitInterrupted passes only
        // if the program handled the signal and exited by itself. The reads below return only what
        // the caller has not read before.
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.out = process.readAllStandardOutput().toStdString();
        outcome.err = process.readAllStandardError().toStdString();
        return outcome;
    }
    Outcome run(const QStringList& args)
    {
        QProcess process;
        start(process, args);
        return finish(process);
    }
    std::set<std::string> runtimeFiles() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_runtime.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // As a member of the fixture it is built before the test body and destroyed after it, so it
    // outlasts each FakeApp declared in a test.
    platform::test::ScopedRuntimeDir m_runtime;
};

TEST_F(LumoctlProgram, SendsTheCommandAndReportsTheAnswer)
{
    struct Case {
        QStringList args;
        bool allowCamera;
        int exitCode;
        std::string out;
        std::string err;
        std::uint64_t statusAfter;
    };
    // The last column is the app's state afterwards, starting from 0x2121. The refused "distance
    // on" leaves it unchanged, "all on" gives 0x2111 with attention still off, and "all off"
    // succeeds although the camera is not allowed. "adult-attention" prints the switches instead
    // of "done" because its wait ends with a status answer.
    const Case cases[] = {
        {{"status"}, false, kExitDone, "rest: on\ndistance: off\nposture: on\nattention: off\n", "", 0x2121},
        {{"distance", "on"},
         false,
         kExitRefused,
         "",
         "lumoctl: refused: the camera is not allowed\n",
         0x2121},
        {{"all", "on"}, true, kExitDone, "done\n", "", 0x2111},
        {{"all", "off"}, false, kExitDone, "done\n", "", 0x2222},
        {{"adult-attention"},
         true,
         kExitDone,
         "rest: on\ndistance: off\nposture: on\nattention: on\n",
         "",
         0x1121},
        {{"settings"}, false, kExitDone, "done\n", "", 0x2121},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // A new app for each row, so that no row starts from switches changed by the one before.
        FakeApp app(c.allowCamera);
        // Taken once the app is up, so its own name and port are in both lists and only traces of
        // lumoctl can make them differ.
        const std::set<std::string> before = runtimeFiles();
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(app.status(), c.statusAfter);
        // The utility's name, the lock and the port are gone with lumoctl.
        EXPECT_EQ(runtimeFiles(), before);
    }
}

TEST_F(LumoctlProgram, SaysWhenTheAppIsNotRunning)
{
    const Outcome never = run({"status"});
    EXPECT_EQ(never.exitCode, kExitNotRunning);
    EXPECT_EQ(never.err, "lumoctl: TavrinLumo is not running\n");
    // A name left behind by an app that died is no app either.
    {
        // The block closes the port without withdrawing the name, which leaves a published name
        // that leads to no listener.
        platform::MessagePortServer died([](const platform::PortMessage&) { return 0; });
        ASSERT_TRUE(died.open());
        ASSERT_TRUE(platform::publishWindowName(kAppName, died.handle()));
    }
    const Outcome gone = run({"rest", "on"});
    EXPECT_EQ(gone.exitCode, kExitNotRunning);
    EXPECT_EQ(gone.err, "lumoctl: TavrinLumo is not running\n");
    // A line that is not understood gives the usage code although no app is running, so it is
    // judged before the app is looked for.
    EXPECT_EQ(run({"bogus"}).exitCode, kExitUsage);
}

TEST_F(LumoctlProgram, GivesUpWhenNoAnswerComes)
{
    FakeApp app(true, /*holdAnswers=*/true);
    const Outcome outcome = run({"--timeout", "1", "rest", "off"});
    EXPECT_EQ(outcome.exitCode, kExitNoReply);
    EXPECT_EQ(outcome.err, "lumoctl: no answer from TavrinLumo within 1 s\n");
    // Exactly one message: the command did reach the app, and lumoctl did not send it again while
    // it waited.
    EXPECT_EQ(app.received(), std::vector<std::uint32_t>{kMsgFeatureCommand});
}

TEST_F(LumoctlProgram, StopsCleanlyWhenTerminatedWhileWaiting)
{
    FakeApp app(true, /*holdAnswers=*/true);
    const std::set<std::string> before = runtimeFiles();
    QProcess process;
    start(process, {"status"});
    // Once the app has the request, lumoctl has sent it and can only be waiting, since the answer
    // is held. Terminating earlier could hit it while it was still starting.
    ASSERT_TRUE(waitUntil([&] { return !app.received().empty(); }));
    process.terminate();
    EXPECT_EQ(finish(process).exitCode, kExitInterrupted);
    EXPECT_EQ(runtimeFiles(), before);
}

// Two at once: the second waits until the first has its answer, so neither takes the other's.
TEST_F(LumoctlProgram, OneRunAtATimeHoldsTheUtilityName)
{
    FakeApp app(true, /*holdAnswers=*/true);
    QProcess first;
    start(first, {"--timeout", "60", "status"});
    // The second run starts only after the first has sent its request, which settles who holds the
    // name. The time-outs of 60 seconds leave room for the steps in between.
    ASSERT_TRUE(waitUntil([&] { return app.received().size() == 1; }));

    QProcess second;
    // waitForReadyRead reacts only to the current read channel, and the waiting notice is written
    // to standard error.
    second.setReadChannel(QProcess::StandardError);
    start(second, {"--timeout", "60", "rest", "off"});
    std::string secondErr;
    ASSERT_TRUE(waitUntil([&] {
        second.waitForReadyRead(100);
        // Each read empties the buffer, so the pieces are joined in case the notice arrives in
        // parts.
        secondErr += second.readAllStandardError().toStdString();
        return secondErr.find("waiting for another lumoctl") != std::string::npos;
    })) << secondErr;

    app.release();
    const Outcome firstOutcome = finish(first);
    EXPECT_EQ(firstOutcome.exitCode, kExitDone) << firstOutcome.err;
    // The first answer was worked out before the second command arrived, so it still says rest is
    // on. After "rest off" the last digit turns from 1 to 2, which gives the 0x2122 checked at the
    // end.
    EXPECT_EQ(firstOutcome.out, "rest: on\ndistance: off\nposture: on\nattention: off\n");
    const Outcome secondOutcome = finish(second);
    EXPECT_EQ(secondOutcome.exitCode, kExitDone) << secondErr << secondOutcome.err;
    EXPECT_EQ(secondOutcome.out, "done\n");
    EXPECT_EQ(app.status(), 0x2122u);
}

// Another program of the same user keeps connecting to the app and saying nothing, as fast as
// it can: the command and its answer still get through within the time-out.
TEST_F(LumoctlProgram, AFloodOfSilentConnectionsDoesNotLoseTheCommand)
{
    FakeApp app(true);
    sockaddr_un address;
    ASSERT_TRUE(platform::localAddress(platform::portPath(platform::findWindow(kAppName)), &address));
    std::atomic<bool> flooding{true};
    std::atomic<int> connections{0};
    std::thread flood([&] {
        std::deque<int> open;
        while (flooding.load()) {
            // Non-blocking, so that a full queue at the app makes connect fail at once and the
            // loop keeps its pace. Only connections that succeed are counted.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                ++connections;
            open.push_back(fd);
            // Up to 400 sockets stay open and silent. Beyond that the oldest is closed for each
            // new one, which keeps the number of descriptors bounded while the app sees
            // connections come and go.
            if (open.size() > 400) {
                ::close(open.front());
                open.pop_front();
            }
        }
        for (const int fd : open)
            ::close(fd);
    });
    // The commands start only after more than 200 connections have succeeded, so they run with the
    // flood under way.
    ASSERT_TRUE(waitUntil([&] { return connections.load() > 200; }));
    const Outcome first = run({"--timeout", "30", "rest", "off"});
    const Outcome second = run({"--timeout", "30", "status"});
    flooding.store(false);
    flood.join();
    EXPECT_EQ(first.exitCode, kExitDone) << first.err;
    EXPECT_EQ(second.exitCode, kExitDone) << second.err;
    // "rest: off" in the second answer shows that the first command was carried out and not just
    // acknowledged.
    EXPECT_EQ(second.out, "rest: off\ndistance: off\nposture: on\nattention: off\n");
}

} // namespace
} // namespace tools::lumoctl
