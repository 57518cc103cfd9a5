#pragma once

// Library internals the tests reach: the clock of the pacing stages and the live pipeline.

#include "Clock.h"

namespace capturon {

class PL_KeyFrameExtractor;
class PL_MediaCaptureClient;

// Stages created by later starts read this clock; null restores the system clock.
void setCaptureClock(Clock* clock);

// Registers the stage kinds under their names (once per process).
void registerStageKinds();

} // namespace capturon
