/*
 * Runs createInferenceSession end to end on small encrypted networks written to a temporary
 * folder, and checks the session it returns, the error code it sets and the text it prints. The
 * tests go through the fixture's create(), which captures stdout around that single call. The
 * fixture's base gives each test a fresh folder and its own key environment, so a test may
 * overwrite model files or change the key. A failed load is expected to give the profile's 20001
 * and a failed warm-up its 20002, which shows how far creation got.
 */
#include "InferenceSession.h"

#include "TestNetworks.h"

#include <gtest/gtest.h>
#include <opencv2/core/ocl.hpp>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace estimators::test {

using namespace estimators;
using namespace estimators::test;

namespace {

// Returns true for an empty list as well, so this check alone does not prove that the network gave
// any output.
bool fiveDimensional(const std::vector<cv::Mat>& outputs)
{
    for (const cv::Mat& out : outputs)
        if (out.dims != 5)
            return false;
    return true;
}

// The two codes differ so that a test can tell a failed load (20001) from a failed warm-up
// (20002). The output names are deliberately not in sorted order here, while the session reports
// them sorted.
const SessionProfile kProfile{"taface-test",
                              "input/input_data:0",
                              {"pred_mbbox/concat_3:0", "pred_lbbox/concat_3:0"},
                              160,
                              224,
                              2,
                              20001,
                              20002,
                              false,
                              &fiveDimensional};

class InferenceSessionCreate : public ModelFilesTest {
protected:
    // The capture brackets the one call, so printed holds exactly what creation wrote and can be
    // compared as a whole. The weights path goes before the model path in the call, the reverse of
    // the order in which the files are opened.
    std::unique_ptr<InferenceSession> create(const ModelPair& pair, const char* device, int32_t& code,
                                             std::string& printed, const SessionProfile& profile = kProfile)
    {
        testing::internal::CaptureStdout();
        auto session =
            createInferenceSession(profile, &code, pair.weightsPath.c_str(), pair.modelPath.c_str(), device);
        printed = testing::internal::GetCapturedStdout();
        return session;
    }
};

TEST_F(InferenceSessionCreate, JoinsTheDecryptedHalvesAndWarmsUp)
{
    const ModelPair pair = writeEncryptedTestNetwork(m_dir.path(), "detector", "model1");
    // Starting from a value that is neither 0 nor an error code shows that success writes the
    // code. The failure tests start from 0 for the same reason.
    int32_t code = -1;
    std::string printed;
    auto session = create(pair, "CPU", code, printed);
    ASSERT_NE(session, nullptr) << printed;
    EXPECT_EQ(code, 0);
    EXPECT_NE(printed.find("taface-test: time of init() is "), std::string::npos);
    // The newline inside the searched text ties the end of the init line to the start of the
    // warm-up line, so nothing may be printed between them.
    EXPECT_NE(printed.find(" seconds\ntaface-test: time of warmup() is "), std::string::npos);

    // Outputs come in name order: lbbox before mbbox.
    ASSERT_EQ(session->outputNames().size(), 2u);
    EXPECT_EQ(session->outputNames()[0], "pred_lbbox/concat_3:0");
    session->inputImage().setTo(cv::Scalar::all(0.5));
    session->run();
    ASSERT_EQ(session->outputs().size(), 2u);
    EXPECT_FLOAT_EQ(session->outputs()[0].ptr<float>()[0], 112.0f);
    EXPECT_FLOAT_EQ(session->outputs()[1].ptr<float>()[0], 0.0f);
}

TEST_F(InferenceSessionCreate, PoseGridProgressLines)
{
    // A changed copy, because kProfile is shared by the other tests.
    SessionProfile verbose = kProfile;
    verbose.logPrefix = "taface-UpperBodyPoseEstimation";
    verbose.progressLines = true;
    const ModelPair pair = writeEncryptedTestNetwork(m_dir.path(), "detector", "model2");
    int32_t code = -1;
    std::string printed;
    ASSERT_NE(create(pair, "CPU", code, printed, verbose), nullptr);
    const char* expectedInOrder[] = {"taface-UpperBodyPoseEstimation: create success",
                                     "Load inference engine instance success!\n",
                                     "Read IR model success\n",
                                     "Configure input & output success\n",
                                     "Loading model to the device success\ninit time is: ",
                                     "ms\ntaface-UpperBodyPoseEstimation: time of init() is ",
                                     "taface-UpperBodyPoseEstimation: time of warmup() is "};
    // Each search starts where the previous match began, so a line that is printed too early is
    // not found and the order is checked along with the presence.
    size_t at = 0;
    for (const char* line : expectedInOrder) {
        at = printed.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\nin:\n" << printed;
    }
}

TEST_F(InferenceSessionCreate, MissingFilesFailBeforeTheOtherIsOpened)
{
    const ModelPair missingBoth{m_dir.path() + "/model1.binen", m_dir.path() + "/model1.xmlen"};
    int32_t code = 0;
    std::string printed;
    EXPECT_EQ(create(missingBoth, "CPU", code, printed), nullptr);
    EXPECT_EQ(code, 20001);
    // One open failure only: the weights file is not tried after the description failed.
    EXPECT_EQ(printed, "Can not open fin file.\nmodel file error!\n");

    ModelPair missingWeights = writeEncryptedTestNetwork(m_dir.path(), "detector", "model1");
    // Only the path changes. The description still opens, so the failure has to come from the
    // weights.
    missingWeights.weightsPath += ".gone";
    EXPECT_EQ(create(missingWeights, "CPU", code, printed), nullptr);
    EXPECT_EQ(code, 20001);
    EXPECT_EQ(printed, "Can not open fin file.\nweights file error!\n");
}

TEST_F(InferenceSessionCreate, DamagedModelsAndWrongKeyFailWithTheLoadCode)
{
    const ModelPair pair = writeEncryptedTestNetwork(m_dir.path(), "detector", "model1");
    const std::string description = readFileBytes(pair.modelPath);
    // The 512 garbage bytes are 32 whole cipher blocks, so all of them go through decryption
    // before the parser sees them. The empty file decrypts to nothing and has to be refused by a
    // later stage.
    struct Case {
        const char* name;
        std::string description;
    } cases[] = {{"empty", ""},
                 {"truncated", description.substr(0, description.size() / 2)},
                 {"garbage", std::string(512, '\x5a')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(pair.modelPath, c.description);
        int32_t code = 0;
        std::string printed;
        EXPECT_EQ(create(pair, "CPU", code, printed), nullptr);
        EXPECT_EQ(code, 20001);
    }

    // The intact description goes back first, so that the key is the only thing left that can make
    // the next creation fail. The files were encrypted with the key configured when they were
    // written, and the key is read again at each creation.
    writeFileBytes(pair.modelPath, description);
    setenv("TAVRIN_MODEL_KEY", "NOT THE KEY", 1);
    int32_t code = 0;
    std::string printed;
    EXPECT_EQ(create(pair, "CPU", code, printed), nullptr);
    EXPECT_EQ(code, 20001);
}

TEST_F(InferenceSessionCreate, AFifoOrAFolderInAModelsPlaceFailsAtOnce)
{
    const ModelPair good = writeEncryptedTestNetwork(m_dir.path(), "detector", "model1");
    const std::string fifo = m_dir.path() + "/planted-fifo";
    const std::string folder = m_dir.path() + "/planted-folder";
    // Nothing ever writes to this FIFO, so an open that waits for a writer would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    struct Case {
        const char* name;
        ModelPair pair;
        const char* printed;
    } cases[] = {
        {"fifo as description", {good.weightsPath, fifo}, "Can not open fin file.\nmodel file error!\n"},
        {"folder as description", {good.weightsPath, folder}, "Can not open fin file.\nmodel file error!\n"},
        {"fifo as weights", {fifo, good.modelPath}, "Can not open fin file.\nweights file error!\n"},
        {"folder as weights", {folder, good.modelPath}, "Can not open fin file.\nweights file error!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t code = 0;
        std::string printed;
        // The reason goes to stderr and the fixed message to stdout. Capturing them apart keeps
        // the exact comparison of printed possible.
        testing::internal::CaptureStderr();
        EXPECT_EQ(create(c.pair, "CPU", code, printed), nullptr);
        const std::string why = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 20001);
        EXPECT_EQ(printed, c.printed);
        EXPECT_NE(why.find("is not a regular file"), std::string::npos) << why;
    }
}

TEST_F(InferenceSessionCreate, DeviceNames)
{
    const ModelPair pair = writeEncryptedTestNetwork(m_dir.path(), "detector", "model1");
    // Whether "GPU" works depends on the machine running the test, so the expectation is asked for
    // at run time. Names match exactly: "cpu" and the empty name must fail.
    const bool openCl = cv::ocl::haveOpenCL();
    struct Case {
        const char* device;
        bool works;
    } cases[] = {{"CPU", true}, {"GPU", openCl}, {"cpu", false}, {"NPU", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        int32_t code = -1;
        std::string printed;
        const bool created = create(pair, c.device, code, printed) != nullptr;
        EXPECT_EQ(created, c.works);
        EXPECT_EQ(code, c.works ? 0 : 20001);
    }
}

TEST_F(InferenceSessionCreate, OutputsOfTheWrongShapeFailTheWarmUp)
{
    // This pair decrypts and loads like the good one. Only the shape check of the profile can
    // reject it, hence the second code.
    const ModelPair pair = writeEncryptedTestNetwork(m_dir.path(), "detector_wrong_shape", "model1");
    int32_t code = 0;
    std::string printed;
    EXPECT_EQ(create(pair, "CPU", code, printed), nullptr);
    EXPECT_EQ(code, 20002);
}

} // namespace

} // namespace estimators::test
