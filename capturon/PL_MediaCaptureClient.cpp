/*
 * Takes frames the camera client pushes on its own thread, copies them into pool buffers and hands
 * them to the delivery thread through a short queue. takeFrame fills the queue and produce empties
 * it; one semaphore counts queued frames and, with back pressure, a second counts free places.
 * Stopping clears m_running first and then posts the semaphores, so the code looks at the flag
 * again after each wait. With decideBeforeDecoding the client asks wantFrame before it decodes.
 * finit has to end the client before it empties the queue.
 */
#include "PL_MediaCaptureClient.h"

#include "FormatCodes.h"
#include "Logger.h"

#include <cstring>
#include <string>

namespace capturon {

namespace {
constexpr const char* kSource = "pl_mediacaptureclient";

void logClientText(const char* text)
{
    if (text)
        CAPTURON_LOG(kLogInfo, kSource, "%s", text);
}

int selectGroup(void*, const char* const* names, int count)
{
    CAPTURON_LOG(kLogInfo, kSource, "SelectFrameSourceGroupModelFunc");
    return selectFrameSourceGroup(names, count);
}

int selectSource(void*, const char* const*, int)
{
    CAPTURON_LOG(kLogInfo, kSource, "SelectFrameSourceInfoModelFunc");
    return 0;
}

int selectFormat(void*, const char* const*, int)
{
    CAPTURON_LOG(kLogInfo, kSource, "SelectFrameFormatModelFunc");
    return -1;
}
} // namespace

int selectFrameSourceGroup(const char* const* names, int count)
{
    // The search is case sensitive. "IR Camera", "Camera Group", "Front" gives 2; a null list, or
    // one in which each name holds one of the words, ends at 0.
    for (int i = 0; names && i < count; ++i) {
        const std::string name = names[i] ? names[i] : "";
        if (name.find("IR") == std::string::npos && name.find("Group") == std::string::npos)
            return i;
    }
    return 0;
}

PL_MediaCaptureClient::~PL_MediaCaptureClient()
{
    finit();
}

bool PL_MediaCaptureClient::init(const void* config)
{
    m_config = config ? *static_cast<const McSourceConfig*>(config) : McSourceConfig{};
    m_framesAvailable.reset(0);
    if (m_config.backPressure)
        m_freePlaces.reset(m_config.queueLimit);
    m_currentWidth = m_currentHeight = 0;

    platform::SetLoggerCallback(logClientText);
    platform::SetSelectFrameSourceGroupModel(selectGroup);
    platform::SetSelectFrameSourceInfoModel(selectSource);
    platform::SetSelectFrameFormatModel(selectFormat);
    // Counting from here makes the first frame wait too: at 5 per second, one arriving 50 ms after
    // init is followed by a sleep of 150 ms.
    m_lastAcceptedMs = m_clock.nowMs();
    {
        // A gate set before init is lost here, so setFrameGate has to come after it; until then
        // wantFrame refuses each frame.
        std::lock_guard<std::mutex> guard(m_gateLock);
        m_gate = nullptr;
        m_anyWanted = false;
    }
    m_framesOffered = 0;
    platform::McFrameWish wish;
    if (m_config.decideBeforeDecoding) {
        wish = m_config.decoding;
        wish.wanted = &PL_MediaCaptureClient::onClientAsks;
        wish.fps = m_config.deliveryLimit >= 1 ? m_config.deliveryLimit : 0;
    }
    platform::SetFrameWish(wish);
    if (m_config.logger)
        platform::SetLoggerCallback(m_config.logger);
    // Set before the client starts, because takeFrame and wantFrame turn frames away while it is
    // false.
    m_running = true;
    m_scenario = true;
    // Failing to open the camera is not an init error: it shows in GetMCStatus.
    platform::InitScenario(2, this, &PL_MediaCaptureClient::onClientFrame, 0);
    return true;
}

void PL_MediaCaptureClient::setFrameGate(std::function<bool()> gate)
{
    std::lock_guard<std::mutex> guard(m_gateLock);
    m_gate = std::move(gate);
}

bool PL_MediaCaptureClient::onClientAsks(void* state)
{
    return state && static_cast<PL_MediaCaptureClient*>(state)->wantFrame();
}

// Runs the gate with m_gateLock held, so the gate must not call setFrameGate or stopDelivering,
// which take the same lock.
bool PL_MediaCaptureClient::wantFrame()
{
    ++m_framesOffered;
    std::lock_guard<std::mutex> guard(m_gateLock);
    if (!m_running || !m_gate)
        return false;
    const uint64_t now = m_clock.nowMs();
    // At 5 per second a question 199 ms after the last wanted frame is refused and one at 200 ms
    // goes on to the gate. m_anyWanted lets the first question past, when there is no earlier time
    // to compare with.
    if (m_config.deliveryLimit >= 1 && m_anyWanted && now - m_lastWantedMs < 1000u / m_config.deliveryLimit)
        return false;
    // Asked last: a gate such as claimFrame counts the frame as kept when it says yes, so no later
    // test may refuse it.
    if (!m_gate())
        return false;
    m_anyWanted = true;
    m_lastWantedMs = now;
    return true;
}

void PL_MediaCaptureClient::onClientFrame(void* state, int width, int height, uint32_t pixelFormat,
                                          const void* pixels, size_t length)
{
    if (state)
        static_cast<PL_MediaCaptureClient*>(state)->takeFrame(width, height, pixelFormat, pixels, length);
}

void PL_MediaCaptureClient::takeFrame(int width, int height, uint32_t pixelFormat, const void* pixels,
                                      size_t length)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    if (m_config.backPressure) {
        m_freePlaces.wait();
        // Stopping wakes one waiter; the place goes back so the camera's later frames, which
        // keep coming until the client is finished, pass through instead of blocking it.
        if (!m_running) {
            m_freePlaces.post();
            return;
        }
    }
    if (!m_running)
        return;

    const int format = libraryCodeForPixelFormat(pixelFormat);
    const uint64_t expected = frameByteSize(format, width, height);
    const int bpp = bytesPerPixel(format);
    // Padded rows: the extra bytes make a wider (or, failing that, taller) frame. Only ever grows.
    if (length > expected && bpp > 0) {
        // With 3 bytes per pixel, 638 x 480 needs 918720 bytes. A buffer of 921600 has 2880 extra,
        // two columns of 1440, so the width becomes 640. If neither division comes out even, the
        // size stays and the length test below drops the frame.
        const uint64_t extra = length - expected;
        const uint64_t column = static_cast<uint64_t>(height) * bpp;
        const uint64_t row = static_cast<uint64_t>(width) * bpp;
        if (extra % column == 0)
            width += static_cast<int>(extra / column);
        else if (extra % row == 0)
            height += static_cast<int>(extra / row);
    }
    if (format == kFormatNone || length != frameByteSize(format, width, height)) {
        CAPTURON_LOG(kLogWarning, kSource, "buffer type or length not expected");
        if (m_config.backPressure)
            m_freePlaces.post(); // the place was never used
        return;
    }

    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (!m_running)
            return;
        // Without back pressure the oldest frames make room: with a limit of 4, a fifth frame
        // pushes out the first.
        while (!m_queue.empty() && m_queue.size() >= static_cast<size_t>(m_config.queueLimit)) {
            pipeline()->allocator().release(m_queue.front());
            m_queue.pop_front();
            CAPTURON_LOG(kLogWarning, kSource, "fillmbf lost frame");
        }
        PoolNode* node = pipeline()->allocator().allocate(length + kFrameHeaderSize);
        if (!node) {
            CAPTURON_LOG(kLogWarning, kSource, "fillmbf alloc frame empty");
            if (m_config.backPressure)
                m_freePlaces.post();
            return;
        }
        std::memcpy(writeFrameHeader(node->buffer, format, length, width, height)->data, pixels, length);
        m_queue.push_back(node);
    }
    m_currentWidth = width;
    m_currentHeight = height;
    m_framesAvailable.post();

    // Frames decided on before decoding are spaced already.
    if (m_config.deliveryLimit >= 1 && !m_config.decideBeforeDecoding) {
        const uint64_t now = m_clock.nowMs();
        // Signed, since the due time may have passed. At 5 per second, with the last frame counted
        // at 1000 and now 1050, the sleep is 150 ms and the new mark 1200. This frame is already
        // queued, so the sleep holds back the camera's next one.
        const int64_t wait = static_cast<int64_t>(1000 / m_config.deliveryLimit + m_lastAcceptedMs) -
                             static_cast<int64_t>(now);
        // The frame counts as accepted when the wait ends; counting it from its arrival would
        // let every other frame through at once.
        if (wait >= 2) {
            m_clock.sleepMs(static_cast<uint64_t>(wait));
            m_lastAcceptedMs = now + static_cast<uint64_t>(wait);
        } else {
            m_lastAcceptedMs = now;
        }
    }
}

bool PL_MediaCaptureClient::produce(FrameMaterial& material)
{
    if (!m_running)
        return false;
    m_framesAvailable.wait();
    if (!m_running)
        return false;
    PoolNode* node = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        // The semaphore can count more frames than the queue holds, because a frame dropped by
        // takeFrame leaves its post behind.
        if (m_queue.empty())
            return false;
        node = m_queue.front();
        m_queue.pop_front();
    }
    // The place is free once the frame leaves the queue, while its buffer is still in use further
    // on, so the pool needs more buffers than queueLimit.
    if (m_config.backPressure && m_running)
        m_freePlaces.post();
    fillPoolMaterial(material, node);
    return true;
}

void PL_MediaCaptureClient::stopDelivering()
{
    {
        // Waits for a question in progress; the gate's stage may go next.
        std::lock_guard<std::mutex> guard(m_gateLock);
        m_gate = nullptr;
    }
    // The exchange lets one caller through, so repeated stops add no further posts. One post is
    // for produce, the other for a camera thread waiting for a place.
    if (!m_running.exchange(false))
        return;
    m_framesAvailable.post();
    if (m_config.backPressure)
        m_freePlaces.post();
}

// Runs twice when a pipeline dismantles the stage, once directly and once from the destructor; the
// second run finds m_scenario false and the queue empty.
void PL_MediaCaptureClient::finit()
{
    stopDelivering();
    // Outside the queue lock: stopping the client waits for its thread, which may be about to
    // take that lock; with running cleared it can add nothing.
    if (m_scenario)
        platform::FinitScenario();
    m_scenario = false;
    std::lock_guard<std::mutex> guard(m_queueLock);
    while (!m_queue.empty()) {
        pipeline()->allocator().release(m_queue.front());
        m_queue.pop_front();
        CAPTURON_LOG(kLogWarning, kSource, "finit lost frame");
    }
    m_currentWidth = m_currentHeight = 0;
}

size_t PL_MediaCaptureClient::queued()
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_queue.size();
}

} // namespace capturon
