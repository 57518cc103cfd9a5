/*
 * Checks the text at ten densities: 72 dpi keeps its plain ratio, 288 dpi gives 3 * 0.8 + 0.5 =
 * 2.9, cut to 2, and 312 dpi gives 3.1, cut to 3.
 */
#include "ScaleFactor.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(ScaleFactorTest, TextForEachScreenDensity)
{
    const std::pair<double, const char*> cases[] = {{72, "0.75"}, {96, "1"},  {120, "1"}, {144, "1"},
                                                    {168, "1"},   {192, "2"}, {216, "2"}, {240, "2"},
                                                    {288, "2"},   {312, "3"}};
    for (const auto& [dpi, text] : cases)
        EXPECT_EQ(QString::fromLatin1(text), scaleFactorText(dpi)) << dpi << " dpi";
}

} // namespace
} // namespace shell
