/*
 * Loads the detector, the body pose and the head pose estimator into the shared context, one after
 * the other on a thread of its own. run() passes the application directory to initializeModels(),
 * which builds the file names and creates the handles through one common helper, and then signals
 * the combined outcome.
 */
#include "ModelInitializeThread.h"

#include "HeadTilt.h"
#include "PoseGrid.h"
#include "ShoulderScout.h"

#include <QCoreApplication>

#include <exception>

namespace monitor {

namespace {

using CreateFunction = EstimatorHandle (*)(int32_t*, const char*, const char*, const char*);

// Creates one handle from <model directory><stem>.binen and .xmlen; false on any failure.
bool createHandle(CreateFunction create, const std::string& modelDirectory, const char* stem,
                  std::atomic<EstimatorHandle>& slot)
{
    const std::string weights = modelDirectory + stem + ".binen";
    const std::string network = modelDirectory + stem + ".xmlen";
    int32_t code = 0;
    // The slot takes whatever the call returned, even when the code reports an error. Success
    // therefore needs both a zero code and a handle.
    slot = create(&code, weights.c_str(), network.c_str(), "CPU");
    return code == 0 && slot.load() != nullptr;
}

} // namespace

ModelInitializeThread::ModelInitializeThread(AnalysisContext& context, QString applicationDirectory,
                                             QObject* parent)
    : QThread(parent), m_context(context), m_applicationDirectory(std::move(applicationDirectory))
{
}

ModelInitializeThread::ModelInitializeThread(QObject* parent)
    : ModelInitializeThread(analysisContext(), QCoreApplication::applicationDirPath(), parent)
{
}

bool ModelInitializeThread::initializeModels(AnalysisContext& context,
                                             const std::string& applicationDirectory)
{
    const std::string modelDirectory = applicationDirectory + "/model/";
    // An exception leaving run() would end the program; turned into false, it still reaches the
    // receiver as a signal.
    try {
        // Fixed order: a failed estimator means the later ones are not attempted.
        return createHandle(&taCreateHeadShoulderDetectHandle, modelDirectory, "model1",
                            context.detectorHandle) &&
               createHandle(&taCreateUpperBodyPoseEstimationHandle, modelDirectory, "model2",
                            context.poseHandle) &&
               createHandle(&taCreateHeadPoseHandle, modelDirectory, "model3", context.headPoseHandle);
    } catch (const std::exception&) {
        return false;
    } catch (...) {
        return false;
    }
}

void ModelInitializeThread::run()
{
    const bool ok = initializeModels(m_context, m_applicationDirectory.toUtf8().toStdString());
    // Emitted in the new thread, so with a default connection a receiver living in another thread
    // gets it through its event loop.
    emit SigModelInit(ok);
}

} // namespace monitor
