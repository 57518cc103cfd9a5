/*
 * Follows the sound server from a libpulse thread and passes on whether other programs record.
 * Once the context is ready, and after each event, refresh() lists the sources, onSource() then
 * lists the source outputs, and onSourceOutput() hands the result to report(). A failed context
 * reports false and arms a timer that replaces it. The callbacks run on the loop's thread and
 * share the listing state without a lock; start() and stop() touch it only while that thread is
 * not running.
 */
#include "PulseRecordingWatch.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {
constexpr pa_usec_t kRetryUs = 2 * PA_USEC_PER_SEC;

bool ownStream(const pa_proplist* properties)
{
    // A stream that names no process id is taken for another program's.
    const char* pid = properties ? pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
    return pid && std::strtol(pid, nullptr, 10) == static_cast<long>(::getpid());
}
} // namespace

PulseRecordingWatch::PulseRecordingWatch(std::string server) : m_server(std::move(server)) {}

PulseRecordingWatch::~PulseRecordingWatch()
{
    stop();
}

bool PulseRecordingWatch::start(Listener listener)
{
    // Ends an earlier run, so that a second start() neither leaks its loop nor leaves two threads
    // reporting.
    stop();
    m_listener = std::move(listener);
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    // The context is set up before the thread runs, so no callback can arrive halfway and no lock
    // is needed.
    if (!connect() || pa_threaded_mainloop_start(m_loop) < 0) {
        stop();
        return false;
    }
    return true;
}

bool PulseRecordingWatch::connect()
{
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "TavrinLumo call watch");
    if (!m_context)
        return false;
    pa_context_set_state_callback(m_context, &PulseRecordingWatch::onContextState, this);
    pa_context_set_subscribe_callback(m_context, &PulseRecordingWatch::onEvent, this);
    // Never start a server of our own.
    return pa_context_connect(m_context, m_server.empty() ? nullptr : m_server.c_str(),
                              PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
}

void PulseRecordingWatch::retryLater()
{
    // At most one timer is pending: a failing connect may arm it through the state callback before
    // onRetry() asks for it too.
    if (m_retry)
        return;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), kRetryUs);
    m_retry = api->time_new(api, &when, &PulseRecordingWatch::onRetry, this);
}

void PulseRecordingWatch::onRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval*,
                                  void* userdata)
{
    auto* self = static_cast<PulseRecordingWatch*>(userdata);
    api->time_free(event);
    self->m_retry = nullptr;
    // A context that failed cannot connect again: a new one takes its place.
    if (self->m_context) {
        // Detached first, so that disconnecting does not call back into onContextState().
        pa_context_set_state_callback(self->m_context, nullptr, nullptr);
        pa_context_disconnect(self->m_context);
        pa_context_unref(self->m_context);
    }
    // The old context's listing will not finish; a flag left set would make refresh() on the new
    // one wait forever.
    self->m_listing = self->m_listAgain = false;
    if (!self->connect())
        self->retryLater();
}

void PulseRecordingWatch::stop()
{
    if (!m_loop)
        return;
    // Waits for the thread to end, which is why no listener call follows and the rest can be freed
    // without the lock. For the same reason stop() must not be called from the listener.
    pa_threaded_mainloop_stop(m_loop);
    if (m_retry) {
        pa_threaded_mainloop_get_api(m_loop)->time_free(m_retry);
        m_retry = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
    // Forgetting the last answer makes the next start() report its first one, even if it is the
    // same.
    m_listing = m_listAgain = m_known = m_recording = false;
}

void PulseRecordingWatch::onContextState(pa_context* context, void* userdata)
{
    auto* self = static_cast<PulseRecordingWatch*>(userdata);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT |
                                                              PA_SUBSCRIPTION_MASK_SOURCE);
        if (pa_operation* operation = pa_context_subscribe(context, mask, nullptr, nullptr))
            pa_operation_unref(operation);
        // Events tell only of changes; this listing finds the streams that were already recording
        // and gives the first answer.
        self->refresh();
        break;
    }
    case PA_CONTEXT_FAILED:
        // The server went: nobody records through it any more, until one comes back.
        self->report(false);
        self->retryLater();
        break;
    default:
        break;
    }
}

void PulseRecordingWatch::onEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* userdata)
{
    static_cast<PulseRecordingWatch*>(userdata)->refresh();
}

void PulseRecordingWatch::refresh()
{
    // Several events during one listing cost a single further listing, not one each.
    if (m_listing) {
        m_listAgain = true;
        return;
    }
    m_listing = true;
    m_listAgain = false;
    m_monitorSources.clear();
    m_recordings = 0;
    // Sources first, to know which of them are monitors.
    if (pa_operation* operation =
            pa_context_get_source_info_list(m_context, &PulseRecordingWatch::onSource, this))
        pa_operation_unref(operation);
    else
        m_listing = false;
}

void PulseRecordingWatch::onSource(pa_context* context, const pa_source_info* info, int eol, void* userdata)
{
    auto* self = static_cast<PulseRecordingWatch*>(userdata);
    if (eol < 0) {
        self->m_listing = false;
        return;
    }
    if (info) {
        // Only a monitor has a sink here; its index is kept to sort out the streams reading from
        // it.
        if (info->monitor_of_sink != PA_INVALID_INDEX)
            self->m_monitorSources.insert(info->index);
        return;
    }
    // The end of the source list: the monitors are now all known, so the streams can be judged.
    if (pa_operation* operation =
            pa_context_get_source_output_info_list(context, &PulseRecordingWatch::onSourceOutput, self))
        pa_operation_unref(operation);
    else
        self->m_listing = false;
}

void PulseRecordingWatch::onSourceOutput(pa_context*, const pa_source_output_info* info, int eol,
                                         void* userdata)
{
    auto* self = static_cast<PulseRecordingWatch*>(userdata);
    if (eol < 0) {
        self->m_listing = false;
        return;
    }
    if (info) {
        // A corked stream is paused and takes in no sound.
        if (!self->m_monitorSources.count(info->source) && !info->corked && !ownStream(info->proplist))
            ++self->m_recordings;
        return;
    }
    self->m_listing = false;
    // The count may be stale by now, so it is dropped unreported and taken again.
    if (self->m_listAgain) {
        self->refresh();
        return;
    }
    self->report(self->m_recordings > 0);
}

void PulseRecordingWatch::report(bool recording)
{
    // Repeats are swallowed: counts of 0, 1, 2, 0 reach the listener as false, true, false. The
    // first answer passes even when false, as m_known is not yet set.
    if (m_known && recording == m_recording)
        return;
    m_known = true;
    m_recording = recording;
    if (m_listener)
        m_listener(recording);
}

std::unique_ptr<RecordingWatch> createRecordingWatch(const std::string& server)
{
    return std::make_unique<PulseRecordingWatch>(server);
}

} // namespace platform
