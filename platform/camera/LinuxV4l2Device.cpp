/*
 * Drives camera nodes through the V4L2 streaming ioctls with memory-mapped buffers. The backend
 * finds the /dev/videoN nodes and opens one as a device; a caller picks an entry of formats(),
 * passes it to setFormat and then calls startStreaming, which maps the driver's buffers and queues
 * them. From there each buffer circulates: dequeue lends it as a pointer into the mapping and
 * requeue hands it back to be filled again. stopStreaming removes the mappings, so a lent pointer
 * must not be used after it.
 */
#include "V4l2Device.h"

#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

// A signal can interrupt an ioctl with EINTR, which says nothing about the device, so the call is
// repeated. On return errno belongs to the last attempt, which the callers rely on when they test
// for EBUSY or EAGAIN.
int xioctl(int fd, unsigned long request, void* arg)
{
    int result;
    do {
        result = ioctl(fd, request, arg);
    } while (result == -1 && errno == EINTR);
    return result;
}

class LinuxV4l2Device : public V4l2Device {
public:
    explicit LinuxV4l2Device(int fd) : m_fd(fd)
    {
        v4l2_capability caps{};
        // If the query fails, m_capture stays false and the node simply counts as no camera.
        if (xioctl(m_fd, VIDIOC_QUERYCAP, &caps) == 0) {
            // capabilities covers the whole physical device, device_caps just this node. A
            // webcam's metadata node can share the former with its video node, so device_caps
            // decides whenever the driver fills it in.
            const uint32_t deviceCaps =
                (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
            m_capture = (deviceCaps & V4L2_CAP_VIDEO_CAPTURE) && (deviceCaps & V4L2_CAP_STREAMING);
            m_card = reinterpret_cast<const char*>(caps.card);
        }
    }
    ~LinuxV4l2Device() override
    {
        // Has to precede close, because switching the stream off and freeing the buffers still
        // need the descriptor.
        stopStreaming();
        close(m_fd);
    }

    bool isCapture() const override { return m_capture; }
    std::string cardName() const override { return m_card; }
    bool deviceBusy() const override { return m_busy; }

    std::vector<V4l2Format> formats() override
    {
        std::vector<V4l2Format> result;
        v4l2_fmtdesc desc{};
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The driver ends each enumeration by refusing the first index past its list.
        for (desc.index = 0; xioctl(m_fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
            v4l2_frmsizeenum size{};
            size.pixel_format = desc.pixelformat;
            for (size.index = 0; xioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
                // Stepwise ranges are offered at their largest size only.
                const bool discrete = size.type == V4L2_FRMSIZE_TYPE_DISCRETE;
                const int width = discrete ? size.discrete.width : size.stepwise.max_width;
                const int height = discrete ? size.discrete.height : size.stepwise.max_height;
                addIntervals(result, desc.pixelformat, width, height);
                if (!discrete)
                    break;
            }
        }
        return result;
    }

    bool setFormat(const V4l2Format& wanted) override
    {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = wanted.width;
        format.fmt.pix.height = wanted.height;
        format.fmt.pix.pixelformat = wanted.pixelFormat;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        const int result = xioctl(m_fd, VIDIOC_S_FMT, &format);
        // Set anew on each attempt, and read before another call can overwrite errno.
        m_busy = result != 0 && errno == EBUSY;
        // The driver may adjust a format it cannot do and still report success, for example
        // 640x480 for a wanted 1280x720. Accepting that would make the caller read frames at the
        // wrong size.
        if (result != 0 || format.fmt.pix.pixelformat != wanted.pixelFormat ||
            int(format.fmt.pix.width) != wanted.width || int(format.fmt.pix.height) != wanted.height)
            return false;
        if (wanted.fps > 0) {
            v4l2_streamparm parm{};
            parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            // The rate is given as seconds per frame. Scaling by 1000 keeps fractions of a rate:
            // 7.5 fps becomes 1000/7500.
            parm.parm.capture.timeperframe.numerator = 1000;
            parm.parm.capture.timeperframe.denominator = static_cast<uint32_t>(wanted.fps * 1000);
            xioctl(m_fd, VIDIOC_S_PARM, &parm); // a refused rate still streams at the device's own
        }
        return true;
    }

    bool startStreaming() override
    {
        v4l2_requestbuffers request{};
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        // The driver may grant another count than asked and writes it back. At least two are
        // needed, so that one can be filled while another is lent.
        if (xioctl(m_fd, VIDIOC_REQBUFS, &request) != 0 || request.count < 2) {
            m_busy = errno == EBUSY;
            return false;
        }
        for (uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (xioctl(m_fd, VIDIOC_QUERYBUF, &buffer) != 0)
                return fail();
            void* start =
                mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, buffer.m.offset);
            if (start == MAP_FAILED)
                return fail();
            // Recorded before queueing, so that fail() also unmaps this buffer if the next call is
            // refused. Pushing in index order makes the position in m_maps the driver's buffer
            // index.
            m_maps.push_back({start, buffer.length});
            if (xioctl(m_fd, VIDIOC_QBUF, &buffer) != 0)
                return fail();
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(m_fd, VIDIOC_STREAMON, &type) != 0) {
            // Must come before fail(), whose own calls can change errno.
            m_busy = errno == EBUSY;
            return fail();
        }
        m_streaming = true;
        return true;
    }

    // Returns 1 with a lent buffer, 0 when there is no usable frame this time and -1 when the
    // device can no longer deliver.
    int dequeue(V4l2Buffer& out, int timeoutMs) override
    {
        if (!m_streaming)
            return -1;
        pollfd pfd{m_fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, timeoutMs);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            return 0;
        if (ready < 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return -1;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (xioctl(m_fd, VIDIOC_DQBUF, &buffer) != 0)
            return errno == EAGAIN ? 0 : -1;
        if (buffer.index >= m_maps.size())
            return -1;
        out.index = static_cast<int>(buffer.index);
        out.data = static_cast<const uint8_t*>(m_maps[buffer.index].start);
        // Never reaches past the mapping, whatever the driver reports as used.
        out.size = std::min<size_t>(buffer.bytesused, m_maps[buffer.index].length);
        // A damaged or empty frame goes straight back. Keeping it would leave the driver one
        // buffer fewer each time, until none is left to fill.
        if ((buffer.flags & V4L2_BUF_FLAG_ERROR) || out.size == 0)
            return requeue(out) ? 0 : -1;
        return 1;
    }

    bool requeue(const V4l2Buffer& lent) override
    {
        // After a stop the index would name a buffer that no longer exists.
        if (!m_streaming || lent.index < 0 || static_cast<size_t>(lent.index) >= m_maps.size())
            return false;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = static_cast<uint32_t>(lent.index);
        return xioctl(m_fd, VIDIOC_QBUF, &buffer) == 0;
    }

    void stopStreaming() override
    {
        if (m_streaming) {
            int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(m_fd, VIDIOC_STREAMOFF, &type);
            m_streaming = false;
        }
        for (const Map& map : m_maps)
            munmap(map.start, map.length);
        if (!m_maps.empty()) {
            // A count of zero frees the driver's buffers. It follows the unmapping because a
            // driver may refuse while mappings remain, and buffers left allocated can block a
            // later setFormat.
            v4l2_requestbuffers request{};
            request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            request.memory = V4L2_MEMORY_MMAP;
            xioctl(m_fd, VIDIOC_REQBUFS, &request);
        }
        m_maps.clear();
    }

private:
    struct Map {
        void* start;
        size_t length;
    };

    bool fail()
    {
        stopStreaming();
        return false;
    }

    void addIntervals(std::vector<V4l2Format>& out, uint32_t pixelFormat, int width, int height)
    {
        v4l2_frmivalenum interval{};
        interval.pixel_format = pixelFormat;
        interval.width = width;
        interval.height = height;
        bool any = false;
        for (interval.index = 0; xioctl(m_fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
            // Continuous and stepwise ranges count at their fastest rate.
            const v4l2_fract& f =
                interval.type == V4L2_FRMIVAL_TYPE_DISCRETE ? interval.discrete : interval.stepwise.min;
            // The rate is the inverse of the interval: 1/30 s gives 30 fps. A zero numerator would
            // divide by zero and is left out.
            if (f.numerator > 0)
                out.push_back({pixelFormat, width, height, double(f.denominator) / f.numerator});
            any = true;
            if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE)
                break;
        }
        // A size without listed intervals is still offered, with rate 0, which setFormat takes as
        // leaving the rate alone.
        if (!any)
            out.push_back({pixelFormat, width, height, 0});
    }

    int m_fd;
    bool m_capture = false;
    bool m_streaming = false;
    bool m_busy = false;
    std::string m_card;
    std::vector<Map> m_maps;
};

class LinuxV4l2Backend : public V4l2Backend {
public:
    std::vector<std::string> nodes() override
    {
        std::vector<int> numbers;
        if (DIR* dir = opendir("/dev")) {
            while (dirent* entry = readdir(dir)) {
                int number = -1;
                char tail = 0;
                // The extra %c rejects trailing text: "video0" converts one item and passes,
                // "video0x" converts two and does not.
                if (std::sscanf(entry->d_name, "video%d%c", &number, &tail) == 1 && number >= 0)
                    numbers.push_back(number);
            }
            closedir(dir);
        }
        // readdir has no useful order, and sorting numbers rather than names puts video2 before
        // video10.
        std::sort(numbers.begin(), numbers.end());
        std::vector<std::string> paths;
        for (int number : numbers)
            paths.push_back("/dev/video" + std::to_string(number));
        return paths;
    }

    std::unique_ptr<V4l2Device> open(const std::string& path) override
    {
        // O_NONBLOCK lets dequeue get EAGAIN instead of hanging in the driver; O_CLOEXEC keeps
        // programs we launch from inheriting the open camera.
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        return std::make_unique<LinuxV4l2Device>(fd);
    }
};

} // namespace

V4l2Backend& linuxV4l2Backend()
{
    static LinuxV4l2Backend backend;
    return backend;
}

} // namespace platform
