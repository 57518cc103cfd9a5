#pragma once

#include "SoundActivity.h"

#include <string>

namespace platform {

// Asks the sound server whether any stream plays on the default sink and, if one does,
// measures the peak of that sink's monitor for a short while: a stream that is open but
// silent is no sound. Connects afresh for each check, so a restarted server is found.
class PulseSoundActivityProbe : public SoundActivityProbe {
public:
    struct Options {
        std::string server;          // empty: the session's default server
        int timeoutMs = 400;         // the whole check, which runs on the GUI thread
        float peakThreshold = 1e-7f; // a peak above this is sound
    };

    PulseSoundActivityProbe();
    explicit PulseSoundActivityProbe(Options options);

    SoundActivity probe() override;

private:
    Options m_options;
};

} // namespace platform
