/*
 * Runs the real initialisation thread on encrypted test networks written to a temporary model
 * folder and checks its one signal against the handles in the context. Tests differ in which files
 * exist; tear-down releases the handles, some of which are null after a failure.
 */
#include "ModelInitializeThread.h"

#include "HeadTilt.h"
#include "PoseGrid.h"
#include "ShoulderScout.h"
#include "TestNetworks.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

using namespace estimators::test;

namespace monitor::test {

namespace {

class ModelInitialization : public ModelFilesTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before its directory is used for the model folder.
        ModelFilesTest::SetUp();
        m_modelDir = m_dir.path() + "/model";
        std::filesystem::create_directories(m_modelDir);
    }
    void TearDown() override
    {
        taReleaseHeadShoulderDetectHandle(m_context.detectorHandle);
        taReleaseUpperBodyPoseEstimationHandle(m_context.poseHandle);
        taReleaseHeadPoseHandle(m_context.headPoseHandle);
        ModelFilesTest::TearDown();
    }
    void writeAllModels()
    {
        writeEncryptedTestNetwork(m_modelDir, "detector", "model1");
        writeEncryptedTestNetwork(m_modelDir, "pose", "model2");
        writeEncryptedTestNetwork(m_modelDir, "head_pose", "model3");
    }
    // Runs the thread to its end and returns what it signalled.
    QList<QVariant> runThread()
    {
        ModelInitializeThread thread(m_context, QString::fromStdString(m_dir.path()));
        // The spy records directly in the emitting thread, so no event loop is needed; it is read
        // only after wait() has returned.
        QSignalSpy spy(&thread, &ModelInitializeThread::SigModelInit);
        testing::internal::CaptureStdout();
        thread.start();
        EXPECT_TRUE(thread.wait(60000));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(spy.count(), 1);
        return spy.isEmpty() ? QList<QVariant>{} : spy.takeFirst();
    }

    AnalysisContext m_context;
    std::string m_modelDir;
};

TEST_F(ModelInitialization, CreatesAllThreeHandles)
{
    writeAllModels();
    const QList<QVariant> signalled = runThread();
    ASSERT_EQ(signalled.size(), 1);
    EXPECT_TRUE(signalled[0].toBool());
    EXPECT_NE(m_context.detectorHandle.load(), nullptr);
    EXPECT_NE(m_context.poseHandle.load(), nullptr);
    EXPECT_NE(m_context.headPoseHandle.load(), nullptr);
}

TEST_F(ModelInitialization, AFailureStopsTheLaterEstimators)
{
    // Each row names the missing file and tells whether the first two handles are expected all the
    // same. The third is null in each row, as any failure stops before it or at it.
    struct Case {
        const char* removed;
        bool detector;
        bool pose;
    } cases[] = {{"model1.xmlen", false, false}, {"model2.binen", true, false}, {"model3.xmlen", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        TearDown();
        // The handles were just released. An estimator that is not attempted leaves its slot
        // alone, so without this the old pointer would be released a second time.
        m_context.detectorHandle = m_context.poseHandle = m_context.headPoseHandle = nullptr;
        // Puts back the file removed in the previous round, so exactly one is missing.
        writeAllModels();
        std::filesystem::remove(m_modelDir + "/" + c.removed);
        const QList<QVariant> signalled = runThread();
        ASSERT_EQ(signalled.size(), 1);
        EXPECT_FALSE(signalled[0].toBool());
        EXPECT_EQ(m_context.detectorHandle.load() != nullptr, c.detector);
        EXPECT_EQ(m_context.poseHandle.load() != nullptr, c.pose);
        EXPECT_EQ(m_context.headPoseHandle.load(), nullptr);
    }
}

TEST_F(ModelInitialization, EmptyModelFolderLeavesEveryHandleNull)
{
    // The folder exists but holds no files, so creation stops at the first estimator.
    const QList<QVariant> signalled = runThread();
    ASSERT_EQ(signalled.size(), 1);
    EXPECT_FALSE(signalled[0].toBool());
    EXPECT_EQ(m_context.detectorHandle.load(), nullptr);
    EXPECT_EQ(m_context.poseHandle.load(), nullptr);
}

} // namespace

} // namespace monitor::test
