/*
 * Picks a capture format for a camera and tries it out with a single grab. The device's format
 * list is reduced to a table with one entry per pixel format and size, each entry is scored
 * against the wanted size, rate and format key, and the best one is set on the device. Small
 * integer keys link the device's pixel formats to the library's format codes. reset runs these
 * steps in order and returns what it has filled in so far when one of them fails.
 */
#include "DShowCamera.h"

#include "FrameMaterial.h"

#include <algorithm>
#include <cstring>

namespace capturon {

int formatKeyForPixelFormat(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case camera::kFourccYuyv:
        return kKeyYuy2;
    case camera::kFourccRgb24:
        return kKeyRgb24;
    case camera::kFourccRgb555:
        return kKeyRgb555;
    case camera::kFourccRgb565:
        return kKeyRgb565;
    case camera::kFourccMjpeg:
        return kKeyMjpeg;
    default:
        return kKeyOther;
    }
}

// Must stay the inverse of libraryCodeForFormatKey for the four codes listed; any other code gives
// kKeyNone.
int formatKeyForLibraryCode(int code)
{
    switch (code) {
    case 22:
        return 0;
    case 23:
        return 1;
    case 29:
        return 2;
    case 36:
        return 4;
    default:
        return kKeyNone;
    }
}

int libraryCodeForFormatKey(int key)
{
    switch (key) {
    case 0:
        return 22;
    case 1:
        return 23;
    case 2:
        return 29;
    case 4:
        return 36;
    default:
        // 0 means that no library code exists. Key 0 is itself valid and maps to 22, so the two
        // must not be confused.
        return 0;
    }
}

// Higher is better, and a score may be negative. For a wanted 640 x 480 at 25 fps, a 640 x 480
// entry at 30 fps with the preferred key scores 1, a 1280 x 720 one 0.5 - 1 = -0.5, and a 640 x
// 480 MJPEG one, if not preferred, 1 - 1 - 2 = -2.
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
    // The height checks come first to keep zero out of the divisions; such an entry loses the
    // point as if its aspect ratio differed.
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
        // The first entry is taken whatever its score, since all may be negative. Later ones must
        // be strictly better, so a tie keeps the earlier entry; an empty list gives -1.
        if (best < 0 || score > bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

std::vector<CaptureFormatEntry> captureFormatTable(const std::vector<camera::V4l2Format>& formats)
{
    std::vector<CaptureFormatEntry> table;
    // Runs parallel to table. Formats that share kKeyOther are kept apart by their raw pixel
    // format.
    std::vector<uint32_t> pixelFormats;
    for (const camera::V4l2Format& f : formats) {
        const int key = formatKeyForPixelFormat(f.pixelFormat);
        bool merged = false;
        for (size_t i = 0; i < table.size(); ++i) {
            if (pixelFormats[i] == f.pixelFormat && table[i].width == f.width &&
                table[i].height == f.height) {
                // YUYV at 640 x 480 listed with 15 and 30 fps becomes one entry with 30.
                table[i].fps = std::max(table[i].fps, f.fps);
                merged = true;
            }
        }
        if (merged)
            continue;
        CaptureFormatEntry entry;
        entry.key = key;
        // The position in this merged table, not in the device's list.
        entry.capabilityIndex = static_cast<int>(table.size());
        entry.width = f.width;
        entry.height = f.height;
        entry.bitCount = key == kKeyYuy2 || key == kKeyRgb555 || key == kKeyRgb565 ? 16 : 24;
        entry.fps = f.fps;
        table.push_back(entry);
        pixelFormats.push_back(f.pixelFormat);
    }
    return table;
}

CameraResetResult DShowCamera::reset(PipeAllocator& pool, const std::string& devicePath)
{
    CameraResetResult result;
    // A given path is the only candidate; without one, the first capture node found is used.
    const std::vector<std::string> nodes =
        devicePath.empty() ? camera::captureNodes(m_backend) : std::vector<std::string>{devicePath};
    if (nodes.empty())
        return result;
    std::unique_ptr<camera::V4l2Device> device = m_backend.open(nodes.front());
    if (!device || !device->isCapture())
        return result;
    result.friendlyName = device->cardName();
    result.devicePath = nodes.front();

    const std::vector<camera::V4l2Format> formats = device->formats();
    const std::vector<CaptureFormatEntry> table = captureFormatTable(formats);
    const int chosen = chooseCaptureFormat(table, 640, 480, 25, formatKeyForLibraryCode(34));
    if (chosen < 0)
        return result;
    const CaptureFormatEntry& entry = table[chosen];
    // Table entries carry only the key, while the device needs the raw pixel format, so it is
    // looked up again by key and size.
    uint32_t pixelFormat = 0;
    for (const camera::V4l2Format& f : formats) {
        if (formatKeyForPixelFormat(f.pixelFormat) == entry.key && f.width == entry.width &&
            f.height == entry.height)
            pixelFormat = f.pixelFormat;
    }
    if (!device->setFormat({pixelFormat, entry.width, entry.height, entry.fps}))
        return result;
    result.width = entry.width;
    result.height = entry.height;
    // Fractions are cut off, so 29.97 is reported as 29.
    result.fps = static_cast<int>(entry.fps);
    result.format = libraryCodeForFormatKey(entry.key);

    if (!device->startStreaming())
        return result;
    std::vector<uint8_t> grabbed;
    if (device->readFrame(grabbed, 1000) == 1 && !grabbed.empty()) {
        // The grab lands in a pool buffer like any frame; no buffer, no grab.
        if (PoolNode* node = pool.allocate(grabbed.size() + kFrameHeaderSize)) {
            FrameHeader* header =
                writeFrameHeader(node->buffer, result.format, grabbed.size(), result.width, result.height);
            std::memcpy(header->data, grabbed.data(), grabbed.size());
            // Success also needs a library code for the format: a grab in a format without one
            // leaves ret at 0.
            result.ret = result.format != 0 ? 1 : 0;
            pool.release(node);
        }
    }
    // Reached whether or not the grab worked, so streaming does not outlast the trial.
    device->stopStreaming();
    return result;
}

} // namespace capturon
