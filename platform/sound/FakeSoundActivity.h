/*
 * Answers each probe() with the preset activity, Silent at first, and counts the calls in probes.
 */
#pragma once

#include "SoundActivity.h"

namespace platform {

class FakeSoundActivityProbe : public SoundActivityProbe {
public:
    SoundActivity probe() override
    {
        ++probes;
        return activity;
    }

    SoundActivity activity = SoundActivity::Silent;
    int probes = 0;
};

} // namespace platform
