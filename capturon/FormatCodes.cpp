/*
 * Lookup tables for pixel formats: frame sizes and pixel widths for the library's codes, and the
 * mapping between those codes and the camera's V4L2 formats. The functions keep no state, and all
 * but the last answer 0 or kFormatNone for a value they do not list.
 */
#include "FormatCodes.h"

#include "V4l2Device.h"

namespace capturon {

uint64_t frameByteSize(int code, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Widened before multiplying, since 65536 x 65536 would overflow an int.
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    switch (code) {
    case kFormatGrey8:
        return pixels;
    case kFormatI420:
    case kFormatNv12:
        // Multiplying first keeps the half bytes until the end: 3 pixels give 9 / 2 = 4, not 3.
        return pixels * 3 / 2;
    case kFormatYuy2:
    case kFormatRgb16:
        return pixels * 2;
    case kFormatOther24A:
    case kFormatOther24B:
    case kFormatBgr24:
    case kFormatOther24C:
    case kFormatRgb24:
        return pixels * 3;
    case kFormatOther32A:
    case kFormatRgba32:
    case kFormatOther32C:
    case kFormatOther32B:
    case kFormatBgra32:
    case kFormatOther32D:
        return pixels * 4;
    default:
        return 0;
    }
}

int bytesPerPixel(int code)
{
    switch (code) {
    case kFormatGrey8:
        return 1;
    case kFormatYuy2:
    case kFormatRgb16:
        return 2;
    case kFormatBgr24:
    case kFormatRgb24:
        return 3;
    case kFormatRgba32:
    case kFormatOther32C:
    case kFormatBgra32:
    case kFormatOther32D:
        return 4;
    // The 4:2:0 formats end here because 12 bits is no whole number of bytes.
    default:
        return 0;
    }
}

int libraryCodeForPixelFormat(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case platform::kFourccRgba32:
        return kFormatRgba32;
    case platform::kFourccGrey:
        return kFormatGrey8;
    // The V4L2 name lists channels from the word's high end; in memory blue comes first.
    case platform::kFourccAbgr32:
        return kFormatBgra32;
    case platform::kFourccNv12:
        return kFormatNv12;
    case platform::kFourccYuyv:
        return kFormatYuy2;
    case platform::kFourccRgb24:
        return kFormatRgb24;
    case platform::kFourccBgr24:
        return kFormatBgr24;
    default:
        return kFormatNone;
    }
}

uint32_t decodingFormatForOutput(int outputCode)
{
    switch (outputCode) {
    case kFormatRgb24:
        return platform::kFourccRgb24;
    case kFormatBgr24:
        return platform::kFourccBgr24;
    default:
        return platform::kFourccAbgr32;
    }
}

} // namespace capturon
