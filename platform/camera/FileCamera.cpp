#include "FileCamera.h"

#include "V4l2Device.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace platform {

namespace fs = std::filesystem;

namespace {
constexpr double kDefaultFps = 30.0;

bool isImageFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error) && cv::haveImageReader(path.string());
}
} // namespace

FileCamera::FileCamera(std::string path, double fps, LogSink log)
    : m_path(std::move(path)), m_fps(fps), m_log(std::move(log))
{
}

FileCamera::~FileCamera()
{
    stop();
}

bool FileCamera::fail(const std::string& message)
{
    m_status = kMcStatusNoCamera;
    if (m_log)
        m_log(message);
    return false;
}

bool FileCamera::start(FrameSink sink)
{
    stop();
    m_images.clear();
    m_nextImage = 0;
    std::error_code error;
    const fs::path path(m_path);
    if (fs::is_directory(path, error)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
            if (isImageFile(entry.path()))
                m_images.push_back(entry.path().string());
        }
        std::sort(m_images.begin(), m_images.end());
        if (m_images.empty())
            return fail("no images in " + m_path);
    } else if (isImageFile(path)) {
        m_images.push_back(m_path);
    } else if (fs::is_regular_file(path, error) && m_video.open(m_path)) {
        const double videoFps = m_video.get(cv::CAP_PROP_FPS);
        if (m_fps <= 0 && videoFps > 0 && videoFps < 1000)
            m_fps = videoFps;
    } else {
        return fail("cannot replay " + m_path);
    }
    if (m_fps <= 0)
        m_fps = kDefaultFps;

    cv::Mat first;
    if (!nextFrame(first))
        return fail("nothing readable in " + m_path);
    m_nextImage = 0;
    if (m_video.isOpened())
        m_video.set(cv::CAP_PROP_POS_FRAMES, 0);
    if (m_log)
        m_log("file camera replays " + m_path);
    m_status = kMcStatusOpen;
    m_running = true;
    m_thread = std::thread(&FileCamera::run, this, std::move(sink));
    return true;
}

void FileCamera::stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_running = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_video.release();
    if (m_status == kMcStatusOpen)
        m_status = kMcStatusIdle;
}

bool FileCamera::nextFrame(cv::Mat& bgr)
{
    if (!m_images.empty()) {
        // Unreadable files in a folder are skipped; a full round of them ends the replay.
        for (size_t tries = 0; tries < m_images.size(); ++tries) {
            bgr = cv::imread(m_images[m_nextImage], cv::IMREAD_COLOR);
            m_nextImage = (m_nextImage + 1) % m_images.size();
            if (!bgr.empty())
                return true;
        }
        return false;
    }
    if (m_video.read(bgr) && !bgr.empty())
        return true;
    // End of the video: start over.
    m_video.set(cv::CAP_PROP_POS_FRAMES, 0);
    if (m_video.read(bgr) && !bgr.empty())
        return true;
    m_video.release();
    return m_video.open(m_path) && m_video.read(bgr) && !bgr.empty();
}

void FileCamera::run(FrameSink sink)
{
    using Clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_fps));
    auto due = Clock::now();
    cv::Mat bgr, bgra;
    while (m_running) {
        if (!nextFrame(bgr)) {
            m_status = kMcStatusLost;
            if (m_log)
                m_log("file camera lost " + m_path);
            return;
        }
        cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
        sink(bgra.cols, bgra.rows, kFourccAbgr32, bgra.data, bgra.total() * bgra.elemSize());
        due += period;
        // A consumer slower than the camera drops ticks rather than building a backlog.
        if (due < Clock::now())
            due = Clock::now();
        std::unique_lock<std::mutex> guard(m_lock);
        m_wake.wait_until(guard, due, [this] { return !m_running; });
    }
}

} // namespace platform
