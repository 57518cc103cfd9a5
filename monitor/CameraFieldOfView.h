#pragma once

#include "CameraList.h"

#include <QString>

#include <vector>

namespace monitor {

// Horizontal field of view of the camera enumerated last, from the built-in table; `current`
// when there is no camera, no match or no readable table. IDs match case-sensitively.
float lookUpFieldOfView(const std::vector<platform::CameraId>& cameras, float current,
                        const QString& tablePath = QStringLiteral(":/TavrinLumo/Resources/config/fov.json"));

// The user's head width against the built-in one, from distance readings made with
// `currentFactor` while the user sat `measuredCm` from the screen: their median against the
// measured distance. Zero when there is no reading or the factor would lie outside
// [`minFactor`, `maxFactor`] (the user sat elsewhere, or somebody else was measured).
float headWidthFactorFor(std::vector<float> readingsCm, float currentFactor, float measuredCm,
                         float minFactor, float maxFactor);

// Looks up the built-in camera once and stores the result where the analysis reads it.
void findCameraFieldOfView();

} // namespace monitor
