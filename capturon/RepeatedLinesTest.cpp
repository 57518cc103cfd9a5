#include "RepeatedLines.h"

#include <gtest/gtest.h>

#include <vector>

using capturon::RepeatedLines;

TEST(RepeatedLines, WritesALineOnceThenCountsItOnceAWindow)
{
    struct Step {
        int64_t atMs;
        const char* line;
        const char* written;
    };
    const std::vector<Step> steps = {
        {0, "less exposure image\n", "less exposure image\n"},
        {1000, "less exposure image\n", ""},
        {1500, "over exposure image\n", "over exposure image\n"}, // other lines keep their own count
        {2000, "less exposure image\n", ""},
        {59999, "less exposure image\n", ""},
        {60000, "less exposure image\n", "less exposure image (4 times in the last 60 s)\n"},
        {61000, "less exposure image\n", ""},
        {125000, "less exposure image\n", "less exposure image (2 times in the last 65 s)\n"},
        {130000, "over exposure image\n", "over exposure image\n"}, // not repeated within the window
        {130001, "no newline", "no newline"},
        {200000, "no newline", "no newline"},
    };
    int64_t now = 0;
    RepeatedLines lines([&] { return now; });
    for (const Step& step : steps) {
        now = step.atMs;
        EXPECT_EQ(lines.pass(step.line), step.written) << "at " << step.atMs << " ms";
    }
}

TEST(RepeatedLines, ForgetsTheLongestUnwrittenLineWhenFull)
{
    int64_t now = 0;
    RepeatedLines lines([&] { return now; }, 60000, 2);
    EXPECT_EQ(lines.pass("a"), "a");
    now = 1;
    EXPECT_EQ(lines.pass("b"), "b");
    now = 2;
    EXPECT_EQ(lines.pass("c"), "c"); // "a" is forgotten
    EXPECT_EQ(lines.pass("a"), "a");
    EXPECT_EQ(lines.pass("c"), "");
}
