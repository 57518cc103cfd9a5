#include "DisplayStateWatcher.h"
#include "FakeConsoleDisplay.h"
#include "ServiceProcess.h"

#ifdef LUMO_HAVE_XDPMS
#include "X11DpmsDisplay.h"
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace platform::test {

namespace {

TEST(DisplayStateWatcherTest, ReportsOnlySwitchesBetweenOnAndOff)
{
    using P = DisplayPower;
    struct Case {
        const char* name;
        std::vector<P> polls;
        std::vector<bool> reported;
    };
    const Case cases[] = {
        {"steady on", {P::On, P::On}, {}},
        {"off then on", {P::On, P::Off, P::Off, P::On}, {false, true}},
        {"unknown changes nothing", {P::Unknown, P::Off, P::Unknown, P::Unknown, P::On}, {false, true}},
        {"never known", {P::Unknown, P::Unknown}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsoleDisplay display;
        DisplayStateWatcher watcher(display);
        std::vector<bool> reported;
        QObject::connect(&watcher, &DisplayStateWatcher::sigDisplayStateChanged,
                         [&reported](bool on) { reported.push_back(on); });
        for (P power : c.polls) {
            display.state = power;
            watcher.onPollTimeout();
        }
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(watcher.isDisplayOn(), c.reported.empty() ? true : c.reported.back());
    }
}

TEST(ConsoleDisplayTest, WithoutAnXServerTheStateIsUnknown)
{
    const char* saved = std::getenv("DISPLAY");
    const std::string previous = saved ? saved : "";
    unsetenv("DISPLAY");
    EXPECT_EQ(createConsoleDisplay()->power(), DisplayPower::Unknown);
    if (saved)
        setenv("DISPLAY", previous.c_str(), 1);
}

#ifdef LUMO_HAVE_XDPMS
TEST(ConsoleDisplayTest, AnXServerWithoutDpmsOrNoServerAtAllGivesUnknown)
{
    EXPECT_EQ(X11DpmsDisplay(":4711").power(), DisplayPower::Unknown);

    ensureCoreApplication();
    ServiceProcess xvfb(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const QByteArray number = xvfb.readLine(20000);
    ASSERT_FALSE(number.isEmpty()) << xvfb.errorOutput().constData();
    X11DpmsDisplay display(":" + number.toStdString());
    EXPECT_EQ(display.power(), DisplayPower::Unknown);
}
#endif

} // namespace

} // namespace platform::test
