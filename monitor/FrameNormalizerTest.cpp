/*
 * Checks the frame preparation on synthetic pictures: which sizes are accepted, which columns
 * survive the crop, and which uniform colours count as the mistyped pattern.
 */
#include "FrameNormalizer.h"

#include <gtest/gtest.h>

namespace monitor::test {

namespace {

struct SizeCase {
    int width;
    int height;
    int code;
};

TEST(NormalizeFrame, AcceptsFourByThreeAndWiderFramesOnly)
{
    // 320 x 240 sits exactly on the minimum and passes. 319 x 240 is also slightly taller than
    // 4:3, so its -2 shows that size is tested before shape.
    const SizeCase cases[] = {{640, 480, 0},  {1280, 720, 0}, {320, 240, 0}, {480, 640, -3},
                              {319, 240, -2}, {640, 239, -2}, {0, 0, -1}};
    for (const SizeCase& c : cases) {
        const cv::Mat frame = c.width ? cv::Mat(c.height, c.width, CV_8UC3, cv::Scalar::all(90)) : cv::Mat();
        cv::Mat out;
        EXPECT_EQ(normalizeFrame(frame, out), c.code) << c.width << "x" << c.height;
        if (c.code == 0) {
            EXPECT_EQ(out.size(), cv::Size(640, 480));
        }
    }
}

TEST(NormalizeFrame, WideFrameKeepsItsCentreColumns)
{
    // 1280 x 720: columns 160..1119 survive; mark the borders that must be cut away.
    cv::Mat frame(720, 1280, CV_8UC3, cv::Scalar(50, 100, 150));
    frame.colRange(0, 160).setTo(cv::Scalar(255, 0, 0));
    frame.colRange(1120, 1280).setTo(cv::Scalar(0, 0, 255));
    cv::Mat out;
    ASSERT_EQ(normalizeFrame(frame, out), 0);
    // Output column 0 is mixed from the crop's first two columns and column 639 from its last two,
    // so a border colour leaking into the crop would show here.
    EXPECT_EQ(out.at<cv::Vec3b>(240, 0), cv::Vec3b(50, 100, 150));
    EXPECT_EQ(out.at<cv::Vec3b>(240, 639), cv::Vec3b(50, 100, 150));
}

TEST(MistypedFrame, RecognisesGreenNv12Pattern)
{
    struct Case {
        cv::Scalar colour;
        bool fires;
    };
    // In a uniform sheet p equals q; a level of 80 falls between the two accepted green ranges.
    const Case cases[] = {
        {cv::Scalar(0, 250, 0), true},  // p[G] about 83.3
        {cv::Scalar(0, 240, 0), false}, // p[G] = 80
        {cv::Scalar(0, 60, 0), true},   // p[G] = 20, a dark green sheet
        {cv::Scalar(90, 120, 140), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isMistypedFrame(cv::Mat(480, 640, CV_8UC3, c.colour)), c.fires) << c.colour[1];
}

} // namespace

} // namespace monitor::test
