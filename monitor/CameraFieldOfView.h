#pragma once

#include "CameraList.h"

#include <QString>

#include <vector>

namespace monitor {

// Horizontal field of view of the camera enumerated last, from the built-in table; `current`
// when there is no camera, no match or no readable table. IDs match case-sensitively.
float lookUpFieldOfView(const std::vector<platform::CameraId>& cameras, float current,
                        const QString& tablePath = QStringLiteral(":/TavrinLumo/Resources/config/fov.json"));

// Looks up the built-in camera once and stores the result where the analysis reads it.
void findCameraFieldOfView();

} // namespace monitor
