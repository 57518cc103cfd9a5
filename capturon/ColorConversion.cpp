#include "ColorConversion.h"

#include "FormatCodes.h"

#include <cstring>
#include <emmintrin.h>
#include <tmmintrin.h>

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

// Eight pixels of one row. The offsets 46080, 34816 and 58240 are the coefficients times 128,
// so the sums are taken over chroma - 128 in 16-bit pairs and widened by the multiply-add;
// the saturating pack is the clamp to 0..255.
inline void yuy2Eight(const uint8_t* in, uint8_t* r, uint8_t* g, uint8_t* b)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i words = _mm_unpacklo_epi8(bytes, zero);     // Y0 U Y1 V Y2 U Y3 V
    const __m128i wordsHigh = _mm_unpackhi_epi8(bytes, zero); // Y4 U Y5 V Y6 U Y7 V
    const __m128i lumaMask = _mm_set1_epi32(0x0000ffff);
    const __m128i luma = _mm_packs_epi32(_mm_and_si128(words, lumaMask), _mm_and_si128(wordsHigh, lumaMask));
    const __m128i bias = _mm_set1_epi32(128);
    // (U - 128, V - 128) pairs, one pair per two pixels.
    const __m128i chroma = _mm_packs_epi32(_mm_sub_epi32(_mm_srli_epi32(words, 16), bias),
                                           _mm_sub_epi32(_mm_srli_epi32(wordsHigh, 16), bias));
    const __m128i dr = _mm_srai_epi32(_mm_madd_epi16(chroma, _mm_set1_epi32(360 << 16)), 8);
    const __m128i dg = _mm_srai_epi32(_mm_madd_epi16(chroma, _mm_set1_epi32(88 | (184 << 16))), 8);
    const __m128i db = _mm_srai_epi32(_mm_madd_epi16(chroma, _mm_set1_epi32(455)), 8);
    // Each pair's difference serves both of its pixels.
    auto perPixel = [](__m128i perPair) {
        const __m128i packed = _mm_packs_epi32(perPair, perPair);
        return _mm_unpacklo_epi16(packed, packed);
    };
    _mm_storel_epi64(reinterpret_cast<__m128i*>(r),
                     _mm_packus_epi16(_mm_add_epi16(luma, perPixel(dr)), zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(g),
                     _mm_packus_epi16(_mm_sub_epi16(luma, perPixel(dg)), zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(b),
                     _mm_packus_epi16(_mm_add_epi16(luma, perPixel(db)), zero));
}

inline void yuy2Pair(const uint8_t* in, uint8_t* out, int v, bool second, bool rgbOrder)
{
    const int y0 = in[0], u = in[1];
    const int dr = (360 * v - 46080) >> 8;
    const int dg = (88 * u + 184 * v - 34816) >> 8;
    const int db = (455 * u - 58240) >> 8;
    putPixel(out, y0 + dr, y0 - dg, y0 + db, rgbOrder);
    if (second)
        putPixel(out + 3, in[2] + dr, in[2] - dg, in[2] + db, rgbOrder);
}

// Eight converted pixels of each plane into 24 packed bytes, first plane first.
__attribute__((target("ssse3"))) inline void interleaveEight(__m128i first, __m128i green, __m128i third,
                                                             uint8_t* out)
{
    const __m128i pair = _mm_unpacklo_epi64(first, green); // first 0-7, green 8-15
    const __m128i low = _mm_or_si128(
        _mm_shuffle_epi8(pair, _mm_setr_epi8(0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5)),
        _mm_shuffle_epi8(third, _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1)));
    const __m128i high = _mm_or_si128(
        _mm_shuffle_epi8(pair, _mm_setr_epi8(13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
        _mm_shuffle_epi8(third, _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), high);
}

// Whole groups of four pairs; returns how many pairs it converted.
template <bool RgbOrder>
__attribute__((target("ssse3"))) int yuy2RowSsse3(const uint8_t* in, uint8_t* out, int pairs)
{
    int p = 0;
    for (; p + 4 <= pairs; p += 4) {
        alignas(16) uint8_t r[16], g[16], b[16];
        yuy2Eight(in + 4 * p, r, g, b);
        const __m128i rs = _mm_load_si128(reinterpret_cast<const __m128i*>(r));
        const __m128i gs = _mm_load_si128(reinterpret_cast<const __m128i*>(g));
        const __m128i bs = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
        interleaveEight(RgbOrder ? rs : bs, gs, RgbOrder ? bs : rs, out + 6 * p);
    }
    return p;
}

template <bool RgbOrder> void yuy2Rows(const uint8_t* src, uint8_t* dst, int width, int height)
{
    const int pairs = width / 2;
    const bool ssse3 = __builtin_cpu_supports("ssse3");
    // Single-threaded on purpose: vectorised, a frame takes well under a millisecond, less than
    // waking a second thread costs on a busy machine.
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src + static_cast<size_t>(y) * width * 2;
        uint8_t* out = dst + static_cast<size_t>(y) * width * 3;
        int p = ssse3 ? yuy2RowSsse3<RgbOrder>(in, out, pairs) : 0;
        for (; p < pairs; ++p)
            yuy2Pair(in + 4 * p, out + 6 * p, in[4 * p + 3], true, RgbOrder);
        // A lone last pixel has no red-difference byte; it counts as neutral.
        if (width % 2)
            yuy2Pair(in + 4 * pairs, out + 6 * pairs, 128, false, RgbOrder);
    }
}

// Four 4-byte pixels to four 3-byte ones in one shuffle; the 16-byte store runs 4 bytes past
// them, so the loop stops while it still lands inside the row.
__attribute__((target("ssse3"))) void bgraRowSsse3(const uint8_t* in, uint8_t* out, int width, bool rgbOrder)
{
    const __m128i order = rgbOrder ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                                   : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(pixels, order));
    }
    for (; x < width; ++x) {
        out[3 * x] = in[4 * x + (rgbOrder ? 2 : 0)];
        out[3 * x + 1] = in[4 * x + 1];
        out[3 * x + 2] = in[4 * x + (rgbOrder ? 0 : 2)];
    }
}

} // namespace

void convertYuy2To24(const uint8_t* src, uint8_t* dst, int width, int height, int target)
{
    if (target == kFormatRgb24)
        yuy2Rows<true>(src, dst, width, height);
    else
        yuy2Rows<false>(src, dst, width, height);
}

namespace {
// Copies 24-bit pixels, swapping their first and third bytes unless the orders agree.
void reorder24(const uint8_t* src, uint8_t* dst, int width, int height, bool sameOrder)
{
    const size_t pixels = static_cast<size_t>(width) * height;
    if (sameOrder) {
        std::memcpy(dst, src, pixels * 3);
        return;
    }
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
} // namespace

void convertRgb24To24(const uint8_t* src, uint8_t* dst, int width, int height, int target)
{
    reorder24(src, dst, width, height, target == kFormatRgb24);
}

void convertBgra32To24(const uint8_t* src, uint8_t* dst, int width, int height, int target)
{
    // A byte shuffle is bound by memory, not arithmetic: one thread does it best.
    const bool rgbOrder = target == kFormatRgb24;
    const bool ssse3 = __builtin_cpu_supports("ssse3");
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src + static_cast<size_t>(y) * width * 4;
        uint8_t* out = dst + static_cast<size_t>(y) * width * 3;
        if (ssse3) {
            bgraRowSsse3(in, out, width, rgbOrder);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            out[3 * x] = in[4 * x + (rgbOrder ? 2 : 0)];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x + (rgbOrder ? 0 : 2)];
        }
    }
}

bool convertTo24(int source, const uint8_t* src, uint8_t* dst, int width, int height, int target)
{
    switch (source) {
    case kFormatYuy2:
        convertYuy2To24(src, dst, width, height, target);
        return true;
    case kFormatRgb24:
        convertRgb24To24(src, dst, width, height, target);
        return true;
    case kFormatBgr24:
        reorder24(src, dst, width, height, target == kFormatBgr24);
        return true;
    case kFormatBgra32:
        convertBgra32To24(src, dst, width, height, target);
        return true;
    default:
        return false;
    }
}

} // namespace capturon
