#pragma once

#include "CameraFeed.h"
#include "MediaCaptureClient.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// A camera that replays an image, a folder of images (in name order) or a video file in a
// loop on its own thread, pushing frames at a camera's pace in the pixel format asked for (BGRA,
// RGBA, 24-bit RGB or BGR; anything else gives BGRA). Only regular files are read; files that
// give no picture are skipped, and a camera left with none reports itself failed.
class FileCamera : public CameraFeed {
public:
    // fps 0: the video's own rate, 30 for images.
    explicit FileCamera(std::string path, double fps = 0, LogSink log = {}, uint32_t pixelFormat = 0);
    ~FileCamera() override;

    bool start(FrameSink sink) override;
    void stop() override;
    int status() const override { return m_status; }
    double framesPerSecond() const { return m_fps; }
    // Frames decoded (pictures read) since start; frames nobody wanted are not among them.
    uint64_t decodedFrames() const { return m_decodes; }

private:
    // The next frame, decoded into bgr only when wanted.
    bool nextFrame(cv::Mat& bgr, bool wanted);
    void run(FrameSink sink);
    void log(const std::string& message);
    bool fail(const std::string& message);
    // The video calls, with OpenCV's exceptions turned into failures.
    bool openVideo();
    // Null: steps over the frame.
    bool readVideo(cv::Mat* bgr);
    bool rewindVideo();

    std::string m_path;
    double m_fps;
    LogSink m_log;
    uint32_t m_pixelFormat;
    std::vector<std::string> m_images;
    size_t m_nextImage = 0;
    cv::VideoCapture m_video;
    std::atomic<int> m_status{kMcStatusIdle};
    std::atomic<uint64_t> m_decodes{0};
    std::atomic<bool> m_running{false};
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
};

} // namespace platform
