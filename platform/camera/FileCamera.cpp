#include "FileCamera.h"

#include "V4l2Device.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {
// The pace a file is replayed at when it gives none (still pictures): the file's own rate, which
// the capture pipeline drops down to the rate the program asks for.
constexpr double kStillPictureFps = 30.0;
// Far beyond any photo; a larger file is not read into memory as a picture.
constexpr off_t kMaxPictureBytes = 64 * 1024 * 1024;

// Reads a whole regular file. The open never blocks, so a FIFO or a device with a picture's
// name is refused instead of stalling the camera.
bool readRegularFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat info {};
    // Checked on the open descriptor, not on the path, so the file that was checked is the one
    // that is read.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok)
        why = "not a regular file";
    else if (info.st_size > kMaxPictureBytes)
        why = "too large for a picture", ok = false;
    if (ok) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        // A read may give less than asked, say 60 of 100 bytes and then 40. Zero before the end
        // means the file shrank; bytes added after fstat are left out.
        while (ok && done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got > 0)
                done += static_cast<size_t>(got);
            else if (got < 0 && errno == EINTR)
                continue;
            else
                why = got < 0 ? std::strerror(errno) : "shorter than it was", ok = false;
        }
    }
    ::close(fd);
    return ok;
}

// start() tries a file as a video after NotAPicture but gives up with the reason after Refused.
// nextFrame() drops the file in both cases.
enum class Picture { Decoded, NotAPicture, Refused };

// Decodes without letting OpenCV's exceptions out: a header that promises more pixels than
// OpenCV will allocate throws.
Picture decodePicture(const std::vector<uint8_t>& bytes, cv::Mat& bgr, std::string& why)
{
    try {
        bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
    } catch (const cv::Exception& error) {
        why = error.err;
        return Picture::Refused;
    } catch (const std::bad_alloc&) {
        why = "too large to decode";
        return Picture::Refused;
    }
    if (bgr.empty()) {
        why = "not a picture";
        return Picture::NotAPicture;
    }
    return Picture::Decoded;
}

// The colour conversion from the decoders' B, G, R to a pushed format; -1: none needed.
int conversionTo(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case kFourccBgr24:
        return -1;
    case kFourccRgb24:
        return cv::COLOR_BGR2RGB;
    case kFourccRgba32:
        return cv::COLOR_BGR2RGBA;
    default:
        return cv::COLOR_BGR2BGRA;
    }
}

uint32_t pushedFormat(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case kFourccBgr24:
    case kFourccRgb24:
    case kFourccRgba32:
        return pixelFormat;
    default:
        return kFourccAbgr32;
    }
}

Picture readPicture(const std::string& path, cv::Mat& bgr, std::string& why)
{
    std::vector<uint8_t> bytes;
    // A file that cannot be read as a picture may still be a video: one of 200 MiB is over the
    // picture limit, and this result lets start() go on to openVideo().
    if (!readRegularFile(path, bytes, why))
        return Picture::NotAPicture;
    return decodePicture(bytes, bgr, why);
}
} // namespace

FileCamera::FileCamera(std::string path, double fps, LogSink log, uint32_t pixelFormat)
    : m_path(std::move(path)), m_fps(fps), m_log(std::move(log)), m_pixelFormat(pushedFormat(pixelFormat))
{
}

FileCamera::~FileCamera()
{
    // The thread uses the members, so it has to be joined before they are destroyed.
    stop();
}

void FileCamera::log(const std::string& message)
{
    if (m_log)
        m_log(message);
}

bool FileCamera::fail(const std::string& message)
{
    m_status = kMcStatusNoCamera;
    log(message);
    return false;
}

bool FileCamera::openVideo()
{
    try {
        // OpenCV's own reader of MJPEG AVI files (the demo clip's form) can step over a frame
        // without decoding it; every other file goes through the general backends.
        if (!m_video.open(m_path, cv::CAP_OPENCV_MJPEG) && !m_video.open(m_path))
            return false;
        const double videoFps = m_video.get(cv::CAP_PROP_FPS);
        if (m_fps <= 0 && videoFps > 0 && videoFps < 1000)
            m_fps = videoFps;
        return true;
    } catch (const cv::Exception& error) {
        log("cannot play " + m_path + ": " + error.err);
        m_video.release();
        return false;
    }
}

bool FileCamera::start(FrameSink sink)
{
    stop();
    m_images.clear();
    m_nextImage = 0;
    std::error_code error;
    const fs::path path(m_path);
    if (fs::is_directory(path, error)) {
        // Every regular file is a candidate; what does not decode is dropped when it is read.
        for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
            if (entry.is_regular_file(error))
                m_images.push_back(entry.path().string());
        }
        std::sort(m_images.begin(), m_images.end());
        if (m_images.empty())
            return fail("no images in " + m_path);
    } else {
        cv::Mat picture;
        std::string why;
        const Picture read = readPicture(m_path, picture, why);
        if (read == Picture::Decoded)
            m_images.push_back(m_path);
        else if (read == Picture::Refused)
            return fail("cannot replay " + m_path + ": " + why);
        else if (!fs::is_regular_file(path, error) || !openVideo())
            return fail("cannot replay " + m_path);
    }
    if (m_fps <= 0)
        m_fps = kStillPictureFps;

    cv::Mat first;
    if (!nextFrame(first, true))
        return fail("nothing readable in " + m_path);
    m_nextImage = 0;
    if (m_video.isOpened())
        rewindVideo();
    m_decodes = 0;
    log("file camera replays " + m_path);
    m_status = kMcStatusOpen;
    m_running = true;
    m_thread = std::thread(&FileCamera::run, this, std::move(sink));
    return true;
}

void FileCamera::stop()
{
    {
        // Changed under the lock so that run() cannot miss the wake-up between testing m_running
        // and going to sleep.
        std::lock_guard<std::mutex> guard(m_lock);
        m_running = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Only after the join, since the thread reads from m_video.
    m_video.release();
    // A lost camera or a failed start keeps its status, so the reason can still be asked for after
    // stop().
    if (m_status == kMcStatusOpen)
        m_status = kMcStatusIdle;
}

bool FileCamera::rewindVideo()
{
    try {
        return m_video.set(cv::CAP_PROP_POS_FRAMES, 0);
    } catch (const cv::Exception&) {
        return false;
    }
}

bool FileCamera::readVideo(cv::Mat* bgr)
{
    try {
        if (!bgr)
            return m_video.grab();
        ++m_decodes;
        return m_video.read(*bgr) && !bgr->empty();
    } catch (const cv::Exception& error) {
        log("cannot play " + m_path + ": " + error.err);
        return false;
    }
}

bool FileCamera::nextFrame(cv::Mat& bgr, bool wanted)
{
    if (!m_images.empty()) {
        // A picture nobody wants is not even read.
        if (!wanted) {
            m_nextImage = (m_nextImage + 1) % m_images.size();
            return true;
        }
        // A file that does not give a picture is dropped, with one line; the others play on.
        while (!m_images.empty()) {
            m_nextImage %= m_images.size();
            std::string why;
            ++m_decodes;
            if (readPicture(m_images[m_nextImage], bgr, why) == Picture::Decoded) {
                ++m_nextImage;
                return true;
            }
            log("skipping " + m_images[m_nextImage] + ": " + why);
            m_images.erase(m_images.begin() + static_cast<std::ptrdiff_t>(m_nextImage));
        }
        return false;
    }
    cv::Mat* into = wanted ? &bgr : nullptr;
    if (readVideo(into))
        return true;
    // End of the video: start over.
    if (rewindVideo() && readVideo(into))
        return true;
    m_video.release();
    return openVideo() && readVideo(into);
}

void FileCamera::run(FrameSink sink)
{
    using Clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_fps));
    auto due = Clock::now();
    const int conversion = conversionTo(m_pixelFormat);
    cv::Mat bgr, converted;
    while (m_running) {
        // A video frame nobody wants is stepped over, not decoded.
        const bool wanted = frameWanted();
        if (!nextFrame(bgr, wanted)) {
            m_status = kMcStatusLost;
            log("file camera lost " + m_path);
            return;
        }
        if (wanted) {
            // Asked for the decoders' own order, the decoded picture goes as it is.
            const cv::Mat* frame = &bgr;
            if (conversion >= 0 || !bgr.isContinuous()) {
                if (conversion >= 0)
                    cv::cvtColor(bgr, converted, conversion);
                else
                    converted = bgr.clone();
                frame = &converted;
            }
            sink(frame->cols, frame->rows, m_pixelFormat, frame->data, frame->total() * frame->elemSize());
        }
        due += period;
        // A consumer slower than the camera drops ticks rather than building a backlog.
        if (due < Clock::now())
            due = Clock::now();
        std::unique_lock<std::mutex> guard(m_lock);
        m_wake.wait_until(guard, due, [this] { return !m_running; });
    }
}

} // namespace platform
