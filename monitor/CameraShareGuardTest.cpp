#include "CameraShareGuard.h"

#include "AnalysisContext.h"
#include "CallWatch.h"
#include "Clock.h"
#include "PrivateSoundServer.h"
#include "SettingsModel.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace monitor::test {

namespace {

using platform::test::waitUntil;

struct GuardRig {
    GuardRig()
    {
        QObject::connect(&guard, &CameraShareGuard::sigCameraPaused,
                         [this](bool paused) { pauses.push_back(paused); });
        QObject::connect(&guard, &CameraShareGuard::sigCameraInUseNotice, [this] { ++notices; });
    }

    SimulatedClock clock;
    settings::SettingsModel settings;
    AnalysisContext context;
    CameraShareGuard guard{clock, settings, context};
    std::vector<bool> pauses;
    int notices = 0;
};

class CameraShareGuardTest : public ::testing::Test, protected GuardRig {};

TEST_F(CameraShareGuardTest, ACallHoldsTheCameraUntilThirtySecondsAfterItAndTheOtherUseEnd)
{
    guard.onRecordingChanged(true);
    EXPECT_TRUE(context.cameraHeldForCall);
    EXPECT_EQ(pauses, std::vector<bool>{true});

    // The call program also takes the camera; it lets the camera go ten seconds after the call.
    guard.onCameraOpened();
    guard.onCameraInUse(true);
    guard.onRecordingChanged(false);
    clock.advanceSeconds(10);
    guard.onCameraInUse(false);
    clock.advanceSeconds(29);
    EXPECT_TRUE(context.cameraHeldForCall);
    EXPECT_EQ(pauses, std::vector<bool>{true});
    clock.advanceSeconds(1);
    EXPECT_FALSE(context.cameraHeldForCall);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    // The camera being taken is worth its notice; the call is not.
    EXPECT_EQ(notices, 1);
}

TEST_F(CameraShareGuardTest, ACameraTakenWithoutACallPausesUntilTheServiceHasItAgain)
{
    guard.onCameraOpened();
    guard.onCameraInUse(true);
    EXPECT_EQ(pauses, std::vector<bool>{true});
    // The service lets the camera go and waits by itself; we do not hold it.
    EXPECT_FALSE(context.cameraHeldForCall);
    guard.onCameraInUse(false);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
}

TEST_F(CameraShareGuardTest, OneNoticeADayWhenACameraWeHadIsTaken)
{
    // Busy before we ever had it (our service opened second): waited for quietly.
    guard.onCameraInUse(true);
    guard.onCameraInUse(false);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    for (int i = 0; i < 3; ++i) {
        guard.onCameraOpened();
        guard.onCameraInUse(true);
        guard.onCameraInUse(false);
    }
    EXPECT_EQ(notices, 1);
    clock.advanceSeconds(24 * 3600);
    guard.onCameraOpened();
    guard.onCameraInUse(true);
    EXPECT_EQ(notices, 2);
}

TEST_F(CameraShareGuardTest, WithTheSettingOffCallsAreIgnoredAndTheServiceKeepsTheCamera)
{
    settings.pauseForOtherCameraUse = false;
    guard.onSettingChanged();
    EXPECT_FALSE(context.shareCamera);
    guard.onRecordingChanged(true);
    EXPECT_FALSE(context.cameraHeldForCall);
    EXPECT_TRUE(pauses.empty());

    // Switched on during the call: paused now; switched off again: resumed at once.
    settings.pauseForOtherCameraUse = true;
    guard.onSettingChanged();
    EXPECT_TRUE(context.shareCamera);
    EXPECT_TRUE(context.cameraHeldForCall);
    settings.pauseForOtherCameraUse = false;
    guard.onSettingChanged();
    EXPECT_FALSE(context.cameraHeldForCall);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
}

TEST_F(CameraShareGuardTest, AnotherProgramRecordingOnARealSoundServerPausesCapture)
{
    platform::test::ensureCoreApplication();
    // libpulse as a client may write a cookie under HOME: keep it out of the user's files.
    platform::test::TempDir home("guard-home");
    platform::test::ScopedEnv homeEnv("HOME", home.path());
    platform::test::ScopedEnv configEnv("XDG_CONFIG_HOME", home.path());
    platform::test::PrivateSoundServer server;
    ASSERT_TRUE(server.waitReady()) << "pulseaudio did not come up";
    std::unique_ptr<platform::RecordingWatch> watch = watchCalls(guard, server.server);
    ASSERT_NE(watch, nullptr);
    auto pumpUntil = [&](const std::function<bool()>& condition) {
        return waitUntil([&] {
            QCoreApplication::processEvents();
            return condition();
        });
    };
    {
        auto call = server.record(QStringLiteral("nullsource"));
        EXPECT_TRUE(pumpUntil([&] { return context.cameraHeldForCall.load(); }));
        EXPECT_TRUE(guard.paused());
    }
    // The call ended; capture comes back after 30 s of quiet.
    ASSERT_TRUE(pumpUntil([&] { return guard.waitingToResume(); }));
    clock.advanceSeconds(29);
    EXPECT_TRUE(context.cameraHeldForCall);
    clock.advanceSeconds(1);
    EXPECT_FALSE(context.cameraHeldForCall);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    watch.reset();
}

} // namespace

} // namespace monitor::test
