/*
 * Replays camera nodes from recorded descriptions behind the V4l2Device interface. Each opened
 * device copies its node, parses the format listing, paces frames at the chosen rate and lends
 * them from four slots until they are requeued. Chosen formats and frame counts are kept in the
 * backend by path and under its lock, so a test can read them while a capture thread runs and
 * after the device is gone. The backend must outlive its devices, which refer back to it.
 */
#include "RecordedV4l2Device.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace platform {

// Format and size lines only update the current state; each interval line then adds one entry with
// the format and size last seen.
std::vector<V4l2Format> parseV4l2CtlFormats(const std::string& listing)
{
    std::vector<V4l2Format> formats;
    std::istringstream lines(listing);
    std::string line;
    uint32_t pixelFormat = 0;
    int width = 0, height = 0;
    while (std::getline(lines, line)) {
        const size_t quote = line.find('\'');
        // Matches lines such as "[0]: 'YUYV'". The length check makes sure that four code
        // characters and a closing quote follow the first quote.
        if (line.find("]: '") != std::string::npos && quote + 5 < line.size()) {
            const std::string code = line.substr(quote + 1, 4);
            pixelFormat = fourcc(code[0], code[1], code[2], code[3]);
            continue;
        }
        if (line.find("Size: Discrete") != std::string::npos) {
            std::sscanf(line.c_str() + line.find("Discrete") + 8, " %dx%d", &width, &height);
            continue;
        }
        const size_t open = line.find('(');
        if (line.find("Interval:") != std::string::npos && open != std::string::npos) {
            double fps = 0;
            // In "Interval: Discrete 0.033s (30.000 fps)" the number after the parenthesis is
            // read, giving 30.
            if (std::sscanf(line.c_str() + open + 1, "%lf fps", &fps) == 1)
                formats.push_back({pixelFormat, width, height, fps});
        }
    }
    return formats;
}

class RecordedV4l2Device : public V4l2Device {
public:
    // A path that names no file leaves m_fd at -1, and the device replays all the same.
    RecordedV4l2Device(RecordedV4l2Backend& owner, const RecordedNode& node)
        : m_owner(owner), m_node(node), m_fd(::open(node.path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~RecordedV4l2Device() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isCapture() const override { return m_node.capture; }
    std::string cardName() const override { return m_node.card; }
    std::vector<V4l2Format> formats() override { return parseV4l2CtlFormats(m_node.formatListing); }
    bool setFormat(const V4l2Format& format) override
    {
        if (m_node.refuseFormat || m_node.busy)
            return false;
        m_format = format;
        std::lock_guard<std::mutex> guard(m_owner.m_lock);
        m_owner.m_chosen[m_node.path] = format;
        return true;
    }
    bool startStreaming() override
    {
        // Makes the first frame ready at once.
        m_due = std::chrono::steady_clock::now();
        m_streaming = !m_node.refuseStreaming;
        return m_streaming;
    }
    int dequeue(V4l2Buffer& buffer, int timeoutMs) override
    {
        if (!m_streaming)
            return -1;
        {
            std::lock_guard<std::mutex> guard(m_owner.m_lock);
            // The count belongs to the path, not to this device, so a node that reached its limit
            // also fails when opened again.
            if (m_node.failAfterFrames >= 0 && m_owner.m_reads[m_node.path] >= m_node.failAfterFrames)
                return -1;
        }
        const int slot = freeSlot();
        if ((!m_node.frame && !m_node.lentFrame) || slot < 0) {
            // Like a camera that never delivers, or one whose buffers are all lent: the wait runs out.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 20)));
            return 0;
        }
        // Frames come at the format's rate; the ones nobody took meanwhile wait in the device's
        // buffers, and only as many as it has.
        const std::chrono::microseconds period(m_format.fps > 0 ? static_cast<long>(1e6 / m_format.fps)
                                                                : 33333);
        const auto now = std::chrono::steady_clock::now();
        // Limits the backlog to four frames. At 30 fps a period is 33333 us; once m_due lies more
        // than 133332 us back it moves to 99999 us back, which leaves frames due 3, 2, 1 and 0
        // periods ago.
        if (m_due < now - kSlots * period)
            m_due = now - (kSlots - 1) * period;
        if (m_due > now + std::chrono::milliseconds(timeoutMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            return 0;
        }
        std::this_thread::sleep_until(m_due);
        m_due += period;
        // Frames from lentFrame stay in their owner's memory, and the slot then only tracks the
        // loan.
        const std::vector<uint8_t>* bytes = &m_slots[slot];
        if (m_node.lentFrame)
            bytes = m_node.lentFrame(m_format);
        else
            m_slots[slot] = m_node.frame(m_format);
        m_lent[slot] = true;
        buffer = {slot, bytes->data(), bytes->size()};
        std::lock_guard<std::mutex> guard(m_owner.m_lock);
        ++m_owner.m_reads[m_node.path];
        return 1;
    }
    bool requeue(const V4l2Buffer& buffer) override
    {
        // Refuses a slot that is not lent, so returning a buffer twice shows up as a failure.
        if (!m_streaming || buffer.index < 0 || buffer.index >= kSlots || !m_lent[buffer.index])
            return false;
        m_lent[buffer.index] = false;
        return true;
    }
    void stopStreaming() override { m_streaming = false; }
    bool deviceBusy() const override { return m_node.busy; }

private:
    static constexpr int kSlots = 4; // as many buffers as a real device is given
    int freeSlot() const
    {
        for (int i = 0; i < kSlots; ++i) {
            if (!m_lent[i])
                return i;
        }
        return -1;
    }

    RecordedV4l2Backend& m_owner;
    RecordedNode m_node;
    V4l2Format m_format;
    bool m_streaming = false;
    int m_fd;
    std::chrono::steady_clock::time_point m_due; // when the next frame is ready
    std::vector<uint8_t> m_slots[kSlots];
    bool m_lent[kSlots] = {};
};

std::vector<std::string> RecordedV4l2Backend::nodes()
{
    std::vector<std::string> paths;
    for (const RecordedNode& node : m_nodes)
        paths.push_back(node.path);
    return paths;
}

std::unique_ptr<V4l2Device> RecordedV4l2Backend::open(const std::string& path)
{
    for (const RecordedNode& node : m_nodes) {
        if (node.path == path)
            return std::make_unique<RecordedV4l2Device>(*this, node);
    }
    return nullptr;
}

V4l2Format RecordedV4l2Backend::chosenFormat(const std::string& path) const
{
    // Devices write these maps from the capture thread.
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_chosen.find(path);
    return it == m_chosen.end() ? V4l2Format{} : it->second;
}

int RecordedV4l2Backend::framesDelivered(const std::string& path) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_reads.find(path);
    return it == m_reads.end() ? 0 : it->second;
}

} // namespace platform
