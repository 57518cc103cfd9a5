/*
 * Checks the upper-body pose exports against a small test network whose output is known
 * beforehand. The first test collects failures and confirms that the caller's outputs keep their
 * values; the second checks keypoints, codes and angles for both kinds of box. Both get their
 * handle from the fixture and must release it themselves.
 */
#include "PoseGrid.h"

#include "TestNetworks.h"

#include <gtest/gtest.h>

namespace estimators::test {

using namespace estimators::test;

namespace {

class PoseGridExports : public ModelFilesTest {
protected:
    // The printed lines are captured to keep the test log short and are shown if the code is not
    // 0. The starting -1 proves that creation wrote the code.
    EstimatorHandle create()
    {
        const ModelPair pair = writeEncryptedTestNetwork(m_dir.path(), "pose", "model2");
        int32_t code = -1;
        testing::internal::CaptureStdout();
        EstimatorHandle handle = taCreateUpperBodyPoseEstimationHandle(&code, pair.weightsPath.c_str(),
                                                                       pair.modelPath.c_str(), "CPU");
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 0) << printed;
        return handle;
    }
};

TEST_F(PoseGridExports, FailuresLeaveTheOutputsAlone)
{
    const DetectionBox box{200, 100, 200, 200, 200, 0.9f};
    const int32_t flag = 1;
    PostureCodes codes;
    // A marker value that no successful estimate yields, since the codes run from -1 to 2; it must
    // survive every failing call below.
    codes[0] = 7;
    PostureAngles angles;
    UpperBodyPose pose{};
    const cv::Mat vga(480, 640, CV_8UC3, cv::Scalar::all(100));
    EXPECT_EQ(taFaceUpperBodyPoseEstimation(nullptr, vga, &box, &codes, &angles, &pose, &flag), 20001);

    int32_t code = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(taCreateUpperBodyPoseEstimationHandle(&code, "/nonexistent/model2.binen",
                                                    "/nonexistent/model2.xmlen", "CPU"),
              nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "taface-UpperBodyPoseEstimation: create successLoad inference engine instance success!\n"
              "Can not open fin file.\nmodel file error!\n");
    EXPECT_EQ(code, 20000);

    EstimatorHandle handle = create();
    ASSERT_NE(handle, nullptr);
    testing::internal::CaptureStdout();
    // 360 / 640 is 0.5625 instead of 0.75, so the frame is turned away before its unset pixels
    // matter.
    EXPECT_EQ(taFaceUpperBodyPoseEstimation(handle, cv::Mat(360, 640, CV_8UC3), &box, &codes, &angles, &pose,
                                            &flag),
              60001);
    EXPECT_EQ(taFaceUpperBodyPoseEstimation(handle, cv::Mat(), &box, &codes, &angles, &pose, &flag), 60000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "input image is not 4:3!\ninput image error\n");
    EXPECT_EQ(codes[0], 7);
    EXPECT_EQ(pose[0].x, 0.0f);
    taReleaseUpperBodyPoseEstimationHandle(handle);
    taReleaseUpperBodyPoseEstimationHandle(nullptr);
}

TEST_F(PoseGridExports, KeypointsAndCodesFromTheNetwork)
{
    // The test network's maps are 0.5 everywhere: every keypoint lands on the box's corner.
    EstimatorHandle handle = create();
    ASSERT_NE(handle, nullptr);
    const cv::Mat vga(480, 640, CV_8UC3, cv::Scalar::all(100));
    const DetectionBox box{200, 100, 200, 200, 200, 0.9f};
    // Both runs share one handle, so shoulders left over from the first would show up in the
    // second.
    for (int32_t flag : {1, 0}) {
        SCOPED_TRACE(flag);
        PostureCodes codes;
        PostureAngles angles;
        UpperBodyPose pose{};
        ASSERT_EQ(taFaceUpperBodyPoseEstimation(handle, vga, &box, &codes, &angles, &pose, &flag), 0);
        for (int i = 0; i < UpperBodyPose::Count; ++i) {
            // Points 1 to 3 are the neck and shoulders, which are not searched when the box holds
            // just a head.
            const bool searched = flag != 0 || i == 0 || i > 3;
            EXPECT_EQ(pose[i].x, searched ? 200.0f : 0.0f) << i;
            EXPECT_EQ(pose[i].y, searched ? 100.0f : 0.0f) << i;
        }
        EXPECT_EQ(codes[0], 0);
        // Both eyes fall on the same point, so their line has angle 0, and against the vertical
        // reference at 90 the result is 90, inside the level range.
        EXPECT_FLOAT_EQ(angles[0], 90.0f);
        EXPECT_EQ(codes[1], flag != 0 ? 0 : -1);
        // Coinciding shoulders give 0 against the horizontal reference, while skipped ones leave
        // the tilt unmeasured with code -1.
        EXPECT_FLOAT_EQ(angles[1], flag != 0 ? 0.0f : kAngleNotMeasured);
    }
    taReleaseUpperBodyPoseEstimationHandle(handle);
}

} // namespace

} // namespace estimators::test
