// Shots of the posture guide: the user sitting well, too close, with the head or the body tilted,
// nobody in front of the camera (also just after the camera opened), distance watching off with its
// switch-on offer, the first run's "next" button, and a calibration the readings do not match.

#include "AdultPostureGuide.h"
#include "FrameResult.h"
#include "Gallery.h"
#include "SettingsModel.h"
#include "TodayStatistics.h"

#include <QPushButton>

namespace tools::gallery {

namespace {

// A user a little right of the middle of the camera picture, which shows left of the middle in
// the mirrored guide.
monitor::FrameResult sampleResult(float distanceCm, int headCode, float headAngle, int bodyCode,
                                  float bodyAngle)
{
    monitor::FrameResult result;
    result.frame = cv::Mat(480, 640, CV_8UC3, cv::Scalar(0, 0, 0));
    result.headBoxes.push_back(DetectionBox{330, 110, 130, 130, 116, 0.92f});
    result.selectedHead = 0;
    result.distanceCm = distanceCm;
    result.headTiltCode = headCode;
    result.headAngle = headAngle;
    result.shoulderTiltCode = bodyCode;
    result.shoulderAngle = bodyAngle;
    result.postureFrame = true;
    return result;
}

std::unique_ptr<QWidget> guideWith(const monitor::FrameResult& result, bool distanceOn = true,
                                   bool firstRun = false)
{
    settings::ModeProfile& profile = settings::settingsModel().active;
    profile.distanceCalculateEnabled = distanceOn;
    profile.postureCalculateEnabled = true;
    auto guide = std::make_unique<views::AdultPostureGuide>(firstRun);
    guide->prepare(firstRun);
    guide->showResult(result);
    return guide;
}

using namespace monitor::tilt_code;

const Registration good{"posture-guide", "good",
                        [] { return guideWith(sampleResult(58.3f, kLevel, 91.0f, kLevel, 1.0f)); }};
const Registration tooClose{"posture-guide", "too-close",
                            [] { return guideWith(sampleResult(31.6f, kLevel, 89.0f, kLevel, 0.5f)); }};
const Registration tiltedHead{"posture-guide", "tilted-head",
                              [] { return guideWith(sampleResult(56.0f, kLeft, 76.0f, kLevel, 1.0f)); }};
const Registration tiltedBody{"posture-guide", "tilted-body",
                              [] { return guideWith(sampleResult(55.0f, kLevel, 92.0f, kRight, 9.0f)); }};
const Registration distanceOff{"posture-guide", "distance-off", [] {
                                   return guideWith(sampleResult(-1.0f, kLevel, 90.0f, kLevel, 1.0f), false);
                               }};
const Registration cameraOn{"posture-guide", "camera-on", [] {
                                auto guide = guideWith(monitor::FrameResult());
                                static_cast<views::AdultPostureGuide*>(guide.get())->onCameraOpened();
                                return guide;
                            }};
const Registration firstRun{
    "posture-guide", "first-run",
    [] { return guideWith(sampleResult(61.0f, kLevel, 90.0f, kLevel, 0.0f), true, true); }};
const Registration calibrated{"posture-guide", "calibrated", [] {
                                  settings::settingsModel().currentHeadWidthFactor() = 1.08f;
                                  auto guide = guideWith(sampleResult(55.0f, kLevel, 91.0f, kLevel, 1.0f));
                                  settings::settingsModel().currentHeadWidthFactor() = 1.0f;
                                  return guide;
                              }};
// Measured 55 cm while the camera reads 150: too far off to be the user's head width.
const Registration calibrationRetry{
    "posture-guide", "calibration-retry", [] {
        auto guide = guideWith(sampleResult(150.0f, kLevel, 90.0f, kLevel, 1.0f));
        guide->findChild<QPushButton*>(QStringLiteral("btnCalibrate"))->click();
        return guide;
    }};
const Registration noFace{"posture-guide", "no-face", [] { return guideWith(monitor::FrameResult()); }};

} // namespace

} // namespace tools::gallery
