#include "InferenceSession.h"

#include "ModelCipher.h"
#include "OnnxModel.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>

namespace estimators {

namespace {

void printLine(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// std::clock measures processor time, not elapsed time, so these figures can differ from the
// steady_clock figure in the progress lines. The lower bound of 0 keeps a clock that wrapped from
// printing a negative duration.
double secondsSince(std::clock_t start)
{
    return std::max(0.0, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
}

} // namespace

InferenceSession::InferenceSession(const SessionProfile& profile, std::string weightsPath,
                                   std::string modelPath, std::string deviceName)
    : m_profile(profile), m_weightsPath(std::move(weightsPath)), m_modelPath(std::move(modelPath)),
      m_deviceName(std::move(deviceName)), m_inputName(profile.expectedInputName)
{
    const int shape[] = {1, profile.inputHeight, profile.inputWidth, 3};
    m_inputBlob.create(4, shape, CV_32F);
    m_inputImage = cv::Mat(profile.inputHeight, profile.inputWidth, CV_32FC3, m_inputBlob.data);
    // The frame code around the networks resizes with OpenCV too: on XNNPACK as on OpenCV's own
    // engine one thread does the work, and no pool of workers spins after each call.
    cv::setNumThreads(1);
}

int InferenceSession::initialise(const ModelKey& key)
{
    const auto start = std::chrono::steady_clock::now();
    if (m_profile.progressLines)
        printLine("Load inference engine instance success!");

    std::vector<uint8_t> model;
    switch (decryptModelPair(m_modelPath, m_weightsPath, key, model)) {
    case ModelPairResult::Ok:
        break;
    case ModelPairResult::DescriptionFailed:
        printLine("model file error!");
        return 1;
    case ModelPairResult::WeightsFailed:
        printLine("weights file error!");
        return 1;
    }
    const bool onXnnpack = loadOnXnnpack(model);
    if (!onXnnpack) {
        std::string why;
        m_openCv = createOpenCvNetwork(why);
        if (m_openCv == nullptr) {
            std::fill(model.begin(), model.end(), 0);
            CV_Error(cv::Error::StsError, "the OpenCV engine is missing: " + why);
        }
        try {
            m_openCv->load(model.data(), model.size(), m_profile.outputsUsed);
        } catch (...) {
            std::fill(model.begin(), model.end(), 0);
            throw;
        }
    }
    std::fill(model.begin(), model.end(), 0);
    if (m_profile.progressLines)
        printLine("Read IR model success");
    if (!onXnnpack)
        m_outputNames = m_openCv->outputNames();
    if (m_profile.progressLines)
        printLine("Configure input & output success");
    if (!onXnnpack)
        m_openCv->setDevice(m_deviceName);

    // The first run compiles the network for the target.
    m_inputBlob.setTo(0);
    run();
    if (m_profile.progressLines) {
        printLine("Loading model to the device success");
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::printf("init time is: %lldms\n", static_cast<long long>(elapsed.count()));
        std::fflush(stdout);
    }
    return 0;
}

// Members are assigned after the last check has passed, so a false return leaves the constructor's
// blob and views in place for OpenCV.
bool InferenceSession::loadOnXnnpack(const std::vector<uint8_t>& model)
{
    const char* engine = std::getenv("TAVRIN_INFERENCE_ENGINE");
    // Only the exact value "opencv" turns XNNPACK off; an unset variable or another value leaves
    // it on for "CPU".
    if (m_deviceName != "CPU" || (engine != nullptr && std::strcmp(engine, "opencv") == 0))
        return false;
    onnx::Graph graph;
    std::string why;
    if (!onnx::parseModel(model.data(), model.size(), graph, &why)) {
        std::printf("%s: the model cannot run on XNNPACK (%s); using OpenCV\n", m_profile.logPrefix,
                    why.c_str());
        std::fflush(stdout);
        return false;
    }
    // The build must come before the loop below, which zeroes the weights held in the graph.
    std::unique_ptr<XnnpackNetwork> network = XnnpackNetwork::build(graph, &why);
    for (auto& [name, tensor] : graph.initializers)
        std::fill(tensor.floats.begin(), tensor.floats.end(), 0.0f);
    const std::vector<int64_t> expectedInput{1, m_profile.inputHeight, m_profile.inputWidth, 3};
    if (network != nullptr && network->inputShape() != expectedInput)
        why = "its input is not " + std::to_string(m_profile.inputHeight) + " x " +
              std::to_string(m_profile.inputWidth) + " x 3";
    else if (network != nullptr && network->outputs().size() < m_profile.outputsUsed)
        why = "it has too few outputs";
    else if (network != nullptr)
        why.clear();
    // By now a non-empty reason means rejection: a failed check has set it, and a network that
    // passed has had it cleared. A null network keeps the reason build gave.
    if (network == nullptr || !why.empty()) {
        std::printf("%s: the model cannot run on XNNPACK (%s); using OpenCV\n", m_profile.logPrefix,
                    why.c_str());
        std::fflush(stdout);
        return false;
    }
    m_xnnpack = std::move(network);
    // The caller's input image becomes a view of the network's own input buffer.
    const int shape[] = {1, m_profile.inputHeight, m_profile.inputWidth, 3};
    // A Mat made from a pointer does not own the memory, so both views are valid only as long as
    // m_xnnpack lives. The blob allocated by the constructor is released here.
    m_inputBlob = cv::Mat(4, shape, CV_32F, m_xnnpack->input());
    m_inputImage = cv::Mat(m_profile.inputHeight, m_profile.inputWidth, CV_32FC3, m_xnnpack->input());
    m_outputNames.assign(m_xnnpack->outputNames().begin(),
                         m_xnnpack->outputNames().begin() +
                             static_cast<std::ptrdiff_t>(m_profile.outputsUsed));
    // Copying a Mat copies its header and shares the data. That is why run() can return straight
    // after the XNNPACK call without assigning m_outputs again.
    m_outputs.assign(m_xnnpack->outputs().begin(),
                     m_xnnpack->outputs().begin() + static_cast<std::ptrdiff_t>(m_profile.outputsUsed));
    return true;
}

void InferenceSession::warmUp()
{
    // A uniform 128 is written through the view into the input blob. The outputs of this run are
    // then checked once, so per-frame code can read them without testing shapes again; a null
    // outputsFit skips the check.
    m_inputImage.setTo(cv::Scalar::all(128.0));
    run();
    if (m_profile.outputsFit != nullptr && !m_profile.outputsFit(m_outputs))
        CV_Error(cv::Error::StsBadSize, "the network outputs do not have the expected shapes");
}

void InferenceSession::run()
{
    if (m_xnnpack != nullptr) {
        m_xnnpack->run();
        return;
    }
    m_openCv->run(m_inputBlob, m_outputs);
}

std::unique_ptr<InferenceSession> createInferenceSession(const SessionProfile& profile, int32_t* errorCode,
                                                         const char* weightsPath, const char* modelPath,
                                                         const char* deviceName)
{
    int32_t ignored = 0;
    int32_t& code = errorCode != nullptr ? *errorCode : ignored;
    code = estimators::code::kOk;
    if (weightsPath == nullptr || modelPath == nullptr || deviceName == nullptr) {
        code = profile.loadFailedCode;
        return nullptr;
    }
    auto session = std::make_unique<InferenceSession>(profile, weightsPath, modelPath, deviceName);
    if (profile.progressLines) {
        // The timing line of init() completes this one.
        std::printf("%s: create success", profile.logPrefix);
        std::fflush(stdout);
    }

    std::clock_t start = std::clock();
    try {
        if (session->initialise(configuredModelKey()) != 0) {
            code = profile.loadFailedCode;
            return nullptr;
        }
    } catch (const std::exception& error) {
        std::printf("%s: the model could not be loaded: %s\n", profile.logPrefix, error.what());
        std::fflush(stdout);
        code = profile.loadFailedCode;
        return nullptr;
    }
    std::printf("%s: time of init() is %lf seconds\n", profile.logPrefix, secondsSince(start));

    start = std::clock();
    try {
        session->warmUp();
    } catch (const std::exception& error) {
        std::printf("%s: the warm-up run failed: %s\n", profile.logPrefix, error.what());
        std::fflush(stdout);
        code = profile.warmUpFailedCode;
        return nullptr;
    }
    std::printf("%s: time of warmup() is %lf seconds\n", profile.logPrefix, secondsSince(start));
    std::fflush(stdout);
    // Parsing and building leave megabytes free in the allocator; hand them back.
    malloc_trim(0);
    return session;
}

} // namespace estimators
