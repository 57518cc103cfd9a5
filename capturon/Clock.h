#pragma once

#include <cstdint>

namespace capturon {

// Wall-clock milliseconds and sleeping, replaced by simulated time in tests.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970-01-01 UTC.
    virtual uint64_t nowMs() const = 0;
    virtual void sleepMs(uint64_t ms) = 0;
};

Clock& systemClock();

} // namespace capturon
