#pragma once

#include "CameraFeed.h"
#include "JpegDecoder.h"
#include "MediaCaptureClient.h"
#include "V4l2Device.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace platform {

struct CameraSelectors {
    McSelectModel group = nullptr;
    McSelectModel source = nullptr;
    McSelectModel format = nullptr;
};

// Asks a selector to pick one of the names; out-of-range answers and missing selectors give 0,
// and -1 stays -1 (the client decides).
int askSelector(McSelectModel selector, const std::vector<std::string>& names);

// The client's own format choice: the largest size up to 1280 x 720 at 25 frames per second or
// more, YUYV before MJPEG at equal size; -1 when no entry is usable.
int chooseClientFormat(const std::vector<V4l2Format>& formats);

// The entry to stream instead of `chosen`: the same format and size at the lowest rate that is
// still at least wantedFps (0: keep the chosen rate).
int chooseDeviceRate(const std::vector<V4l2Format>& formats, int chosen, double wantedFps);

// How MJPEG frames are decoded, and the rate the consumer takes at most (0: any).
struct V4l2Decoding {
    JpegTarget target{kFourccAbgr32, 0, 0};
    double fps = 0;
};

// A V4L2 capture node streaming YUYV (pushed as it is) or MJPEG (decoded into the target
// format). Each frame is asked for before it is touched; unwanted buffers go straight back.
// Give it currentV4l2Backend(), whose opens the device watch counts as ours. Unless sharing is off
// (TAVRIN_CAMERA_SHARE=0) it steps aside for other programs: it does not open a node another program holds,
// and it closes its own as soon as another program opens it.
class V4l2Camera : public CameraFeed {
public:
    // devicePath empty: the group selector picks among the capture nodes.
    V4l2Camera(V4l2Backend& backend, std::string devicePath, CameraSelectors selectors, LogSink log,
               V4l2Decoding decoding = {});
    ~V4l2Camera() override;

    bool start(FrameSink sink) override;
    void stop() override;
    int status() const override { return m_status; }
    std::string openedPath() const { return m_path; }
    // MJPEG frames decoded so far, corrupt ones included.
    uint64_t decodedFrames() const { return m_decodes; }

private:
    bool fail(int status, const std::string& message);
    bool openLocked(FrameSink sink);
    // Stops streaming and closes the device because another program opened it.
    void release();
    void run(FrameSink sink);
    void lose();
    // False when the frame was dropped as corrupt.
    bool push(const FrameSink& sink, const uint8_t* data, size_t size);

    V4l2Backend& m_backend;
    bool m_sharing;
    std::mutex m_lock; // start, stop and release
    std::string m_requestedPath;
    CameraSelectors m_selectors;
    LogSink m_log;
    std::unique_ptr<V4l2Device> m_device;
    std::string m_path;
    V4l2Format m_format;
    V4l2Decoding m_decoding;
    JpegDecoder m_decoder;
    std::vector<uint8_t> m_pixels;
    std::atomic<uint64_t> m_decodes{0};
    uint64_t m_corrupt = 0;
    std::atomic<int> m_status{kMcStatusIdle};
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

} // namespace platform
