#include "BilinearScaler24.h"

#include <algorithm>
#include <immintrin.h>

// Built with -ffp-contract=off: a fused multiply-add would round differently from the plain
// multiplies and adds that fix the output bytes.

namespace capturon {

namespace {

#define SCALER_INLINE inline __attribute__((always_inline))

// The loops below are plain so the compiler vectorises them for each instruction set they are
// instantiated for; their arithmetic is exactly the scalar one.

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

SCALER_INLINE void widenBody(const uint8_t* __restrict in, float* __restrict out, int n)
{
    for (int k = 0; k < n; ++k)
        out[k] = static_cast<float>(in[k]);
}

SCALER_INLINE void mixOneBody(const float* __restrict left, const float* __restrict right,
                              const float* __restrict wx0, const float* __restrict wx1,
                              uint8_t* __restrict out, int n)
{
    for (int k = 0; k < n; ++k)
        out[k] = truncated(oneRowSum(left[k], right[k], wx0[k], wx1[k]));
}

SCALER_INLINE void mixTwoBody(const float* __restrict l0, const float* __restrict r0,
                              const float* __restrict l1, const float* __restrict r1,
                              const float* __restrict wx0, const float* __restrict wx1, float wy0, float wy1,
                              uint8_t* __restrict out, int n)
{
    for (int k = 0; k < n; ++k)
        out[k] = truncated(twoRowSum(l0[k], r0[k], l1[k], r1[k], wx0[k], wx1[k], wy0, wy1));
}

void widenBase(const uint8_t* in, float* out, int n)
{
    widenBody(in, out, n);
}
void mixOneBase(const float* l, const float* r, const float* wx0, const float* wx1, uint8_t* out, int n)
{
    mixOneBody(l, r, wx0, wx1, out, n);
}
void mixTwoBase(const float* l0, const float* r0, const float* l1, const float* r1, const float* wx0,
                const float* wx1, float wy0, float wy1, uint8_t* out, int n)
{
    mixTwoBody(l0, r0, l1, r1, wx0, wx1, wy0, wy1, out, n);
}

__attribute__((target("avx2"))) void widenAvx2(const uint8_t* in, float* out, int n)
{
    widenBody(in, out, n);
}
__attribute__((target("avx2"))) void mixOneAvx2(const float* l, const float* r, const float* wx0,
                                                const float* wx1, uint8_t* out, int n)
{
    mixOneBody(l, r, wx0, wx1, out, n);
}
__attribute__((target("avx2"))) void mixTwoAvx2(const float* l0, const float* r0, const float* l1,
                                                const float* r1, const float* wx0, const float* wx1,
                                                float wy0, float wy1, uint8_t* out, int n)
{
    mixTwoBody(l0, r0, l1, r1, wx0, wx1, wy0, wy1, out, n);
}

struct Kernels {
    bool avx2;
    bool ssse3;
    void (*widen)(const uint8_t*, float*, int);
    void (*mixOne)(const float*, const float*, const float*, const float*, uint8_t*, int);
    void (*mixTwo)(const float*, const float*, const float*, const float*, const float*, const float*, float,
                   float, uint8_t*, int);
};

const Kernels& kernels()
{
    static const Kernels chosen =
        __builtin_cpu_supports("avx2")
            ? Kernels{true, true, widenAvx2, mixOneAvx2, mixTwoAvx2}
            : Kernels{false, __builtin_cpu_supports("ssse3") != 0, widenBase, mixOneBase, mixTwoBase};
    return chosen;
}

__attribute__((target("ssse3"))) SCALER_INLINE __m128i pickBytes(__m128i low, __m128i high,
                                                                 const int8_t* fromLow,
                                                                 const int8_t* fromHigh)
{
    return _mm_or_si128(_mm_shuffle_epi8(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(fromLow))),
                        _mm_shuffle_epi8(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(fromHigh))));
}

// Both neighbours of sixteen output bytes from one 32-byte window in two loads and four shuffles.
__attribute__((target("ssse3"))) void gatherChunkSsse3(const uint8_t* window, const int8_t (*mask)[16],
                                                       uint8_t* left, uint8_t* right)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(left), pickBytes(low, high, mask[0], mask[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(right), pickBytes(low, high, mask[2], mask[3]));
}

// One output row mixed straight from its source rows.
struct DirectRow {
    const uint8_t* top;
    const uint8_t* bottom;
    const int32_t* base;
    const int8_t* mask;
    int blocks;
    const float* wx0;
    const float* wx1;
    const int32_t* leftOffset;
    const int32_t* rightOffset;
    int n;
    float wy0;
    float wy1;
};

// Eight source bytes as floats: the window is copied to both halves and the mask puts one byte
// in the low end of each 32-bit lane, zeroing the rest.
__attribute__((target("avx2"))) SCALER_INLINE __m256 pickFloats(const uint8_t* window, __m256i mask)
{
    const __m256i bytes =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window)));
    return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, mask));
}

template <bool TwoRows> __attribute__((target("avx2"))) void mixDirectAvx2(const DirectRow& r, uint8_t* out)
{
    const __m256 wy0 = _mm256_set1_ps(r.wy0), wy1 = _mm256_set1_ps(r.wy1);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int b = 0; b < r.blocks; ++b) {
        __m256i whole[4];
        for (int q = 0; q < 4; ++q) {
            const int g = 4 * b + q;
            const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.mask + 32 * g));
            const __m256 wx0 = _mm256_loadu_ps(r.wx0 + 8 * g), wx1 = _mm256_loadu_ps(r.wx1 + 8 * g);
            const uint8_t* upper = r.top + r.base[g];
            __m256 sum;
            if constexpr (TwoRows) {
                const uint8_t* lower = r.bottom + r.base[g];
                sum = _mm256_add_ps(_mm256_mul_ps(pickFloats(upper, mask), _mm256_mul_ps(wx0, wy0)),
                                    _mm256_mul_ps(pickFloats(upper + 3, mask), _mm256_mul_ps(wx1, wy0)));
                sum = _mm256_add_ps(sum, _mm256_mul_ps(pickFloats(lower, mask), _mm256_mul_ps(wx0, wy1)));
                sum = _mm256_add_ps(sum, _mm256_mul_ps(pickFloats(lower + 3, mask), _mm256_mul_ps(wx1, wy1)));
            } else {
                sum = _mm256_add_ps(_mm256_mul_ps(pickFloats(upper, mask), wx0),
                                    _mm256_mul_ps(pickFloats(upper + 3, mask), wx1));
            }
            whole[q] = _mm256_cvttps_epi32(sum);
        }
        // The packs interleave the four groups by 128-bit lane; the permute restores the order.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(whole[0], whole[1]),
                                                  _mm256_packs_epi32(whole[2], whole[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * b),
                            _mm256_permutevar8x32_epi32(bytes, order));
    }
    for (int k = 32 * r.blocks; k < r.n; ++k) {
        const float l0 = r.top[r.leftOffset[k]], r0 = r.top[r.rightOffset[k]];
        if constexpr (TwoRows)
            out[k] = truncated(twoRowSum(l0, r0, r.bottom[r.leftOffset[k]], r.bottom[r.rightOffset[k]],
                                         r.wx0[k], r.wx1[k], r.wy0, r.wy1));
        else
            out[k] = truncated(oneRowSum(l0, r0, r.wx0[k], r.wx1[k]));
    }
}

} // namespace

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

    const int rowBytes = srcWidth * 3;
    prepareDirect(rowBytes);
    if (m_directBlocks == 0)
        prepareGather(rowBytes);
}

void BilinearScaler24::prepareDirect(int rowBytes)
{
    // A window starts no later than rowBytes - 19, so the right neighbours' window, three bytes
    // on, ends inside the row as well. The path needs whole blocks and only a short tail.
    const int n = m_dstWidth * 3;
    const int groups = n / 8;
    m_groupBase.assign(groups, 0);
    m_groupMask.assign(32 * static_cast<size_t>(groups), -128);
    int direct = 0;
    for (; direct < groups; ++direct) {
        const int first = 8 * direct;
        const auto left = m_leftOffset.begin() + first;
        const int lowest = *std::min_element(left, left + 8);
        const int highest = *std::max_element(left, left + 8);
        const int base = std::min(lowest, rowBytes - 19);
        bool fits = base >= 0 && highest - base < 16;
        for (int e = 0; e < 8 && fits; ++e)
            fits = m_rightOffset[first + e] == m_leftOffset[first + e] + 3;
        if (!fits)
            break;
        m_groupBase[direct] = base;
        for (int e = 0; e < 8; ++e)
            m_groupMask[32 * static_cast<size_t>(direct) + 4 * e] =
                static_cast<int8_t>(m_leftOffset[first + e] - base);
    }
    m_directBlocks = direct / 4;
    if (!kernels().avx2 || n - 32 * m_directBlocks > 64)
        m_directBlocks = 0;
}

void BilinearScaler24::prepareGather(int rowBytes)
{
    // A window may not start past rowBytes - 32: its loads stay inside the row.
    const int n = m_dstWidth * 3;
    m_chunks.assign(n / 16, GatherChunk{});
    for (size_t c = 0; c < m_chunks.size(); ++c) {
        GatherChunk& chunk = m_chunks[c];
        const auto first = m_leftOffset.begin() + 16 * c, last = m_rightOffset.begin() + 16 * c;
        const int lowest = std::min(*std::min_element(first, first + 16), *std::min_element(last, last + 16));
        const int highest =
            std::max(*std::max_element(first, first + 16), *std::max_element(last, last + 16));
        chunk.base = std::min(lowest, rowBytes - 32);
        if (chunk.base < 0 || highest - chunk.base >= 32) {
            chunk.base = -1;
            continue;
        }
        for (int k = 0; k < 16; ++k) {
            const int fromLeft = m_leftOffset[16 * c + k] - chunk.base;
            const int fromRight = m_rightOffset[16 * c + k] - chunk.base;
            chunk.mask[0][k] = static_cast<int8_t>(fromLeft < 16 ? fromLeft : -128);
            chunk.mask[1][k] = static_cast<int8_t>(fromLeft >= 16 ? fromLeft - 16 : -128);
            chunk.mask[2][k] = static_cast<int8_t>(fromRight < 16 ? fromRight : -128);
            chunk.mask[3][k] = static_cast<int8_t>(fromRight >= 16 ? fromRight - 16 : -128);
        }
    }
    m_gatherBytes.resize(2 * static_cast<size_t>(n));
    m_rowFloats = 2 * static_cast<size_t>(n);
    m_rows.resize(2 * m_rowFloats);
}

const float* BilinearScaler24::gatheredRow(const uint8_t* src, int row, int keep)
{
    for (int s = 0; s < 2; ++s) {
        if (m_cachedRow[s] == row)
            return m_rows.data() + s * m_rowFloats;
    }
    const int slot = m_cachedRow[0] == keep ? 1 : 0;
    const int n = m_dstWidth * 3;
    const uint8_t* in = src + static_cast<size_t>(row) * m_srcWidth * 3;
    uint8_t* left = m_gatherBytes.data();
    uint8_t* right = left + n;
    const Kernels& use = kernels();
    for (size_t c = 0; c < m_chunks.size(); ++c) {
        const GatherChunk& chunk = m_chunks[c];
        if (use.ssse3 && chunk.base >= 0) {
            gatherChunkSsse3(in + chunk.base, chunk.mask, left + 16 * c, right + 16 * c);
            continue;
        }
        for (size_t k = 16 * c; k < 16 * c + 16; ++k) {
            left[k] = in[m_leftOffset[k]];
            right[k] = in[m_rightOffset[k]];
        }
    }
    for (int k = static_cast<int>(16 * m_chunks.size()); k < n; ++k) {
        left[k] = in[m_leftOffset[k]];
        right[k] = in[m_rightOffset[k]];
    }
    float* out = m_rows.data() + slot * m_rowFloats;
    use.widen(left, out, 2 * n);
    m_cachedRow[slot] = row;
    return out;
}

void BilinearScaler24::scale(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                             int dstHeight)
{
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    if (srcWidth != m_srcWidth || srcHeight != m_srcHeight || dstWidth != m_dstWidth ||
        dstHeight != m_dstHeight)
        prepare(srcWidth, srcHeight, dstWidth, dstHeight);
    m_cachedRow[0] = m_cachedRow[1] = -1; // a new frame
    const Kernels& use = kernels();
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
        uint8_t* out = dst + static_cast<size_t>(i) * n;
        if (m_directBlocks > 0) {
            const size_t rowBytes = static_cast<size_t>(srcWidth) * 3;
            const DirectRow row{src + y0 * rowBytes,
                                src + y1 * rowBytes,
                                m_groupBase.data(),
                                m_groupMask.data(),
                                m_directBlocks,
                                m_wx0.data(),
                                m_wx1.data(),
                                m_leftOffset.data(),
                                m_rightOffset.data(),
                                n,
                                1.0f - dy,
                                dy};
            if (dy == 0.0f)
                mixDirectAvx2<false>(row, out);
            else
                mixDirectAvx2<true>(row, out);
            continue;
        }
        const float* top = gatheredRow(src, y0, y1);
        if (dy == 0.0f) {
            use.mixOne(top, top + n, m_wx0.data(), m_wx1.data(), out, n);
            continue;
        }
        const float* bottom = gatheredRow(src, y1, y0);
        use.mixTwo(top, top + n, bottom, bottom + n, m_wx0.data(), m_wx1.data(), 1.0f - dy, dy, out, n);
    }
}

void scaleBilinear24(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                     int dstHeight)
{
    BilinearScaler24 scaler;
    scaler.scale(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
}

} // namespace capturon
