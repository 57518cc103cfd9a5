#include "ImageChecks.h"

#include "FrameResult.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {
constexpr int kShutterSize = 64;
constexpr float kCoveredSimilarity = 0.5f;
constexpr float kDarkMean = 15.0f;
constexpr float kDarkScale = 0.125f;
// A covered lens shows no detail: once the sensor's noise is smoothed away, the grey levels of
// the 64 x 64 picture spread less than this. A dim room with a person in it spreads more than
// twice as far at every exposure.
constexpr double kNoiseSigma = 1.5;
constexpr double kFlatSpread = 1.5;
constexpr double kFlatSpreadPerLevel = 0.1;

cv::Mat toGrey(const cv::Mat& frameBgr)
{
    cv::Mat grey;
    cv::cvtColor(frameBgr, grey, cv::COLOR_BGR2GRAY);
    return grey;
}
} // namespace

Histogram256 histogram256(const cv::Mat& grey)
{
    Histogram256 counts{};
    if (grey.empty())
        return counts;
    cv::Mat hist;
    const int channels[] = {0};
    const int bins[] = {256};
    const float range[] = {0.0f, 256.0f};
    const float* ranges[] = {range};
    cv::calcHist(&grey, 1, channels, cv::Mat(), hist, 1, bins, ranges, true, false);
    for (int i = 0; i < 256; ++i)
        counts[i] = hist.at<float>(i);
    return counts;
}

float histogramSimilarity(const Histogram256& a, const Histogram256& b)
{
    float sum = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) {
        // The equality test also keeps two empty bins from becoming 0 / 0.
        const float s = a[i] == b[i] ? 1.0f : 1.0f - std::fabs(a[i] - b[i]) / std::max(a[i], b[i]);
        sum += s * (1.0f / 256.0f);
    }
    return sum;
}

bool hasNoDetail(const cv::Mat& grey)
{
    if (grey.empty())
        return true;
    cv::Mat smooth;
    grey.convertTo(smooth, CV_32F);
    cv::GaussianBlur(smooth, smooth, cv::Size(0, 0), kNoiseSigma);
    cv::Scalar mean;
    cv::Scalar spread;
    cv::meanStdDev(smooth, mean, spread);
    return spread[0] <= kFlatSpread + kFlatSpreadPerLevel * mean[0];
}

bool isCovered(const cv::Mat& frameBgr, const cv::Mat& reference)
{
    cv::Mat small;
    cv::resize(toGrey(frameBgr), small, cv::Size(kShutterSize, kShutterSize), 0, 0, cv::INTER_LINEAR);
    // Few grey levels alone match the shutter's histogram (empty bins agree), so a dim room
    // would too: the picture must also be as featureless as a covered lens.
    return histogramSimilarity(histogram256(small), histogram256(reference)) > kCoveredSimilarity &&
           hasNoDetail(small);
}

bool isDark(const cv::Mat& frameBgr)
{
    const int w = static_cast<int>(static_cast<float>(frameBgr.cols) * kDarkScale);
    const int h = static_cast<int>(static_cast<float>(frameBgr.rows) * kDarkScale);
    // For 640 x 480 the three values are 80, 60 and 4800, the last being the divisor of the mean.
    const int n = static_cast<int>(static_cast<float>(frameBgr.cols) * kDarkScale *
                                   static_cast<float>(frameBgr.rows) * kDarkScale);
    if (w <= 0 || h <= 0 || n <= 0)
        return true; // nothing to see in a frame this small
    cv::Mat small;
    cv::resize(toGrey(frameBgr), small, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    const Histogram256 hist = histogram256(small);
    float weighted = 0.0f;
    for (int i = 0; i < 256; ++i)
        weighted += static_cast<float>(i) * hist[i];
    return weighted / static_cast<float>(n) < kDarkMean;
}

int32_t imageCheckStatus(const cv::Mat& frameBgr, const cv::Mat& reference)
{
    if (isCovered(frameBgr, reference))
        return frame_status::kCovered;
    return isDark(frameBgr) ? frame_status::kDark : frame_status::kAnalysed;
}

} // namespace monitor
