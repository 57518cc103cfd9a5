#pragma once

// A network on OpenCV's DNN module. The module and protobuf under it are large, and the networks
// run on XNNPACK unless asked otherwise, so this engine lives in a library of its own
// (libLumoOpenCvEngine.so beside the estimator libraries) that is opened only when a network
// runs on it.

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace estimators {

class OpenCvNetwork {
public:
    virtual ~OpenCvNetwork() = default;

    // Reads the serialized model and keeps the first outputsUsed unconnected outputs in name
    // order; engine errors throw cv::Exception.
    virtual void load(const uint8_t* model, size_t size, size_t outputsUsed) = 0;
    // Chooses the device: "CPU", or "GPU" where OpenCL is there; others throw cv::Exception.
    virtual void setDevice(const std::string& device) = 0;
    virtual const std::vector<std::string>& outputNames() const = 0;
    // Runs on input (1 x H x W x 3 floats) and fills outputs in outputNames() order.
    virtual void run(const cv::Mat& input, std::vector<cv::Mat>& outputs) = 0;
};

// Opens the engine's library on first use; null with the reason in why when it cannot.
std::unique_ptr<OpenCvNetwork> createOpenCvNetwork(std::string& why);

} // namespace estimators

// The engine library's one export.
extern "C" estimators::OpenCvNetwork* lumoCreateOpenCvNetwork();
