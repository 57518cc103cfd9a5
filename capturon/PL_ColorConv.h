#pragma once

#include "PipeLine.h"

namespace capturon {

struct ColorConvConfig {
    int32_t targetFormat = 0; // kFormatBgr24 or kFormatRgb24
};

// Converts YUY2, 24-bit red-green-blue or blue-green-red, or 32-bit blue-green-red-alpha frames
// to packed 24-bit.
class PL_ColorConv : public PooledOutputStage {
public:
    bool init(const void* config) override;
    bool accept(FrameMaterial& material) override;

private:
    bool convert(const FrameHeader& source);

    int32_t m_target = 0;
};

// Takes a pool buffer for a packed 24-bit frame of the source's size plus one spare row and
// writes its header; null when the pool has none.
PoolNode* allocate24BitFrame(PipeAllocator& pool, const FrameHeader& source, int width, int height,
                             int format);

} // namespace capturon
