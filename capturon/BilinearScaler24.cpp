#include "BilinearScaler24.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>

// Built with -ffp-contract=off: a fused multiply-add would round differently from the plain
// multiplies and adds that fix the output bytes. Vector and scalar single-precision operations
// round alike, so the vector paths below give exactly the scalar sums.

namespace capturon {

namespace {

#define SCALER_INLINE inline __attribute__((always_inline))

SCALER_INLINE uint8_t truncated(float sum)
{
    return static_cast<uint8_t>(static_cast<int32_t>(sum));
}

// A row whose lower neighbours weigh 0: w00 = (1 - dx)·1 and w01 = dx·1, and the two lower
// terms add +0, so this is the same sum with half the work.
SCALER_INLINE float oneRowSum(float l0, float r0, float wx0, float wx1)
{
    return l0 * wx0 + r0 * wx1;
}

SCALER_INLINE float twoRowSum(float l0, float r0, float l1, float r1, float wx0, float wx1, float wy0,
                              float wy1)
{
    return l0 * (wx0 * wy0) + r0 * (wx1 * wy0) + l1 * (wx0 * wy1) + r1 * (wx1 * wy1);
}

// How an output row weighs its two source rows.
enum class Rows {
    Upper, // dy = 0: the lower row weighs 0 (see oneRowSum)
    Both,
    // dy = 0.5: every weight is (1 - dx) or dx halved. Halving is exact in binary floating point
    // (nothing here comes near the subnormal range), so each product and partial sum is exactly
    // half of the one without it, and the halving can come last:
    // (((a·(1-dx) + b·dx) + c·(1-dx)) + d·dx) · 0.5 gives the same float.
    BothHalf,
};

// One output row and the source rows it mixes.
struct RowJob {
    const uint8_t* top;
    const uint8_t* bottom;
    float wy0;
    float wy1;
    int n; // output bytes
    int blocks;
    const int32_t* base;
    const int8_t* mask;
    const float* wx0;
    const float* wx1;
    const int32_t* leftOffset;
    const int32_t* rightOffset;
};

template <Rows Kind> SCALER_INLINE void mixBytes(const RowJob& r, uint8_t* out, int from)
{
    for (int k = from; k < r.n; ++k) {
        const float l0 = r.top[r.leftOffset[k]], r0 = r.top[r.rightOffset[k]];
        if constexpr (Kind == Rows::Upper)
            out[k] = truncated(oneRowSum(l0, r0, r.wx0[k], r.wx1[k]));
        else
            out[k] = truncated(twoRowSum(l0, r0, r.bottom[r.leftOffset[k]], r.bottom[r.rightOffset[k]],
                                         r.wx0[k], r.wx1[k], r.wy0, r.wy1));
    }
}

template <Rows Kind> void mixPlain(const RowJob& r, uint8_t* out)
{
    mixBytes<Kind>(r, out, 0);
}

// Four source bytes as floats: the mask puts one byte of the window in the low end of each
// 32-bit lane and zeroes the rest.
__attribute__((target("ssse3"))) SCALER_INLINE __m128 pickFour(const uint8_t* window, const int8_t* mask)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
    return _mm_cvtepi32_ps(_mm_shuffle_epi8(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask))));
}

template <Rows Kind> __attribute__((target("ssse3"))) void mixSsse3(const RowJob& r, uint8_t* out)
{
    const __m128 wy0 = _mm_set1_ps(r.wy0), wy1 = _mm_set1_ps(r.wy1);
    const uint8_t *top = r.top, *bottom = r.bottom;
    const int32_t* bases = r.base;
    const int8_t* masks = r.mask;
    const float *wx0s = r.wx0, *wx1s = r.wx1;
    for (int b = 0; b < r.blocks; ++b) {
        __m128i whole[8];
        for (int q = 0; q < 8; ++q) {
            const int lane = 8 * b + q;
            const int8_t* mask = masks + 16 * lane;
            const int32_t base = bases[lane];
            __m128 w00 = _mm_loadu_ps(wx0s + 4 * lane), w01 = _mm_loadu_ps(wx1s + 4 * lane), w10 = w00,
                   w11 = w01;
            if constexpr (Kind == Rows::Both) {
                w10 = _mm_mul_ps(w00, wy1), w11 = _mm_mul_ps(w01, wy1);
                w00 = _mm_mul_ps(w00, wy0), w01 = _mm_mul_ps(w01, wy0);
            }
            __m128 sum = _mm_add_ps(_mm_mul_ps(pickFour(top + base, mask), w00),
                                    _mm_mul_ps(pickFour(top + base + 3, mask), w01));
            if constexpr (Kind != Rows::Upper) {
                sum = _mm_add_ps(sum, _mm_mul_ps(pickFour(bottom + base, mask), w10));
                sum = _mm_add_ps(sum, _mm_mul_ps(pickFour(bottom + base + 3, mask), w11));
            }
            if constexpr (Kind == Rows::BothHalf)
                sum = _mm_mul_ps(sum, _mm_set1_ps(0.5f));
            whole[q] = _mm_cvttps_epi32(sum);
        }
        for (int half = 0; half < 2; ++half) {
            const __m128i* w = whole + 4 * half;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * b + 16 * half),
                             _mm_packus_epi16(_mm_packs_epi32(w[0], w[1]), _mm_packs_epi32(w[2], w[3])));
        }
    }
    mixBytes<Kind>(r, out, 32 * r.blocks);
}

// Eight source bytes as floats, a window per 128-bit lane (one load copied to both lanes when
// the windows are paired).
template <bool Paired>
__attribute__((target("avx2"))) SCALER_INLINE __m256 pickEight(const uint8_t* row, const int32_t* base,
                                                               __m256i mask)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[0]));
    __m256i bytes;
    if constexpr (Paired)
        bytes = _mm256_broadcastsi128_si256(low);
    else
        bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[1])), 1);
    return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, mask));
}

template <Rows Kind, bool Paired> __attribute__((target("avx2"))) void mixAvx2(const RowJob& r, uint8_t* out)
{
    const __m256 wy0 = _mm256_set1_ps(r.wy0), wy1 = _mm256_set1_ps(r.wy1);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const uint8_t *top = r.top, *bottom = r.bottom;
    const int32_t* bases = r.base;
    const int8_t* masks = r.mask;
    const float *wx0s = r.wx0, *wx1s = r.wx1;
    for (int b = 0; b < r.blocks; ++b) {
        __m256i whole[4];
        for (int q = 0; q < 4; ++q) {
            const int lane = 8 * b + 2 * q;
            const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(masks + 16 * lane));
            const int32_t* base = bases + lane;
            __m256 w00 = _mm256_loadu_ps(wx0s + 4 * lane), w01 = _mm256_loadu_ps(wx1s + 4 * lane), w10 = w00,
                   w11 = w01;
            if constexpr (Kind == Rows::Both) {
                w10 = _mm256_mul_ps(w00, wy1), w11 = _mm256_mul_ps(w01, wy1);
                w00 = _mm256_mul_ps(w00, wy0), w01 = _mm256_mul_ps(w01, wy0);
            }
            __m256 sum = _mm256_add_ps(_mm256_mul_ps(pickEight<Paired>(top, base, mask), w00),
                                       _mm256_mul_ps(pickEight<Paired>(top + 3, base, mask), w01));
            if constexpr (Kind != Rows::Upper) {
                sum = _mm256_add_ps(sum, _mm256_mul_ps(pickEight<Paired>(bottom, base, mask), w10));
                sum = _mm256_add_ps(sum, _mm256_mul_ps(pickEight<Paired>(bottom + 3, base, mask), w11));
            }
            if constexpr (Kind == Rows::BothHalf)
                sum = _mm256_mul_ps(sum, _mm256_set1_ps(0.5f));
            whole[q] = _mm256_cvttps_epi32(sum);
        }
        // The packs interleave the four vectors by 128-bit lane; the permute restores the order.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(whole[0], whole[1]),
                                                  _mm256_packs_epi32(whole[2], whole[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * b),
                            _mm256_permutevar8x32_epi32(bytes, order));
    }
    mixBytes<Kind>(r, out, 32 * r.blocks);
}

BilinearScaler24::Simd processorSimd()
{
    static const BilinearScaler24::Simd best = __builtin_cpu_supports("avx2") ? BilinearScaler24::Simd::Avx2
                                               : __builtin_cpu_supports("ssse3")
                                                   ? BilinearScaler24::Simd::Ssse3
                                                   : BilinearScaler24::Simd::Plain;
    return best;
}

} // namespace

BilinearScaler24::BilinearScaler24(Simd limit) : m_simd(std::min(limit, processorSimd())) {}

void BilinearScaler24::prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    m_srcWidth = srcWidth;
    m_srcHeight = srcHeight;
    m_dstWidth = dstWidth;
    m_dstHeight = dstHeight;
    const int n = dstWidth * 3;
    m_wx0.resize(n);
    m_wx1.resize(n);
    m_leftOffset.resize(n);
    m_rightOffset.resize(n);
    const float fx = static_cast<float>(dstWidth) / static_cast<float>(srcWidth);
    for (int j = 0; j < dstWidth; ++j) {
        const float x = static_cast<float>(j) / fx;
        const int whole = static_cast<int>(x);
        const int x0 = std::min(whole, srcWidth - 1); // past the edge: the last column
        const int x1 = std::min(x0 + 1, srcWidth - 1);
        const float dx = x - static_cast<float>(whole);
        for (int k = 0; k < 3; ++k) {
            m_wx0[3 * j + k] = 1.0f - dx;
            m_wx1[3 * j + k] = dx;
            m_leftOffset[3 * j + k] = 3 * x0 + k;
            m_rightOffset[3 * j + k] = 3 * x1 + k;
        }
    }
    prepareWindows();
}

void BilinearScaler24::prepareWindows()
{
    // A window starts no later than rowBytes - 19, so the right neighbours' window, three bytes
    // on, ends inside the row as well. Windows run from the row start until one does not fit
    // (a scale below about 1:4, or a right neighbour clamped at the last column).
    const int rowBytes = m_srcWidth * 3;
    const int lanes = m_dstWidth * 3 / 4;
    m_windowBase.assign(lanes, 0);
    m_windowMask.assign(16 * static_cast<size_t>(lanes), -128);
    m_pairedWindows = true;
    auto windowFor = [&](int first, int count) { // -1 when the bytes do not fit one window
        const auto left = m_leftOffset.begin() + first;
        const int base = std::min(*std::min_element(left, left + count), rowBytes - 19);
        return base >= 0 && *std::max_element(left, left + count) - base < 16 ? base : -1;
    };
    int fitting = 0;
    for (; fitting + 1 < lanes; fitting += 2) {
        const int first = 4 * fitting;
        bool shifted = true;
        for (int e = 0; e < 8; ++e)
            shifted = shifted && m_rightOffset[first + e] == m_leftOffset[first + e] + 3;
        const int paired = windowFor(first, 8);
        const int base[2] = {paired >= 0 ? paired : windowFor(first, 4),
                             paired >= 0 ? paired : windowFor(first + 4, 4)};
        if (!shifted || base[0] < 0 || base[1] < 0)
            break;
        m_pairedWindows = m_pairedWindows && paired >= 0;
        for (int half = 0; half < 2; ++half) {
            m_windowBase[fitting + half] = base[half];
            for (int e = 0; e < 4; ++e)
                m_windowMask[16 * static_cast<size_t>(fitting + half) + 4 * e] =
                    static_cast<int8_t>(m_leftOffset[first + 4 * half + e] - base[half]);
        }
    }
    m_vectorBlocks = m_simd == Simd::Plain ? 0 : fitting / 8;
}

void BilinearScaler24::scale(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                             int dstHeight)
{
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        // Positions fall on whole pixels, so each sum is its first neighbour times 1.
        std::memcpy(dst, src, static_cast<size_t>(srcWidth) * srcHeight * 3);
        return;
    }
    if (srcWidth != m_srcWidth || srcHeight != m_srcHeight || dstWidth != m_dstWidth ||
        dstHeight != m_dstHeight)
        prepare(srcWidth, srcHeight, dstWidth, dstHeight);

    using Mix = void (*)(const RowJob&, uint8_t*);
    Mix mix[3] = {mixPlain<Rows::Upper>, mixPlain<Rows::Both>, mixPlain<Rows::Both>};
    if (m_vectorBlocks > 0 && m_simd == Simd::Avx2 && m_pairedWindows) {
        mix[0] = mixAvx2<Rows::Upper, true>;
        mix[1] = mixAvx2<Rows::Both, true>;
        mix[2] = mixAvx2<Rows::BothHalf, true>;
    } else if (m_vectorBlocks > 0 && m_simd == Simd::Avx2) {
        mix[0] = mixAvx2<Rows::Upper, false>;
        mix[1] = mixAvx2<Rows::Both, false>;
        mix[2] = mixAvx2<Rows::BothHalf, false>;
    } else if (m_vectorBlocks > 0) {
        mix[0] = mixSsse3<Rows::Upper>;
        mix[1] = mixSsse3<Rows::Both>;
        mix[2] = mixSsse3<Rows::BothHalf>;
    }
    const size_t rowBytes = static_cast<size_t>(srcWidth) * 3;
    const int n = dstWidth * 3;
    const float fy = static_cast<float>(dstHeight) / static_cast<float>(srcHeight);
    // Single-threaded on purpose: a frame takes less than waking a second thread costs on a
    // busy machine.
    for (int i = 0; i < dstHeight; ++i) {
        const float y = static_cast<float>(i) / fy;
        const int whole = static_cast<int>(y);
        const int y0 = std::min(whole, srcHeight - 1); // past the edge: the last row
        const int y1 = std::min(y0 + 1, srcHeight - 1);
        const float dy = y - static_cast<float>(whole);
        const RowJob row{
            src + y0 * rowBytes, src + y1 * rowBytes, 1.0f - dy,           dy,           n,
            m_vectorBlocks,      m_windowBase.data(), m_windowMask.data(), m_wx0.data(), m_wx1.data(),
            m_leftOffset.data(), m_rightOffset.data()};
        mix[dy == 0.0f ? 0 : dy == 0.5f ? 2 : 1](row, dst + static_cast<size_t>(i) * n);
    }
}

void scaleBilinear24(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                     int dstHeight)
{
    BilinearScaler24 scaler;
    scaler.scale(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
}

} // namespace capturon
