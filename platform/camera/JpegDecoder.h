#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What a decoded picture should become: a packed pixel format (kFourccRgb24, kFourccBgr24,
// kFourccAbgr32 or kFourccRgba32) and, when minWidth or minHeight is set, the smallest of the
// decoder's scales that still covers them.
struct JpegTarget {
    uint32_t pixelFormat = 0;
    int minWidth = 0;
    int minHeight = 0;
};

// Decodes JPEG pictures (MJPEG camera frames) with libjpeg-turbo straight into the target
// format and scale, in one step.
class JpegDecoder {
public:
    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // False with `error` set for a corrupt or torn picture, a picture of more than maxPixels
    // (0: any size) or a target format it cannot write. A failure never affects later pictures.
    bool decode(const uint8_t* jpeg, size_t size, const JpegTarget& target, size_t maxPixels,
                std::vector<uint8_t>& pixels, int& width, int& height, std::string& error);

    // The decoded size of a width x height picture for the target.
    static void scaledSize(int width, int height, const JpegTarget& target, int& scaledWidth,
                           int& scaledHeight);
    static int bytesPerPixel(uint32_t pixelFormat);

private:
    bool decodeOnce(const uint8_t* jpeg, size_t size, const JpegTarget& target, size_t maxPixels,
                    std::vector<uint8_t>& pixels, int& width, int& height, std::string& error);

    void* m_handle;
};

} // namespace platform
