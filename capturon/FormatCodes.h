#pragma once

#include <cstdint>

namespace capturon {

// The library's pixel format codes.
enum FormatCode : int32_t {
    kFormatNone = 0,
    kFormatAny = 40,
    kFormatGrey8 = 18,
    kFormatI420 = 19,
    kFormatNv12 = 20,
    kFormatYuy2 = 22,
    kFormatBgr24 = 27,
    kFormatRgb24 = 29,
    kFormatRgba32 = 31,
    kFormatBgra32 = 34,
    kFormatRgb16 = 36,
};

// Byte size of a w x h frame; 0 for unsupported codes or non-positive sizes.
uint64_t frameByteSize(int code, int width, int height);
// Whole bytes per pixel, 0 where a format has none.
int bytesPerPixel(int code);
// Pixel codes of the camera client (DXGI numbering) to library codes; 0 = rejected.
int libraryCodeForClientCode(int clientCode);

} // namespace capturon
