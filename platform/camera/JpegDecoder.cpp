#include "JpegDecoder.h"

#include "V4l2Device.h"

#include <turbojpeg.h>

namespace platform {

namespace {
int turboFormat(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case kFourccRgb24:
        return TJPF_RGB;
    case kFourccBgr24:
        return TJPF_BGR;
    case kFourccAbgr32:
        return TJPF_BGRA;
    case kFourccRgba32:
        return TJPF_RGBA;
    default:
        // Not 0 for an unknown format, because TJPF_RGB is itself 0.
        return -1;
    }
}

// Picks the smallest size whose two sides still reach the minimum. For 1920x1080 and a minimum of
// 640x360, 3/8 gives 720x405 and is taken, as 1/4 gives only 480x270.
tjscalingfactor chooseScale(int width, int height, const JpegTarget& target)
{
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    if (target.minWidth <= 0 && target.minHeight <= 0)
        return best;
    // Starting from the full area rules out enlarging: a picture already below the minimum keeps
    // its own size.
    long bestArea = long(width) * height;
    for (int i = 0; factors && i < count; ++i) {
        const int w = TJSCALED(width, factors[i]), h = TJSCALED(height, factors[i]);
        if (w < target.minWidth || h < target.minHeight)
            continue;
        if (long(w) * h < bestArea) {
            best = factors[i];
            bestArea = long(w) * h;
        }
    }
    return best;
}
} // namespace

JpegDecoder::JpegDecoder() : m_handle(tjInitDecompress()) {}

JpegDecoder::~JpegDecoder()
{
    if (m_handle)
        tjDestroy(m_handle);
}

int JpegDecoder::bytesPerPixel(uint32_t pixelFormat)
{
    const int format = turboFormat(pixelFormat);
    return format < 0 ? 0 : tjPixelSize[format];
}

void JpegDecoder::scaledSize(int width, int height, const JpegTarget& target, int& scaledWidth,
                             int& scaledHeight)
{
    const tjscalingfactor scale = chooseScale(width, height, target);
    scaledWidth = TJSCALED(width, scale);
    scaledHeight = TJSCALED(height, scale);
}

bool JpegDecoder::decode(const uint8_t* jpeg, size_t size, const JpegTarget& target, size_t maxPixels,
                         std::vector<uint8_t>& pixels, int& width, int& height, std::string& error)
{
    if (decodeOnce(jpeg, size, target, maxPixels, pixels, width, height, error))
        return true;
    // TurboJPEG keeps state of a failed picture in its handle (a warning once raised fails every
    // later picture), so the next frame gets a fresh one.
    if (m_handle)
        tjDestroy(m_handle);
    m_handle = tjInitDecompress();
    return false;
}

bool JpegDecoder::decodeOnce(const uint8_t* jpeg, size_t size, const JpegTarget& target, size_t maxPixels,
                             std::vector<uint8_t>& pixels, int& width, int& height, std::string& error)
{
    const int format = turboFormat(target.pixelFormat);
    if (!m_handle || format < 0) {
        error = m_handle ? "no decoder for " + fourccText(target.pixelFormat) : "no JPEG decoder";
        return false;
    }
    int fullWidth = 0, fullHeight = 0, subsampling = 0, colourspace = 0;
    if (!jpeg || size == 0 ||
        tjDecompressHeader3(m_handle, jpeg, static_cast<unsigned long>(size), &fullWidth, &fullHeight,
                            &subsampling, &colourspace) != 0) {
        error = jpeg && size ? tjGetErrorStr2(m_handle) : "empty";
        return false;
    }
    if (fullWidth <= 0 || fullHeight <= 0 ||
        (maxPixels > 0 && size_t(fullWidth) * size_t(fullHeight) > maxPixels)) {
        error = "unexpected size " + std::to_string(fullWidth) + "x" + std::to_string(fullHeight);
        return false;
    }
    scaledSize(fullWidth, fullHeight, target, width, height);
    pixels.resize(size_t(width) * size_t(height) * size_t(tjPixelSize[format]));
    // A torn frame only warns and comes out half grey: stop on warnings so it is dropped instead.
    if (tjDecompress2(m_handle, jpeg, static_cast<unsigned long>(size), pixels.data(), width, 0, height,
                      format, TJFLAG_STOPONWARNING) != 0) {
        error = tjGetErrorStr2(m_handle);
        return false;
    }
    return true;
}

} // namespace platform
