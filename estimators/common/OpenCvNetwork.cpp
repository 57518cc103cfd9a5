/*
 * Runs an ONNX network on OpenCV's DNN module and hands it out through one exported function.
 * load() has to come first, since it replaces the network on which setDevice() sets backend and
 * target, and it fixes the output names that run() asks for.
 */
#include "OpenCvNetwork.h"

#include "EstimatorTypes.h"

#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>
#include <opencv2/dnn/dnn.hpp>

#include <algorithm>

namespace estimators {

namespace {

class DnnNetwork : public OpenCvNetwork {
public:
    void load(const uint8_t* model, size_t size, size_t outputsUsed) override
    {
        m_net = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(model), size);
        if (m_net.empty())
            CV_Error(cv::Error::StsError, "the model holds no network");
        std::vector<std::string> names = m_net.getUnconnectedOutLayersNames();
        std::sort(names.begin(), names.end());
        // Checked before the resize, which would otherwise fill the list up with empty names. With
        // outputs c, a, b and outputsUsed 2, a and b are kept.
        if (names.size() < outputsUsed)
            CV_Error(cv::Error::StsError, "the network has too few outputs");
        names.resize(outputsUsed);
        m_outputNames = names;
    }

    void setDevice(const std::string& device) override
    {
        m_net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        if (device == "CPU") {
            m_net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        } else if (device == "GPU" && cv::ocl::haveOpenCL()) {
            m_net.setPreferableTarget(cv::dnn::DNN_TARGET_OPENCL);
        } else {
            // "GPU" without OpenCL ends here too, so the caller learns of it instead of silently
            // running on the CPU.
            CV_Error(cv::Error::StsNotImplemented, "inference device not available: " + device);
        }
    }

    const std::vector<std::string>& outputNames() const override { return m_outputNames; }

    void run(const cv::Mat& input, std::vector<cv::Mat>& outputs) override
    {
        m_net.setInput(input);
        m_net.forward(outputs, m_outputNames);
    }

private:
    cv::dnn::Net m_net;
    std::vector<std::string> m_outputNames;
};

} // namespace

} // namespace estimators

LUMO_EXPORT estimators::OpenCvNetwork* lumoCreateOpenCvNetwork()
{
    // Ownership passes to the caller; createOpenCvNetwork wraps the pointer in a unique_ptr.
    return new estimators::DnnNetwork;
}
