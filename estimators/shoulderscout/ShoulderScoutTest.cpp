/*
 * Exercises the exported detector calls on the CPU with a small encrypted test network written to
 * the fixture's folder. One test checks that refused calls empty the caller's lists, the other
 * that network coordinates come back as frame pixels.
 */
#include "ShoulderScout.h"

#include "TestNetworks.h"

#include <gtest/gtest.h>

namespace estimators::test {

using namespace estimators::test;

namespace {

class ShoulderScoutExports : public ModelFilesTest {};

TEST_F(ShoulderScoutExports, NullHandleAndBadImagesEmptyBothLists)
{
    // Boxes put in beforehand show that the call itself empties the lists.
    const DetectionBox stale{1, 2, 3, 4, 5, 0.5f};
    std::vector<DetectionBox> heads{stale}, bodies{stale};
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(90));
    // The frame is valid here, so only the null handle can cause this code.
    EXPECT_EQ(taFaceHeadShoulderDetection(nullptr, frame, &heads, &bodies), 20003);
    EXPECT_TRUE(heads.empty() && bodies.empty());

    const ModelPair pair = writeEncryptedTestNetwork(m_dir.path(), "detector", "model1");
    int32_t code = -1;
    testing::internal::CaptureStdout();
    EstimatorHandle handle =
        taCreateHeadShoulderDetectHandle(&code, pair.weightsPath.c_str(), pair.modelPath.c_str(), "CPU");
    testing::internal::GetCapturedStdout();
    ASSERT_NE(handle, nullptr);
    // One image has no data, the other has one channel instead of three; both are refused before
    // the network runs.
    for (const cv::Mat& bad : {cv::Mat(), cv::Mat(480, 640, CV_8UC1, cv::Scalar(9))}) {
        heads = {stale};
        bodies = {stale};
        testing::internal::CaptureStdout();
        EXPECT_EQ(taFaceHeadShoulderDetection(handle, bad, &heads, &bodies), 60000);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "input image error\n");
        EXPECT_TRUE(heads.empty() && bodies.empty());
    }
    taReleaseHeadShoulderDetectHandle(handle);
    taReleaseHeadShoulderDetectHandle(nullptr);
}

TEST_F(ShoulderScoutExports, NetworkBoxesReachTheCallerInFramePixels)
{
    // The test network reports one head-shoulder and one head candidate at network centre
    // (112, 80), 30 x 40, score 0.9, whatever the image.
    const ModelPair pair = writeEncryptedTestNetwork(m_dir.path(), "detector", "model1");
    int32_t code = -1;
    testing::internal::CaptureStdout();
    EstimatorHandle handle =
        taCreateHeadShoulderDetectHandle(&code, pair.weightsPath.c_str(), pair.modelPath.c_str(), "CPU");
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(handle, nullptr) << printed;
    EXPECT_EQ(code, 0);
    EXPECT_NE(printed.find("taface-detection: time of init() is "), std::string::npos);

    std::vector<DetectionBox> heads, bodies;
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(10, 200, 30));
    ASSERT_EQ(taFaceHeadShoulderDetection(handle, frame, &heads, &bodies), 0);
    ASSERT_EQ(bodies.size(), 1u);
    // One network pixel covers three frame pixels here: 30 x 40 becomes 90 x 120, and y is 80 * 3
    // - 60 = 180. For x, 112 * 3 - 45 = 291, less 15 pixels of side padding, gives 276.
    EXPECT_EQ(bodies[0].x, 276);
    EXPECT_EQ(bodies[0].y, 180);
    EXPECT_EQ(bodies[0].width, 90);
    EXPECT_EQ(bodies[0].height, 120);
    EXPECT_EQ(bodies[0].rawWidth, 90);
    // The network averages over the whole image in single precision.
    EXPECT_NEAR(bodies[0].score, 0.9f, 1e-3);
    ASSERT_EQ(heads.size(), 1u);
    // The head box is squared about its centre: the width grows from 90 to 121, so x moves left by
    // 15, while rawWidth keeps the 90 from before.
    EXPECT_EQ(heads[0].x, 261);
    EXPECT_EQ(heads[0].y, 180);
    EXPECT_EQ(heads[0].width, 121);
    EXPECT_EQ(heads[0].height, 121);
    EXPECT_EQ(heads[0].rawWidth, 90);
    taReleaseHeadShoulderDetectHandle(handle);
}

} // namespace

} // namespace estimators::test
