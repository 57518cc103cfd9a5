#pragma once

// Test helper: channel object names of their own in a temporary runtime directory, so tests
// never meet the user's channel or each other.

#include "SharedObject.h"

#include <string>

namespace framepost {

class TestChannel {
public:
    TestChannel();
    ~TestChannel();
    TestChannel(const TestChannel&) = delete;
    TestChannel& operator=(const TestChannel&) = delete;

    const ChannelNames& names() const { return m_names; }
    const std::string& suffix() const { return m_suffix; }
    const std::string& runtimeDir() const { return m_runtimeDir; }
    // Points TAVRIN_FRAMEPOST_NAME and XDG_RUNTIME_DIR of this process at these names.
    void exportToEnvironment() const;
    // Whether the region object exists under its name right now.
    bool regionExists() const;

private:
    std::string m_runtimeDir;
    std::string m_suffix;
    ChannelNames m_names;
};

} // namespace framepost
