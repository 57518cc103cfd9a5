/*
 * Supplies the real Clock, backed by the system's wall clock and a blocking thread sleep.
 */
#include "Clock.h"

#include <chrono>
#include <thread>

namespace capturon {

namespace {
class SystemClock : public Clock {
public:
    uint64_t nowMs() const override
    {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    }
    void sleepMs(uint64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};
} // namespace

Clock& systemClock()
{
    // Built on the first call and shared by every caller afterwards.
    static SystemClock clock;
    return clock;
}

} // namespace capturon
