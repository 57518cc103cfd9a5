#pragma once

// Real photos that ship in Debian packages, turned into 640 x 480 upper-body frames.

#include <opencv2/core/mat.hpp>

#include <string>

namespace estimators::test {

constexpr const char* kAstronautPhoto = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
constexpr const char* kCameramanPhoto = "/usr/lib/python3/dist-packages/skimage/data/camera.png";
constexpr const char* kMessiPhoto = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";

// The region of `path` given by `crop` (4:3), scaled to 640 x 480, three channels.
cv::Mat upperBodyFrame(const std::string& path, const cv::Rect& crop);
// The frame rotated by `degrees` (counter-clockwise as seen) about its centre, corners filled by replication.
cv::Mat rotatedFrame(const cv::Mat& frame, double degrees);

} // namespace estimators::test
