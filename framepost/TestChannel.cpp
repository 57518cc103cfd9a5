#include "TestChannel.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace framepost {

TestChannel::TestChannel()
{
    static std::atomic<int> counter{0};
    char pattern[] = "/tmp/framepost-test-XXXXXX";
    if (!::mkdtemp(pattern)) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_runtimeDir = pattern;
    m_suffix = "-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    m_names = ChannelNames::forUser(::geteuid(), m_suffix, m_runtimeDir);
}

TestChannel::~TestChannel()
{
    // Whatever a failed test left behind.
    ::shm_unlink(m_names.region.c_str());
    ::shm_unlink(m_names.lock.c_str());
    ::shm_unlink(m_names.event.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(m_runtimeDir, ignored);
}

void TestChannel::exportToEnvironment() const
{
    ::setenv("TAVRIN_FRAMEPOST_NAME", m_suffix.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", m_runtimeDir.c_str(), 1);
}

bool TestChannel::regionExists() const
{
    return static_cast<bool>(openSharedObject(m_names.region));
}

} // namespace framepost
