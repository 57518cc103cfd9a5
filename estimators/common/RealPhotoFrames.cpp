/*
 * Turns photo files into camera-like frames for tests and opens the bundled networks under fixed
 * settings. A test usually starts with upperBodyFrame and may pass its result on to rotatedFrame
 * or exposedFrame, which return new images and leave their input alone.
 */
#include "RealPhotoFrames.h"

#include "TestSupport.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <stdexcept>

namespace estimators::test {

cv::Mat upperBodyFrame(const std::string& path, const cv::Rect& crop)
{
    const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    // imread reports failure by an empty image, not by an exception.
    if (photo.empty())
        throw std::runtime_error("cannot read " + path);
    cv::Mat frame;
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

EstimatorHandle openBundledNetwork(CreateHandle create, const std::string& name)
{
    // The networks are built with the default key: keep the user's settings out of it.
    const platform::test::ScopedEnv modelKey("TAVRIN_MODEL_KEY", std::nullopt);
    // Both places a user's key could come from are hidden. The two guards live until create has
    // returned, so they cover the whole creation.
    const platform::test::ScopedEnv configHome("XDG_CONFIG_HOME", "/nonexistent-lumo-test-config");
    const std::string path = std::string(LUMO_APP_DIR) + "/model/" + name;
    int32_t code = 0;
    return create(&code, (path + ".binen").c_str(), (path + ".xmlen").c_str(), "CPU");
}

cv::Mat exposedFrame(const cv::Mat& frame, double meanGrey, double noiseSigma, int seed)
{
    cv::Mat grey;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    // The floor of 1 keeps a black frame from dividing by zero. A frame of mean 100 and a wanted
    // mean of 50 give a gain of 0.5.
    const double gain = meanGrey / std::max(cv::mean(grey)[0], 1.0);
    cv::Mat exposed;
    // Gain and noise are applied in floats, so values are rounded and cut to 0..255 only once, at
    // the final conversion.
    frame.convertTo(exposed, CV_32FC3, gain);
    if (noiseSigma > 0.0) {
        cv::Mat noise(exposed.size(), exposed.type());
        cv::RNG rng(static_cast<uint64_t>(seed));
        rng.fill(noise, cv::RNG::NORMAL, 0.0, noiseSigma);
        exposed += noise;
    }
    cv::Mat out;
    exposed.convertTo(out, CV_8UC3);
    return out;
}

} // namespace estimators::test
