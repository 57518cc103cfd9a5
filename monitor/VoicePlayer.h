#pragma once

namespace monitor {

// The spoken prompts: one sound per mode (adult or child) and voice kind 1 to 4.
class VoicePlayer {
public:
    virtual ~VoicePlayer() = default;

    // True while any prompt of that mode's set is playing.
    virtual bool isPlaying(bool adult) const = 0;
    virtual void play(bool adult, int kind) = 0;
};

} // namespace monitor
