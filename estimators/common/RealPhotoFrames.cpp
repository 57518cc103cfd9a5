/*
 * Loads a photo, cuts out and scales a region of it, and can turn a frame about its centre, for
 * tests that need realistic images.
 */
#include "RealPhotoFrames.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <stdexcept>

namespace estimators::test {

cv::Mat upperBodyFrame(const std::string& path, const cv::Rect& crop)
{
    const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    if (photo.empty())
        throw std::runtime_error("cannot read " + path);
    cv::Mat frame;
    // photo(crop) is a view without a copy; OpenCV throws if the rectangle leaves the photo.
    cv::resize(photo(crop), frame, cv::Size(640, 480), 0, 0, cv::INTER_LINEAR);
    return frame;
}

cv::Mat rotatedFrame(const cv::Mat& frame, double degrees)
{
    const cv::Mat rotation =
        cv::getRotationMatrix2D(cv::Point2f(frame.cols / 2.0f, frame.rows / 2.0f), degrees, 1.0);
    cv::Mat out;
    cv::warpAffine(frame, out, rotation, frame.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

} // namespace estimators::test
