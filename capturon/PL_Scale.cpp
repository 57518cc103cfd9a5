/*
 * Resizes 24-bit frames, RGB or else BGR, and keeps their format. accept works out the size for
 * each frame, scales into a new pool frame and leaves it in m_pending for the inherited produce;
 * until that is taken, further input is passed over.
 */
#include "PL_Scale.h"

#include "FormatCodes.h"
#include "Logger.h"
#include "PL_ColorConv.h"

namespace capturon {

void scaledSize(const ScaleConfig& config, int srcWidth, int srcHeight, int& width, int& height)
{
    // Height comes first because the width may be derived from it. A target width of 320 turns 640
    // x 480 into 320 x 240; with both sides set the aspect ratio is ignored.
    height = config.targetHeight > 0
                 ? config.targetHeight
                 : static_cast<int>(static_cast<double>(config.targetWidth) / srcWidth * srcHeight);
    width = config.targetWidth >= 1 ? config.targetWidth
                                    : static_cast<int>(static_cast<double>(height) / srcHeight * srcWidth);
}

bool PL_Scale::init(const void* config)
{
    m_config = config ? *static_cast<const ScaleConfig*>(config) : ScaleConfig{};
    if (m_config.targetWidth > 0 && m_config.targetHeight <= 0)
        CAPTURON_LOG(kLogInfo, "pl_scale", "PL_Scale toHeight keep ratio to toWidth");
    if (m_config.targetWidth <= 0 && m_config.targetHeight <= 0)
        return false;
    if (m_config.targetWidth <= 0 && m_config.targetHeight > 0)
        CAPTURON_LOG(kLogInfo, "pl_scale", "PL_Scale toWidth keep ratio to toHeight");
    return true;
}

bool PL_Scale::accept(FrameMaterial& material)
{
    if (m_pending)
        return true;
    const FrameHeader* frame = firstFrame(material, kFormatRgb24);
    if (!frame)
        frame = firstFrame(material, kFormatBgr24);
    if (!frame || frame->width <= 0 || frame->height <= 0 ||
        frame->size < frameByteSize(frame->format, frame->width, frame->height))
        return false;
    int width = 0, height = 0;
    scaledSize(m_config, frame->width, frame->height, width, height);
    // Fractions are cut off, so 1000 x 2 scaled to width 100 gives height 0 and is refused.
    if (width <= 0 || height <= 0)
        return false;
    PoolNode* node = allocate24BitFrame(pipeline()->allocator(), *frame, width, height, frame->format);
    if (!node)
        return false;
    m_scaler.scale(frame->data, frame->width, frame->height, node->buffer + kFrameHeaderSize, width, height);
    m_pending = node;
    return true;
}

} // namespace capturon
