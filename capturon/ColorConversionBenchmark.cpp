// Our conversions and scaling against OpenCV's on a 1280 x 720 camera frame.

#include "BilinearScaler24.h"
#include "ColorConversion.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace capturon::test {

using namespace capturon;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Mat takes rows before columns. The upper bound of randu is exclusive, so the bytes run from 0 to
// 254.
cv::Mat randomFrame(int type)
{
    cv::Mat frame(kHeight, kWidth, type);
    cv::randu(frame, cv::Scalar::all(0), cv::Scalar::all(255));
    return frame;
}

void BM_Yuy2ToRgb24(benchmark::State& state)
{
    // The input is made before the timed loop, so only the conversion is measured.
    const cv::Mat yuy2 = randomFrame(CV_8UC2);
    cv::Mat rgb(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        // 29 selects red-first output, the same order that COLOR_YUV2RGB_YUY2 gives in the OpenCV
        // counterpart.
        convertYuy2To24(yuy2.data, rgb.data, kWidth, kHeight, 29);
        benchmark::DoNotOptimize(rgb.data);
    }
}

void BM_Yuy2ToRgb24_OpenCV(benchmark::State& state)
{
    const cv::Mat yuy2 = randomFrame(CV_8UC2);
    cv::Mat rgb(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        // rgb already has the size and type cvtColor needs, so no iteration has to allocate it.
        cv::cvtColor(yuy2, rgb, cv::COLOR_YUV2RGB_YUY2);
        benchmark::DoNotOptimize(rgb.data);
    }
}

void BM_BgraToRgb24(benchmark::State& state)
{
    const cv::Mat bgra = randomFrame(CV_8UC4);
    cv::Mat rgb(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        // The fourth byte of each pixel is dropped, as COLOR_BGRA2RGB does too.
        convertBgra32To24(bgra.data, rgb.data, kWidth, kHeight, 29);
        benchmark::DoNotOptimize(rgb.data);
    }
}

void BM_BgraToRgb24_OpenCV(benchmark::State& state)
{
    const cv::Mat bgra = randomFrame(CV_8UC4);
    cv::Mat rgb(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        cv::cvtColor(bgra, rgb, cv::COLOR_BGRA2RGB);
        benchmark::DoNotOptimize(rgb.data);
    }
}

void BM_Scale(benchmark::State& state)
{
    const cv::Mat rgb = randomFrame(CV_8UC3);
    // 853 x 480 keeps the aspect ratio: 1280 * 480 / 720 = 853.3, truncated. Mat takes the height
    // first, scaleBilinear24 the width.
    cv::Mat out(480, 853, CV_8UC3);
    for (auto _ : state) {
        scaleBilinear24(rgb.data, kWidth, kHeight, out.data, 853, 480);
        benchmark::DoNotOptimize(out.data);
    }
}

// As the scaling stage runs it: the column tables outlive the frame.
void BM_ScaleReusingTables(benchmark::State& state)
{
    const cv::Mat rgb = randomFrame(CV_8UC3);
    cv::Mat out(480, 853, CV_8UC3);
    // Declared outside the loop so that its tables survive from one iteration to the next; the
    // sizes stay the same throughout.
    BilinearScaler24 scaler;
    for (auto _ : state) {
        scaler.scale(rgb.data, kWidth, kHeight, out.data, 853, 480);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_Scale_OpenCV(benchmark::State& state)
{
    const cv::Mat rgb = randomFrame(CV_8UC3);
    cv::Mat out(480, 853, CV_8UC3);
    for (auto _ : state) {
        // With an explicit output size, the two zero scale factors are derived from the sizes.
        cv::resize(rgb, out, out.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
    }
}

// OpenCV splits a resize over its worker threads; ours runs on one.
void BM_Scale_OpenCVOneThread(benchmark::State& state)
{
    // The thread count is global to OpenCV, so the old value is put back for whatever runs
    // afterwards.
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    BM_Scale_OpenCV(state);
    cv::setNumThreads(threads);
}

} // namespace

// Wall time is what counts in these comparisons, because CPU time of the calling thread would
// leave out work OpenCV hands to its worker threads.
BENCHMARK(BM_Yuy2ToRgb24)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Yuy2ToRgb24_OpenCV)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BgraToRgb24)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BgraToRgb24_OpenCV)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Scale)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ScaleReusingTables)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Scale_OpenCV)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Scale_OpenCVOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace capturon::test

BENCHMARK_MAIN();
