#pragma once

// Records and codes shared by the four estimator libraries and their callers.
// The layouts cross library boundaries, so they are pinned by static checks. The records are
// part of the exported C signatures and stay global with them; the codes are estimators::code.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#define LUMO_EXPORT __attribute__((visibility("default")))

// Opaque, owned by the library that created it; null means "no estimator".
using EstimatorHandle = void*;

struct DetectionBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rawWidth = 0; // head box: width before it was made square
    float score = 0.0f;   // objectness times class probability
};

// The head box the head-pose and distance estimators take. Its fields lie where a
// DetectionBox has them, but it is a type of its own: convert with headRectOf, never by cast.
struct HeadRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rawWidth = 0;
};

inline HeadRect headRectOf(const DetectionBox& box)
{
    return HeadRect{box.x, box.y, box.width, box.height, box.rawWidth};
}

struct PosePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Keypoints in image pixels; (0, 0) means not found.
struct UpperBodyPose {
    enum Index { Nose = 0, Neck, LeftShoulder, RightShoulder, LeftEye, RightEye, LeftEar, RightEar, Count };
    PosePoint points[Count];

    PosePoint& operator[](int i) { return points[i]; }
    const PosePoint& operator[](int i) const { return points[i]; }
};

// Face points in image pixels, as the head-pose network's face mesh places them: the pose
// estimator takes them instead of looking at the face with its own network again.
struct FacePoints {
    PosePoint nose;
    PosePoint leftEye; // image-left
    PosePoint rightEye;
};

// Tilt codes: -1 not judged, 0 level, 1 image-right side lower, 2 image-left side lower.
struct PostureCodes {
    int32_t value[2] = {-1, -1}; // head, shoulder

    int32_t& operator[](int i) { return value[i]; }
    const int32_t& operator[](int i) const { return value[i]; }
};

constexpr float kAngleNotMeasured = -1000.0f;

// Degrees: [0] eye line to the vertical (90 = level), [1] shoulder line to the horizontal (0 = level).
struct PostureAngles {
    float value[2] = {kAngleNotMeasured, kAngleNotMeasured};

    float& operator[](int i) { return value[i]; }
    const float& operator[](int i) const { return value[i]; }
};

// Degrees, each within about +-99.
struct HeadPoseAngles {
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
};

static_assert(std::is_standard_layout_v<DetectionBox> && sizeof(DetectionBox) == 24);
static_assert(offsetof(DetectionBox, x) == 0 && offsetof(DetectionBox, y) == 4 &&
              offsetof(DetectionBox, width) == 8 && offsetof(DetectionBox, height) == 12 &&
              offsetof(DetectionBox, rawWidth) == 16 && offsetof(DetectionBox, score) == 20);
static_assert(std::is_standard_layout_v<HeadRect> && sizeof(HeadRect) == 20);
static_assert(offsetof(HeadRect, x) == offsetof(DetectionBox, x) &&
              offsetof(HeadRect, y) == offsetof(DetectionBox, y) &&
              offsetof(HeadRect, width) == offsetof(DetectionBox, width) &&
              offsetof(HeadRect, height) == offsetof(DetectionBox, height) &&
              offsetof(HeadRect, rawWidth) == offsetof(DetectionBox, rawWidth));
static_assert(sizeof(UpperBodyPose) == 16 * sizeof(float) && offsetof(PosePoint, y) == 4);
static_assert(std::is_standard_layout_v<FacePoints> && sizeof(FacePoints) == 6 * sizeof(float));
static_assert(sizeof(PostureCodes) == 2 * sizeof(int32_t));
static_assert(sizeof(PostureAngles) == 2 * sizeof(float));
static_assert(sizeof(HeadPoseAngles) == 3 * sizeof(float) && offsetof(HeadPoseAngles, yaw) == 0 &&
              offsetof(HeadPoseAngles, pitch) == 4 && offsetof(HeadPoseAngles, roll) == 8);

// Status codes of the estimator exports.
namespace estimators::code {
constexpr int32_t kOk = 0;
constexpr int32_t kPoseGridNotCreated = 20000; // PoseGrid create: any failure
constexpr int32_t kModelNotLoaded = 20001;     // ShoulderScout, HeadTilt create
constexpr int32_t kPoseGridNullHandle = 20001; // PoseGrid per-frame call
constexpr int32_t kWarmUpFailed = 20002;       // ShoulderScout, HeadTilt create
constexpr int32_t kDetectorNullHandle = 20003; // ShoulderScout per-frame call
constexpr int32_t kInferenceFailed = 20004;    // per-frame call: the engine raised an error
constexpr int32_t kHeadPoseNullHandle = 50001;
constexpr int32_t kHeadPoseEmptyImage = 50002;
constexpr int32_t kInputError = 60000; // empty image; invalid head rectangle (GapMeter)
constexpr int32_t kInputNotFourByThree = 60001;
constexpr int32_t kInputWrongSize = 60002;
} // namespace estimators::code
