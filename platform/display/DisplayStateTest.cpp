/*
 * Drives the display classes with a hand-set fake, a mock Mutter on a private bus and an Xvfb, and
 * checks which power changes they report and how seldom they ask the system. Most tests change the
 * source, pump the Qt event loop until the change has arrived, then compare the recorded reports.
 * The fake needs no pumping, as its signal reaches the watcher within setPower(). The X server
 * tests are built only where LUMO_HAVE_XDPMS is defined.
 */
#include "DisplayStateWatcher.h"
#include "FakeConsoleDisplay.h"
#include "MutterDisplay.h"
#include "PrivateBus.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

// Last: Xlib's macros (None, Bool) clash with GoogleTest's names.
#ifdef LUMO_HAVE_XDPMS
#include "X11DpmsDisplay.h"

#include <X11/Xlib.h>
#endif

namespace platform::test {

namespace {

// Runs the pending Qt events before each look at the condition: bus signals, socket notifiers and
// timers act only when this thread's event loop turns.
bool waitWithEvents(const std::function<bool()>& condition)
{
    return waitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

TEST(DisplayStateWatcherTest, ReportsOnlySwitchesBetweenOnAndOffWhileStarted)
{
    using P = DisplayPower;
    struct Case {
        const char* name;
        P atStart;
        std::vector<P> changes;
        std::vector<bool> reported;
    };
    // In the fourth case Unknown at start leaves the watcher at its initial on, Off reports false,
    // both Unknowns are skipped and On reports true: four changes, two reports.
    const Case cases[] = {
        {"steady on", P::On, {P::On}, {}},
        {"off at start", P::Off, {P::On}, {false, true}},
        {"off then on", P::On, {P::Off, P::Off, P::On}, {false, true}},
        {"unknown changes nothing", P::Unknown, {P::Off, P::Unknown, P::Unknown, P::On}, {false, true}},
        {"never known", P::Unknown, {P::Unknown}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsoleDisplay display;
        display.setPower(c.atStart);
        DisplayStateWatcher watcher(display);
        std::vector<bool> reported;
        // Connected before start(), because start() itself reports a display that is already off.
        QObject::connect(&watcher, &DisplayStateWatcher::sigDisplayStateChanged,
                         [&reported](bool on) { reported.push_back(on); });
        watcher.start();
        for (P power : c.changes)
            display.setPower(power);
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(watcher.isDisplayOn(), c.reported.empty() ? true : c.reported.back());

        watcher.stop();
        // Sets the opposite of what the watcher holds, as a watcher still connected would have to
        // report that; the same state would prove nothing.
        display.setPower(watcher.isDisplayOn() ? P::Off : P::On);
        EXPECT_EQ(reported, c.reported) << "stopped";
    }
}

TEST(ConsoleDisplayTest, WithoutMutterOrAnXServerTheStateIsUnknown)
{
    ensureCoreApplication();
    // With DISPLAY set, the factory could pick the X server of the machine that runs the test.
    const ScopedEnv noDisplay("DISPLAY", std::nullopt);
    // A bus nobody listens on: no Mutter either.
    TempDir dir;
    const QString nowhere = QStringLiteral("unix:path=") + QString::fromStdString(dir.file("bus"));
    EXPECT_EQ(createConsoleDisplay(nowhere)->power(), DisplayPower::Unknown);
}

const QString kMutter = QStringLiteral("org.gnome.Mutter.DisplayConfig");

class MutterDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureCoreApplication();
        // A fatal failure in SetUp() keeps GoogleTest from running the test body, so no test
        // starts without a bus.
        ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    }

    // Each Mutter writes the calls it answered to a log of its own.
    std::unique_ptr<ServiceProcess> startMutter(int mode, const QString& log)
    {
        return bus.startMock({QStringLiteral("--template"),
                              QStringLiteral(LUMO_TEST_DATA_DIR "/mutter_display_config.py"),
                              QStringLiteral("-l"), log, QStringLiteral("--parameters"),
                              QStringLiteral("{\"PowerSaveMode\": %1}").arg(mode)},
                             kMutter);
    }

    // A failed ASSERT leaves only this helper: the test is marked as failed, but its body goes on.
    void setMode(int mode)
    {
        const QString error =
            bus.updateMockProperties(kMutter, QStringLiteral("/org/gnome/Mutter/DisplayConfig"), kMutter,
                                     {{QStringLiteral("PowerSaveMode"), mode}});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // Counts how often the property's full name stands in the log. A log that cannot be opened
    // counts as 0, so a check for one read fails on it.
    int modeReads(const QString& log)
    {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return file.readAll().count("org.gnome.Mutter.DisplayConfig.PowerSaveMode");
    }

    // A member of the fixture, so it outlives the mock and the display, which are locals of the
    // test body.
    PrivateBus bus;
};

TEST_F(MutterDisplayTest, FollowsPowerSaveModeAndReadsItAgainWhenMutterComesBack)
{
    const QString firstLog = bus.file(QStringLiteral("first.log"));
    auto mutter = startMutter(0, firstLog);
    ASSERT_TRUE(mutter);
    auto display = createConsoleDisplay(bus.address());
    // Makes sure the factory chose Mutter; the checks below would otherwise run against another
    // kind of display.
    ASSERT_TRUE(dynamic_cast<MutterDisplay*>(display.get()));
    DisplayStateWatcher watcher(*display);
    std::vector<bool> reported;
    QObject::connect(&watcher, &DisplayStateWatcher::sigDisplayStateChanged,
                     [&reported](bool on) { reported.push_back(on); });
    watcher.start();
    EXPECT_EQ(display->power(), DisplayPower::On);

    // Standby, suspend and off all leave the screen dark; -1 is no news.
    const std::pair<int, DisplayPower> modes[] = {{3, DisplayPower::Off}, {0, DisplayPower::On},
                                                  {1, DisplayPower::Off}, {-1, DisplayPower::Unknown},
                                                  {2, DisplayPower::Off}, {0, DisplayPower::On}};
    for (const auto& [mode, power] : modes) {
        SCOPED_TRACE(mode);
        setMode(mode);
        // The init-capture is needed because a lambda cannot capture a structured binding by name
        // before C++20.
        EXPECT_TRUE(waitWithEvents([&, power = power] { return display->power() == power; }));
    }
    // Six modes give four reports: 3 off, 0 on, 1 off, then -1 is skipped and 2 is still off, and
    // the last 0 is on.
    EXPECT_EQ(reported, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(modeReads(firstLog), 1) << "read once at start, then kept by the signal";

    mutter.reset();
    EXPECT_TRUE(waitWithEvents([&] { return display->power() == DisplayPower::Unknown; }));
    const QString secondLog = bus.file(QStringLiteral("second.log"));
    mutter = startMutter(3, secondLog);
    ASSERT_TRUE(mutter);
    // The watcher ignored the Unknown in between and still holds on, so Mutter's return with mode
    // 3 adds exactly one false to the reports.
    EXPECT_TRUE(waitWithEvents([&] { return display->power() == DisplayPower::Off; }));
    EXPECT_EQ(modeReads(secondLog), 1);
    EXPECT_EQ(reported, (std::vector<bool>{false, true, false, true, false}));
}

#ifdef LUMO_HAVE_XDPMS
// An Xvfb of the test's own and a client connection to it.
class XServer {
public:
    // With -displayfd 1 the server picks a free display number itself and writes it to its
    // standard output; 99 there becomes the name ":99". With -noreset it keeps its state when the
    // last client leaves.
    XServer()
        : m_xvfb(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset")})
    {
        const QByteArray number = m_xvfb.readLine(20000).trimmed();
        // Leaves m_client null, which the tests check before they use the server.
        if (number.isEmpty())
            return;
        m_name = ":" + number.toStdString();
        m_client = XOpenDisplay(m_name.c_str());
    }
    ~XServer()
    {
        if (m_client)
            XCloseDisplay(m_client);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& name() const { return m_name; }
    ::Display* client() const { return m_client; }
    // What `xset s activate` and `xset s reset` do.
    void setScreenSaver(bool active)
    {
        // Xlib only queues this request; XSync sends it and waits until the server has handled it.
        XForceScreenSaver(m_client, active ? ScreenSaverActive : ScreenSaverReset);
        XSync(m_client, False);
    }
    QByteArray errors() { return m_xvfb.errorOutput(); }

private:
    // Declared first and so destroyed last; the destructor has closed the client connection by
    // then.
    ServiceProcess m_xvfb;
    std::string m_name;
    ::Display* m_client = nullptr;
};

TEST(X11DpmsDisplayTest, ReadsDpmsOnlyAtStartAndWhenTheScreenSaverTurnsOnOrOff)
{
    ensureCoreApplication();
    XServer server;
    ASSERT_TRUE(server.client()) << server.errors().constData();

    int reads = 0;
    // The reader below holds this and the counter by reference, so both are declared before the
    // display and change its next reading without a new reader.
    DpmsReading answer{DisplayPower::On, -1};
    X11DpmsDisplay display(server.name(), [&](::Display* connection) {
        ++reads;
        EXPECT_EQ(readDpms(connection).power, DisplayPower::Unknown) << "Xvfb has no DPMS";
        return answer;
    });
    ASSERT_TRUE(display.isWatching());
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(display.power(), DisplayPower::On);

    answer = {DisplayPower::Off, -1};
    server.setScreenSaver(true);
    ASSERT_TRUE(waitWithEvents([&] { return reads == 2; }));
    EXPECT_EQ(display.power(), DisplayPower::Off);

    answer = {DisplayPower::On, -1};
    server.setScreenSaver(false);
    // Waits for at least three, so that a surplus read shows up in the exact check below instead
    // of as a timeout.
    ASSERT_TRUE(waitWithEvents([&] { return reads >= 3; }));
    EXPECT_EQ(reads, 3) << "one read per saver change";
    EXPECT_EQ(display.power(), DisplayPower::On);

    // The saver came first and DPMS is due now: its blanking brings no event of its own.
    answer = {DisplayPower::On, 0};
    // Read 4 finds the display on with 0 ms left and sets the timer to 0 + 1000 ms. The answer
    // turns to off before that runs out, so read 5, made by the timer and not by a saver event,
    // finds the display dark.
    server.setScreenSaver(true);
    ASSERT_TRUE(waitWithEvents([&] { return reads == 4; }));
    answer = {DisplayPower::Off, -1};
    EXPECT_TRUE(waitWithEvents([&] { return display.power() == DisplayPower::Off; }));
    EXPECT_EQ(reads, 5);
}

TEST(X11DpmsDisplayTest, AnXServerWithoutDpmsOrNoServerAtAllGivesUnknown)
{
    ensureCoreApplication();
    // The connection fails, so the constructor returns before its first read and the power keeps
    // its initial Unknown.
    X11DpmsDisplay nowhere(":4711");
    EXPECT_FALSE(nowhere.isWatching());
    EXPECT_EQ(nowhere.power(), DisplayPower::Unknown);

    XServer server;
    ASSERT_TRUE(server.client()) << server.errors().constData();
    X11DpmsDisplay display(server.name());
    // Watching needs only the screen saver extension, so it holds even though the missing DPMS
    // leaves the power Unknown.
    EXPECT_TRUE(display.isWatching());
    EXPECT_EQ(display.power(), DisplayPower::Unknown);
}
#endif

} // namespace

} // namespace platform::test
