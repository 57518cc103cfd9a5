/*
 * Gives a test channel names that no other test shares, and unlinks the three shared memory
 * objects under those names on destruction.
 */
#include "TestChannel.h"

#include <sys/mman.h>

#include <atomic>
#include <unistd.h>

namespace framepost::test {

TestChannel::TestChannel()
{
    // Atomic, so channels made on several threads at once still get different numbers: the first
    // one in process 4711 has the suffix "-test-4711-0".
    static std::atomic<int> counter{0};
    m_suffix = "-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    m_names = ChannelNames::forUser(::geteuid(), m_suffix, m_runtimeDir.path());
}

TestChannel::~TestChannel()
{
    // Whatever a failed test left behind.
    ::shm_unlink(m_names.region.c_str());
    ::shm_unlink(m_names.lock.c_str());
    ::shm_unlink(m_names.event.c_str());
}

void TestChannel::exportToEnvironment()
{
    m_suffixEnv = std::make_unique<platform::test::ScopedEnv>("TAVRIN_FRAMEPOST_NAME", m_suffix);
    m_runtimeEnv = std::make_unique<platform::test::ScopedEnv>("XDG_RUNTIME_DIR", m_runtimeDir.path());
}

bool TestChannel::regionExists() const
{
    return static_cast<bool>(openSharedObject(m_names.region));
}

} // namespace framepost::test
