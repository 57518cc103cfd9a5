/*
 * Converts one supported frame at a time to packed 24-bit in a pool buffer. accept() picks the
 * frame, convert() checks it and fills the buffer, and the result waits in m_pending for the
 * output side of the base class.
 */
#include "PL_ColorConv.h"

#include "ColorConversion.h"
#include "FormatCodes.h"

namespace capturon {

PoolNode* allocate24BitFrame(PipeAllocator& pool, const FrameHeader& source, int width, int height,
                             int format)
{
    const uint64_t pixelBytes = static_cast<uint64_t>(width) * height * 3;
    // For 1280 x 720 this is 3840 spare bytes, 2764800 pixel bytes and the header.
    PoolNode* node = pool.allocate(static_cast<uint64_t>(width) * 3 + pixelBytes + kFrameHeaderSize);
    if (!node)
        return nullptr;
    FrameHeader* header = writeFrameHeader(node->buffer, format, pixelBytes, width, height);
    header->seconds = source.seconds;
    header->microseconds = source.microseconds;
    return node;
}

bool PL_ColorConv::init(const void* config)
{
    // Without a config the target is 0, which convert() refuses.
    m_target = config ? static_cast<const ColorConvConfig*>(config)->targetFormat : 0;
    return true;
}

bool PL_ColorConv::convert(const FrameHeader& source)
{
    if (m_target != kFormatBgr24 && m_target != kFormatRgb24)
        return false;
    // A frame shorter than its format needs would be read past its end.
    if (source.size < frameByteSize(source.format, source.width, source.height))
        return false;
    PoolNode* node =
        allocate24BitFrame(pipeline()->allocator(), source, source.width, source.height, m_target);
    if (!node)
        return false;
    if (!convertTo24(source.format, source.data, node->buffer + kFrameHeaderSize, source.width, source.height,
                     m_target)) {
        // Nothing else refers to the node yet, so it must go back here or the pool loses it.
        node->owner->release(node);
        return false;
    }
    m_pending = node;
    return true;
}

bool PL_ColorConv::accept(FrameMaterial& material)
{
    if (m_pending)
        return true;
    // NV12 is recognised but has no converter; such frames end their pass here.
    for (int format : {kFormatYuy2, kFormatRgb24, kFormatBgr24, kFormatBgra32}) {
        // The order of the list decides, not the order of frames in the material.
        const FrameHeader* frame = firstFrame(material, format);
        if (frame)
            return convert(*frame);
    }
    return false;
}

} // namespace capturon
