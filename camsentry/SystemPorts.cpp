/*
 * Connects the service's ports to the real system: calls on the channel and capture classes go
 * straight to the libraries' C functions, while the clock and console add locking of their own.
 * The channel also owns the camera event, which exists from a successful createEvent() until
 * closeEvent() or destruction.
 */
#include "SystemPorts.h"

#include "CameraEvent.h"
#include "Capturon.h"
#include "FramePost.h"
#include "SharedObject.h"

#include <cstdio>
#include <ctime>

namespace camsentry {

int64_t SystemClock::nowSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

void SystemClock::waitFor(std::chrono::milliseconds duration, const std::function<bool()>& cancelled)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is checked before sleeping and after each wake-up, so a wake-up while it is
    // false does not shorten the wait. It runs with the mutex held and must not call wakeAll(),
    // which takes the same mutex.
    m_wake.wait_for(lock, duration, [&] { return cancelled(); });
}

void SystemClock::wakeAll()
{
    // Taking the mutex orders the wake-up after a waiter's check of its condition.
    {
        std::lock_guard<std::mutex> guard(m_mutex);
    }
    m_wake.notify_all();
}

namespace {
void write(FILE* stream, const std::string& text)
{
    // A held-back repeat leaves nothing to write or flush.
    if (text.empty())
        return;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}
} // namespace

StdConsole::StdConsole()
    : m_outLines(capturon::RepeatedLines::steadyMs), m_errLines(capturon::RepeatedLines::steadyMs)
{
}

void StdConsole::out(const std::string& text)
{
    // One mutex covers both streams, so counting and writing a text is a single step for
    // concurrent callers.
    std::lock_guard<std::mutex> guard(m_mutex);
    write(stdout, m_outLines.pass(text));
}

void StdConsole::err(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    write(stderr, m_errLines.pass(text));
}

// Defined here because destroying the event pointer needs the full CameraEvent type, which the
// header only declares.
FramePostChannel::FramePostChannel() = default;
FramePostChannel::~FramePostChannel() = default;

bool FramePostChannel::createEvent(std::string* error)
{
    // The event is the channel's own named object: its names follow the channel's rules
    // (user id, TAVRIN_FRAMEPOST_NAME), so the library's code makes it.
    framepost::ChannelNames names;
    if (!framepost::ChannelNames::fromEnvironment(&names, error)) {
        return false;
    }
    m_event = framepost::CameraEvent::create(names, error);
    return m_event != nullptr;
}

void FramePostChannel::resetEvent()
{
    if (m_event) {
        m_event->reset();
    }
}

void FramePostChannel::closeEvent()
{
    // Destroys the event object, whereas resetEvent() keeps it; with no event this does nothing.
    m_event.reset();
}

uint32_t FramePostChannel::keepaliveTime()
{
    return TacamGetKeepaliveTS();
}

void FramePostChannel::setBackendStatus(int status)
{
    TacamSetBackendStatus(status);
}

bool FramePostChannel::fpsChanged()
{
    return TacamSettingFlagFPS();
}

int FramePostChannel::takeFps()
{
    return TacamGetFPS();
}

int FramePostChannel::cameraRequest()
{
    return TacamCameraStatus();
}

void FramePostChannel::setProcReady(int ready)
{
    TacamSetProcReady(ready);
}

FrameSink FramePostChannel::frameSink()
{
    return &TacamAddImage;
}

void CapturonLibrary::configCamera(int index, int value)
{
    config_camera(index, value);
}

int CapturonLibrary::getConfig(int index)
{
    return get_config(index);
}

std::string CapturonLibrary::getConfigText(int index)
{
    const char* text = get_config_sz(index);
    // Building a std::string from a null pointer is undefined, so null becomes empty text.
    return text ? text : "";
}

int CapturonLibrary::cameraStatus()
{
    return get_camera_status();
}

void CapturonLibrary::registerCallback(FrameCallback callback)
{
    register_callback(callback);
}

bool CapturonLibrary::startPipeline()
{
    return start_camera_pipeline();
}

void CapturonLibrary::stopPipeline()
{
    stop_camera_pipeline();
}

} // namespace camsentry
