// MJPEG frames come from the camera over USB, where a bad link or a suspend tears or garbles
// them. Whatever a frame holds, it must neither crash the decoder nor stop the next good frame
// from decoding.

#include "FuzzTarget.h"
#include "JpegDecoder.h"
#include "V4l2Device.h"

#include <cstdio>
#include <cstdlib>
#include <turbojpeg.h>
#include <vector>

namespace tools {

namespace {
constexpr int kGoodWidth = 64, kGoodHeight = 48;

// A small good frame of known colour, made once.
const std::vector<std::uint8_t>& goodFrame()
{
    static const std::vector<std::uint8_t> jpeg = [] {
        std::vector<std::uint8_t> rgb(size_t(kGoodWidth) * kGoodHeight * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = 200;
            rgb[i + 1] = 100;
            rgb[i + 2] = 50;
        }
        tjhandle compressor = tjInitCompress();
        unsigned char* bytes = nullptr;
        unsigned long size = 0;
        if (!compressor || tjCompress2(compressor, rgb.data(), kGoodWidth, 0, kGoodHeight, TJPF_RGB, &bytes,
                                       &size, TJSAMP_420, 90, 0) != 0)
            std::abort();
        std::vector<std::uint8_t> out(bytes, bytes + size);
        tjFree(bytes);
        tjDestroy(compressor);
        return out;
    }();
    return jpeg;
}

const std::uint32_t kFormats[] = {platform::kFourccRgb24, platform::kFourccBgr24, platform::kFourccAbgr32,
                                  platform::kFourccRgba32};
} // namespace

// The first byte picks the target format and scale; the rest is the frame.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static platform::JpegDecoder decoder;
    const std::uint8_t choice = size ? data[0] : 0;
    const platform::JpegTarget target{kFormats[choice & 3], (choice >> 2 & 3) * 160, (choice >> 4 & 3) * 120};
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    std::string error;
    // As much as a 1280 x 720 camera's frame may claim.
    const size_t maxPixels = size_t(1280) * 720 * 4;
    decoder.decode(size ? data + 1 : data, size ? size - 1 : 0, target, maxPixels, pixels, width, height,
                   error);

    const std::vector<std::uint8_t>& good = goodFrame();
    const platform::JpegTarget plain{platform::kFourccRgb24, 0, 0};
    if (!decoder.decode(good.data(), good.size(), plain, 0, pixels, width, height, error) ||
        width != kGoodWidth || height != kGoodHeight || pixels[0] < 190 || pixels[2] > 60) {
        std::fprintf(stderr, "a good frame no longer decodes after this input: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}

} // namespace tools
