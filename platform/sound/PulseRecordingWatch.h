#pragma once

#include "RecordingWatch.h"

#include <pulse/pulseaudio.h>

#include <set>

namespace platform {

// Subscribes to the server's source-output events and counts, after each, the recording streams
// of other programs on real sources; no polling. When the server goes away (a restarted
// PipeWire, say) it connects again every few seconds.
class PulseRecordingWatch : public RecordingWatch {
public:
    explicit PulseRecordingWatch(std::string server);
    ~PulseRecordingWatch() override;

    bool start(Listener listener) override;
    void stop() override;

private:
    static void onContextState(pa_context* context, void* self);
    static void onEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t index, void* self);
    static void onSource(pa_context* context, const pa_source_info* info, int eol, void* self);
    static void onSourceOutput(pa_context* context, const pa_source_output_info* info, int eol, void* self);
    static void onRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when, void* self);
    bool connect();
    void retryLater();
    void refresh();
    void report(bool recording);

    std::string m_server;
    Listener m_listener;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_time_event* m_retry = nullptr;
    // One listing at a time; an event during a listing asks for another one after it.
    bool m_listing = false;
    bool m_listAgain = false;
    std::set<uint32_t> m_monitorSources;
    int m_recordings = 0;
    bool m_known = false;
    bool m_recording = false;
};

} // namespace platform
