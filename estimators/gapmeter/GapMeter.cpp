/*
 * Estimates how far a face is from the screen with a pinhole model: the head's assumed real width
 * and its width in pixels give the depth, the box's offset from the centre column gives the
 * sideways part, and the result is the length of both together. Nothing is kept between calls, and
 * the distance is written only after the input checks pass.
 */
#include "GapMeter.h"

#include <cmath>
#include <cstdlib>

namespace estimators {
namespace {
constexpr float kHeadWidthAdultM = 0.145f;
constexpr float kHeadWidthChildM = 0.125f;
constexpr float kReferenceWidthPx = 640.0f;
constexpr int32_t kCentreColumn = 320;
constexpr float kOffsetScale = 1280.0f;
constexpr float kWideFovLimitDeg = 60.0f;
constexpr float kWideFovMarginDeg = 8.0f;
constexpr float kNarrowFovMarginDeg = 18.0f;
// Computed in double and rounded once, so results match the single-precision reference.
const float kDegreesPerRadian = static_cast<float>(45.0 / std::atan(1.0));
} // namespace
} // namespace estimators

// The exports stay global C functions; what they call lives in estimators.
using namespace estimators;

int32_t taGetDistance(const cv::Mat& frame, const HeadRect* head, float* distanceMetres,
                      const float* fieldOfViewDegrees, const bool* adultMode)
{
    if (head == nullptr || distanceMetres == nullptr || fieldOfViewDegrees == nullptr || adultMode == nullptr)
        return estimators::code::kInputError;
    if (frame.rows <= 0 || head->height <= 0 || head->rawWidth <= 0 || head->x < 0 || head->y < 0)
        return estimators::code::kInputError;

    const float fov = *fieldOfViewDegrees;
    // A field of view of exactly 60 takes the narrow margin: 30 + 18 = 48 degrees, against 35 + 8
    // = 43 for 70.
    const float margin = fov > kWideFovLimitDeg ? kWideFovMarginDeg : kNarrowFovMarginDeg;
    const float theta = (fov * 0.5f + margin) / kDegreesPerRadian;
    const float tanTheta = std::tan(theta);
    const float realWidth = *adultMode ? kHeadWidthAdultM : kHeadWidthChildM;

    // An adult head 90 pixels wide at 70 degrees: 0.145 * 640 / (90 * tan 43°) = 1.1057 m.
    const float z = realWidth * kReferenceWidthPx / (static_cast<float>(head->rawWidth) * tanTheta);
    const int32_t offsetPx = std::abs(head->x + head->rawWidth / 2 - kCentreColumn);
    const float x = (static_cast<float>(offsetPx) / kOffsetScale) * tanTheta * z;

    *distanceMetres = std::sqrt(x * x + z * z);
    return estimators::code::kOk;
}
