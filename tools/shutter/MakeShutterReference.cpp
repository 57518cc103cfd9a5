// Writes the grey picture a webcam delivers with its privacy shutter closed: the sensor's black
// level lifted a little by the automatic gain, the gain's noise clipped at zero, a faint glow
// where light leaks past the shutter's rim, and the lens's vignetting. The same over the 64 x 64
// picture, so it has no detail, like any covered lens. Deterministic, so every build ships the
// same reference.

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
    constexpr double kBlackLevel = 9.0;
    constexpr double kGainNoise = 3.5; // sigma at full gain, in grey levels
    constexpr double kRimGlow = 2.5;
    cv::RNG rng(20261214);
    cv::Mat grey(kSize, kSize, CV_8UC1);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double dx = (x - kSize / 2) / double(kSize), dy = (y - kSize / 2) / double(kSize);
            const double r2 = dx * dx + dy * dy;
            const double vignette = 1.0 - 0.3 * r2;
            const double value = (kBlackLevel + kRimGlow * r2 * 2.0) * vignette + rng.gaussian(kGainNoise);
            grey.at<uchar>(y, x) = cv::saturate_cast<uchar>(value);
        }
    }
    if (!cv::imwrite(argv[1], grey)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
