/*
 * Passes video node access through to another backend while telling the device watch about each
 * open and close made here. An open is noted first and withdrawn if it fails; a success returns a
 * wrapper that forwards its calls and notes the close when destroyed.
 */
#include "WatchedV4l2Backend.h"

namespace platform {

namespace {

class WatchedDevice : public V4l2Device {
public:
    WatchedDevice(std::unique_ptr<V4l2Device> inner, std::string path, DeviceUseWatch& watch)
        : m_inner(std::move(inner)), m_path(std::move(path)), m_watch(watch)
    {
    }
    ~WatchedDevice() override
    {
        // Noted while the node is still open; the reset then closes it. The watch is held by
        // reference, so it must outlive the device.
        m_watch.noteOwnClose(m_path);
        m_inner.reset();
    }

    bool isCapture() const override { return m_inner->isCapture(); }
    std::string cardName() const override { return m_inner->cardName(); }
    std::vector<V4l2Format> formats() override { return m_inner->formats(); }
    bool setFormat(const V4l2Format& format) override { return m_inner->setFormat(format); }
    bool startStreaming() override { return m_inner->startStreaming(); }
    int dequeue(V4l2Buffer& buffer, int timeoutMs) override { return m_inner->dequeue(buffer, timeoutMs); }
    bool requeue(const V4l2Buffer& buffer) override { return m_inner->requeue(buffer); }
    void stopStreaming() override { m_inner->stopStreaming(); }
    // Must be forwarded: the base class version would answer false even after an EBUSY refusal.
    bool deviceBusy() const override { return m_inner->deviceBusy(); }

private:
    std::unique_ptr<V4l2Device> m_inner;
    std::string m_path;
    DeviceUseWatch& m_watch;
};

} // namespace

std::unique_ptr<V4l2Device> WatchedV4l2Backend::open(const std::string& path)
{
    m_watch.noteOwnOpen(path);
    std::unique_ptr<V4l2Device> device = m_inner.open(path);
    if (!device) {
        m_watch.noteOwnOpenFailed(path);
        return nullptr;
    }
    return std::make_unique<WatchedDevice>(std::move(device), path, m_watch);
}

} // namespace platform
