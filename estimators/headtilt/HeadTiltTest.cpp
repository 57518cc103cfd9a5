/*
 * Drives the head-pose exports end to end with a small encrypted network written to a temporary
 * directory. One test follows a handle from creation through rejected and accepted calls to
 * release; the other breaks the weights path and checks what creation reports. Printed text is
 * captured because it is part of what is checked.
 */
#include "HeadTilt.h"

#include "TestNetworks.h"

#include <gtest/gtest.h>

namespace estimators::test {

using namespace estimators::test;

namespace {

class HeadTiltExports : public ModelFilesTest {};

TEST_F(HeadTiltExports, CodesAndAngles)
{
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(10, 20, 30));
    const HeadRect head{261, 180, 121, 121, 90};
    HeadPoseAngles out{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(taGetHeadPose(nullptr, frame, &head, &out), 50001);

    const ModelPair pair = writeEncryptedTestNetwork(m_dir.path(), "head_pose", "model3");
    // Starting from -1 shows that creation itself writes the 0.
    int32_t code = -1;
    testing::internal::CaptureStdout();
    EstimatorHandle handle =
        taCreateHeadPoseHandle(&code, pair.weightsPath.c_str(), pair.modelPath.c_str(), "CPU");
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(handle, nullptr) << printed;
    EXPECT_EQ(code, 0);
    EXPECT_NE(printed.find("taface-headpose: time of warmup() is "), std::string::npos);

    EXPECT_EQ(taGetHeadPose(handle, cv::Mat(), &head, &out), 50002);
    // The box starts at x 700, past the 640 columns, so no crop is left.
    const HeadRect outside{700, 100, 121, 121, 90};
    EXPECT_EQ(taGetHeadPose(handle, frame, &outside, &out), 60000);
    // Yaw still holds its starting 1.0 after the failed calls, which shows that failure writes no
    // angles.
    EXPECT_EQ(out.yaw, 1.0f);

    // The test network's stage vectors are all zero.
    ASSERT_EQ(taGetHeadPose(handle, frame, &head, &out), 0);
    EXPECT_EQ(out.yaw, 0.0f);
    EXPECT_EQ(out.pitch, 0.0f);
    EXPECT_EQ(out.roll, 0.0f);
    // Its face points, as fractions of the crop (the box without its last row and column).
    FacePoints face;
    ASSERT_EQ(taGetHeadPoseAndFace(handle, frame, &head, &out, &face), 0);
    // The box is 121 wide but the crop 120, so the nose is expected at 261 + 60 = 321.
    EXPECT_NEAR(face.nose.x, 261.0f + 0.5f * 120.0f, 0.01f);
    EXPECT_NEAR(face.nose.y, 180.0f + 0.6f * 120.0f, 0.01f);
    EXPECT_NEAR(face.leftEye.x, 261.0f + 0.3f * 120.0f, 0.01f);
    EXPECT_NEAR(face.rightEye.x, 261.0f + 0.7f * 120.0f, 0.01f);
    EXPECT_NEAR(face.rightEye.y, 180.0f + 0.4f * 120.0f, 0.01f);
    EXPECT_EQ(taGetHeadPoseAndFace(handle, frame, &head, &out, nullptr), 60000);
    taReleaseHeadPoseHandle(handle);
    taReleaseHeadPoseHandle(nullptr);
}

TEST_F(HeadTiltExports, MissingWeightsFailWithTheLoadCode)
{
    ModelPair pair = writeEncryptedTestNetwork(m_dir.path(), "head_pose", "model3");
    // The model path stays valid, so the failure can come from the weights alone.
    pair.weightsPath = m_dir.path() + "/missing.binen";
    int32_t code = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(taCreateHeadPoseHandle(&code, pair.weightsPath.c_str(), pair.modelPath.c_str(), "CPU"),
              nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can not open fin file.\nweights file error!\n");
    EXPECT_EQ(code, 20001);
}

} // namespace

} // namespace estimators::test
