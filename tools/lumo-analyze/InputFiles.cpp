/*
 * Turns the inputs named by the user into a list of files and feeds the frames of each file to a
 * callback. expandInputs only lists and does not open the files; readFrames later checks one file,
 * decodes it and reports why it failed. Both go by the lower-cased extension: the first to pick
 * files out of a folder, the second to decide whether to try the image decoder.
 */
#include "InputFiles.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace tools {

namespace fs = std::filesystem;

namespace {

// Entries need the dot and lower case, because they are compared with what lowerExtension returns.
// The list only filters folders; a file named directly is tried whatever its extension.
const std::set<std::string> kImageExtensions = {".png",  ".jpg",  ".jpeg", ".bmp", ".tif",
                                                ".tiff", ".webp", ".ppm",  ".pgm", ".pnm"};
// Besides filtering folders, this list makes readFrames skip the image decoder.
const std::set<std::string> kVideoExtensions = {".avi",  ".mp4",  ".mkv",   ".mov",
                                                ".webm", ".mjpg", ".mjpeg", ".m4v"};

std::string lowerExtension(const fs::path& path)
{
    std::string ext = path.extension().string();
    // "Photo.JPG" gives ".jpg". The parameter is unsigned char because tolower is undefined for
    // negative values, which bytes above 127 can be in a plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// An image counts as one frame with index 0. What imread cannot decode falls through to the video
// reader, so a video with an unknown extension still works.
bool decode(const std::string& path, bool tryImage, const FrameSink& onFrame)
{
    if (tryImage) {
        const cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
        if (!image.empty()) {
            onFrame(0, image);
            return true;
        }
    }
    cv::VideoCapture video;
    if (!video.open(path))
        return false;
    cv::Mat frame;
    int index = 0;
    // The same Mat is refilled on each pass, so a callback that keeps a frame must clone it.
    while (video.read(frame) && !frame.empty())
        onFrame(index++, frame);
    // A video that opens but yields no frame counts as undecodable.
    return index > 0;
}

} // namespace

std::vector<std::string> expandInputs(const std::vector<std::string>& inputs)
{
    std::vector<std::string> files;
    for (const std::string& input : inputs) {
        std::error_code error;
        // A path that does not exist is no directory either, so it stays in the list and
        // readFrames reports the reason.
        if (!fs::is_directory(input, error)) {
            files.push_back(input);
            continue;
        }
        std::vector<std::string> inFolder;
        for (const fs::directory_entry& entry : fs::directory_iterator(input, error)) {
            const std::string ext = lowerExtension(entry.path());
            if (entry.is_regular_file(error) && (kImageExtensions.count(ext) || kVideoExtensions.count(ext)))
                inFolder.push_back(entry.path().string());
        }
        // Directory order is unspecified, so it is sorted here, per folder, leaving the order of
        // the command line alone. The comparison is by character: "frame10.png" comes before
        // "frame2.png".
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

// The callback runs inside the try block, so a std::exception it throws also ends the reading and
// becomes `error`. Frames may already have been handed over when this returns false.
bool readFrames(const std::string& path, const FrameSink& onFrame, std::string& error)
{
    // A FIFO or a device would block the decoders for ever: only a regular file is read. The
    // descriptor pins the file that was checked; the decoders open it again through /proc.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bool ok = false;
    if (!regular) {
        error = "not a regular file";
    } else {
        // The decoders throw on hostile headers, e.g. a picture declaring more pixels than they allow.
        try {
            // The /proc path carries no extension, so the choice of decoder has to use the
            // original path.
            ok = decode("/proc/self/fd/" + std::to_string(fd), !kVideoExtensions.count(lowerExtension(path)),
                        onFrame);
            if (!ok)
                error = "neither an image nor a video";
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    ::close(fd);
    return ok;
}

} // namespace tools
