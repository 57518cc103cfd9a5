#pragma once

#include <cstddef>
#include <cstdint>

namespace capturon {

class PipeLineElem;

// Header at the start of every pool buffer; the pixels follow it directly.
struct FrameHeader {
    int32_t format;
    uint8_t* data;
    uint64_t size;
    int32_t width;
    int32_t height;
    int32_t seconds;
    int32_t microseconds;
};

constexpr uint64_t kFrameHeaderSize = sizeof(FrameHeader);

enum MaterialKind : int32_t {
    kMaterialNone = 0,
    kMaterialFrame = 4,
    kMaterialArray = 5,
    kMaterialHeaders = 6
};

struct FrameMaterial;
using MaterialDeleter = void (*)(FrameMaterial* material);

// What one stage hands to the next. Copies share the holder counter; the last release runs
// the deleter.
struct FrameMaterial {
    int32_t kind = kMaterialNone;
    void* payload = nullptr;
    uint64_t count = 0;
    PipeLineElem* producer = nullptr;
    MaterialDeleter deleter = nullptr;
    void* deleterArg = nullptr;
    int32_t* holders = nullptr;
};

void releaseMaterial(FrameMaterial& material);
void addMaterialRef(FrameMaterial& material);

// Calls visitor for each contained frame of the required format (kFormatNone or kFormatAny:
// any) until it
// returns false.
using FrameVisitor = bool (*)(const FrameMaterial& frame, void* context);
void visitFrames(const FrameMaterial& material, int format, FrameVisitor visitor, void* context);

// The first frame of the required format, or null.
const FrameHeader* firstFrame(const FrameMaterial& material, int format);

// Writes a fresh header at the start of a pool buffer, pixels right after it.
FrameHeader* writeFrameHeader(uint8_t* buffer, int format, uint64_t size, int width, int height);

// Capture time as the callback receives it.
int64_t captureTimeMs(const FrameHeader& header);

} // namespace capturon
