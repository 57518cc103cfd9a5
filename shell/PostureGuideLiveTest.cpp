// The posture guide fed by the real capture thread, camera service and networks, with the demo
// clip as the camera, on a private X server.

#include "AdultPostureGuide.h"
#include "AnalysisContext.h"
#include "AppResources.h"
#include "CaptureServiceFixture.h"
#include "CircleView.h"
#include "EngineHost.h"
#include "ServiceProcess.h"
#include "SettingsModel.h"
#include "TestSupport.h"
#include "TodayStatistics.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace shell {
namespace {

using namespace std::chrono_literals;
using platform::test::waitUntil;

// The display, chosen in main().
std::string& displayName()
{
    // Built on the first call, so main() can fill it through the reference before a test reads it.
    static std::string name;
    return name;
}

// Waits while running the Qt event loop, since the signals and repaints the tests wait for need
// it. Each round handles events for at most about 50 ms and then asks the condition; the answer is
// false when the limit passes first. With a condition that stays false it serves as a pause that
// keeps the widgets alive.
bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    return waitUntil(
        [&] {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            return condition();
        },
        limit);
}

// The whole screen as the user sees it.
QImage screenshot(const std::string& path)
{
    // An outside program reads the X root window, so the picture holds what reached the display
    // and not what the widget believes it painted.
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-display"), QString::fromStdString(displayName()),
                  QStringLiteral("-window"), QStringLiteral("root"), QString::fromStdString(path)});
    // waitForFinished() is also false when the program could not be started, so a missing tool, a
    // timeout and a failed exit all end in a null image, which the caller asserts on.
    if (!import.waitForFinished(60000) || import.exitCode() != 0)
        return QImage();
    return QImage(QString::fromStdString(path));
}

// True when selectedHead is a valid index into headBoxes and the tilt was judged. The index test
// matters beyond the drawing: the live test indexes headBoxes with selectedHead on the strength of
// this answer.
bool figureShown(const monitor::FrameResult& result)
{
    return result.selectedHead >= 0 && result.selectedHead < static_cast<int>(result.headBoxes.size()) &&
           result.headTiltCode != monitor::tilt_code::kNotJudged;
}

// With the camera allowed but all three features off, starting the initialisation must not begin
// loading. Switching distance on and asking for capture then has to load the networks.
TEST(PostureGuideLiveTest, NetworksWaitForTheFirstCaptureWhileNoCameraFeatureIsOn)
{
    if (!std::filesystem::exists(LUMO_APP_DIR "/model/model1.xmlen"))
        GTEST_SKIP() << "built without the networks";
    // The settings model is shared by the tests of this process, so each test sets every switch it
    // depends on and does not count on what the other one left.
    settings::SettingsModel& model = settings::settingsModel();
    model.cameraEnabled = true;
    model.active.distanceCalculateEnabled = false;
    model.active.postureCalculateEnabled = false;
    model.active.attentionCalculateEnabled = false;

    EngineHost engine(QStringLiteral(LUMO_APP_DIR), QString());
    bool modelsOk = false;
    bool modelsDone = false;
    // Two flags, because a failed load reports too: modelsDone ends the wait at once and modelsOk
    // then tells the outcome, without sitting out the 120 seconds.
    QObject::connect(&engine, &EngineHost::SigModelInit, [&](bool ok) {
        modelsOk = ok;
        modelsDone = true;
    });
    engine.startModelInitialisation();
    EXPECT_FALSE(engine.modelsLoading());

    model.active.distanceCalculateEnabled = true;
    engine.startCaptureIfWanted();
    // Loading is under way when the call returns; its end arrives later through SigModelInit,
    // which is why the event loop has to run next.
    EXPECT_TRUE(engine.modelsLoading());
    ASSERT_TRUE(processEventsUntil([&] { return modelsDone; }, 120s));
    EXPECT_TRUE(modelsOk);
    engine.shutdown();
}

// Follows a frame the whole way: the engine loads the networks, the guide is opened, results
// arrive by signal, and the screenshot is compared with the place the layout computes for the
// head.
TEST(PostureGuideLiveTest, TheGuideGetsFiveResultsASecondAndPutsTheFigureOnTheHead)
{
    if (!std::filesystem::exists(LUMO_APP_DIR "/model/model1.xmlen"))
        GTEST_SKIP() << "built without the networks";
    const platform::test::TempDir scratch("lumo-guide-live");
    settings::SettingsModel& model = settings::settingsModel();
    model.cameraEnabled = true;
    model.active.distanceCalculateEnabled = true;
    model.active.postureCalculateEnabled = true;
    model.active.attentionCalculateEnabled = false;

    EngineHost engine(QStringLiteral(LUMO_APP_DIR), QString());
    bool modelsOk = false;
    bool modelsDone = false;
    // Unlike the first test, this one needs results, so the handler also raises modelsReady in the
    // shared analysis context.
    QObject::connect(&engine, &EngineHost::SigModelInit, [&](bool ok) {
        modelsOk = ok;
        modelsDone = true;
        monitor::analysisContext().modelsReady = true;
    });
    engine.startModelInitialisation();
    ASSERT_TRUE(processEventsUntil([&] { return modelsDone; }, 120s));
    ASSERT_TRUE(modelsOk);

    views::AdultPostureGuide guide(false);
    int results = 0;
    int withFigure = 0;
    // Once set, results are still counted but no longer passed to the guide, so the picture stays
    // on one frame.
    bool frozen = false;
    // Connected before the guide is opened, so that the first result is counted and shown as well.
    QObject::connect(&engine.controller(), &monitor::MonitorController::sigPostureGuideResult,
                     [&](const monitor::FrameResult& result) {
                         ++results;
                         if (figureShown(result))
                             ++withFigure;
                         if (!frozen)
                             guide.showResult(result);
                     });
    engine.openPostureGuide();
    guide.prepare(false);
    guide.move(40, 40);
    guide.show();

    // The first result is awaited separately, which keeps the start-up time of the camera out of
    // the measured rate.
    ASSERT_TRUE(processEventsUntil([&] { return results > 0; }, 90s)) << "no result from the camera";
    // A loose bound over a long window: the guide asks for five frames a second.
    constexpr int kWindowSeconds = 10;
    const int before = results;
    QElapsedTimer window;
    window.start();
    processEventsUntil([&] { return window.elapsed() >= kWindowSeconds * 1000; }, 60s);
    const int counted = results - before;
    // Divides by the time really elapsed, since the last round of events can overrun the window.
    // For example, 50 results in 10,000 ms give 5.0 a second, and 20 would still just pass the
    // bound of 2.0.
    const double perSecond = counted * 1000.0 / static_cast<double>(window.elapsed());
    EXPECT_GE(perSecond, 2.0) << counted << " results in " << window.elapsed() << " ms";
    std::printf("%d results in %lld ms: %.1f a second\n", counted, static_cast<long long>(window.elapsed()),
                perSecond);

    // Hold the picture at a frame with the figure on it and look at the screen.
    ASSERT_TRUE(processEventsUntil([&] { return figureShown(guide.circleView()->result()); }, 60s));
    // From here on the result read back from the circle is the one on the screen; without the
    // freeze a newer frame could move the head between screenshot and comparison.
    frozen = true;
    // The condition never holds, so this runs events for the full half second and lets the frozen
    // picture be painted before the screenshot.
    processEventsUntil([] { return false; }, 500ms);
    // When the variable names a directory the pictures go there; unset or empty, they go to the
    // scratch directory.
    const char* keep = std::getenv("LUMO_GUIDE_SHOTS");
    const std::string directory = keep && *keep ? std::string(keep) : scratch.path();
    const QImage screen = screenshot(directory + "/posture-guide-live.png");
    ASSERT_FALSE(screen.isNull());

    // The head picture's face is white: it must sit where the circle places the user's head.
    const monitor::FrameResult& shown = guide.circleView()->result();
    const DetectionBox& head = shown.headBoxes[static_cast<size_t>(shown.selectedHead)];
    const QImage headPicture(QStringLiteral(":/TavrinLumo/Resources/Img/head.png"));
    const views::FigureLayout layout = views::figureLayout(
        head, shown.frame.cols, shown.frame.rows, shown.headAngle,
        {headPicture.size() / headPicture.devicePixelRatio(), QSize(40, 44), QSize(40, 44), QSize(300, 170)});
    // The layout counts from a point 9 pixels right of and below the view's corner. A head centre
    // at (100, 80) is thus read at (109, 89) within the view, moved by the view's place on the
    // screen.
    const QPoint circleOnScreen = guide.circleView()->mapToGlobal(QPoint(9, 9));
    const QColor face = screen.pixelColor(circleOnScreen + layout.head.center());
    EXPECT_TRUE(face.red() > 235 && face.green() > 235 && face.blue() > 235)
        << face.name().toStdString() << ": no head at " << layout.head.center().x() << ","
        << layout.head.center().y();
    if (keep && *keep) {
        // The mirrored camera square the circle stands for, to compare by eye.
        cv::Mat mirrored;
        cv::flip(shown.frame, mirrored, 1);
        // Cuts the largest centred square: a 640 by 480 frame gives side 480, starting at x = 80
        // and y = 0.
        const int side = std::min(mirrored.cols, mirrored.rows);
        cv::Mat square =
            mirrored(cv::Rect((mirrored.cols - side) / 2, (mirrored.rows - side) / 2, side, side));
        cv::Mat scaled;
        cv::resize(square, scaled, cv::Size(362, 362));
        // The frame holds red, green, blue; image files want blue first.
        cv::cvtColor(scaled, scaled, cv::COLOR_RGB2BGR);
        cv::imwrite(directory + "/posture-guide-live-camera.png", scaled);
    }

    guide.hide();
    // Closing the guide must end its mode but not the capture, because distance and posture were
    // left on above.
    engine.closePostureGuide();
    EXPECT_FALSE(monitor::analysisContext().postureGuideMode);
    EXPECT_TRUE(engine.isCapturing()) << "distance and posture still watch";
    engine.shutdown();
}

} // namespace
} // namespace shell

// A display of our own, the demo clip as the camera, and nothing of the user's.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The environment is changed before Xvfb and QApplication start, because child processes
    // inherit it and Qt reads the display and platform while it is constructed. Locals are
    // destroyed in reverse order, so the application goes before the X server it is connected to.
    const platform::test::TempDir config("lumo-guide-live-config");
    const platform::test::ScopedEnv configHome("XDG_CONFIG_HOME", config.path());
    const monitor::PrivateCaptureChannel channel; // and runtime directory
    // A path with nothing behind it: connections to either bus or to the sound server fail instead
    // of reaching the user's session.
    const std::string nowhere = config.file("none");
    const platform::test::ScopedEnv sessionBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + nowhere);
    const platform::test::ScopedEnv systemBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + nowhere);
    const platform::test::ScopedEnv pulse("PULSE_SERVER", "unix:" + nowhere);
    const platform::test::ScopedEnv camera("TAVRIN_CAMERA", "file:" LUMO_APP_DIR "/samples/demo-clip.avi");
    platform::test::XvfbServer xvfb;
    if (xvfb.display().empty()) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", xvfb.errorOutput().constData());
        return 1;
    }
    shell::displayName() = xvfb.display();
    const platform::test::ScopedEnv displayEnv("DISPLAY", shell::displayName());
    const platform::test::ScopedEnv platformEnv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // The test loads the head picture from a resource path, so the resources are set up before the
    // tests run.
    resources::initResources();
    return RUN_ALL_TESTS();
}
