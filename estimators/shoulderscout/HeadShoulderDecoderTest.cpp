/*
 * Checks the detector's arithmetic with plain-coloured frames and hand-made network outputs, so no
 * network has to run. Letterboxing is tested first, then decoding with the same letterbox,
 * suppression and the squaring of heads. Expected boxes are given in pixels of a frame of 480 rows
 * and 640 columns, and a failed comparison prints the box that was found.
 */
#include "HeadShoulderDecoder.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace estimators::test {

namespace {

using namespace estimators::head_shoulder;

// The score is left out, so expected boxes can be written without one and tests that care about it
// check it separately.
bool sameBox(const DetectionBox& a, const DetectionBox& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.rawWidth == b.rawWidth;
}

std::string describe(const DetectionBox& b)
{
    return "{" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.width) + ", " +
           std::to_string(b.height) + ", raw " + std::to_string(b.rawWidth) + "}";
}

// One output [1, 12, 1, 1, N] with the given 12 channel values per position.
cv::Mat outputOf(const std::vector<std::array<float, 12>>& positions)
{
    // Each inner array is one position with six body values followed by six head values. They are
    // stored channel by channel, the order in which decodeOutput reads them.
    const int n = static_cast<int>(positions.size());
    const int shape[] = {1, 12, 1, 1, n};
    cv::Mat out(5, shape, CV_32F);
    float* data = out.ptr<float>();
    for (int p = 0; p < n; ++p)
        for (int c = 0; c < 12; ++c)
            data[c * n + p] = positions[p][c];
    return out;
}

TEST(HeadShoulderDecoder, LetterboxOfAVgaFrame)
{
    // The rows decide the scale, 480 / 160 = 3. The 640 columns shrink to 213 of 224, and the 11
    // left over are split into 5 and 6.
    const Letterbox lb = letterboxFor(480, 640);
    EXPECT_FLOAT_EQ(lb.scale, 3.0f);
    EXPECT_EQ(lb.dx, 5);
    EXPECT_EQ(lb.dy, 0);

    // Divided by 255 the colour becomes (0.2, 0.4, 1.0). Three different values would also reveal
    // swapped channels.
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(51, 102, 255));
    cv::Mat input(kInputHeight, kInputWidth, CV_32FC3);
    const float* const blob = input.ptr<float>();
    cv::Mat resized, padded;
    writeLetterboxedInput(frame, input, resized, padded);
    ASSERT_EQ(input.ptr<float>(), blob) << "the input must be written in place";
    EXPECT_EQ(resized.size(), cv::Size(213, 160));
    const auto expectPixel = [&](int row, int col, cv::Vec3f expected) {
        EXPECT_LT(cv::norm(input.at<cv::Vec3f>(row, col) - expected), 1e-6) << row << ", " << col;
    };
    // Five padded columns on the left, six on the right, in (128, 0, 0), not grey.
    expectPixel(0, 4, {128.0f / 255, 0, 0});
    expectPixel(159, 218, {128.0f / 255, 0, 0});
    expectPixel(80, 5, {0.2f, 0.4f, 1.0f});
    expectPixel(80, 217, {0.2f, 0.4f, 1.0f});
}

TEST(HeadShoulderDecoder, HalfSizeLetterboxForVeryCloseFaces)
{
    // The frame at half size in the middle of the input, and a box found there maps back to the frame.
    const Letterbox lb = letterboxFor(480, 640, 0.5f);
    // Half size doubles the scale to 6: 640 / 6 gives 106 columns and dx = (224 - 106) / 2 = 59,
    // while 480 / 6 gives 80 rows and dy = 40.
    EXPECT_FLOAT_EQ(lb.scale, 6.0f);
    EXPECT_EQ(lb.dx, 59);
    EXPECT_EQ(lb.dy, 40);
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(51, 102, 255));
    cv::Mat input(kInputHeight, kInputWidth, CV_32FC3), resized, padded;
    writeLetterboxedInput(frame, input, resized, padded, 0.5f);
    EXPECT_EQ(resized.size(), cv::Size(106, 80));
    // Row 39 is the last padded row above the image, and (40, 59) is the image's first pixel, so
    // both offsets are checked exactly.
    EXPECT_LT(cv::norm(input.at<cv::Vec3f>(39, 112) - cv::Vec3f(128.0f / 255, 0, 0)), 1e-6);
    EXPECT_LT(cv::norm(input.at<cv::Vec3f>(40, 59) - cv::Vec3f(0.2f, 0.4f, 1.0f)), 1e-6);

    const cv::Mat out = outputOf({{112, 80, 80, 60, 1.0f, 0.9f, 112, 80, 80, 60, 1.0f, 0.9f}});
    std::vector<DetectionBox> bodies, heads;
    decodeOutput(out, lb, 480, 640, bodies, heads);
    ASSERT_EQ(heads.size(), 1u);
    // x = (112 - 40 - 59) * 6 = 78 and y = (80 - 30 - 40) * 6 = 60; the size is 80 x 60 times 6.
    EXPECT_TRUE(sameBox(heads[0], {78, 60, 480, 360, 480})) << describe(heads[0]);
}

TEST(HeadShoulderDecoder, DecodesBothGroupsInFramePixels)
{
    const Letterbox lb = letterboxFor(480, 640);
    // Head-shoulder candidate centred at (112, 80), 30 x 40; head candidate centred at (60, 50), 20 x 20.
    const cv::Mat out = outputOf({{112, 80, 30, 40, 1.0f, 0.9f, 60, 50, 20, 20, 0.8f, 0.5f}});
    std::vector<DetectionBox> bodies, heads;
    decodeOutput(out, lb, 480, 640, bodies, heads);
    ASSERT_EQ(bodies.size(), 1u);
    // x = (112 - 15 - 5) * 3 = 276 and y = (80 - 20 - 0) * 3 = 180.
    EXPECT_TRUE(sameBox(bodies[0], {276, 180, 90, 120, 90})) << describe(bodies[0]);
    EXPECT_FLOAT_EQ(bodies[0].score, 0.9f);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_TRUE(sameBox(heads[0], {135, 120, 60, 60, 60})) << describe(heads[0]);
    // The score is the product of the group's last two channels, 0.8 * 0.5.
    EXPECT_FLOAT_EQ(heads[0].score, 0.4f);
}

// The cut case starts at x = (215 - 15 - 5) * 3 = 585, so of its 90 pixels 640 - 585 - 1 = 54
// remain. The box beyond the edge would start at 720, is clamped to 640 and has no width left. The
// box clamped at the top left keeps its full 90 x 120.
TEST(HeadShoulderDecoder, CandidateRules)
{
    const Letterbox lb = letterboxFor(480, 640);
    struct Case {
        const char* name;
        std::array<float, 12> values;
        size_t bodies;
        size_t heads;
        DetectionBox firstBody;
    } cases[] = {
        // 1 x 0.1 is not above the threshold.
        {"ScoreExactlyThreshold", {112, 80, 30, 40, 1.0f, 0.1f, 112, 80, 30, 40, 1.0f, 0.1f}, 0, 0, {}},
        // A body without size abandons the position: its head is not looked at.
        {"SizelessBodyAbandonsHead", {112, 80, 0, 40, 1, 1, 112, 80, 30, 40, 1, 1}, 0, 0, {}},
        {"WeakBodyKeepsHead", {112, 80, 0, 40, 0, 0, 112, 80, 30, 40, 1, 1}, 0, 1, {}},
        {"ClampedAtTopLeft", {5, 5, 30, 40, 1, 1, 0, 0, 0, 0, 0, 0}, 1, 0, {0, 0, 90, 120, 90}},
        {"CutAtRightAndBottom", {215, 150, 30, 40, 1, 1, 0, 0, 0, 0, 0, 0}, 1, 0, {585, 390, 54, 89, 54}},
        {"BeyondTheRightEdgeIsDropped", {250, 80, 10, 10, 1, 1, 0, 0, 0, 0, 0, 0}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DetectionBox> bodies, heads;
        decodeOutput(outputOf({c.values}), lb, 480, 640, bodies, heads);
        // Must stop the test on a mismatch, because bodies[0] is read below.
        ASSERT_EQ(bodies.size(), c.bodies);
        EXPECT_EQ(heads.size(), c.heads);
        if (c.bodies > 0) {
            EXPECT_TRUE(sameBox(bodies[0], c.firstBody)) << describe(bodies[0]);
        }
    }
}

// The limit is 0.45. The box at 330 overlaps the one at 300 by 7000 / 13000 = 0.54 and goes,
// though it shares only 3000 / 17000 with the one at 400. The two boxes of score 0.3 tie and must
// come out in their input order.
TEST(HeadShoulderDecoder, SuppressionKeepsTheStrongestOfOverlappingBoxes)
{
    std::vector<DetectionBox> candidates = {
        {0, 0, 100, 100, 100, 0.5f},
        {10, 0, 100, 100, 100, 0.9f},  // overlaps the first by 90/110 of its area: suppresses it
        {300, 0, 100, 100, 100, 0.3f}, // touches nothing
        {400, 0, 100, 100, 100, 0.3f}, // shares only an edge with the previous box
        {330, 0, 100, 100, 100, 0.2f}, // 7000 / 13000 over the box at 300
    };
    std::vector<DetectionBox> kept;
    suppress(candidates, kept);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_FLOAT_EQ(kept[0].score, 0.9f);
    EXPECT_EQ(kept[1].x, 300);
    EXPECT_EQ(kept[2].x, 400);
    EXPECT_FLOAT_EQ(overlapRatio({0, 0, 10, 10}, {5, 0, 10, 10}), 50.0f / 150.0f);
}

// A tall box of 90 x 120 at x = 276 moves left by 15 to 261, and its inclusive edges give a side
// of 121. The box past the bottom would end at row 485, is cut at 479 and keeps 55 rows. The close
// wide head would start at row -80 and is moved to 0 instead of being dropped.
TEST(HeadShoulderDecoder, SquaringOfHeadBoxes)
{
    struct Case {
        const char* name;
        DetectionBox head;
        bool kept;
        DetectionBox squared;
    } cases[] = {
        {"TallIsWidened", {276, 180, 90, 120, 90, 0.9f}, true, {261, 180, 121, 121, 90}},
        {"WideIsRaised", {100, 100, 120, 90, 120, 0.9f}, true, {100, 85, 121, 121, 120}},
        {"TallPastTheLeftEdgeIsDropped", {5, 100, 20, 60, 20, 0.9f}, false, {}},
        {"WidePastTheTopIsDropped", {100, 5, 80, 20, 80, 0.9f}, false, {}},
        {"PastTheRightEdgeIsDropped", {620, 100, 19, 60, 19, 0.9f}, false, {}},
        {"PastTheBottomIsCut", {300, 440, 60, 30, 60, 0.9f}, true, {300, 425, 61, 55, 60}},
        // A head half the frame high or more is the user leaning in: moved inside, never dropped.
        {"CloseWidePastTheTopIsKept", {0, 0, 639, 479, 639, 0.9f}, true, {0, 0, 640, 480, 639}},
        {"CloseTallPastTheLeftEdgeIsKept", {0, 0, 250, 479, 250, 0.9f}, true, {0, 0, 480, 480, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DetectionBox> out;
        appendSquaredHeads({c.head}, 480, 640, out);
        ASSERT_EQ(out.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_TRUE(sameBox(out[0], c.squared)) << describe(out[0]);
            // Squaring must pass the score on unchanged, which sameBox does not check.
            EXPECT_FLOAT_EQ(out[0].score, c.head.score);
        }
    }
}

} // namespace

} // namespace estimators::test
