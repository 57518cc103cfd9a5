#pragma once

// Face-to-screen distance from the head width (libGapMeter.so).

#include "EstimatorTypes.h"

#include <opencv2/core/mat.hpp>

extern "C" {
LUMO_EXPORT int32_t taGetDistance(const cv::Mat& frame, const HeadRect* head, float* distanceMetres,
                                  const float* fieldOfViewDegrees, const bool* adultMode);
}
