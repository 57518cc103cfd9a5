/*
 * Checks the arithmetic around the head-pose network without running it: the crop, the contrast
 * stretch, the regression from stage vectors to angles, and the face points. Feature vectors and
 * layer biases are filled in by hand, mostly with zeros, so that the expected angles can be worked
 * out on paper. The later tests use the trained weights and check yaw and roll by proportion, so a
 * new gain above 1 for either does not break them.
 */
#include "HeadPoseRegression.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cmath>

namespace estimators::test {

namespace {

using namespace estimators::head_pose;

TEST(HeadPoseRegression, CropIsTheBoxWithoutItsLastRowAndColumnInsideTheFrame)
{
    // Clipping the near edge leaves the far edge where it was: -10 + 121 - 1 = 110 leaves 110
    // columns from 0. From column 600 the frame has 640 - 600 = 40 left, and a one-pixel box loses
    // its only row and column.
    struct Case {
        const char* name;
        HeadRect head;
        cv::Rect crop;
    } cases[] = {
        {"Inside", {261, 180, 121, 121, 90}, {261, 180, 120, 120}},
        {"LeftOfTheFrame", {-10, 100, 121, 121, 90}, {0, 100, 110, 120}},
        {"AboveTheFrame", {100, -20, 121, 121, 90}, {100, 0, 120, 100}},
        {"PastTheRightEdge", {600, 100, 121, 121, 90}, {600, 100, 40, 120}},
        {"PastTheBottom", {100, 400, 121, 121, 90}, {100, 400, 120, 80}},
        {"OutsideTheFrame", {700, 100, 121, 121, 90}, {}},
        {"OnePixel", {100, 100, 1, 1, 1}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(headCrop(c.head, 480, 640), c.crop) << c.name;
}

TEST(HeadPoseRegression, CropIsStretchedOverAllChannels)
{
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(70));
    // Allocated at its final size and type, so that convertTo fills this buffer instead of making
    // a new one.
    cv::Mat input(kInputSize, kInputSize, CV_32FC3);
    const float* const blob = input.ptr<float>();
    cv::Mat resized, stretched;
    // A uniform crop has no range to stretch: all zero.
    writeHeadPoseInput(frame, {100, 100, 120, 120}, input, resized, stretched);
    EXPECT_EQ(input.ptr<float>(), blob) << "the input must be written in place";
    double low = 0, high = 0;
    cv::minMaxLoc(input.reshape(1), &low, &high);
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 0.0);

    frame(cv::Rect(100, 100, 60, 120)).setTo(cv::Scalar(40, 50, 100));
    writeHeadPoseInput(frame, {100, 100, 120, 120}, input, resized, stretched);
    // Columns 5 and 60 of 64 lie far from the seam in the middle, so interpolation mixes nothing
    // in. The scale is 255 / (100 - 40) = 4.25: 10 * 4.25 = 42.5 and 30 * 4.25 = 127.5, and ties
    // round to the even number.
    const cv::Vec3f left = input.at<cv::Vec3f>(32, 5);
    const cv::Vec3f right = input.at<cv::Vec3f>(32, 60);
    // 40 becomes 0 and 100 becomes 255; the rest in proportion.
    EXPECT_EQ(left, cv::Vec3f(0, 42, 255));
    EXPECT_EQ(right, cv::Vec3f(128, 128, 128));
}

std::array<StageVector, kStages> zeroStages()
{
    // The floats start out unset, hence the fill. Zero features reduce each dense layer to its
    // bias.
    std::array<StageVector, kStages> stages;
    for (StageVector& s : stages)
        s.fill(0.0f);
    return stages;
}

TEST(HeadPoseRegression, SoftStagewiseRegression)
{
    std::array<StageHead, kStages> heads{};
    const HeadPoseAngles none = regressAngles(zeroStages(), heads);
    EXPECT_EQ(none.yaw, 0.0f);
    EXPECT_EQ(none.pitch, 0.0f);
    EXPECT_EQ(none.roll, 0.0f);

    // P1[a] = (0, 0, 1) with no shifts: a third of the range, 33 degrees.
    for (int a = 0; a < 3; ++a)
        heads[0].binsB[a * 3 + 2] = 1.0f;
    const HeadPoseAngles third = regressAngles(zeroStages(), heads);
    EXPECT_FLOAT_EQ(third.yaw, 33.0f);
    EXPECT_FLOAT_EQ(third.roll, 33.0f);

    // Yaw only, with a centre and a scale shift in stage 1 and a +1 bin in stage 2:
    // s1 = (2 + 6 tanh 0.5) / (3 (1 + tanh 0.2)), s2 = 1 / (9 (1 + tanh 0.2)).
    heads = {};
    // With c = tanh 0.5 the bins give (c - 1) * 1 + c * 2 + (c + 1) * 3 = 2 + 6c. Stage 2 inherits
    // stage 1's scale, hence tanh 0.2 in both terms: (1.3287 + 0.0928) * 99 = 140.72.
    heads[0].shiftB[0] = 0.2f;
    heads[0].centreB[0] = 0.5f;
    heads[0].binsB[0] = 1.0f;
    heads[0].binsB[1] = 2.0f;
    heads[0].binsB[2] = 3.0f;
    heads[1].binsB[2] = 1.0f;
    const HeadPoseAngles shifted = regressAngles(zeroStages(), heads);
    EXPECT_NEAR(shifted.yaw, 140.7238f, 1e-3);
    EXPECT_EQ(shifted.pitch, 0.0f);
}

TEST(HeadPoseRegression, TrainedHeadReturnsTheNetworksAngles)
{
    // The network reports yaw, pitch and roll in degrees in stage-1 features 8 to 10.
    std::array<StageVector, kStages> stages = zeroStages();
    stages[0][8] = 12.5f;
    stages[0][9] = -30.0f;
    stages[0][10] = 4.0f;
    const HeadPoseAngles angles = regressAngles(stages, trainedStageHeads());
    // Pitch has a gain of 1: -30 lands in the -1 bin as 30 / 33, and -(30 / 33) / 3 * 99 gives -30
    // back.
    EXPECT_NEAR(angles.pitch, -30.0f, 1e-4);
    // Yaw and roll carry calibration gains, linear and sign-preserving.
    stages[0][8] = -25.0f;
    // Yaw and roll are now the earlier values times -2, which also sends them through the opposite
    // bins.
    stages[0][10] = -8.0f;
    const HeadPoseAngles doubled = regressAngles(stages, trainedStageHeads());
    EXPECT_NEAR(doubled.yaw, -2.0f * angles.yaw, 1e-4);
    EXPECT_NEAR(doubled.roll, -2.0f * angles.roll, 1e-4);
    EXPECT_GT(angles.yaw, 12.5f);
    EXPECT_GT(angles.roll, 4.0f);
}

TEST(HeadPoseRegression, FacePointsLieInTheFrameWithTheEyeLineTurnedLikeRoll)
{
    std::array<StageVector, kStages> stages = zeroStages();
    stages[0][10] = 10.0f;
    // The gain is private to the regression, so it is read back from a roll of 10 degrees.
    const float rollGain = regressAngles(stages, trainedStageHeads()).roll / 10.0f;
    const cv::Rect crop{200, 100, 120, 160};
    const float degrees = 180.0f / static_cast<float>(CV_PI);
    for (float tilt : {0.0f, 12.0f, -12.0f}) {
        SCOPED_TRACE(tilt);
        // Eyes 0.4 of the crop's width apart around (0.5, 0.4), the line at `tilt` in frame pixels.
        const float halfX = 0.2f * std::cos(tilt / degrees);
        // y is a fraction of the height, 160, and x of the width, 120; the factor makes both count
        // in the same pixels, with each eye 0.2 * 120 = 24 from the midpoint.
        const float halfY = 0.2f * std::sin(tilt / degrees) * 120.0f / 160.0f;
        const float values[kFacePointValues] = {0.5f,         0.6f,         0.5f - halfX,
                                                0.4f - halfY, 0.5f + halfX, 0.4f + halfY};
        const FacePoints face = facePointsOf(values, crop);
        EXPECT_FLOAT_EQ(face.nose.x, 260.0f);
        EXPECT_FLOAT_EQ(face.nose.y, 196.0f);
        EXPECT_NEAR(0.5f * (face.leftEye.x + face.rightEye.x), 260.0f, 1e-3);
        EXPECT_NEAR(0.5f * (face.leftEye.y + face.rightEye.y), 164.0f, 1e-3);
        const float dx = face.rightEye.x - face.leftEye.x;
        const float dy = face.rightEye.y - face.leftEye.y;
        // Turning the eyes about their midpoint must keep them 2 * 24 = 48 pixels apart.
        EXPECT_NEAR(std::hypot(dx, dy), 48.0f, 1e-3);
        EXPECT_NEAR(std::atan2(dy, dx) * degrees, rollGain * tilt, 1e-3);
    }
}

} // namespace

} // namespace estimators::test
