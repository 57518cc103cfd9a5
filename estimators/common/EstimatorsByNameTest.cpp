// A caller that knows only the exported signatures: loads the libraries by name at run time.

#include "EstimatorTypes.h"
#include "RealPhotoFrames.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <vector>

namespace estimators::test {

using namespace estimators::test;

namespace {

using CreateFn = EstimatorHandle (*)(int32_t*, const char*, const char*, const char*);
using ReleaseFn = void (*)(EstimatorHandle);
using DetectFn = int32_t (*)(EstimatorHandle, const cv::Mat&, std::vector<DetectionBox>*,
                             std::vector<DetectionBox>*);
using HeadPoseFn = int32_t (*)(EstimatorHandle, const cv::Mat&, const HeadRect*, HeadPoseAngles*);
using HeadPoseAndFaceFn = int32_t (*)(EstimatorHandle, const cv::Mat&, const HeadRect*, HeadPoseAngles*,
                                      FacePoints*);
using PoseWithFaceFn = int32_t (*)(EstimatorHandle, const cv::Mat&, const DetectionBox*, PostureCodes*,
                                   PostureAngles*, UpperBodyPose*, const int32_t*, const FacePoints*);
using PoseFn = int32_t (*)(EstimatorHandle, const cv::Mat&, const DetectionBox*, PostureCodes*,
                           PostureAngles*, UpperBodyPose*, const int32_t*);

class Library {
public:
    // Kept mapped after closing, as in the program: the engine's process-wide pools (XNNPACK, the
    // OpenCV engine) stay reachable instead of reading as leaks once their library is gone.
    explicit Library(const std::string& name)
        : m_handle(
              dlopen((std::string(LUMO_APP_DIR) + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
    {
    }
    ~Library()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    template <typename Fn> Fn get(const char* symbol) const
    {
        return m_handle ? reinterpret_cast<Fn>(dlsym(m_handle, symbol)) : nullptr;
    }

private:
    void* m_handle;
};

// One photo goes through detection, then head pose and keypoints on the detected head box, then
// both again with the face points handed from one library to the other.
TEST(EstimatorsByName, CreateFromTheModelFolderAndDetect)
{
    // The networks are built with the default key: keep the user's settings out of it.
    const platform::test::ScopedEnv modelKey("TAVRIN_MODEL_KEY", std::nullopt);
    const platform::test::ScopedEnv configHome("XDG_CONFIG_HOME", "/nonexistent-lumo-test-config");
    // Locals are destroyed at the end of the scope, so the three libraries stay loaded until after
    // the release calls in the last lines.
    const Library detector("libShoulderScout.so");
    const Library pose("libPoseGrid.so");
    const Library headPose("libHeadTilt.so");
    const auto createDetector = detector.get<CreateFn>("taCreateHeadShoulderDetectHandle");
    const auto detect = detector.get<DetectFn>("taFaceHeadShoulderDetection");
    const auto createPose = pose.get<CreateFn>("taCreateUpperBodyPoseEstimationHandle");
    const auto estimatePose = pose.get<PoseFn>("taFaceUpperBodyPoseEstimation");
    const auto createHeadPose = headPose.get<CreateFn>("taCreateHeadPoseHandle");
    const auto getHeadPose = headPose.get<HeadPoseFn>("taGetHeadPose");
    // A library that failed to load also ends up here, as null pointers, before anything is called
    // through them.
    ASSERT_TRUE(createDetector && detect && createPose && estimatePose && createHeadPose && getHeadPose);
    // Only the ta* exports are visible.
    EXPECT_EQ(detector.get<void*>("_Z22createInferenceSession"), nullptr);

    const std::string dir = std::string(LUMO_APP_DIR) + "/model/";
    // -1 is none of the status codes, so a 0 afterwards shows that the create call wrote it.
    int32_t codes[3] = {-1, -1, -1};
    EstimatorHandle handles[3] = {
        createDetector(&codes[0], (dir + "model1.binen").c_str(), (dir + "model1.xmlen").c_str(), "CPU"),
        createPose(&codes[1], (dir + "model2.binen").c_str(), (dir + "model2.xmlen").c_str(), "CPU"),
        createHeadPose(&codes[2], (dir + "model3.binen").c_str(), (dir + "model3.xmlen").c_str(), "CPU")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(codes[i], 0) << i;
        ASSERT_NE(handles[i], nullptr) << i;
    }

    const cv::Mat frame = upperBodyFrame(kAstronautPhoto, {0, 0, 512, 384});
    std::vector<DetectionBox> heads, bodies;
    ASSERT_EQ(detect(handles[0], frame, &heads, &bodies), 0);
    ASSERT_FALSE(heads.empty());
    EXPECT_GT(heads[0].score, 0.9f);
    // 99 lies outside the yaw bound of 15 checked below, so angles left unwritten would fail the
    // test.
    HeadPoseAngles angles{99, 99, 99};
    const HeadRect head = headRectOf(heads[0]);
    EXPECT_EQ(getHeadPose(handles[2], frame, &head, &angles), 0);
    EXPECT_LT(std::abs(angles.yaw), 15.0f);
    PostureCodes postureCodes;
    PostureAngles postureAngles;
    UpperBodyPose keypoints{};
    // 0 because the box passed is a head box, from heads and not from bodies.
    const int32_t isHeadShoulder = 0;
    EXPECT_EQ(estimatePose(handles[1], frame, &heads[0], &postureCodes, &postureAngles, &keypoints,
                           &isHeadShoulder),
              0);
    // (0, 0) stands for a point not found, and the keypoints start out zeroed, so a non-zero x
    // means the nose was placed.
    EXPECT_NE(keypoints[UpperBodyPose::Nose].x, 0.0f);

    // The posture's path: the face points of the head pose passed on to the pose estimate.
    const auto getHeadPoseAndFace = headPose.get<HeadPoseAndFaceFn>("taGetHeadPoseAndFace");
    const auto estimatePoseWithFace = pose.get<PoseWithFaceFn>("taFaceUpperBodyPoseEstimationWithFace");
    ASSERT_TRUE(getHeadPoseAndFace && estimatePoseWithFace);
    FacePoints face;
    EXPECT_EQ(getHeadPoseAndFace(handles[2], frame, &head, &angles, &face), 0);
    EXPECT_EQ(estimatePoseWithFace(handles[1], frame, &heads[0], &postureCodes, &postureAngles, &keypoints,
                                   &isHeadShoulder, &face),
              0);
    // The nose must be the very point that the head-pose library gave, which shows that the pose
    // estimate used the passed face points.
    EXPECT_FLOAT_EQ(keypoints[UpperBodyPose::Nose].x, face.nose.x);

    // Each handle goes back to the library that created it, as that library owns it.
    detector.get<ReleaseFn>("taReleaseHeadShoulderDetectHandle")(handles[0]);
    pose.get<ReleaseFn>("taReleaseUpperBodyPoseEstimationHandle")(handles[1]);
    headPose.get<ReleaseFn>("taReleaseHeadPoseHandle")(handles[2]);
}

} // namespace

} // namespace estimators::test
