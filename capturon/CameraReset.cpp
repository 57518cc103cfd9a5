/*
 * Picks the camera mode closest to the wanted one and proves it with a single frame. reset lists
 * the device's modes, folds them into a table, scores each row, then turns the winning key back
 * into a pixel format for the device and a library code for the caller. Keys and library codes are
 * separate numberings, so a mode the camera can stream may still have no library code. When a step
 * fails, reset returns early with whatever it has learned so far.
 */
#include "CameraReset.h"

#include "FormatCodes.h"
#include "FrameMaterial.h"

#include <algorithm>
#include <cstring>

namespace capturon {

namespace {
// Upper bound on how long reset waits for its one frame.
constexpr int kGrabTimeoutMs = 1000;
} // namespace

int formatKeyForPixelFormat(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case platform::kFourccYuyv:
        return kKeyYuy2;
    case platform::kFourccRgb24:
        return kKeyRgb24;
    case platform::kFourccRgb555:
        return kKeyRgb555;
    case platform::kFourccRgb565:
        return kKeyRgb565;
    case platform::kFourccMjpeg:
        return kKeyMjpeg;
    default:
        return kKeyOther;
    }
}

// Codes without a key here, such as kFormatBgra32, give kKeyNone. No table row carries that key,
// because unknown pixel formats become kKeyOther, so every row then pays the key penalty alike.
int formatKeyForLibraryCode(int code)
{
    switch (code) {
    case kFormatYuy2:
        return kKeyYuy2;
    case kFormatRgb24:
        return kKeyRgb24;
    case kFormatRgb16:
        return kKeyRgb565;
    default:
        return kKeyNone;
    }
}

int libraryCodeForFormatKey(int key)
{
    switch (key) {
    case kKeyYuy2:
        return kFormatYuy2;
    case kKeyRgb24:
        return kFormatRgb24;
    case kKeyRgb565:
        return kFormatRgb16;
    default:
        return kFormatNone;
    }
}

// For 640 x 480 at 25 with kKeyNone preferred, YUYV 640 x 480 at 5 scores -2 + 1 - 1 = -2 and YUYV
// 800 x 600 at 25 scores 0.5 - 1 = -0.5. The larger mode wins: missing the rate costs more than
// the exact size earns.
double scoreCaptureFormat(const CaptureFormatEntry& entry, int width, int height, double fps,
                          int preferredKey)
{
    double score = 0;
    if (entry.fps < fps)
        score -= 2;
    if (entry.width < width || entry.height < height)
        score -= 1;
    if (entry.width > width && entry.height > height)
        score += 0.5;
    if (entry.width == width && entry.height == height)
        score += 1;
    // Heights of zero or less are caught before the divisions. Equal ratios compare equal as
    // doubles: 800/600 and 640/480 round to the same value.
    if (entry.height <= 0 || height <= 0 ||
        static_cast<double>(entry.width) / entry.height != static_cast<double>(width) / height)
        score -= 1;
    if (entry.key != preferredKey) {
        score -= 1;
        if (entry.key == kKeyOther || entry.key == kKeyMjpeg)
            score -= 2;
    }
    return score;
}

int chooseCaptureFormat(const std::vector<CaptureFormatEntry>& entries, int width, int height, double fps,
                        int preferredKey)
{
    int best = -1;
    double bestScore = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const double score = scoreCaptureFormat(entries[i], width, height, fps, preferredKey);
        // The first entry is taken whatever its score, since even the best score can be negative.
        if (best < 0 || score > bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

std::vector<CaptureFormatEntry> captureFormatTable(const std::vector<platform::V4l2Format>& formats)
{
    std::vector<CaptureFormatEntry> table;
    // Parallel to table, index for index. Comparing keys instead would merge different unknown
    // pixel formats, which all share kKeyOther.
    std::vector<uint32_t> pixelFormats;
    for (const platform::V4l2Format& f : formats) {
        const int key = formatKeyForPixelFormat(f.pixelFormat);
        bool merged = false;
        for (size_t i = 0; i < table.size(); ++i) {
            if (pixelFormats[i] == f.pixelFormat && table[i].width == f.width &&
                table[i].height == f.height) {
                table[i].fps = std::max(table[i].fps, f.fps);
                merged = true;
            }
        }
        if (merged)
            continue;
        table.push_back({key, f.width, f.height, f.fps});
        pixelFormats.push_back(f.pixelFormat);
    }
    return table;
}

CameraResetResult CameraReset::reset(PipeAllocator& pool, const std::string& devicePath,
                                     const WantedMode& wanted)
{
    CameraResetResult result;
    const std::vector<std::string> nodes =
        devicePath.empty() ? platform::captureNodes(m_backend) : std::vector<std::string>{devicePath};
    if (nodes.empty())
        return result;
    std::unique_ptr<platform::V4l2Device> device = m_backend.open(nodes.front());
    if (!device || !device->isCapture())
        return result;
    result.friendlyName = device->cardName();
    result.devicePath = nodes.front();

    const std::vector<platform::V4l2Format> formats = device->formats();
    const std::vector<CaptureFormatEntry> table = captureFormatTable(formats);
    const int chosen = chooseCaptureFormat(table, wanted.width, wanted.height, wanted.fps,
                                           formatKeyForLibraryCode(wanted.format));
    if (chosen < 0)
        return result;
    const CaptureFormatEntry& entry = table[chosen];
    // The table row holds only the key, so the device's own pixel format is looked up again by key
    // and size.
    uint32_t pixelFormat = 0;
    for (const platform::V4l2Format& f : formats) {
        if (formatKeyForPixelFormat(f.pixelFormat) == entry.key && f.width == entry.width &&
            f.height == entry.height)
            pixelFormat = f.pixelFormat;
    }
    if (!device->setFormat({pixelFormat, entry.width, entry.height, entry.fps}))
        return result;
    // Filled in before streaming starts, so a camera that delivers nothing still reports its mode,
    // with ret left at 0.
    result.width = entry.width;
    result.height = entry.height;
    // Drops the fraction: 29.97 is reported as 29.
    result.fps = static_cast<int>(entry.fps);
    result.format = libraryCodeForFormatKey(entry.key);

    if (!device->startStreaming())
        return result;
    std::vector<uint8_t> grabbed;
    if (device->readFrame(grabbed, kGrabTimeoutMs) == 1 && !grabbed.empty()) {
        // The grab lands in a pool buffer like any frame; no buffer, no grab.
        if (PoolNode* node = pool.allocate(grabbed.size() + kFrameHeaderSize)) {
            FrameHeader* header =
                writeFrameHeader(node->buffer, result.format, grabbed.size(), result.width, result.height);
            std::memcpy(header->data, grabbed.data(), grabbed.size());
            // RGB555, MJPEG and unknown formats have no library code, so ret stays 0 for them even
            // though a frame arrived.
            result.ret = result.format != kFormatNone ? 1 : 0;
            pool.release(node);
        }
    }
    device->stopStreaming();
    return result;
}

} // namespace capturon
