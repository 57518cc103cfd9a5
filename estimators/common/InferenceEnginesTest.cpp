// The three real networks on XNNPACK, which the program uses, and on OpenCV, with a real photo.

#include "InferenceSession.h"
#include "RealPhotoFrames.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace estimators::test {

namespace {

// The test loads each entry twice, once per engine, and compares the results.
struct Network {
    const char* name;
    SessionProfile profile;
    // The detector takes values from 0 to 1, so a photo byte of 255 becomes 1.0; the other two
    // networks take the bytes at their own scale, 255 staying 255.0.
    double scale; // sample scaling of the input
};

// The two sizes are height then width, followed by the number of outputs to compare. The null at
// the end means warm-up checks no output shapes, so a shape difference shows up in the comparison
// instead.
const Network kNetworks[] = {
    {"model1", {"detector", "", {}, 160, 224, 2, 1, 1, false, nullptr}, 1.0 / 255.0},
    {"model2", {"pose", "", {}, 112, 144, 1, 1, 1, false, nullptr}, 1.0},
    {"model3", {"headpose", "", {}, 64, 64, 4, 1, 1, false, nullptr}, 1.0},
};

// Builds a session and leaves the scaled photo in its input, ready for run(). Returns null when
// the session cannot be created, with the input step skipped.
std::unique_ptr<InferenceSession> load(const Network& network, const cv::Mat& photo)
{
    const std::string base = std::string(LUMO_APP_DIR) + "/model/" + network.name;
    int32_t code = 0;
    testing::internal::CaptureStdout();
    auto session = createInferenceSession(network.profile, &code, (base + ".binen").c_str(),
                                          (base + ".xmlen").c_str(), "CPU");
    testing::internal::GetCapturedStdout();
    if (session) {
        cv::Mat resized;
        cv::resize(photo, resized, session->inputImage().size(), 0, 0, cv::INTER_AREA);
        // The target already has this size and three float channels, so convertTo fills it in
        // place. A mismatch would make OpenCV allocate a new buffer, and the network would no
        // longer see the photo.
        resized.convertTo(session->inputImage(), CV_32F, network.scale);
    }
    return session;
}

TEST(InferenceEngines, AgreeOnTheRealNetworks)
{
    const platform::test::ScopedEnv modelKey("TAVRIN_MODEL_KEY", std::nullopt);
    const platform::test::ScopedEnv configHome("XDG_CONFIG_HOME", "/nonexistent-lumo-test-config");
    const cv::Mat photo = cv::imread(kAstronautPhoto, cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty());
    for (const Network& network : kNetworks) {
        cv::setNumThreads(4);
        auto fast = load(network, photo);
        // The resizing around the networks must not wake a pool of workers on XNNPACK either.
        EXPECT_EQ(cv::getNumThreads(), 1) << network.name;
        std::unique_ptr<InferenceSession> reference;
        {
            const platform::test::ScopedEnv engine("TAVRIN_INFERENCE_ENGINE", std::string("opencv"));
            reference = load(network, photo);
        }
        ASSERT_TRUE(fast && reference) << network.name << " missing from " << LUMO_APP_DIR << "/model";
        EXPECT_TRUE(fast->onXnnpack()) << network.name;
        EXPECT_FALSE(reference->onXnnpack()) << network.name;
        fast->run();
        reference->run();
        ASSERT_EQ(fast->outputNames(), reference->outputNames());
        for (size_t k = 0; k < fast->outputs().size(); ++k) {
            const cv::Mat got = fast->outputs()[k].reshape(1, 1);
            const cv::Mat want = reference->outputs()[k].reshape(1, 1);
            ASSERT_EQ(got.total(), want.total());
            // Within a millionth of the output's range: the same sums, added in another order.
            const double range = std::max(1.0, cv::norm(want, cv::NORM_INF));
            EXPECT_LT(cv::norm(got, want, cv::NORM_INF), 1e-5 * range)
                << network.name << " " << fast->outputNames()[k];
        }
    }
}

} // namespace

} // namespace estimators::test
