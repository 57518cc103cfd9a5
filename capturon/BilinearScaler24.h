#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capturon {

// Bilinear resize of 3-byte-per-pixel frames whose rows have no gaps. Scale factors, source
// positions and weights are single-precision floats and each byte is the truncated sum
// a·w00 + b·w01 + c·w10 + d·w11 taken in that order, so every code path gives the same bytes.
// Reads only inside the source. The column tables and row scratch are kept while the sizes stay
// the same, so a stream of frames allocates nothing after the first.
class BilinearScaler24 {
public:
    void scale(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight);

private:
    // Sixteen output bytes whose neighbours lie in one 32-byte window of a source row; base < 0
    // when they do not and the bytes are fetched one at a time.
    struct GatherChunk {
        int32_t base;
        int8_t mask[4][16]; // left neighbours from the low and high half, then right ones
    };

    void prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
    void prepareDirect(int rowBytes);
    void prepareGather(int rowBytes);
    // The left and right neighbours of every output byte in source row `row`, as floats; keeps
    // the cached copy of row `keep`.
    const float* gatheredRow(const uint8_t* src, int row, int keep);

    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_dstWidth = 0;
    int m_dstHeight = 0;
    size_t m_rowFloats = 0;            // floats per gathered row: left neighbours, then right
    std::vector<float> m_wx0;          // per output byte: 1 - dx
    std::vector<float> m_wx1;          // per output byte: dx
    std::vector<int32_t> m_leftOffset; // per output byte: its left neighbour's offset in a row
    std::vector<int32_t> m_rightOffset;
    // Direct path: each group of eight output bytes takes its left neighbours from one 16-byte
    // window of a source row and its right neighbours from the window three bytes on.
    std::vector<int32_t> m_groupBase;
    std::vector<int8_t> m_groupMask; // 32 per group: a byte index for each 32-bit lane
    int m_directBlocks = 0;          // blocks of four groups mixed directly; 0: use gathered rows
    std::vector<GatherChunk> m_chunks;
    std::vector<uint8_t> m_gatherBytes; // one row's neighbours before widening to floats
    std::vector<float> m_rows;          // two gathered rows, reused while output rows share them
    int m_cachedRow[2] = {-1, -1};
};

// Resizes one frame with tables built for this call only.
void scaleBilinear24(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                     int dstHeight);

} // namespace capturon
