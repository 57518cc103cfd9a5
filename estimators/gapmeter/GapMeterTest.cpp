/*
 * Checks the distance function called directly, against worked distances and invalid input, and
 * then looked up by name in the built library, as an outside caller would. The distance cases each
 * move one property away from a centred adult head at 70 degrees, so a failure points at the term
 * concerned.
 */
#include "GapMeter.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace estimators::test {

namespace {

struct DistanceCase {
    const char* name;
    HeadRect head;
    float fov;
    bool adult;
    float expectedMetres;
};

class GapMeterDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(GapMeterDistance, MatchesPinholeModel)
{
    const DistanceCase& c = GetParam();
    const cv::Mat frame(480, 640, CV_8UC3);
    // Starts at an impossible distance, so that a call which reports success without writing fails
    // below.
    float metres = -1.0f;
    ASSERT_EQ(taGetDistance(frame, &c.head, &metres, &c.fov, &c.adult), 0);
    EXPECT_NEAR(metres, c.expectedMetres, 5e-4f);
}

// OffCentre worked through: |0 + 45 - 320| = 275 pixels, 275 / 1280 * tan 43° * 1.1057 = 0.2215 m
// sideways, and sqrt(0.2215² + 1.1057²) = 1.1277.
INSTANTIATE_TEST_SUITE_P(
    Cases, GapMeterDistance,
    ::testing::Values(DistanceCase{"CentredAdult", {275, 100, 90, 90, 90}, 70.0f, true, 1.1057f},
                      DistanceCase{"CentredChild", {275, 100, 90, 90, 90}, 70.0f, false, 0.9532f},
                      // 25 + 18 and 35 + 8 give the same angle.
                      DistanceCase{"NarrowFovSameAngle", {275, 100, 90, 90, 90}, 50.0f, true, 1.1057f},
                      DistanceCase{"OffCentre", {0, 100, 90, 90, 90}, 70.0f, true, 1.1277f},
                      // Only rawWidth is read, never width.
                      DistanceCase{"ZeroWidthIgnored", {275, 100, 0, 90, 90}, 70.0f, true, 1.1057f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GapMeter, RejectsInvalidInputWithoutWriting)
{
    const cv::Mat frame(480, 640, CV_8UC3);
    const cv::Mat empty;
    const float fov = 70.0f;
    const bool adult = true;
    // Each box breaks a single rule, so no check can hide behind another.
    const HeadRect bad[] = {
        {275, 100, 90, 90, 0}, // rawWidth 0
        {-1, 100, 90, 90, 90}, // negative x
        {275, -1, 90, 90, 90}, // negative y
        {275, 100, 90, 0, 90}, // height 0
    };
    for (const HeadRect& head : bad) {
        float metres = 42.0f;
        EXPECT_EQ(taGetDistance(frame, &head, &metres, &fov, &adult), 60000);
        EXPECT_EQ(metres, 42.0f);
    }
    // A valid box, so that the empty frame or the null pointer is the only cause left for a
    // refusal.
    const HeadRect good{275, 100, 90, 90, 90};
    float metres = 42.0f;
    EXPECT_EQ(taGetDistance(empty, &good, &metres, &fov, &adult), 60000);
    EXPECT_EQ(taGetDistance(frame, nullptr, &metres, &fov, &adult), 60000);
    EXPECT_EQ(taGetDistance(frame, &good, nullptr, &fov, &adult), 60000);
    EXPECT_EQ(metres, 42.0f);
}

} // namespace

namespace {

// A caller that knows only the exported name and signature finds the same distances.
TEST(GapMeter, ExportedByPlainNameFromTheApplicationDirectory)
{
    // RTLD_NOW resolves the library's functions while loading, so an unmet dependency shows here
    // and not at the first call.
    void* library = dlopen(LUMO_APP_DIR "/libGapMeter.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using GetDistance = int32_t (*)(const cv::Mat&, const HeadRect*, float*, const float*, const bool*);
    // dlsym knows no types, so the alias must be kept equal to the header's declaration by hand.
    // The plain name is found because the export is extern "C".
    const auto getDistance = reinterpret_cast<GetDistance>(dlsym(library, "taGetDistance"));
    ASSERT_NE(getDistance, nullptr);

    const cv::Mat frame(480, 640, CV_8UC3);
    const HeadRect head{275, 100, 90, 90, 90};
    const float fov = 70.0f;
    const bool adult = true;
    float metres = 0.0f;
    EXPECT_EQ(getDistance(frame, &head, &metres, &fov, &adult), 0);
    EXPECT_NEAR(metres, 1.1057f, 5e-4f);
    dlclose(library);
}

} // namespace

} // namespace estimators::test
