#pragma once

#include <cstdint>

namespace capturon {

// The library's pixel format codes, used by the stages and by settings 9 and 14.
enum FormatCode : int32_t {
    kFormatNone = 0,
    kFormatGrey8 = 18, // one 8-bit sample per pixel
    kFormatI420 = 19,  // 4:2:0, 12 bits per pixel
    kFormatNv12 = 20,  // 4:2:0, luma plane then interleaved chroma
    kFormatYuy2 = 22,  // Y0 U Y1 V for each pair of pixels
    kFormatBgr24 = 27, // bytes blue, green, red
    kFormatRgb24 = 29, // bytes red, green, blue
    kFormatRgba32 = 31,
    kFormatBgra32 = 34,
    kFormatRgb16 = 36, // 16 bits per pixel
    kFormatAny = 40,   // as a required format: whatever the frame has
    // Codes no stage here converts; only their sizes are known.
    kFormatOther24A = 25,
    kFormatOther24B = 26,
    kFormatOther24C = 28,
    kFormatOther32A = 30, // no whole bytes per pixel
    kFormatOther32B = 33, // no whole bytes per pixel
    kFormatOther32C = 32,
    kFormatOther32D = 35,
};

// Byte size of a w x h frame; 0 for unsupported codes or non-positive sizes.
uint64_t frameByteSize(int code, int width, int height);
// Whole bytes per pixel, 0 where a format has none.
int bytesPerPixel(int code);
// The library code of a frame the camera client pushes (a V4L2 pixel format); kFormatNone for
// formats the source does not take.
int libraryCodeForPixelFormat(uint32_t pixelFormat);
// What a camera decodes into for an output format: the 24-bit output's own byte order, so the
// colour conversion is a copy, and 32-bit blue, green, red, alpha for any other.
uint32_t decodingFormatForOutput(int outputCode);

} // namespace capturon
