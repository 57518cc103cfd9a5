/*
 * Brings a captured frame to 640 x 480 and recognises pictures whose bytes were read in the wrong
 * pixel format. normalizeFrame() turns unusable sizes away before it touches the output, and it
 * crops only the width, so a frame taller than 4:3 is refused rather than cut. isMistypedFrame()
 * samples small patches at fixed fractions of the frame and holds their colour levels against
 * narrow ranges.
 */
#include "FrameNormalizer.h"

#include <opencv2/imgproc.hpp>

#include <cstdio>

namespace monitor {

namespace {
constexpr int kMinWidth = 320;
constexpr int kMinHeight = 240;
constexpr float kFourByThree = 0.75f;
constexpr int kPatch = 10;

// Per-channel mean of a 10 x 10 patch, divided by three.
cv::Vec3f patchLevel(const cv::Mat& frame, int x, int y)
{
    const cv::Scalar sum = cv::sum(frame(cv::Rect(x, y, kPatch, kPatch)));
    // The extra three puts a full 255 at 85, the scale of the limits in isMistypedFrame().
    const float n = 3.0f * kPatch * kPatch;
    return cv::Vec3f(static_cast<float>(sum[0]) / n, static_cast<float>(sum[1]) / n,
                     static_cast<float>(sum[2]) / n);
}
} // namespace

int normalizeFrame(const cv::Mat& frameBgr, cv::Mat& out)
{
    // The first frame may come before any network is loaded: the resize below must not start
    // OpenCV's pool of workers, which spin after every call.
    static const bool oneThread = (cv::setNumThreads(1), true);
    (void)oneThread;
    if (frameBgr.rows == 0 || frameBgr.cols == 0) {
        std::printf("input image error\n");
        return normalize_code::kEmpty;
    }
    if (frameBgr.cols < kMinWidth || frameBgr.rows < kMinHeight) {
        std::printf("input image size is too small\n");
        return normalize_code::kTooSmall;
    }
    const float ratio = static_cast<float>(frameBgr.rows) / static_cast<float>(frameBgr.cols);
    if (ratio > kFourByThree) {
        std::printf("wrong resolution!\n");
        return normalize_code::kTallerThanFourByThree;
    }
    cv::Mat source = frameBgr;
    if (ratio < kFourByThree) {
        // At 1280 x 720 the 4:3 width is 960, so halfWidth is 480 and columns 160 to 1119 remain.
        const int halfWidth = static_cast<int>(static_cast<float>(frameBgr.rows) / kFourByThree) / 2;
        const int centre = frameBgr.cols / 2;
        source = frameBgr.colRange(centre - halfWidth, centre + halfWidth);
    }
    cv::resize(source, out, cv::Size(640, 480), 0, 0, cv::INTER_LINEAR);
    return normalize_code::kOk;
}

bool isMistypedFrame(const cv::Mat& frameBgr)
{
    const int w = frameBgr.cols;
    const int h = frameBgr.rows;
    // At 640 x 480 the patches start at x 213 or 416 and y 160 or 310.
    const int leftX = w / 3;
    const int rightX = 2 * w / 3 - kPatch;
    const int upperY = h / 3;
    const int lowerY = 2 * h / 3 - kPatch;
    if (leftX < 0 || rightX < 0 || lowerY < 0 || leftX + kPatch > w || rightX + kPatch > w ||
        upperY + kPatch > h || lowerY + kPatch > h)
        return false; // too small to carry the pattern

    const cv::Vec3f c = patchLevel(frameBgr, rightX, upperY);
    const cv::Vec3f b = patchLevel(frameBgr, leftX, lowerY);
    const cv::Vec3f d = patchLevel(frameBgr, rightX, lowerY);
    const cv::Vec3f p = (d + b) * 0.5f;
    const cv::Vec3f q = (d + c) * 0.5f;
    enum { Blue = 0, Green = 1, Red = 2 };
    // p averages the two lower patches, q the two right-hand ones. Green above 82 is a raw mean
    // above 246, below 30 a raw mean under 90. Black patches match too; FramePreparer asks only
    // after the image check returned kAnalysed.
    return (p[Blue] < 1.0f && p[Red] < 1.0f &&
            ((p[Green] > 82.0f && p[Green] < 86.0f) || p[Green] < 30.0f)) ||
           (q[Blue] < 1.0f && q[Green] < 30.0f && q[Red] < 1.0f);
}

} // namespace monitor
