#pragma once

// Real photos that ship in Debian packages, turned into 640 x 480 upper-body frames.
// python3-skimage: astronaut.png (NASA, public domain), camera.png (CC0); opencv-doc: the sample
// pictures of OpenCV's examples (Apache-2.0 with OpenCV).

#include "EstimatorTypes.h"

#include <opencv2/core/mat.hpp>

#include <string>

namespace estimators::test {

constexpr const char* kAstronautPhoto = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
constexpr const char* kCameramanPhoto = "/usr/lib/python3/dist-packages/skimage/data/camera.png";
constexpr const char* kMessiPhoto = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";
// Rooms and things without a person.
constexpr const char* kHomePhoto = "/usr/share/doc/opencv-doc/examples/data/home.jpg";
constexpr const char* kBuildingPhoto = "/usr/share/doc/opencv-doc/examples/data/building.jpg";
constexpr const char* kFruitsPhoto = "/usr/share/doc/opencv-doc/examples/data/fruits.jpg";

// The region of `path` given by `crop` (4:3), scaled to 640 x 480, three channels.
cv::Mat upperBodyFrame(const std::string& path, const cv::Rect& crop);
// The frame rotated by `degrees` (counter-clockwise as seen) about its centre, corners filled by replication.
cv::Mat rotatedFrame(const cv::Mat& frame, double degrees);
// The frame as a camera with another exposure gives it: scaled to the mean grey `meanGrey`, with
// Gaussian gain noise of `noiseSigma` grey levels (seeded, so every run sees the same frame).
using CreateHandle = EstimatorHandle (*)(int32_t* errorCode, const char* weightsPath, const char* modelPath,
                                         const char* deviceName);
// One of the networks the build put beside the program ("model1", "model2", "model3"), opened on
// the CPU with the default model key, whatever the user's settings; null when it is missing.
EstimatorHandle openBundledNetwork(CreateHandle create, const std::string& name);

cv::Mat exposedFrame(const cv::Mat& frame, double meanGrey, double noiseSigma = 0.0, int seed = 1);

} // namespace estimators::test
