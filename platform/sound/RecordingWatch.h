#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

// Tells when another program starts or stops recording from a microphone, e.g. for a call.
// Streams that record a sink's monitor (level meters, among them our own sound check) and our
// own streams do not count.
class RecordingWatch {
public:
    // Runs on the watch's own thread: once when the first answer is in, then at every change.
    using Listener = std::function<void(bool recording)>;

    virtual ~RecordingWatch() = default;
    // False when there is no sound server to ask; the listener then never runs.
    virtual bool start(Listener listener) = 0;
    // No listener call runs after it returns.
    virtual void stop() = 0;
};

// The PulseAudio (or PipeWire pulse) server; `server` empty means the session's default.
std::unique_ptr<RecordingWatch> createRecordingWatch(const std::string& server = {});

} // namespace platform
