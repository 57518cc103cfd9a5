/*
 * Runs a real port on a background thread and reaches it through the client functions and through
 * raw sockets. SetUp() opens the port but leaves its loop idle, so a test can queue messages or
 * change the peer check before startServer(). The handler runs on the server thread and records
 * under a mutex what it receives; tests read a copy of that record.
 */
#include "MessagePort.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// A port served on its own thread; records what it was given.
class PortFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_runtime.path();
        // The result depends on the request, so a test can tell that the reply belongs to its own
        // message.
        m_server = std::make_unique<MessagePortServer>([this](const PortMessage& m) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.push_back(m);
            return static_cast<std::int64_t>(m.message) + static_cast<std::int64_t>(m.wParam);
        });
        std::string error;
        ASSERT_TRUE(m_server->open(&error)) << error;
    }
    void TearDown() override
    {
        // The thread has to be joined before the server goes away, since run() still uses its
        // members and descriptors.
        stopServer();
        m_server.reset();
    }
    void startServer()
    {
        m_thread = std::thread([this] { m_server->run(); });
    }
    void stopServer()
    {
        // Lets a test stop the server itself; the second call from TearDown() then does nothing.
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }
    std::vector<PortMessage> received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

    test::ScopedRuntimeDir m_runtime;
    std::string m_dir;
    std::unique_ptr<MessagePortServer> m_server;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<PortMessage> m_received;
};

TEST_F(PortFixture, SocketIsPrivateAndNamedAfterTheHandle)
{
    const std::string path = portPath(m_server->handle());
    ASSERT_EQ(path.rfind(m_dir + "/lumo-port-", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Destroying the server is what removes the socket file. TearDown() later resets an empty
    // pointer, which is harmless.
    m_server.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PortFixture, PostsArriveInOrderAndSendsReturnTheResult)
{
    startServer();
    // The length is given because the bytes contain a zero: without it the string would end after
    // "1.0", at 3 bytes instead of 6.
    PortMessage withData{kWmCopyData, 1035, 123, true, std::string("1.0\0.2", 6)};
    ASSERT_TRUE(portPost(m_server->handle(), {kWmUser + 11, 77, 0, false, {}}));
    ASSERT_TRUE(portPost(m_server->handle(), withData));
    // Sent last and waited for, so the three messages can be counted without a sleep.
    const auto result = portSend(m_server->handle(), {kWmUser + 12, 5, -3, false, {}});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, kWmUser + 12 + 5);

    const auto got = received();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, kWmUser + 11);
    EXPECT_EQ(got[0].wParam, 77u);
    EXPECT_FALSE(got[0].hasData);
    EXPECT_EQ(got[1].message, kWmCopyData);
    EXPECT_EQ(got[1].lParam, 123);
    EXPECT_TRUE(got[1].hasData);
    EXPECT_EQ(got[1].data, withData.data);
    EXPECT_EQ(got[2].lParam, -3);
}

TEST_F(PortFixture, UnreachableOrOversizedMessagesFail)
{
    startServer();
    EXPECT_FALSE(portPost(0, {kWmUser, 0, 0, false, {}}));
    EXPECT_FALSE(portSend(m_server->handle() + 1, {kWmUser, 0, 0, false, {}}).has_value());
    // One byte over the limit: writeMessage() refuses it before sending even the header, so the
    // handler sees nothing.
    PortMessage huge{kWmCopyData, 0, 0, true, std::string(kMaxPortPayload + 1, 'x')};
    EXPECT_FALSE(portSend(m_server->handle(), huge).has_value());
    EXPECT_TRUE(received().empty());
}

TEST_F(PortFixture, StopEndsTheLoopAndLocalPostsAreHandled)
{
    // Queued before the loop exists. The eventfd stays raised, so the first poll() returns at
    // once, and the queue is drained before the socket is served, which puts this message first.
    m_server->postToSelf({kWmUser + 15, 0, 0, false, {}});
    startServer();
    // The loop serves outside messages and its own queue alike.
    ASSERT_TRUE(portSend(m_server->handle(), {kWmUser + 10, 0, 0, false, {}}).has_value());
    stopServer();
    const auto got = received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, kWmUser + 15);
}

TEST_F(PortFixture, RefusedPeersAreNotServed)
{
    // Replaced before the thread starts, so the loop never reads the check while it is being
    // changed.
    m_server->setPeerCheck([](uid_t) { return false; });
    startServer();
    EXPECT_FALSE(portSend(m_server->handle(), {kWmUser, 0, 0, false, {}}).has_value());
    EXPECT_TRUE(received().empty());
}

TEST_F(PortFixture, AnotherUserIsRefusedEvenWhenTheSocketIsOpenToAll)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "needs root to act as another user";
    startServer();
    const std::string path = portPath(m_server->handle());
    // With directory and socket open to everyone, file permissions no longer keep the child out
    // and only the uid check can refuse it.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

    // Everything the child needs is prepared before fork: it only makes system calls.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // A complete 32-byte header in little-endian order: the magic, then flag 1 to ask for a
    // result. The zeros that follow announce no payload.
    const unsigned char frame[32] = {0x31, 0x50, 0x4d, 0x4c, 1};
    const uid_t uid = nobody->pw_uid;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Exit codes tell the parent what happened: 0 no answer, 1 answered, 2 could not change user,
    // 3 could not connect. _exit() skips the exit handlers inherited from the test process.
    if (child == 0) {
        if (::setuid(uid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        std::int64_t result = 0;
        const bool answered = ::send(fd, frame, sizeof frame, MSG_NOSIGNAL) == sizeof frame &&
                              ::recv(fd, &result, sizeof result, 0) == sizeof result;
        ::_exit(answered ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(received().empty());
}

// Connects to the port and sends `bytes` of a message's start, then nothing more.
int connectAndStall(const std::string& path, std::size_t bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // Holds just the magic, so `bytes` must not exceed 4. With 0 the client connects and says
    // nothing.
    const unsigned char start[4] = {0x31, 0x50, 0x4d, 0x4c};
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, start, bytes, MSG_NOSIGNAL) != static_cast<ssize_t>(bytes)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(PortFixture, SilentClientsDoNotHoldUpOthers)
{
    startServer();
    std::vector<int> silent;
    for (int i = 0; i < 10; ++i) {
        // Five clients send nothing and five send a single byte, so both an empty and a started
        // header are left hanging.
        silent.push_back(connectAndStall(portPath(m_server->handle()), i % 2));
        ASSERT_GE(silent.back(), 0);
    }
    // Waiting out the one-second limit of ten clients in turn would take about 10 seconds, twice
    // the default time-out of portSend().
    const auto result = portSend(m_server->handle(), {kWmUser + 1, 1, 0, false, {}});
    for (const int fd : silent)
        ::close(fd);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, kWmUser + 1 + 1);
}

TEST_F(PortFixture, ATricklingClientDoesNotHoldUpOthers)
{
    startServer();
    // A byte well within any per-read time-out, but the message is never done.
    const int trickler = connectAndStall(portPath(m_server->handle()), 1);
    ASSERT_GE(trickler, 0);
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread trickle([&] {
        std::unique_lock<std::mutex> lock(mutex);
        const char byte = 0;
        // The first byte and at most 30 more make 31, one short of the 32-byte header, so the
        // message can never become complete.
        for (int i = 0; i < 30 && !done; ++i) {
            wake.wait_for(lock, std::chrono::milliseconds(800), [&] { return done; });
            // Fails once the server has dropped the connection, which ends the loop early.
            if (::send(trickler, &byte, 1, MSG_NOSIGNAL) != 1)
                break;
        }
    });
    const auto result = portSend(m_server->handle(), {kWmUser + 2, 2, 0, false, {}});
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Changed under the mutex, so the notification cannot slip in between the thread's check
        // of done and its wait.
        done = true;
    }
    wake.notify_all();
    // Joined before the descriptor is closed, so the thread cannot send on a number that no longer
    // belongs to it.
    trickle.join();
    ::close(trickler);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, kWmUser + 2 + 2);
}

} // namespace
} // namespace platform
