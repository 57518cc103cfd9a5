#pragma once

// The network side of a neural estimator handle: decrypts the model pair into memory, loads it
// for the named device, keeps one preallocated input blob and runs it. On "CPU" the network runs
// on XNNPACK, which is several times faster for these small convolutional networks; OpenCV's DNN
// module takes over for "GPU", for a graph XNNPACK cannot run, or when TAVRIN_INFERENCE_ENGINE is
// "opencv". Shared by ShoulderScout, PoseGrid and HeadTilt, which differ only in a SessionProfile.

#include "EstimatorTypes.h"
#include "ModelKey.h"
#include "OpenCvNetwork.h"
#include "XnnpackNetwork.h"

#include <opencv2/core/mat.hpp>

#include <memory>
#include <string>
#include <vector>

namespace estimators {

struct SessionProfile {
    const char* logPrefix;         // "taface-detection" etc.
    const char* expectedInputName; // recorded only; the network's own names are used
    std::vector<std::string> expectedOutputNames;
    int inputHeight;
    int inputWidth;
    size_t outputsUsed; // the first N outputs in name order are fetched
    int32_t loadFailedCode;
    int32_t warmUpFailedCode;
    bool progressLines; // PoseGrid reports each loading step
    // Whether the outputs of a run have the shapes the per-frame code reads.
    bool (*outputsFit)(const std::vector<cv::Mat>& outputs);
};

class InferenceSession {
public:
    InferenceSession(const SessionProfile& profile, std::string weightsPath, std::string modelPath,
                     std::string deviceName);

    // 0 on success, 1 when a model file cannot be read; engine errors throw cv::Exception.
    int initialise(const ModelKey& key);
    void warmUp();

    // The network input as one height x width float image of 3 interleaved channels; writing
    // into it writes the input blob itself.
    cv::Mat& inputImage() { return m_inputImage; }
    // Runs the network on the input blob; outputs() then holds the used outputs in name order.
    void run();
    const std::vector<cv::Mat>& outputs() const { return m_outputs; }
    const std::vector<std::string>& outputNames() const { return m_outputNames; }
    // Whether the network runs on XNNPACK rather than OpenCV.
    bool onXnnpack() const { return m_xnnpack != nullptr; }

private:
    const SessionProfile& m_profile;
    const std::string m_weightsPath;
    const std::string m_modelPath;
    const std::string m_deviceName;
    std::string m_inputName;
    std::unique_ptr<OpenCvNetwork> m_openCv;
    std::unique_ptr<XnnpackNetwork> m_xnnpack;
    bool loadOnXnnpack(const std::vector<uint8_t>& model);

    cv::Mat m_inputBlob;  // 1 x H x W x 3
    cv::Mat m_inputImage; // view of m_inputBlob
    std::vector<std::string> m_outputNames;
    std::vector<cv::Mat> m_outputs;
};

// The create export of every neural library: sets *errorCode, prints the timing lines and
// returns a fully initialised and warmed-up session, or null. Engine errors become the
// profile's codes here instead of crossing the exported C interface as exceptions.
std::unique_ptr<InferenceSession> createInferenceSession(const SessionProfile& profile, int32_t* errorCode,
                                                         const char* weightsPath, const char* modelPath,
                                                         const char* deviceName);

// The create export of a library whose handle type has a `session` member.
template <typename Handle>
EstimatorHandle createEstimatorHandle(const SessionProfile& profile, int32_t* errorCode,
                                      const char* weightsPath, const char* modelPath, const char* deviceName)
{
    auto session = createInferenceSession(profile, errorCode, weightsPath, modelPath, deviceName);
    if (!session)
        return nullptr;
    auto* handle = new Handle;
    handle->session = std::move(session);
    return handle;
}

// Runs a per-frame step and turns an engine error into a status code.
template <typename Step> int32_t runGuarded(Step&& step)
{
    try {
        return step();
    } catch (const std::exception&) {
        return estimators::code::kInferenceFailed;
    }
}

} // namespace estimators
