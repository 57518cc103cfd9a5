/*
 * Checks for sound by putting a chain of questions to the server over one short-lived connection:
 * the default sink, that sink's index and monitor, the streams playing on it, and finally the
 * monitor's peak. Each answer lands in a Findings that the next step reads, so the order matters.
 * The libpulse loop is turned by hand in runUntil(), on the caller's thread; the callbacks run
 * inside it and need no lock. probe() blocks until it has an answer or the shared deadline passes,
 * and a step that fails ends it with CheckFailed.
 */
#include "PulseSoundActivity.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// What the server told us during one check.
struct Findings {
    bool failed = false;
    bool serverKnown = false;
    std::string defaultSink;
    bool sinkKnown = false;
    uint32_t sinkIndex = PA_INVALID_INDEX;
    std::string monitorSource;
    // Set by the end of the list, which tells an empty list from one that never arrived.
    bool inputsListed = false;
    int playingInputs = 0;
    bool gotSamples = false;
    float peak = 0.0f;
};

// One connection and its main loop, run by hand with every wait bounded by one deadline.
class Connection {
public:
    explicit Connection(SteadyClock::time_point deadline) : m_deadline(deadline)
    {
        // If either allocation fails m_context stays null, and connect() turns that into a failed
        // check.
        m_loop = pa_mainloop_new();
        if (m_loop)
            m_context = pa_context_new(pa_mainloop_get_api(m_loop), "TavrinLumo sound check");
    }

    ~Connection()
    {
        // The stream goes before its context, and the loop last, since the context works through
        // the loop's API.
        if (m_stream) {
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_mainloop_free(m_loop);
    }

    // The destructor frees raw pointers, so a copy would free them twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    pa_context* context() const { return m_context; }

    bool connect(const std::string& server)
    {
        if (!m_context)
            return false;
        // Never start a server of our own: no server means the check failed.
        if (pa_context_connect(m_context, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                               nullptr) < 0)
            return false;
        // Ends on a failed or terminated context too, so a refused connection is noticed at once
        // instead of at the deadline.
        runUntil([this] {
            return !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) ||
                   pa_context_get_state(m_context) == PA_CONTEXT_READY;
        });
        return pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }

    // Waits for an operation; false when it did not finish in time.
    bool await(pa_operation* operation)
    {
        // A null operation means the request could not even be sent. Any other is released here,
        // so callers pass the call's result straight in and keep no reference.
        if (!operation)
            return false;
        const bool done =
            runUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        // Keeps a late answer from reaching the callback after the caller has given up.
        if (!done)
            pa_operation_cancel(operation);
        const bool finished = pa_operation_get_state(operation) == PA_OPERATION_DONE;
        pa_operation_unref(operation);
        return done && finished;
    }

    // Records the peak of a source at 25 values a second until loud or out of time.
    void measurePeak(const std::string& source, float threshold, Findings& findings)
    {
        // Each value covers 40 ms. If the questions before took 150 of 400 ms, the remaining 250
        // leave room for about six values.
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, 25, 1};
        m_stream = pa_stream_new(m_context, "TavrinLumo peak", &sampleFormat, nullptr);
        if (!m_stream)
            return;
        pa_stream_set_read_callback(m_stream, &Connection::onReadable, &findings);
        pa_buffer_attr attributes;
        // All bits set means the server's default for a field; only the fragment size is then
        // chosen, one float, so values are not held back to fill a larger block.
        std::memset(&attributes, 0xff, sizeof attributes);
        attributes.fragsize = sizeof(float);
        // With peak detection the server sends the highest sample of each period rather than a
        // resampled one, so short sounds are not lost. Not moving keeps the stream on the monitor
        // asked for.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_PEAK_DETECT |
                                                          PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_record(m_stream, source.c_str(), &attributes, flags) < 0)
            return;
        // Sound ends the wait early; silence uses up all the time left, and the caller is blocked
        // meanwhile.
        runUntil([&] {
            return findings.peak > threshold || !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)) ||
                   !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
        });
    }

private:
    bool runUntil(const std::function<bool()>& done)
    {
        // The condition is tested before the clock, so a result that is already there counts even
        // past the deadline.
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(m_deadline - SteadyClock::now());
            if (left.count() <= 0)
                return false;
            // The poll takes an int of microseconds, which ends at about 35 minutes; a longer wait
            // is clamped and simply goes round again.
            const int timeoutUs = static_cast<int>(std::min<long long>(left.count(), INT_MAX));
            if (pa_mainloop_prepare(m_loop, timeoutUs) < 0 || pa_mainloop_poll(m_loop) < 0 ||
                pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

    static void onReadable(pa_stream* stream, size_t, void* userdata)
    {
        auto& findings = *static_cast<Findings*>(userdata);
        const void* data = nullptr;
        size_t length = 0;
        while (pa_stream_peek(stream, &data, &length) == 0 && length > 0) {
            if (data) { // null data is a hole in the stream
                findings.gotSamples = true;
                const auto* values = static_cast<const float*>(data);
                for (size_t i = 0; i < length / sizeof(float); ++i)
                    findings.peak = std::max(findings.peak, std::fabs(values[i]));
            }
            // A hole has a length but no data and must be dropped as well, or the next peek would
            // return it again.
            pa_stream_drop(stream);
        }
    }

    SteadyClock::time_point m_deadline;
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata)
{
    auto& findings = *static_cast<Findings*>(userdata);
    findings.serverKnown = info != nullptr;
    if (info && info->default_sink_name)
        findings.defaultSink = info->default_sink_name;
}

void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata)
{
    auto& findings = *static_cast<Findings*>(userdata);
    // Negative means the query failed. On success the callback runs once with the sink and once
    // more, without info, for the end of the list.
    if (eol < 0)
        findings.failed = true;
    if (!info)
        return;
    findings.sinkKnown = true;
    findings.sinkIndex = info->index;
    findings.monitorSource = info->monitor_source_name ? info->monitor_source_name : "";
}

void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* userdata)
{
    auto& findings = *static_cast<Findings*>(userdata);
    if (eol < 0)
        findings.failed = true;
    // Failure ends the list as well, so the caller checks failed besides inputsListed.
    if (eol != 0) {
        findings.inputsListed = true;
        return;
    }
    // Needs sinkIndex from onSinkInfo(). Streams on other sinks and paused ones do not count.
    if (info && info->sink == findings.sinkIndex && !info->corked)
        ++findings.playingInputs;
}

} // namespace

PulseSoundActivityProbe::PulseSoundActivityProbe() : PulseSoundActivityProbe(Options()) {}

PulseSoundActivityProbe::PulseSoundActivityProbe(Options options) : m_options(std::move(options)) {}

SoundActivity PulseSoundActivityProbe::probe()
{
    // The deadline is fixed here for all the steps together: a slow answer shortens the later ones
    // instead of lengthening the check.
    Connection connection(SteadyClock::now() + std::chrono::milliseconds(m_options.timeoutMs));
    pa_context* context = connection.context();
    // A failed check is worth a line on stdout: it silences every voice prompt.
    const auto failed = [context](const char* call) {
        // Running out of time sets no error on the context, so a missing code is printed as a
        // time-out.
        const int code =
            context && pa_context_errno(context) != PA_OK ? pa_context_errno(context) : PA_ERR_TIMEOUT;
        std::printf("Sound check: %s failed: %s (%d)\n", call, pa_strerror(code), code);
        std::printf("An error occurred: 0x%08X\n", static_cast<unsigned>(code));
        return SoundActivity::CheckFailed;
    };

    if (!connection.connect(m_options.server))
        return failed("pa_context_connect");

    Findings findings;
    if (!connection.await(pa_context_get_server_info(context, &onServerInfo, &findings)))
        return failed("pa_context_get_server_info");
    if (findings.defaultSink.empty())
        return failed("default sink"); // no output device to check
    if (!connection.await(pa_context_get_sink_info_by_name(context, findings.defaultSink.c_str(), &onSinkInfo,
                                                           &findings)) ||
        !findings.sinkKnown || findings.failed)
        return failed("pa_context_get_sink_info_by_name");
    if (!connection.await(pa_context_get_sink_input_info_list(context, &onSinkInput, &findings)) ||
        !findings.inputsListed || findings.failed)
        return failed("pa_context_get_sink_input_info_list");

    // The cheap way out: with no stream running on the sink, nothing is recorded and the answer
    // comes at once.
    if (findings.playingInputs == 0)
        return SoundActivity::Silent;
    if (findings.monitorSource.empty())
        return failed("monitor source");

    // A stream may be open and running yet carry only silence.
    connection.measurePeak(findings.monitorSource, m_options.peakThreshold, findings);
    // The default threshold of 1e-7 lies far below one step of 16-bit sound, 1/32768 or about
    // 3e-5, so even the faintest such sample at full volume is sound.
    if (findings.peak > m_options.peakThreshold)
        return SoundActivity::Playing;
    // Silence has to be heard: without a single sample nothing is known about the sink, and the
    // check counts as failed.
    return findings.gotSamples ? SoundActivity::Silent : failed("peak measurement");
}

std::unique_ptr<SoundActivityProbe> createSoundActivityProbe()
{
    return std::make_unique<PulseSoundActivityProbe>();
}

} // namespace platform
