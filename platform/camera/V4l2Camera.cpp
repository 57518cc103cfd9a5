/*
 * Captures from a V4L2 device on its own thread and hands wanted frames to a sink, YUYV as it
 * comes and MJPEG decoded. start chooses a node and format under m_lock and launches run, which
 * loops until m_running drops or the device fails. run uses m_device without the lock, so stop and
 * release both clear m_running and join the thread before they touch the device. With sharing on,
 * the device-use watch triggers release when another program opens the node; capturing again then
 * takes a new start.
 */
#include "V4l2Camera.h"

#include "DeviceUseWatch.h"

#include <algorithm>
#include <tuple>

namespace platform {

namespace {

bool supported(uint32_t pixelFormat)
{
    return pixelFormat == kFourccYuyv || pixelFormat == kFourccMjpeg;
}

std::string describe(const V4l2Format& f)
{
    // Adding 0.5 rounds to the nearest whole rate, so 29.97 reads as 30fps.
    return fourccText(f.pixelFormat) + " " + std::to_string(f.width) + "x" + std::to_string(f.height) + " " +
           std::to_string(static_cast<int>(f.fps + 0.5)) + "fps";
}
} // namespace

// Only -1 is passed on, as the selector declining to choose. A missing selector or an index
// outside the list gives the first entry.
int askSelector(McSelectModel selector, const std::vector<std::string>& names)
{
    if (!selector || names.empty())
        return 0;
    std::vector<const char*> texts;
    for (const std::string& name : names)
        texts.push_back(name.c_str());
    const int index = selector(nullptr, texts.data(), static_cast<int>(texts.size()));
    if (index == -1)
        return -1;
    return index >= 0 && index < static_cast<int>(names.size()) ? index : 0;
}

int chooseClientFormat(const std::vector<V4l2Format>& formats)
{
    constexpr long kLargest = 1280L * 720L;
    int best = -1;
    std::tuple<bool, long, bool, double> bestKey;
    for (size_t i = 0; i < formats.size(); ++i) {
        const V4l2Format& f = formats[i];
        if (!supported(f.pixelFormat) || f.width <= 0 || f.height <= 0)
            continue;
        const long area = long(f.width) * f.height;
        // Fields compare from left to right: a rate of at least 25, then area, then YUYV, then the
        // rate itself. Areas above 1280x720 count negative, so any size up to it wins and among
        // larger ones the smallest does. At 30 fps, 640x480 (307200) beats 1920x1080 (-2073600),
        // while 1280x720 at 10 fps loses to both.
        const auto key = std::make_tuple(f.fps >= 25, area <= kLargest ? area : -area,
                                         f.pixelFormat == kFourccYuyv, f.fps);
        if (best < 0 || key > bestKey) {
            best = static_cast<int>(i);
            bestKey = key;
        }
    }
    return best;
}

// Looks for the slowest rate that still satisfies the wish at the chosen format and size. With 60,
// 30 and 15 fps on offer, 60 chosen and 20 wanted, the result is 30; if nothing slower suffices,
// the choice stands.
int chooseDeviceRate(const std::vector<V4l2Format>& formats, int chosen, double wantedFps)
{
    if (chosen < 0 || wantedFps <= 0)
        return chosen;
    const V4l2Format& base = formats[chosen];
    int best = chosen;
    for (size_t i = 0; i < formats.size(); ++i) {
        const V4l2Format& f = formats[i];
        if (f.pixelFormat == base.pixelFormat && f.width == base.width && f.height == base.height &&
            f.fps >= wantedFps && f.fps < formats[best].fps)
            best = static_cast<int>(i);
    }
    return best;
}

V4l2Camera::V4l2Camera(V4l2Backend& backend, std::string devicePath, CameraSelectors selectors, LogSink log,
                       V4l2Decoding decoding)
    : m_backend(backend), m_sharing(cameraSharingEnabled()), m_requestedPath(std::move(devicePath)),
      m_selectors(selectors), m_log(std::move(log)), m_decoding(decoding)
{
}

V4l2Camera::~V4l2Camera()
{
    stop();
}

// Dropping the device closes the node, so a failed start does not keep it from other programs.
bool V4l2Camera::fail(int status, const std::string& message)
{
    m_status = status;
    if (m_log)
        m_log(message);
    m_device.reset();
    return false;
}

bool V4l2Camera::start(FrameSink sink)
{
    stop();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!openLocked(std::move(sink)))
            return false;
    }
    // Runs after m_lock is given up, because release takes that lock itself. If release runs here,
    // start still returns true and the status says in use.
    if (m_sharing) {
        deviceUseWatch().setListener(m_path, this, [this] { release(); });
        // Another program may have opened it while we set up.
        if (deviceUseWatch().otherHolders(m_path) > 0)
            release();
    }
    return true;
}

// Called with m_lock held.
bool V4l2Camera::openLocked(FrameSink sink)
{
    m_status = kMcStatusOpening;
    std::vector<std::string> paths =
        m_requestedPath.empty() ? captureNodes(m_backend) : std::vector<std::string>{m_requestedPath};
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        // Opened just to read the name, then closed again. A node that does not open is listed by
        // its path, which keeps names and paths at matching indexes.
        std::unique_ptr<V4l2Device> device = m_backend.open(path);
        names.push_back(device ? device->cardName() : path);
    }
    if (paths.empty())
        return fail(kMcStatusNoCamera, "no capture device found");
    const int group = std::max(0, askSelector(m_selectors.group, names));
    m_path = paths[group];
    if (m_sharing) {
        // Watched before our own open, so that open is counted as ours.
        deviceUseWatch().watch(m_path);
        if (deviceUseWatch().otherHolders(m_path) > 0)
            return fail(kMcStatusInUse, m_path + " is in use by another program");
    }
    m_device = m_backend.open(m_path);
    if (!m_device || !m_device->isCapture())
        return fail(kMcStatusOpenFailed, "cannot open capture device " + m_path);
    askSelector(m_selectors.source, {names[group]}); // one source per node

    std::vector<V4l2Format> formats = m_device->formats();
    // Filtered before the labels are built, so the selector's index fits formats directly.
    formats.erase(std::remove_if(formats.begin(), formats.end(),
                                 [](const V4l2Format& f) { return !supported(f.pixelFormat); }),
                  formats.end());
    std::vector<std::string> labels;
    for (const V4l2Format& f : formats)
        labels.push_back(describe(f));
    int chosen = formats.empty() ? -1 : askSelector(m_selectors.format, labels);
    // Reached when the selector declines or nothing usable is offered; an empty list stays at -1
    // through both calls.
    if (chosen < 0)
        chosen = chooseDeviceRate(formats, chooseClientFormat(formats), m_decoding.fps);
    if (chosen < 0)
        return fail(kMcStatusOpenFailed, m_path + " offers neither YUYV nor MJPEG");
    m_format = formats[chosen];
    if (!m_device->setFormat(m_format) || !m_device->startStreaming()) {
        // Another program streams already: we wait for our turn, which is no failure.
        if (m_device->deviceBusy())
            return fail(kMcStatusInUse, m_path + " is busy: another program streams from it");
        return fail(kMcStatusOpenFailed, "cannot stream " + describe(m_format) + " from " + m_path);
    }
    if (m_log)
        m_log("camera " + m_path + " (" + names[group] + ") streams " + describe(m_format));
    m_status = kMcStatusOpen;
    // Must be set before the thread starts, or run could see false and end at once.
    m_running = true;
    m_thread = std::thread(&V4l2Camera::run, this, std::move(sink));
    return true;
}

void V4l2Camera::release()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_device)
        return;
    m_running = false;
    // run itself does not take m_lock, so it can finish while we hold the lock here.
    if (m_thread.joinable())
        m_thread.join();
    m_device->stopStreaming();
    m_device.reset();
    m_status = kMcStatusInUse;
    if (m_log)
        m_log("another program opened " + m_path + ": camera released");
}

void V4l2Camera::stop()
{
    // No release may run once we tear down; waits for one in progress.
    if (!m_path.empty())
        deviceUseWatch().clearListener(m_path, this);
    // Taken only after the listener is cleared: a release in progress needs this lock, and waiting
    // for it while holding the lock would deadlock.
    std::lock_guard<std::mutex> guard(m_lock);
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    if (m_device)
        m_device->stopStreaming();
    m_device.reset();
    // Other states, such as lost or in use, remain readable after the stop.
    if (m_status == kMcStatusOpen)
        m_status = kMcStatusIdle;
}

// Runs on the capture thread, which cannot join itself, so the device stays open until stop or
// release.
void V4l2Camera::lose()
{
    m_status = kMcStatusLost;
    if (m_log)
        m_log("capture device " + m_path + " stopped delivering");
}

void V4l2Camera::run(FrameSink sink)
{
    // A wanted frame that turns out corrupt is made up for by the next one, unasked.
    bool owed = false;
    while (m_running) {
        V4l2Buffer buffer;
        // The 100 ms limit also bounds how long an idle loop takes to notice that m_running was
        // cleared.
        const int got = m_device->dequeue(buffer, 100);
        if (got < 0) {
            lose();
            return;
        }
        if (got == 0)
            continue;
        // Frames that queued up while the consumer was busy are stale: decide on the newest.
        V4l2Buffer newer;
        while (m_device->dequeue(newer, 0) == 1) {
            if (!m_device->requeue(buffer)) {
                lose();
                return;
            }
            buffer = newer;
        }
        if (owed || frameWanted())
            owed = !push(sink, buffer.data, buffer.size) && !owed;
        // Comes after push, since YUYV frames reach the sink straight from the device's buffer.
        if (!m_device->requeue(buffer)) {
            lose();
            return;
        }
    }
}

// False means only that the frame could not be decoded.
bool V4l2Camera::push(const FrameSink& sink, const uint8_t* data, size_t size)
{
    const JpegTarget& target = m_decoding.target;
    if (m_format.pixelFormat == kFourccYuyv) {
        sink(m_format.width, m_format.height, kFourccYuyv, data, size);
        return true;
    }
    // A header may claim any size; a camera's frames are never much larger than negotiated.
    const size_t maxPixels = size_t(m_format.width) * size_t(m_format.height) * 4;
    int width = 0, height = 0;
    std::string error;
    ++m_decodes;
    if (!m_decoder.decode(data, size, target, maxPixels, m_pixels, width, height, error)) {
        // One line for the first and then every hundredth, so a failing camera cannot flood the log.
        if (++m_corrupt == 1 || m_corrupt % 100 == 0) {
            if (m_log)
                m_log("dropped a corrupt MJPEG frame from " + m_path + " (" + error + "; " +
                      std::to_string(m_corrupt) + " so far)");
        }
        return false;
    }
    // The size comes from the decoder, as scaling may have made the picture smaller than m_format.
    // m_pixels is reused by the next decode.
    sink(width, height, target.pixelFormat, m_pixels.data(), m_pixels.size());
    return true;
}

} // namespace platform
