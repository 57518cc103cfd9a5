// Writes the grey picture a webcam delivers with its privacy shutter closed: dark plastic,
// a little light leaking in at one edge, sensor noise lifted by the automatic gain.
// Deterministic, so every build ships the same reference.

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-shutter-reference OUTPUT.png\n");
        return 2;
    }
    constexpr int kSize = 64;
    cv::RNG rng(20261214);
    cv::Mat grey(kSize, kSize, CV_8UC1);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double leak = 10.0 * std::exp(-x / 20.0); // stray light at the edge
            const double dx = (x - kSize / 2) / double(kSize), dy = (y - kSize / 2) / double(kSize);
            const double vignette = 1.0 - 0.6 * (dx * dx + dy * dy);
            const double value = (14.0 + leak) * vignette + rng.gaussian(2.5); // gain-lifted noise
            grey.at<uchar>(y, x) = cv::saturate_cast<uchar>(value);
        }
    }
    if (!cv::imwrite(argv[1], grey)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
