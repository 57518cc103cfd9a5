#include "FormatCodes.h"

namespace capturon {

uint64_t frameByteSize(int code, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    switch (code) {
    case 18:
        return pixels;
    case 19:
    case 20:
        return pixels * 3 / 2;
    case 22:
    case 36:
        return pixels * 2;
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
        return pixels * 3;
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
        return pixels * 4;
    default:
        return 0;
    }
}

int bytesPerPixel(int code)
{
    switch (code) {
    case 18:
        return 1;
    case 22:
    case 36:
        return 2;
    case 27:
    case 29:
        return 3;
    case 31:
    case 32:
    case 34:
    case 35:
        return 4;
    default:
        return 0;
    }
}

int libraryCodeForClientCode(int clientCode)
{
    switch (clientCode) {
    case 30:
        return kFormatRgba32;
    case 62:
        return kFormatGrey8;
    case 87:
        return kFormatBgra32;
    case 103:
        return kFormatNv12;
    case 107:
        return kFormatYuy2;
    default:
        return kFormatNone;
    }
}

} // namespace capturon
