#pragma once

// Library internals the tests reach: the clock of the pacing stages and the live pipeline.

#include "Clock.h"

#include <cstdint>

namespace capturon {

// Stages created by later starts read this clock; null restores the system clock.
void setCaptureClock(Clock* clock);

// For the benchmark that compares with the old schedule only: false makes later starts decode
// every frame the camera gives in full, and decide on the rate afterwards.
void setDecideBeforeDecoding(bool on);

// Registers the stage kinds under their names (once per process).
void registerStageKinds();

// Frame counts of the running pipeline (PipeLine::framesIn and framesOut, and the frames the
// camera asked the source about); zeros when none runs.
struct PipelineCounts {
    uint64_t framesIn = 0;
    uint64_t framesOut = 0;
    uint64_t framesOffered = 0;
};
PipelineCounts pipelineCounts();

} // namespace capturon
