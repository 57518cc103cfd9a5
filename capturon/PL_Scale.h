#pragma once

#include "BilinearScaler24.h"
#include "PipeLine.h"

namespace capturon {

struct ScaleConfig {
    int32_t targetWidth = 0;  // <= 0: follows the aspect ratio
    int32_t targetHeight = 0; // <= 0: follows the aspect ratio
};

// Output size for a source size; a side <= 0 follows the other through the aspect ratio.
void scaledSize(const ScaleConfig& config, int srcWidth, int srcHeight, int& width, int& height);

// Bilinear resize of 24-bit frames.
class PL_Scale : public PooledOutputStage {
public:
    bool init(const void* config) override;
    bool accept(FrameMaterial& material) override;

private:
    ScaleConfig m_config;
    BilinearScaler24 m_scaler; // keeps its tables from frame to frame
};

} // namespace capturon
