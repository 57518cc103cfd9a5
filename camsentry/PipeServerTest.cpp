/*
 * Runs real servers on sockets in temporary directories and talks to them as a client would.
 * RunningServer listens when constructed, serves on its own thread after start() and is stopped by
 * a byte in its stop pipe. The tests cover the reply format, peer checks, silent clients, stale
 * socket files and the mapping of pipe names to paths. One test forks to act as another user and
 * is skipped without root.
 */
#include "PipeServer.h"

#include "ServiceChild.h"
#include "TestFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <pwd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace camsentry {
namespace {

using platform::test::TempDir;

// Returns a connected descriptor that the caller closes, or -1. The flags are added to the socket
// type; with SOCK_NONBLOCK a full accept queue makes connect fail at once instead of waiting. The
// path is a plain C string so that a forked child can call this without allocating.
int connectTo(const char* path, int flags = 0)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    // After five seconds of silence recv fails, so a server that never answers cannot hang the
    // test.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    return fd;
}

std::string expectedReply(const std::string& shown)
{
    std::string reply = "Hello! [" + shown + "]";
    // The padding is part of the expected value, so a comparison checks the reply's length and its
    // zero bytes as well as the text.
    reply.resize(PipeServer::kReplySize, '\0');
    return reply;
}

// A server with its thread and stop pipe. Listening and serving are separate steps, so a test can
// replace the peer check before any client is handled, or leave the server listening without a
// thread.
struct RunningServer {
    explicit RunningServer(const std::string& socketPath) : server(console)
    {
        std::string error;
        listening = server.listen(socketPath, &error);
        EXPECT_TRUE(listening) << error;
        EXPECT_EQ(::pipe(stopPipe), 0);
    }
    void start()
    {
        thread = std::thread([this] { served = server.serve(stopPipe[0]); });
    }
    ~RunningServer()
    {
        // A test that never called start() has no thread to stop or join.
        if (thread.joinable()) {
            EXPECT_EQ(::write(stopPipe[1], "x", 1), 1);
            thread.join();
        }
        // Comes after the join, when the serving thread no longer uses the socket.
        server.close();
        ::close(stopPipe[0]);
        ::close(stopPipe[1]);
    }

    RecordingConsole console;
    PipeServer server;
    bool listening = false;
    bool served = false;
    int stopPipe[2] = {-1, -1};
    std::thread thread;
};

TEST(PipeServerTest, AnswersEachClientWithTheGreeting)
{
    TempDir dir;
    const std::string path = dir.path() + "/tafslumo";
    RunningServer running(path);
    running.start();

    struct Case {
        std::string sent;
        std::string shown;
    };
    // In the last row 100 bytes are sent but the reply shows 80, as the rest goes unread.
    const Case cases[] = {
        {"abc", "abc"},
        {std::string("ab\0cd", 5), "ab"},              // the message is text up to its first zero
        {std::string(100, 'x'), std::string(80, 'x')}, // at most 80 bytes are read
    };
    for (const Case& c : cases) {
        EXPECT_EQ(greet(path, c.sent), expectedReply(c.shown));
    }

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PipeServerTest, ReplyIsCutToItsFixedSize)
{
    // 200 characters cannot fit: the 8 of "Hello! [" leave 171 for the message, at indexes 8 to
    // 178, and the closing bracket is cut off.
    const std::string reply = PipeServer::reply(std::string(200, 'y'));
    ASSERT_EQ(reply.size(), PipeServer::kReplySize);
    EXPECT_EQ(reply.substr(0, 8), "Hello! [");
    EXPECT_EQ(reply[178], 'y');
    EXPECT_EQ(reply[179], '\0');
}

TEST(PipeServerTest, HangsUpOnRefusedPeersAndGoesOnServing)
{
    TempDir dir;
    const std::string path = dir.path() + "/p";
    RunningServer running(path);
    bool refuse = true;
    // Captures the flag by reference, so the same running server first refuses and later serves.
    // It is installed before start(), while no other thread uses the server.
    running.server.setPeerCheck([&](uid_t peer) { return !refuse && peer == ::geteuid(); });
    running.start();

    // An empty answer means that the server hung up without a reply.
    EXPECT_EQ(greet(path, "abc"), "");
    refuse = false;
    EXPECT_EQ(greet(path, "abc"), expectedReply("abc"));
    EXPECT_NE(running.console.errText().find("Refused a pipe client of user"), std::string::npos);
}

TEST(PipeServerTest, RefusesAnotherUserByItsCredentials)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir dir;
    const std::string path = dir.path() + "/p";
    RunningServer running(path);
    running.start();
    // Open the way so that only the credential check stands between the user and the server.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // listen() made the socket with mode 0600, which would stop the other user at connect, before
    // the credential check is reached.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first: once the user id is dropped, the process may no longer
        // change its group.
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
            ::_exit(2);
        }
        // No allocation after fork in a threaded process.
        const int fd = connectTo(path.c_str());
        if (fd < 0) {
            ::_exit(3);
        }
        ::send(fd, "abc", 3, MSG_NOSIGNAL);
        char buffer[256];
        // Hung up on (a reset, as the message was never read) or answered.
        ::_exit(::recv(fd, buffer, sizeof(buffer), 0) <= 0 ? 0 : 1);
    }
    int status = 0;
    // Collects the child while the server is still running, as the child needs it to get its
    // answer or hang-up.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: no setuid, 3: no connect";
    EXPECT_EQ(greet(path, "abc"), expectedReply("abc")) << "root and the own user are served";
}

TEST(PipeServerTest, SilentClientsDoNotBlockTheNextOne)
{
    TempDir dir;
    const std::string path = dir.path() + "/p";
    RunningServer running(path);
    running.start();
    // Connecting must not wait for the server to get through the others.
    std::vector<int> silent;
    // Served strictly in turn, ten silent clients at one second each would take about 10 seconds.
    // greet() gives up after 5, so the reply below would then come back empty.
    for (int i = 0; i < 10; ++i) {
        silent.push_back(connectTo(path.c_str(), SOCK_NONBLOCK));
        ASSERT_GE(silent.back(), 0) << i;
    }
    EXPECT_EQ(greet(path, "next"), expectedReply("next"));
    for (const int fd : silent) {
        ::close(fd);
    }
}

TEST(PipeServerTest, KeepsOffALiveServerButReplacesAStaleSocket)
{
    TempDir dir;
    const std::string path = dir.path() + "/p";
    {
        // This server listens but has no thread yet, which is already enough for the second one to
        // be turned away.
        RunningServer first(path);
        RecordingConsole console;
        PipeServer second(console);
        std::string error;
        EXPECT_FALSE(second.listen(path, &error));
        EXPECT_NE(error.find("already answers"), std::string::npos);
        first.start();
        EXPECT_EQ(greet(path, "one"), expectedReply("one"));
    }
    // The server removed its socket when it closed.
    struct stat st {};
    EXPECT_NE(::lstat(path.c_str(), &st), 0);

    // A socket file nobody listens on any more.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    // bind creates the socket file, and closing the descriptor does not remove it. What stays
    // behind looks like the leftover of a server that died.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    RunningServer replacement(path);
    EXPECT_TRUE(replacement.listening);

    // A file that is not a socket is never removed.
    const std::string plain = dir.path() + "/plain";
    ::close(::open(plain.c_str(), O_CREAT | O_WRONLY, 0600));
    RecordingConsole console;
    PipeServer server(console);
    std::string error;
    EXPECT_FALSE(server.listen(plain, &error));
    // lstat succeeding shows that the refused listen() left the file in place.
    EXPECT_EQ(::lstat(plain.c_str(), &st), 0);
}

TEST(PipeServerTest, PipeNamesStayInsideTheRuntimeDirectory)
{
    TempDir dir;
    // Points the runtime directory at the temporary one, so the expected paths are known.
    platform::test::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());
    struct Case {
        const char* name;
        const char* socket; // nullptr: refused
    };
    const Case cases[] = {
        {"tafslumo", "tafslumo"},
        {"\\\\.\\pipe\\other", "other"},
        {"\\\\.\\PIPE\\Mixed", "Mixed"},
        {"", nullptr},
        {"..", nullptr},
        {"a/b", nullptr},
        {"\\\\.\\pipe\\", nullptr},
        {"../escape", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        std::string error;
        const bool ok = pipeSocketPath(c.name, &path, &error);
        EXPECT_EQ(ok, c.socket != nullptr) << error;
        if (ok) {
            EXPECT_EQ(path, dir.path() + "/" + c.socket);
        }
    }
    std::string path;
    std::string error;
    // The name itself is valid, but 200 characters exceed what sun_path can hold (108 bytes on
    // Linux), so the length check refuses it.
    EXPECT_FALSE(pipeSocketPath(std::string(200, 'n'), &path, &error));
}

} // namespace
} // namespace camsentry
