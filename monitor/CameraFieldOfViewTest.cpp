/*
 * Checks the field of view lookup twice over: with lists of cameras against the built-in table,
 * and with a table that cannot be opened or parsed.
 */
#include "CameraFieldOfView.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace monitor::test {

namespace {

struct FovCase {
    const char* name;
    std::vector<platform::CameraId> cameras;
    float expected;
};

class FieldOfView : public ::testing::TestWithParam<FovCase> {};

TEST_P(FieldOfView, ComesFromTheLastCamera)
{
    // The lookup starts from 70.0, so the cases that expect 70.0 show the fallback, while the
    // others need a value from a matching row.
    EXPECT_FLOAT_EQ(lookUpFieldOfView(GetParam().cameras, 70.0f), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldOfView,
    ::testing::Values(FovCase{"NoCamera", {}, 70.0f}, FovCase{"ExactMatch", {{"174F", "243F"}}, 72.9f},
                      // IDs compare case-sensitively, as the table has always been used.
                      FovCase{"LowerCaseDoesNotMatch", {{"04f2", "b6c2"}}, 70.0f},
                      FovCase{"MixedCaseRow", {{"5986", "068a"}}, 70.3f},
                      FovCase{"OnlyTheLastCounts", {{"174F", "243F"}, {"04F2", "B6DF"}}, 91.8f},
                      FovCase{"UnknownCamera", {{"1234", "5678"}}, 70.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldOfView, UnreadableTableKeepsTheCurrentValue)
{
    const std::vector<platform::CameraId> cameras{{"174F", "243F"}};
    // Starting from 65.0 instead of the default 70.0 shows that the caller's value comes back, not
    // a constant.
    EXPECT_FLOAT_EQ(lookUpFieldOfView(cameras, 65.0f, "/nonexistent/fov.json"), 65.0f);
    QTemporaryFile broken;
    ASSERT_TRUE(broken.open());
    broken.write("{not json");
    broken.close();
    EXPECT_FLOAT_EQ(lookUpFieldOfView(cameras, 65.0f, broken.fileName()), 65.0f);
}

} // namespace

} // namespace monitor::test
