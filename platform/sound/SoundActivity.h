#pragma once

#include <memory>

namespace platform {

enum class SoundActivity {
    Silent,
    Playing,
    CheckFailed, // no sound server, or no answer in time
};

// Whether some program is producing sound on the default output right now.
class SoundActivityProbe {
public:
    virtual ~SoundActivityProbe() = default;

    virtual SoundActivity probe() = 0;
    // A failed check counts as sound playing, so it holds a voice prompt back.
    bool otherSoundPlaying() { return probe() != SoundActivity::Silent; }
};

// The PulseAudio (or PipeWire pulse) server of the session.
std::unique_ptr<SoundActivityProbe> createSoundActivityProbe();

} // namespace platform
