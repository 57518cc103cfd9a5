/*
 * Lets tests drive the service without a camera, a GUI or real waiting, and then inspect what it
 * did. A test thread moves simulated time while service threads block in it; both sides meet on
 * one mutex and condition variable, so a step ends only once the expected threads sleep again. The
 * capture side logs calls as text and hands out frames on request. Frames reaching the channel's
 * sink gather in a process-wide list until taken.
 */
#include "TestFakes.h"

#include "Capturon.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace camsentry {

namespace {
constexpr auto kSettleTimeout = std::chrono::seconds(5);
constexpr int64_t kStepMs = 100;

std::mutex g_sunkMutex;
std::vector<SunkFrame> g_sunk;

bool sinkFrame(const void* pixels, uint64_t length, int width, int height, int64_t timestamp)
{
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    std::lock_guard<std::mutex> guard(g_sunkMutex);
    g_sunk.push_back({std::vector<uint8_t>(bytes, bytes + length), width, height, timestamp});
    return true;
}
} // namespace

std::vector<SunkFrame> takeSunkFrames()
{
    std::lock_guard<std::mutex> guard(g_sunkMutex);
    // Empties the list under the same lock, so a frame is returned once and does not leak into the
    // next test.
    return std::exchange(g_sunk, {});
}

int64_t ManualClock::nowSeconds()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return kStartSeconds + m_elapsedMs / 1000;
}

int64_t ManualClock::elapsedMs()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_elapsedMs;
}

void ManualClock::waitFor(std::chrono::milliseconds duration, const std::function<bool()>& cancelled)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Here the wait neither consults cancelled() nor records a deadline, so settle() sees no
    // sleeper in this mode.
    if (m_autoAdvance) {
        m_elapsedMs += duration.count();
        return;
    }
    const int64_t deadline = m_elapsedMs + duration.count();
    // Two threads may share a deadline; keeping the iterator makes the erase below remove just
    // this thread's entry.
    const auto entry = m_deadlines.insert(deadline);
    m_changed.notify_all();
    // cancelled() runs with m_mutex held, so it must not call back into this clock. A change to
    // what it reads is noticed only after a notify, hence wakeAll().
    m_changed.wait(lock, [&] { return m_elapsedMs >= deadline || cancelled(); });
    m_deadlines.erase(entry);
    m_changed.notify_all();
}

void ManualClock::wakeAll()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_changed.notify_all();
}

// The caller holds m_mutex. A deadline already reached is not counted although its thread may not
// have erased it yet, so a thread just released is not mistaken for one asleep again.
int ManualClock::pendingSleepersLocked() const
{
    return static_cast<int>(std::count_if(m_deadlines.begin(), m_deadlines.end(),
                                          [this](int64_t deadline) { return deadline > m_elapsedMs; }));
}

bool ManualClock::settle(int sleepers)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kSettleTimeout, [&] { return pendingSleepersLocked() == sleepers; });
}

bool ManualClock::advance(int64_t milliseconds, int sleepers)
{
    // 250 ms passes as 100, 100 and 50. Small steps let a thread that wakes midway base its next
    // deadline on a time near its wake-up, not on the end of the whole advance.
    for (int64_t done = 0; done < milliseconds; done += kStepMs) {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_elapsedMs += std::min(kStepMs, milliseconds - done);
            m_changed.notify_all();
        }
        if (!settle(sleepers)) {
            return false;
        }
    }
    return true;
}

void RecordingConsole::out(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_out += text;
}

void RecordingConsole::err(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_err += text;
}

std::string RecordingConsole::outText()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_out;
}

std::string RecordingConsole::errText()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_err;
}

int RecordingConsole::countOut(const std::string& line)
{
    const std::string text = "\n" + outText();
    const std::string needle = "\n" + line + "\n";
    int count = 0;
    // Searching from at + 1 lets neighbouring lines share a newline: "a\na\n" becomes "\na\na\n"
    // and matches at 0 and 2. A last line without its newline is not counted.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

FakeCaptureLibrary::FakeCaptureLibrary()
{
    // The table as the capture library has it at load.
    m_config = {{1, 0},  {2, 0},   {3, 0},    {4, 0},    {5, 0},   {6, 640}, {7, 480}, {8, 20},
                {9, 27}, {10, -1}, {11, 640}, {12, 480}, {13, 10}, {14, 27}, {15, 0}};
}

void FakeCaptureLibrary::configCamera(int index, int value)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_calls.push_back("config " + std::to_string(index) + " " + std::to_string(value));
    m_config[index] = value;
}

// Unlike configCamera(), leaves no entry in the call log, so a test's own setup does not disturb
// its counts.
void FakeCaptureLibrary::setConfig(int index, int value)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_config[index] = value;
}

int FakeCaptureLibrary::getConfig(int index)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // An index not in the table reads as 0 and is added by the lookup.
    return m_config[index];
}

std::string FakeCaptureLibrary::getConfigText(int index)
{
    if (index == capturon::kCfgDeviceName)
        return "Integrated Camera";
    if (index == capturon::kCfgDevicePath)
        return "/dev/video0";
    return {};
}

void FakeCaptureLibrary::registerCallback(FrameCallback callback)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_calls.push_back(callback ? "register" : "unregister");
    m_callback = callback;
}

bool FakeCaptureLibrary::startPipeline()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_calls.push_back("start");
    return true;
}

void FakeCaptureLibrary::stopPipeline()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_calls.push_back("stop");
    // Drops the callback without logging "unregister"; that entry comes only from
    // registerCallback() with null.
    m_callback = nullptr;
}

bool FakeCaptureLibrary::deliver(const std::vector<uint8_t>& pixels, int width, int height)
{
    FrameCallback callback;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // A registration is good for one frame: a second deliver() returns false unless the
        // callback was registered again. The call is made after the lock is released, so the
        // callback can register itself anew without deadlock.
        callback = std::exchange(m_callback, nullptr);
    }
    if (!callback) {
        return false;
    }
    callback(pixels.data(), pixels.size(), width, height, 0);
    return true;
}

std::vector<std::string> FakeCaptureLibrary::calls()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_calls;
}

int FakeCaptureLibrary::count(const std::string& call)
{
    const auto all = calls();
    return static_cast<int>(std::count(all.begin(), all.end(), call));
}

bool FakeChannel::createEvent(std::string* error)
{
    if (!eventCanBeCreated) {
        *error = "no room";
        return false;
    }
    eventOpen = true;
    return true;
}

int FakeChannel::takeFps()
{
    // Taking the rate acknowledges the change: fpsChanged() is false until a test sets the flag
    // again.
    fpsFlag = false;
    return fps;
}

void FakeChannel::setProcReady(int ready)
{
    procReady.push_back(ready);
    // A report of 0 is recorded but does not run the hook. The hook runs on the reporting thread,
    // after the value is stored, so it can already see it in procReady.
    if (ready && onPassEnd) {
        onPassEnd();
    }
}

FrameSink FakeChannel::frameSink()
{
    return &sinkFrame;
}

bool FakeCaptureControl::startCapture(FrameSink captureSink)
{
    calls.push_back("start");
    sink = captureSink;
    return true;
}

void FakeCaptureControl::stopCapture()
{
    calls.push_back("stop");
}

} // namespace camsentry
