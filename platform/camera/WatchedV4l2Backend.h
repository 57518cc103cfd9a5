#pragma once

#include "DeviceUseWatch.h"
#include "V4l2Device.h"

namespace platform {

// Opens nodes through another backend and notes each open and close of this process with the
// device watch, so the watch can tell them from other programs' opens.
class WatchedV4l2Backend : public V4l2Backend {
public:
    WatchedV4l2Backend(V4l2Backend& inner, DeviceUseWatch& watch) : m_inner(inner), m_watch(watch) {}

    std::vector<std::string> nodes() override { return m_inner.nodes(); }
    std::unique_ptr<V4l2Device> open(const std::string& path) override;

private:
    V4l2Backend& m_inner;
    DeviceUseWatch& m_watch;
};

} // namespace platform
