#include "WindowNames.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

TEST(WindowNames, FindsALivePortByNameAndForgetsItWhenWithdrawnOrGone)
{
    test::ScopedRuntimeDir runtime;
    auto server = std::make_unique<MessagePortServer>([](const PortMessage&) { return 0; });
    ASSERT_TRUE(server->open());
    const std::string title = "Tavrin Lumo";
    EXPECT_EQ(findWindow(title), 0u);
    ASSERT_TRUE(publishWindowName(title, server->handle()));
    EXPECT_EQ(findWindow(title), server->handle());
    EXPECT_EQ(findWindow("_TAVRINQUIKORA_WINDOW_CLASS_NAME_"), 0u);

    // Withdrawing with another handle leaves the name alone.
    withdrawWindowName(title, server->handle() + 1);
    EXPECT_EQ(findWindow(title), server->handle());

    // A port that died without withdrawing its name is not found.
    const PortHandle old = server->handle();
    server.reset();
    // The name's file still exists here; the lookup fails because nothing accepts connections for
    // the old handle.
    EXPECT_EQ(findWindow(title), 0u);
    withdrawWindowName(title, old);
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
}

TEST(WindowNames, RefusesNamesThatCannotBeFiles)
{
    test::ScopedRuntimeDir runtime;
    // No port has handle 5. Publishing does not check that one answers, so only the name decides
    // these results.
    EXPECT_FALSE(publishWindowName("", 5));
    EXPECT_FALSE(publishWindowName(std::string(kMaxWindowNameLength + 1, 'a'), 5));
    // Slashes and dots are turned into hex digits, so the file stays inside the directory.
    EXPECT_TRUE(publishWindowName("../../etc/passwd", 5));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(runtime.path()), {}), 1);
}

std::string nameFile(const std::string& runtime, const std::string& name)
{
    std::string path = runtime + "/lumo-window-";
    char hex[3];
    for (unsigned char c : name) {
        std::snprintf(hex, sizeof hex, "%02x", c);
        path += hex;
    }
    return path;
}

// Runs `call` on its own thread and says whether it came back within a generous limit;
// `release` then frees a call that got stuck so the thread can be joined either way.
template <typename T> bool returnsInTime(std::future<T>& call, const std::function<void()>& release)
{
    const bool ready = call.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    release();
    call.wait();
    return ready;
}

// A port whose queue of connections is full: it listens but never accepts.
class StuckPort {
public:
    explicit StuckPort(PortHandle handle) : m_path(portPath(handle))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_path.c_str());
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, 0), 0);
        for (int i = 0; i < 16; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            m_clients.push_back(fd);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                break; // the queue is full now
        }
    }
    ~StuckPort() { release(); }
    // Closing the listener wakes everyone still waiting to connect.
    void release()
    {
        for (int fd : m_clients)
            ::close(fd);
        m_clients.clear();
        if (m_listener >= 0) {
            ::close(m_listener);
            ::unlink(m_path.c_str());
            m_listener = -1;
        }
    }

private:
    std::string m_path;
    int m_listener = -1;
    std::vector<int> m_clients;
};

TEST(WindowNames, APortThatDoesNotAcceptIsGivenUpOnWithinTheTimeOut)
{
    test::ScopedRuntimeDir runtime;
    const PortHandle handle = 0x7a11;
    StuckPort stuck(handle);
    ASSERT_TRUE(publishWindowName("stuck", handle));

    auto probe =
        std::async(std::launch::async, [] { return findWindow("stuck", std::chrono::milliseconds(100)); });
    ASSERT_TRUE(returnsInTime(probe, [&] { stuck.release(); }));
    EXPECT_EQ(probe.get(), 0u);

    StuckPort again(handle);
    auto later = std::async(std::launch::async, [] {
        for (int i = 0; i < 100; ++i)
            postToWindowLater("stuck", {kWmUser, 1, 1, false, {}});
    });
    EXPECT_TRUE(returnsInTime(later, [&] { again.release(); }));
    withdrawWindowName("stuck", handle);
}

TEST(WindowNames, AFifoOrFolderPlantedAtANameNeverHangsAndIsTreatedAsNoName)
{
    enum class Plant { Fifo, Folder };
    struct Case {
        const char* what;
        Plant plant;
        const char* suffix; // appended to the name's file
        bool publishes;
    };
    const Case cases[] = {
        {"FIFO at the name", Plant::Fifo, "", true},
        {"folder at the name", Plant::Folder, "", false},
        {"FIFO at the old temporary name", Plant::Fifo, ".new", true},
        {"folder at the old temporary name", Plant::Folder, ".new", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedRuntimeDir runtime;
        MessagePortServer server([](const PortMessage&) { return 0; });
        ASSERT_TRUE(server.open());
        const std::string planted = nameFile(runtime.path(), "planted") + c.suffix;
        ASSERT_EQ(c.plant == Plant::Fifo ? ::mkfifo(planted.c_str(), 0600) : ::mkdir(planted.c_str(), 0700),
                  0);
        // Opening the FIFO for both ends lets a reader or writer stuck on it go on.
        const auto release = [&] {
            const int fd = ::open(planted.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        };

        auto found = std::async(std::launch::async, [] { return findWindow("planted"); });
        ASSERT_TRUE(returnsInTime(found, release));
        EXPECT_EQ(found.get(), 0u);

        auto published = std::async(std::launch::async, [&] {
            std::string error;
            const bool ok = publishWindowName("planted", server.handle(), &error);
            EXPECT_EQ(ok, error.empty()) << error;
            return ok;
        });
        ASSERT_TRUE(returnsInTime(published, release));
        EXPECT_EQ(published.get(), c.publishes);
        EXPECT_EQ(findWindow("planted"), c.publishes ? server.handle() : 0u);

        auto withdrawn =
            std::async(std::launch::async, [&] { withdrawWindowName("planted", server.handle()); });
        ASSERT_TRUE(returnsInTime(withdrawn, release));
        std::filesystem::remove(planted);
        EXPECT_EQ(findWindow("planted"), 0u);
    }
}

} // namespace
} // namespace platform
