/*
 * Drives the engine on a simulated clock with fakes for pop-ups and voice, so re-arm and pause
 * times are checked without waiting. A parameterised test covers switch combinations for posture;
 * the others follow the quiet time, the voice queue, an empty sound probe and the pause. Tests
 * that leave a switch unset lean on the defaults of SettingsModel.
 */
#include "ReminderEngine.h"

#include "Clock.h"
#include "EngineTestFakes.h"
#include "SettingsModel.h"

#include <gtest/gtest.h>

namespace monitor::test {

namespace {

class ReminderEngineTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    settings::SettingsModel settings;
    RecordingPopups popups;
    FakeVoice voice;
    bool otherSound = false;
    // Declared last because it holds references to members above, which must be built before it
    // and outlive it. The lambda reads otherSound at each call, so a test can flip it after
    // construction.
    ReminderEngine engine{clock, settings, popups, voice, [this] { return otherSound; }};
};

// One row: four inputs, then three expected results. BothOff expects disarmed true with nothing
// shown, because being allowed today is enough to start the quiet time.
struct RaiseCase {
    const char* name;
    bool allowedToday;
    bool popOn;
    bool voiceOn;
    bool otherSound;
    bool popShown;
    bool voiceQueued;
    bool disarmed;
};

class ReminderRaise : public ReminderEngineTest, public ::testing::WithParamInterface<RaiseCase> {};

TEST_P(ReminderRaise, HonoursTheSwitchesOfTheKind)
{
    const RaiseCase& c = GetParam();
    settings.posturePopAllowedToday = c.allowedToday;
    settings.active.posturePopEnabled = c.popOn;
    settings.active.postureVoiceEnabled = c.voiceOn;
    otherSound = c.otherSound;

    engine.raiseReminder(ReminderKind::Posture);

    EXPECT_EQ(popups.count("show posture"), c.popShown ? 1 : 0);
    EXPECT_EQ(engine.voiceQueue(), c.voiceQueued ? std::deque<int>{3} : std::deque<int>{});
    EXPECT_EQ(engine.postureReminderArmed(), !c.disarmed);
    // Each kind has its own flag and timer, so firing posture must leave the others armed.
    EXPECT_TRUE(engine.distanceReminderArmed());
    EXPECT_TRUE(engine.attentionReminderArmed());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReminderRaise,
    ::testing::Values(RaiseCase{"PopAndVoice", true, true, true, false, true, true, true},
                      // Silenced for today: nothing at all, and the kind stays armed.
                      RaiseCase{"SilencedToday", false, true, true, false, false, false, false},
                      // Music playing: the pop-up still comes and the kind is quiet all the same.
                      RaiseCase{"OtherSoundPlaying", true, true, true, true, true, false, true},
                      RaiseCase{"PopOff", true, false, true, false, false, true, true},
                      RaiseCase{"BothOff", true, false, false, false, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReminderEngineTest, AKindIsQuietForThirtySecondsAfterItFired)
{
    engine.raiseReminder(ReminderKind::Distance);
    clock.advance(ReminderEngine::kRearmMs - 1);
    // Comes at 29,999 ms and must be ignored without restarting the timer; a restart would leave
    // the kind quiet 1 ms later, when it is expected to be armed.
    engine.raiseReminder(ReminderKind::Distance);
    EXPECT_EQ(popups.count("show distance"), 1);
    EXPECT_FALSE(engine.distanceReminderArmed());

    clock.advance(1);
    EXPECT_TRUE(engine.distanceReminderArmed());
    engine.raiseReminder(ReminderKind::Distance);
    EXPECT_EQ(popups.count("show distance"), 2);

    // The re-arm timer runs once per reminder, not on its own.
    clock.advance(ReminderEngine::kRearmMs);
    EXPECT_TRUE(engine.distanceReminderArmed());
    clock.advance(10 * ReminderEngine::kRearmMs);
    EXPECT_EQ(popups.count("show distance"), 2);
}

TEST_F(ReminderEngineTest, PromptsPlayOneAtATimeInTheOrderRaised)
{
    settings.active.distanceVoiceEnabled = true;
    settings.active.attentionVoiceEnabled = true;
    settings.active.attentionPopEnabled = true;
    settings.adultMode = true;
    engine.raiseReminder(ReminderKind::Distance);
    engine.raiseReminder(ReminderKind::Attention);
    ASSERT_EQ(engine.voiceQueue(), (std::deque<int>{2, 4}));

    engine.playNextVoice();
    // Set by hand, so the next call finds the adult set busy, returns early and leaves 4 at the
    // front of the queue.
    voice.adultPlaying = true;
    engine.playNextVoice(); // still sounding: the attention prompt waits
    EXPECT_EQ(voice.played, (std::vector<std::pair<bool, int>>{{true, 2}}));

    voice.adultPlaying = false;
    engine.playNextVoice();
    EXPECT_EQ(voice.played, (std::vector<std::pair<bool, int>>{{true, 2}, {true, 4}}));
    EXPECT_TRUE(engine.voiceQueue().empty());
}

TEST_F(ReminderEngineTest, APromptSpeaksWithTheVoiceOfTheModeInForceWhenPlayed)
{
    settings.adultMode = true;
    engine.queueVoice(3);
    engine.queueVoice(9); // not a prompt: dropped without a sound
    engine.queueVoice(1);
    voice.adultPlaying = true;
    settings.adultMode = false;

    // Each call takes one entry: 3 is played, 9 is dropped, 1 is played. After two calls the last
    // prompt would still be queued.
    for (int call = 0; call < 3; ++call) {
        engine.playNextVoice();
    }

    // The adult prompt still sounding does not hold back the child voice.
    EXPECT_EQ(voice.played, (std::vector<std::pair<bool, int>>{{false, 3}, {false, 1}}));
}

TEST_F(ReminderEngineTest, AFailedSoundCheckCountsAsSoundPlaying)
{
    // An empty std::function tests false, which otherSoundCheck() reports as sound playing: the
    // prompt is skipped, the pop-up is not. The fixture's own engine shares these popups but
    // raises nothing here.
    ReminderEngine noProbe(clock, settings, popups, voice, {});
    EXPECT_TRUE(noProbe.otherSoundCheck());
    settings.active.distanceVoiceEnabled = true;
    noProbe.raiseReminder(ReminderKind::Distance);
    EXPECT_TRUE(noProbe.voiceQueue().empty());
    EXPECT_EQ(popups.count("show distance"), 1);
}

TEST_F(ReminderEngineTest, APauseHoldsEveryCameraReminderForItsHourAndEndsByItself)
{
    settings.active.posturePopEnabled = true;
    settings.active.distancePopEnabled = true;
    settings.active.postureVoiceEnabled = true;
    int changes = 0;
    QObject::connect(&engine, &ReminderEngine::sigPauseChanged, [&] { ++changes; });

    engine.pauseReminders(3600 * 1000);
    engine.raiseReminder(ReminderKind::Posture);
    engine.raiseReminder(ReminderKind::Distance);
    EXPECT_EQ(popups.count("show posture") + popups.count("show distance"), 0);
    EXPECT_TRUE(engine.voiceQueue().empty());
    // Still armed: the verdict pops up once the pause is over.
    EXPECT_TRUE(engine.postureReminderArmed());

    // At 3570 s the ticker has fired 59 times and 30 s remain, so the pause must hold between
    // ticks too.
    clock.advanceSeconds(59 * 60 + 30);
    EXPECT_TRUE(engine.remindersPaused());
    EXPECT_EQ(engine.pausedMsLeft(), 30 * 1000);
    engine.raiseReminder(ReminderKind::Posture);
    EXPECT_EQ(popups.count("show posture"), 0);

    // Lands on the 60th tick, at 3600 s, where the remainder is exactly 0 and counts as over. The
    // signals are 1 for the start, 59 for the minutes and 1 for the end, 61 in all.
    clock.advanceSeconds(30);
    EXPECT_FALSE(engine.remindersPaused());
    EXPECT_EQ(engine.pausedMsLeft(), 0);
    // The start, one per minute of it, and the end.
    EXPECT_EQ(changes, 61);
    // Reminders refused during the pause were not stored; this pop-up needs a new call, which
    // passes because the kind was never disarmed.
    engine.raiseReminder(ReminderKind::Posture);
    EXPECT_EQ(popups.count("show posture"), 1);

    clock.advanceSeconds(300);
    EXPECT_EQ(changes, 61); // nothing ticks once it is over
}

TEST_F(ReminderEngineTest, ResumingEndsThePauseAtOnce)
{
    settings.active.attentionPopEnabled = true;
    engine.pauseReminders(3600 * 1000);
    clock.advanceSeconds(600);
    // With 50 minutes still to run, clearing the deadline must let the next reminder through
    // without waiting for a tick.
    engine.resumeReminders();
    EXPECT_FALSE(engine.remindersPaused());
    engine.raiseReminder(ReminderKind::Attention);
    EXPECT_EQ(popups.count("show attention"), 1);
}

} // namespace

} // namespace monitor::test
