/*
 * Drives a LocalSocketServer and a LocalListener over real Unix sockets from a single thread.
 * Clients connect and send first, the kernel holds their bytes, and a later handleReady() call
 * takes them in, on a clock the tests move by hand. Results are judged by the requests the handler
 * recorded, by pendingCount() and by whether a client's own socket reads as closed.
 */
#include "LocalSocket.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

// connect() returns once the kernel has queued the connection, so a client can connect and send
// before the server accepts it.
int connectClient(const std::string& path)
{
    sockaddr_un address;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!localAddress(path, &address) ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An open connection with nothing to read gives EAGAIN; end of file gives 0 and a reset gives
// another error, and both count as hung up.
bool hungUp(int fd)
{
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN);
}

// A server of four-byte requests on a clock the test moves; handleReady() is called by hand.
struct Fixture {
    // The framer's subtraction is unsigned, so requests must not exceed four bytes: three received
    // ask for 1 more, four give 0, five would wrap to a huge number.
    explicit Fixture(std::size_t maxPending = 8)
        : server([](const std::string& got) { return std::optional<std::size_t>(4 - got.size()); },
                 [this](int, const std::string& request) {
                     requests.push_back(request);
                     now += handlerTime;
                 },
                 {1000ms, maxPending, [this] { return now; }})
    {
        std::string error;
        EXPECT_EQ(server.listen(dir.file("s"), &error), ListenResult::Listening) << error;
    }
    int client(const char* bytes)
    {
        const int fd = connectClient(dir.file("s"));
        EXPECT_EQ(::send(fd, bytes, std::strlen(bytes), MSG_NOSIGNAL),
                  static_cast<ssize_t>(std::strlen(bytes)));
        fds.push_back(fd);
        return fd;
    }
    ~Fixture()
    {
        for (const int fd : fds)
            ::close(fd);
    }

    test::TempDir dir;
    std::chrono::steady_clock::time_point now{};
    std::chrono::milliseconds handlerTime{0};
    std::vector<std::string> requests;
    std::vector<int> fds;
    // Declared last so that it is destroyed first, while the clock and request list its callbacks
    // use still exist.
    LocalSocketServer server;
};

TEST(LocalSocketTest, ARequestHasOneDeadlineForAllOfIt)
{
    Fixture f;
    const int trickler = f.client("a");
    f.server.handleReady();
    // Every byte comes well within a second of the one before, but the whole takes longer.
    for (const char* byte : {"b", "c"}) {
        // Accepted at 0 ms, the client has until 1000 ms; "b" comes at 600 and "c" at 1200, too
        // late. A deadline renewed by each byte would have reached 1600.
        f.now += 600ms;
        ASSERT_EQ(::send(trickler, byte, 1, MSG_NOSIGNAL), 1);
        f.server.handleReady();
    }
    EXPECT_TRUE(hungUp(trickler));
    EXPECT_EQ(f.server.pendingCount(), 0u);

    // Time spent in handlers is not charged to the clients waiting meanwhile.
    f.handlerTime = 5000ms;
    const int waiting = f.client("x");
    f.client("done");
    f.server.handleReady();
    ASSERT_EQ(f.requests, std::vector<std::string>{"done"});
    ASSERT_EQ(::send(waiting, "yz", 2, MSG_NOSIGNAL), 2);
    ASSERT_EQ(::send(waiting, "w", 1, MSG_NOSIGNAL), 1);
    f.server.handleReady();
    EXPECT_EQ(f.requests, (std::vector<std::string>{"done", "xyzw"}));
}

TEST(LocalSocketTest, TheOldestPendingClientMakesRoomForANewOne)
{
    Fixture f(2);
    const int first = f.client("1");
    f.server.handleReady();
    const int second = f.client("2");
    const int third = f.client("3");
    f.server.handleReady();
    EXPECT_TRUE(hungUp(first));
    EXPECT_FALSE(hungUp(second));
    EXPECT_FALSE(hungUp(third));
    EXPECT_EQ(f.server.pendingCount(), 2u);
}

// A flood of clients that connect and say nothing must not push out one that sent its whole
// request at once.
TEST(LocalSocketTest, AFloodOfSilentClientsDoesNotLoseAWholeRequest)
{
    Fixture f(4);
    f.client("");
    f.client("go!!");
    for (int i = 0; i < 40; ++i)
        f.client("");
    f.server.handleReady();
    EXPECT_EQ(f.requests, std::vector<std::string>{"go!!"});
    EXPECT_LE(f.server.pendingCount(), 4u);

    // A flood of whole requests is served in the order it came, some rounds at a time.
    Fixture g(4);
    std::vector<std::string> sent;
    for (int i = 0; i < 30; ++i) {
        // The numbers 1000 to 1029 are four characters each and all distinct, so the final
        // comparison checks order as well as count.
        sent.push_back(std::to_string(1000 + i));
        g.client(sent.back().c_str());
    }
    for (int round = 0; round < 30 && g.requests.size() < sent.size(); ++round)
        g.server.handleReady();
    EXPECT_EQ(g.requests, sent);
}

TEST(LocalSocketTest, ClosingLeavesASocketFileThatIsNoLongerOurs)
{
    test::TempDir dir;
    const std::string path = dir.file("s");
    std::string error;
    LocalListener first;
    ASSERT_EQ(first.listen(path, &error), ListenResult::Listening) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The temporary listener is destroyed within this statement; the unlink below succeeds only if
    // that left the first listener's file in place.
    EXPECT_EQ(LocalListener().listen(path, &error), ListenResult::InUse);

    // With the file gone, the second listener can bind the same path while the first still holds
    // its old descriptor.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    LocalListener second;
    ASSERT_EQ(second.listen(path, &error), ListenResult::Listening) << error;
    first.close();
    const int fd = connectClient(path);
    EXPECT_GE(fd, 0) << "the second server's socket is gone";
    ::close(fd);
}

} // namespace
} // namespace platform
