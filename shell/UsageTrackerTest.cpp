/*
 * Runs the tracker with its event library and checks what reaches the usage-event file.
 * PrivateHome points the settings and state folders into a temporary folder before the first test.
 * The tests share one tracker and one settings model, so each sets the flags it relies on, calls
 * init itself, and looks only at events added after its own starting count.
 */
#include "UsageTracker.h"

#include "SettingsModel.h"
#include "TestSupport.h"
#include "UsageEventsTestSupport.h"

#include <QSettings>

#include <gtest/gtest.h>

using shell::UsageTracker;
using shell::test::readUsageEvents;
using shell::test::UsageEvent;

namespace {

// Settings and events of this process live in one private folder; QSettings fixes its
// configuration path on first use, so it is set once for all tests.
class PrivateHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<platform::test::TempDir>();
        m_config = std::make_unique<platform::test::ScopedEnv>("XDG_CONFIG_HOME", m_dir->file("config"));
        m_state = std::make_unique<platform::test::ScopedEnv>("XDG_STATE_HOME", m_dir->file("state"));
    }
    void TearDown() override
    {
        // Reverse order of SetUp: both variables name paths inside the folder, so the folder goes
        // last.
        m_state.reset();
        m_config.reset();
        m_dir.reset();
    }

private:
    std::unique_ptr<platform::test::TempDir> m_dir;
    std::unique_ptr<platform::test::ScopedEnv> m_config;
    std::unique_ptr<platform::test::ScopedEnv> m_state;
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object, so it is not deleted here.
const auto* const privateHome = ::testing::AddGlobalTestEnvironment(new PrivateHome);

QList<UsageEvent> eventsSince(int count)
{
    // Skips the first `count` events; when nothing was added the result is an empty list.
    return readUsageEvents().mid(count);
}

} // namespace

TEST(UsageTrackerTest, EventsCarryNameValueAndModeSuffixOnlyWhileTheUserTakesPart)
{
    settings::SettingsModel& model = settings::settingsModel();
    UsageTracker& tracker = UsageTracker::instance();
    ASSERT_EQ(0, tracker.init());
    ASSERT_TRUE(tracker.isReady());
    // The file is shared by the whole process and may already hold events, so only later ones are
    // compared.
    const int before = readUsageEvents().size();

    model.experienceImproveEnabled = true;
    model.adultMode = false;
    tracker.trackSwitch(UsageTracker::modeName(QStringLiteral("DistanceRemindSwitch")), true,
                        QStringLiteral("Switch"), QStringLiteral("Clicked"));
    // The mode changes between two events to cover both suffixes: the first name ends in _Child,
    // the next in _Adult.
    model.adultMode = true;
    tracker.trackNumber(UsageTracker::modeName(QStringLiteral("DistanceThreshold")), 40,
                        QStringLiteral("ComboBox"), QStringLiteral("Changed"));
    // Sent without modeName, so the name must arrive without a suffix; the negative number checks
    // that the sign is kept.
    tracker.trackNumber(QStringLiteral("Offset"), -5, QStringLiteral("ComboBox"), QStringLiteral("Changed"));
    tracker.trackSwitch(QStringLiteral("ExperienceImprove"), false, QStringLiteral("Switch"),
                        QStringLiteral("Clicked"));
    // From here send returns before it reaches the library, so AppClose must be missing and the
    // count stays at four.
    model.experienceImproveEnabled = false;
    EXPECT_EQ(0, tracker.trackSwitch(QStringLiteral("AppClose"), true, QStringLiteral("AppQuit"),
                                     QStringLiteral("AppQuit")));

    const QList<UsageEvent> events = eventsSince(before);
    // Must stop the test on a mismatch, because the loop below uses the event index on the four
    // expected rows.
    ASSERT_EQ(4, events.size());
    const struct {
        const char* category;
        const char* action;
        const char* name;
        const char* value;
    } expected[] = {
        {"Switch", "Clicked", "DistanceRemindSwitch_Child", "TurnOn"},
        {"ComboBox", "Changed", "DistanceThreshold_Adult", "40"},
        {"ComboBox", "Changed", "Offset", "-5"},
        {"Switch", "Clicked", "ExperienceImprove", "TurnOff"},
    };
    for (int i = 0; i < events.size(); ++i) {
        EXPECT_EQ(QLatin1String(expected[i].category), events[i].category) << i;
        EXPECT_EQ(QLatin1String(expected[i].action), events[i].action) << i;
        EXPECT_EQ(QLatin1String(expected[i].name), events[i].name) << i;
        EXPECT_EQ(QLatin1String(expected[i].value), events[i].value) << i;
    }
    tracker.shutdown();
}

TEST(UsageTrackerTest, LibraryThatFailsToStartSendsNothing)
{
    settings::settingsModel().experienceImproveEnabled = true;
    // init reads the id from the settings on each call, so the unusable one has to be stored
    // before it.
    QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo"))
        .setValue(QStringLiteral("usageAppId"), QStringLiteral("not an id"));
    UsageTracker& tracker = UsageTracker::instance();
    // The tracker may still be ready from the other test; this failed start has to clear that
    // state.
    EXPECT_NE(0, tracker.init());
    EXPECT_FALSE(tracker.isReady());
    const int before = readUsageEvents().size();
    // The user takes part here, so only the failed start can hold the event back.
    EXPECT_EQ(0, tracker.trackSwitch(QStringLiteral("AppOpen"), true, QStringLiteral("AppLaunch"),
                                     QStringLiteral("AppLaunch")));
    EXPECT_TRUE(eventsSince(before).isEmpty());
    // Removes the stored id so that a later init in this process falls back to the default.
    QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo")).remove(QStringLiteral("usageAppId"));
}
