// The head width calibration on real frames, with the real detector and distance estimator.

#include "CameraFieldOfView.h"
#include "GapMeter.h"
#include "RealPhotoFrames.h"
#include "ShoulderScout.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace monitor::test {

namespace {

class HeadWidthCalibration : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_detector = estimators::test::openBundledNetwork(&taCreateHeadShoulderDetectHandle, "model1");
    }
    static void TearDownTestSuite() { taReleaseHeadShoulderDetectHandle(s_detector); }
    void SetUp() override { ASSERT_NE(s_detector, nullptr) << "the networks are missing from " LUMO_APP_DIR; }

    // The distance the analysis reports for the widest face, with the built-in head width times
    // `factor`; -1 without a face.
    static float distanceCm(const cv::Mat& frame, float factor = 1.0f)
    {
        std::vector<DetectionBox> heads;
        std::vector<DetectionBox> bodies;
        if (taFaceHeadShoulderDetection(s_detector, frame, &heads, &bodies) != 0 || heads.empty())
            return -1.0f;
        const auto widest = std::max_element(
            heads.begin(), heads.end(), [](const auto& a, const auto& b) { return a.rawWidth < b.rawWidth; });
        const HeadRect rect = headRectOf(*widest);
        const float fieldOfView = 70.0f;
        const bool adult = true;
        float metres = 0.0f;
        if (taGetDistance(frame, &rect, &metres, &fieldOfView, &adult) != 0)
            return -1.0f;
        return metres * 100.0f * factor;
    }

    static inline EstimatorHandle s_detector = nullptr;
};

// The frame as a camera zoomed in by `zoom` gives it: the middle 1 / zoom of it, scaled back up.
cv::Mat zoomed(const cv::Mat& frame, double zoom)
{
    const cv::Size size(static_cast<int>(frame.cols / zoom), static_cast<int>(frame.rows / zoom));
    const cv::Rect middle((frame.cols - size.width) / 2, (frame.rows - size.height) / 2, size.width,
                          size.height);
    cv::Mat out;
    cv::resize(frame(middle), out, frame.size(), 0, 0, cv::INTER_LINEAR);
    return out;
}

TEST_F(HeadWidthCalibration, CalibratedAtAKnownDistanceReadsItAndOtherZoomsReadInTheirRatio)
{
    using estimators::test::exposedFrame;
    const cv::Mat sample = cv::imread(LUMO_APP_DIR "/samples/sample.png", cv::IMREAD_COLOR);
    ASSERT_FALSE(sample.empty());
    cv::Mat grey;
    cv::cvtColor(sample, grey, cv::COLOR_BGR2GRAY);
    const double mean = cv::mean(grey)[0];

    // Somebody whose head is not the built-in width: the sample user sits at a measured 62 cm,
    // and the guide's readings are five frames of that camera.
    constexpr float kMeasuredCm = 62.0f;
    std::vector<float> readings;
    for (int seed = 1; seed <= 5; ++seed)
        readings.push_back(distanceCm(exposedFrame(sample, mean, 3.0, seed)));
    const float factor = headWidthFactorFor(readings, 1.0f, kMeasuredCm, 0.6f, 1.6f);
    ASSERT_GT(factor, 0.0f);

    for (int seed = 11; seed <= 13; ++seed)
        EXPECT_NEAR(distanceCm(exposedFrame(sample, mean, 3.0, seed), factor), kMeasuredCm, 3.0f) << seed;
    for (const double zoom : {1.1, 1.25}) {
        const float cm = distanceCm(zoomed(sample, zoom), factor);
        EXPECT_NEAR(cm, kMeasuredCm / zoom, 0.05 * kMeasuredCm / zoom) << zoom;
    }
}

} // namespace

} // namespace monitor::test
