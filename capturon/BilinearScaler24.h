#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capturon {

// Bilinear resize of 3-byte-per-pixel frames whose rows have no gaps. Scale factors, source
// positions and weights are single-precision floats and each byte is the truncated sum
// a·w00 + b·w01 + c·w10 + d·w11 taken in that order, so every code path gives the same bytes.
// Reads only inside the source. The column tables are kept while the sizes stay the same, so a
// stream of frames allocates nothing after the first.
class BilinearScaler24 {
public:
    // Instruction sets the scaler may use when the processor has them; tests pin the older
    // paths to check that they give the same bytes.
    enum class Simd { Plain, Ssse3, Avx2 };

    explicit BilinearScaler24(Simd limit = Simd::Avx2);

    void scale(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight);

private:
    void prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
    void prepareWindows();

    Simd m_simd;
    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_dstWidth = 0;
    int m_dstHeight = 0;
    std::vector<float> m_wx0;          // per output byte: 1 - dx
    std::vector<float> m_wx1;          // per output byte: dx
    std::vector<int32_t> m_leftOffset; // per output byte: its left neighbour's offset in a row
    std::vector<int32_t> m_rightOffset;
    // Vector path: every four output bytes (one 128-bit lane of floats) take their left
    // neighbours from a 16-byte window of a source row and their right ones from the window
    // three bytes on; a shuffle mask picks them out. Bytes after the last whole block of 32 go
    // one at a time.
    std::vector<int32_t> m_windowBase; // per four output bytes
    std::vector<int8_t> m_windowMask;  // per four output bytes: 16, a byte index per 32-bit lane
    int m_vectorBlocks = 0;
    bool m_pairedWindows = true; // each even window equals the next, so one load fills two lanes
};

// Resizes one frame with tables built for this call only.
void scaleBilinear24(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                     int dstHeight);

} // namespace capturon
