/*
 * Checks the frame tests that run before analysis against made-up pictures, photos and the shutter
 * picture shelterOff.png. The histogram helpers are compared with values worked out by hand, the
 * dark and covered tests with simple frames, and imageCheckStatus with a table of exposures.
 * exposureCases() builds that table from personFrame(), skinOverLens() and uniform(), with the
 * expected status beside each frame. The tests share no state.
 */
#include "ImageChecks.h"

#include "RealPhotoFrames.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace monitor::test {

namespace {

cv::Mat uniform(int level)
{
    return cv::Mat(480, 640, CV_8UC3, cv::Scalar(level, level, level));
}

// imread gives an empty picture when the file cannot be read, so the tests assert on the result
// before they rely on it.
cv::Mat shutterReference()
{
    return cv::imread(LUMO_APP_DIR "/shelterOff.png", cv::IMREAD_GRAYSCALE);
}

// Every grey level appears, like a lit scene with a person in it.
cv::Mat busyScene()
{
    cv::Mat frame(480, 640, CV_8UC3);
    // The fixed seed gives the same noise on each run, so the outcome cannot change from one run
    // to the next.
    cv::RNG rng(7);
    rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
    return frame;
}

TEST(ImageChecks, HistogramSimilarityIsTheMeanBinAgreement)
{
    Histogram256 a{};
    Histogram256 b{};
    EXPECT_FLOAT_EQ(histogramSimilarity(a, b), 1.0f);
    a[0] = 100.0f;
    b[0] = 50.0f; // 1 - 50/100 = 0.5 in one bin
    EXPECT_FLOAT_EQ(histogramSimilarity(a, b), (255.0f + 0.5f) / 256.0f);
    b[0] = 0.0f; // disagreement with an empty bin scores 0
    EXPECT_FLOAT_EQ(histogramSimilarity(a, b), 255.0f / 256.0f);
}

TEST(ImageChecks, Histogram256CountsEveryPixel)
{
    const cv::Mat grey(64, 64, CV_8UC1, cv::Scalar(200));
    const Histogram256 h = histogram256(grey);
    EXPECT_FLOAT_EQ(h[200], 4096.0f);
    EXPECT_FLOAT_EQ(h[199] + h[201], 0.0f);
    EXPECT_FLOAT_EQ(histogram256(cv::Mat())[0], 0.0f);
}

// isDark shrinks 640 x 480 to 80 x 60 and divides by 4800 pixels, so the mean of a uniform frame
// is its level. The limit is exclusive: 14 is dark, 15 is not.
TEST(ImageChecks, DarkMeansMeanGreyBelowFifteen)
{
    struct Case {
        int level;
        bool dark;
    };
    for (const Case& c : {Case{0, true}, Case{14, true}, Case{15, false}, Case{128, false}})
        EXPECT_EQ(isDark(uniform(c.level)), c.dark) << c.level;
}

TEST(ImageChecks, ClosedShutterIsRecognisedAndASceneIsNot)
{
    const cv::Mat reference = shutterReference();
    ASSERT_EQ(reference.size(), cv::Size(64, 64));

    cv::Mat covered;
    cv::resize(reference, covered, cv::Size(640, 480), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(covered, covered, cv::COLOR_GRAY2BGR);
    EXPECT_TRUE(isCovered(covered, reference));
    EXPECT_TRUE(isCovered(uniform(0), reference)); // black is a closed shutter too
    EXPECT_FALSE(isCovered(busyScene(), reference));
    EXPECT_FALSE(isDark(busyScene()));
    // Black is dark as well, but the closed shutter is what the user is told about.
    EXPECT_EQ(imageCheckStatus(uniform(0), reference), -2);
    EXPECT_EQ(imageCheckStatus(busyScene(), reference), 0);
}

TEST(ImageChecks, MissingReferenceCountsNarrowHistogramsAsCovered)
{
    // An empty reference has a histogram of zeros, so the similarity is the share of empty bins.
    // One grey level fills one bin: 255 / 256 is above 0.5, and a spread of 0 passes the detail
    // test as well.
    EXPECT_TRUE(isCovered(uniform(128), cv::Mat()));
    EXPECT_FALSE(isCovered(busyScene(), cv::Mat()));
}

// Real frames as a webcam gives them in a dim room, in the dark and behind a covered lens.
struct ExposureCase {
    const char* what;
    cv::Mat frame;
    int32_t status;
};

cv::Mat personFrame(int which)
{
    using namespace estimators::test;
    switch (which) {
    case 0:
        return upperBodyFrame(kAstronautPhoto, {0, 0, 512, 384});
    case 1:
        return upperBodyFrame(kCameramanPhoto, {0, 40, 400, 300});
    case 2:
        return upperBodyFrame(kMessiPhoto, {100, 40, 320, 240});
    default:
        return cv::imread(LUMO_APP_DIR "/samples/sample.png", cv::IMREAD_COLOR);
    }
}

// Skin right in front of the lens: a cheek of the astronaut photo, far out of focus.
cv::Mat skinOverLens()
{
    cv::Mat skin = estimators::test::upperBodyFrame(estimators::test::kAstronautPhoto, {190, 150, 24, 18});
    cv::GaussianBlur(skin, skin, cv::Size(0, 0), 30.0);
    return skin;
}

std::vector<ExposureCase> exposureCases()
{
    using namespace estimators::test;
    std::vector<ExposureCase> cases;
    // The names follow the order of personFrame(), where 3 falls to the default branch, the sample
    // picture.
    const char* people[] = {"astronaut", "cameraman", "messi", "sample"};
    for (int who = 0; who < 4; ++who)
        for (const double mean : {20.0, 40.0, 70.0, 120.0})
            cases.push_back({people[who], exposedFrame(personFrame(who), mean, 6.0, who), 0});
    // Covered is tested first, so a dark room gets -1 only if it fails that test. At mean 10 a
    // smoothed spread above 1.5 + 0.1 * 10 = 2.5 is enough for that.
    cases.push_back(
        {"room at mean 10", exposedFrame(upperBodyFrame(kHomePhoto, {0, 0, 512, 384}), 10.0, 3.0), -1});
    cases.push_back({"building at mean 12",
                     exposedFrame(upperBodyFrame(kBuildingPhoto, {0, 0, 400, 300}), 12.0, 3.0), -1});
    cases.push_back(
        {"fruits at mean 8", exposedFrame(upperBodyFrame(kFruitsPhoto, {0, 0, 512, 384}), 8.0, 3.0), -1});
    cases.push_back({"closed shutter, gain noise", exposedFrame(uniform(10), 10.0, 5.0), -2});
    cases.push_back({"black shutter", exposedFrame(uniform(1), 1.0, 1.0), -2});
    cases.push_back({"skin over the lens, dim", exposedFrame(skinOverLens(), 35.0, 4.0), -2});
    // Brightness does not rule out a covered lens: at mean 100 the allowed spread grows to 1.5 +
    // 0.1 * 100 = 11.5.
    cases.push_back({"skin over the lens, bright", exposedFrame(skinOverLens(), 100.0, 4.0), -2});
    return cases;
}

TEST(ImageChecks, DimRoomsAreAnalysedDarkRoomsAreDarkCoveredLensesAreCovered)
{
    const cv::Mat reference = shutterReference();
    ASSERT_FALSE(reference.empty());
    for (const ExposureCase& c : exposureCases()) {
        cv::Mat grey;
        cv::cvtColor(c.frame, grey, cv::COLOR_BGR2GRAY);
        EXPECT_EQ(imageCheckStatus(c.frame, reference), c.status)
            << c.what << " at mean grey " << cv::mean(grey)[0];
    }
}

} // namespace

} // namespace monitor::test
