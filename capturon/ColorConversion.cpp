#include "ColorConversion.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace capturon {

namespace {

inline uint8_t clampByte(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Writes one pixel in the target order; red-first when rgbOrder.
inline void putPixel(uint8_t* out, int r, int g, int b, bool rgbOrder)
{
    out[0] = clampByte(rgbOrder ? r : b);
    out[1] = clampByte(g);
    out[2] = clampByte(rgbOrder ? b : r);
}

template <bool RgbOrder> void yuy2Rows(const uint8_t* src, uint8_t* dst, int width, int height)
{
    const int pairs = width / 2;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src + static_cast<size_t>(y) * width * 2;
        uint8_t* out = dst + static_cast<size_t>(y) * width * 3;
        for (int p = 0; p < pairs; ++p) {
            const int y0 = in[4 * p], u = in[4 * p + 1], y1 = in[4 * p + 2], v = in[4 * p + 3];
            const int dr = (360 * v - 46080) >> 8;
            const int dg = (88 * u + 184 * v - 34816) >> 8;
            const int db = (455 * u - 58240) >> 8;
            putPixel(out + 6 * p, y0 + dr, y0 - dg, y0 + db, RgbOrder);
            putPixel(out + 6 * p + 3, y1 + dr, y1 - dg, y1 + db, RgbOrder);
        }
        if (width % 2) {
            // A lone last pixel has luma and blue-difference only; red-difference counts as neutral.
            const int y0 = in[4 * pairs], u = in[4 * pairs + 1], v = 128;
            putPixel(out + 6 * pairs, y0 + ((360 * v - 46080) >> 8), y0 - ((88 * u + 184 * v - 34816) >> 8),
                     y0 + ((455 * u - 58240) >> 8), RgbOrder);
        }
    }
}

} // namespace

void convertYuy2To24(const uint8_t* src, uint8_t* dst, int width, int height, int target)
{
    if (target == 29)
        yuy2Rows<true>(src, dst, width, height);
    else
        yuy2Rows<false>(src, dst, width, height);
}

void convertRgb24To24(const uint8_t* src, uint8_t* dst, int width, int height, int target)
{
    const size_t pixels = static_cast<size_t>(width) * height;
    if (target == 29) {
        std::memcpy(dst, src, pixels * 3);
        return;
    }
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src + static_cast<size_t>(y) * width * 3;
        uint8_t* out = dst + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
}

void convertBgra32To24(const uint8_t* src, uint8_t* dst, int width, int height, int target)
{
    const bool rgbOrder = target == 29;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src + static_cast<size_t>(y) * width * 4;
        uint8_t* out = dst + static_cast<size_t>(y) * width * 3;
        if (rgbOrder) {
            for (int x = 0; x < width; ++x) {
                out[3 * x] = in[4 * x + 2];
                out[3 * x + 1] = in[4 * x + 1];
                out[3 * x + 2] = in[4 * x];
            }
        } else {
            for (int x = 0; x < width; ++x) {
                out[3 * x] = in[4 * x];
                out[3 * x + 1] = in[4 * x + 1];
                out[3 * x + 2] = in[4 * x + 2];
            }
        }
    }
}

void scaleBilinear24(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                     int dstHeight)
{
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    const float fy = static_cast<float>(dstHeight) / static_cast<float>(srcHeight);
    const float fx = static_cast<float>(dstWidth) / static_cast<float>(srcWidth);

    // Column positions once per frame; neighbours past the edge fall back to the last column.
    std::vector<int> x0(dstWidth), x1(dstWidth);
    std::vector<float> dx(dstWidth);
    for (int j = 0; j < dstWidth; ++j) {
        const float x = j / fx;
        const int xi = std::min(static_cast<int>(x), srcWidth - 1);
        x0[j] = xi * 3;
        x1[j] = std::min(xi + 1, srcWidth - 1) * 3;
        dx[j] = x - static_cast<float>(static_cast<int>(x));
    }
    const size_t srcStride = static_cast<size_t>(srcWidth) * 3;

#pragma omp parallel for schedule(static)
    for (int i = 0; i < dstHeight; ++i) {
        const float y = i / fy;
        const int yi = std::min(static_cast<int>(y), srcHeight - 1);
        const float dy = y - static_cast<float>(static_cast<int>(y));
        const uint8_t* row0 = src + static_cast<size_t>(yi) * srcStride;
        const uint8_t* row1 = src + static_cast<size_t>(std::min(yi + 1, srcHeight - 1)) * srcStride;
        uint8_t* out = dst + static_cast<size_t>(i) * dstWidth * 3;
        for (int j = 0; j < dstWidth; ++j) {
            const float w00 = (1.0f - dx[j]) * (1.0f - dy), w01 = dx[j] * (1.0f - dy);
            const float w10 = (1.0f - dx[j]) * dy, w11 = dx[j] * dy;
            const uint8_t* a = row0 + x0[j];
            const uint8_t* b = row0 + x1[j];
            const uint8_t* c = row1 + x0[j];
            const uint8_t* d = row1 + x1[j];
            for (int k = 0; k < 3; ++k)
                out[3 * j + k] = static_cast<uint8_t>(a[k] * w00 + b[k] * w01 + c[k] * w10 + d[k] * w11);
        }
    }
}

} // namespace capturon
