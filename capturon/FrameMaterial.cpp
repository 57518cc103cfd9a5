/*
 * Counts the holders of a material passed between stages and finds the frames inside it.
 * visitFrames hides three payload layouts behind one visitor, and firstFrame is that walk stopped
 * at its first hit. A null or zero counter means one holder, so a material that is not shared
 * needs no counter.
 */
#include "FrameMaterial.h"

#include "FormatCodes.h"

namespace capturon {

void releaseMaterial(FrameMaterial& material)
{
    // The counter holds the extra holders: with two holders it is 1, the first release lowers it
    // to 0 and the second runs the deleter.
    if (material.holders && *material.holders > 0) {
        --*material.holders;
        return;
    }
    if (material.deleter)
        material.deleter(&material);
    // The counter goes with the last holder, deleter or not.
    delete material.holders;
    material = FrameMaterial{};
}

// Call this before copying the material: a copy made earlier lacks a counter created here and
// would act as a sole holder.
void addMaterialRef(FrameMaterial& material)
{
    if (material.holders)
        ++*material.holders;
    else
        material.holders = new int32_t(1);
}

namespace {
bool formatMatches(const FrameHeader* header, int format)
{
    return header && (format == kFormatNone || format == kFormatAny || header->format == format);
}
} // namespace

void visitFrames(const FrameMaterial& material, int format, FrameVisitor visitor, void* context)
{
    switch (material.kind) {
    case kMaterialFrame:
        if (formatMatches(static_cast<const FrameHeader*>(material.payload), format))
            visitor(material, context);
        break;
    case kMaterialArray: {
        const auto* items = static_cast<const FrameMaterial*>(material.payload);
        for (uint64_t i = 0; items && i < material.count; ++i) {
            if (items[i].kind == kMaterialFrame &&
                formatMatches(static_cast<const FrameHeader*>(items[i].payload), format) &&
                !visitor(items[i], context))
                return;
        }
        break;
    }
    case kMaterialHeaders: {
        auto* headers = static_cast<FrameHeader*>(material.payload);
        for (uint64_t i = 0; headers && i < material.count; ++i) {
            if (!formatMatches(&headers[i], format))
                continue;
            // The wrapper lives only for this visit and carries no deleter; a visitor may keep the
            // payload pointer, which points into the original array, but not the wrapper's
            // address.
            FrameMaterial wrapped;
            wrapped.kind = kMaterialFrame;
            wrapped.payload = &headers[i];
            wrapped.producer = material.producer;
            if (!visitor(wrapped, context))
                return;
        }
        break;
    }
    default:
        break;
    }
}

const FrameHeader* firstFrame(const FrameMaterial& material, int format)
{
    const FrameHeader* found = nullptr;
    visitFrames(
        material, format,
        [](const FrameMaterial& frame, void* context) {
            *static_cast<const FrameHeader**>(context) = static_cast<const FrameHeader*>(frame.payload);
            return false;
        },
        &found);
    return found;
}

FrameHeader* writeFrameHeader(uint8_t* buffer, int format, uint64_t size, int width, int height)
{
    auto* header = reinterpret_cast<FrameHeader*>(buffer);
    *header = FrameHeader{};
    header->format = format;
    header->data = buffer + kFrameHeaderSize;
    header->size = size;
    header->width = width;
    header->height = height;
    return header;
}

int64_t captureTimeMs(const FrameHeader& header)
{
    // The cast comes first because seconds * 1000 passes 32 bits after about 24 days; 12 s and
    // 345678 us give 12345.
    return static_cast<int64_t>(header.seconds) * 1000 + header.microseconds / 1000;
}

} // namespace capturon
