#pragma once

// Test helper: channel object names of their own in a temporary runtime directory, so tests
// never meet the user's channel or each other.

#include "SharedObject.h"
#include "TestSupport.h"

#include <memory>
#include <string>

namespace framepost::test {

class TestChannel {
public:
    TestChannel();
    ~TestChannel();
    TestChannel(const TestChannel&) = delete;
    TestChannel& operator=(const TestChannel&) = delete;

    const ChannelNames& names() const { return m_names; }
    const std::string& suffix() const { return m_suffix; }
    const std::string& runtimeDir() const { return m_runtimeDir.path(); }
    // Points TAVRIN_FRAMEPOST_NAME and XDG_RUNTIME_DIR of this process at these names for as
    // long as this object lives.
    void exportToEnvironment();
    // Whether the region object exists under its name right now.
    bool regionExists() const;

private:
    platform::test::TempDir m_runtimeDir{"framepost-test"};
    std::string m_suffix;
    ChannelNames m_names;
    std::unique_ptr<platform::test::ScopedEnv> m_suffixEnv;
    std::unique_ptr<platform::test::ScopedEnv> m_runtimeEnv;
};

} // namespace framepost::test
