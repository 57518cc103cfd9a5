#include "ChildProcess.h"

#include "ProcessRunner.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace platform {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::waitUntil;

// A file that does not exist reads as empty, so this can be polled until the text appears.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

TEST(ChildProcess, StopAsksFirstSoTheChildCanCleanUp)
{
    TempDir dir;
    const std::string ready = dir.file("ready");
    const std::string bye = dir.file("bye");
    PosixChildProcess child;
    // After -c the shell takes the next arguments as $0 and $1, here `ready` and `bye`. The trap
    // is set before `ready` is made, so SIGTERM cannot arrive ahead of it.
    ASSERT_TRUE(child.start(
        {"/bin/sh", "-c", "trap 'echo bye > \"$1\"; exit 0' TERM; touch \"$0\"; while :; do sleep 0.05; done",
         ready, bye}));
    ASSERT_TRUE(waitUntil([&] { return exists(ready); }));
    // Kept now, because pid() gives -1 after the stop.
    const pid_t pid = child.pid();

    child.stop();
    EXPECT_EQ(readFile(bye), "bye\n");
    // The trap's own exit 0; a child killed by SIGTERM would give 128 + 15 = 143.
    EXPECT_EQ(child.waitExit(0ms), 0);
    EXPECT_FALSE(child.running());
    // Signal 0 only asks whether the pid exists. An ended child that nobody reaped would still
    // answer.
    EXPECT_NE(::kill(pid, 0), 0) << "not reaped";
}

TEST(ChildProcess, StopForcesAChildThatIgnoresTheRequest)
{
    TempDir dir;
    const std::string ready = dir.file("ready");
    // A short grace, so the test does not sit through the default two seconds.
    PosixChildProcess child(100ms);
    ASSERT_TRUE(
        child.start({"/bin/sh", "-c", "trap '' TERM; touch \"$0\"; while :; do sleep 0.05; done", ready}));
    ASSERT_TRUE(waitUntil([&] { return exists(ready); }));
    const pid_t pid = child.pid();

    child.stop();
    // SIGKILL is 9, so the code is 137.
    EXPECT_EQ(child.waitExit(0ms), 128 + SIGKILL);
    EXPECT_NE(::kill(pid, 0), 0) << "not reaped";
}

TEST(ChildProcess, ReportsAProgramThatCannotStart)
{
    PosixChildProcess child;
    EXPECT_FALSE(child.start({"/nonexistent/CamSentry", "-debug"}));
    EXPECT_NE(child.error().find("/nonexistent/CamSentry"), std::string::npos);
    EXPECT_FALSE(child.running());
    child.stop(); // harmless without a process
}

TEST(ChildProcess, NoticesAnEndedProcessAndItsCode)
{
    PosixChildProcess child;
    ASSERT_TRUE(child.start({"/bin/sh", "-c", "exit 7"}));
    EXPECT_TRUE(waitUntil([&] { return !child.running(); }));
    // running() has already reaped the child by now, so the code must come from the kept value.
    EXPECT_EQ(child.waitExit(0ms), 7);
}

// Every way of starting a program hands it only standard input, output and error, even when
// we hold a descriptor that would survive exec.
TEST(ProcessStart, ChildrenGetNoOtherDescriptors)
{
    const int held = ::open("/dev/null", O_RDONLY); // no O_CLOEXEC on purpose
    ASSERT_GE(held, 0);
    const int kHeld = 77;
    // dup2 leaves close-on-exec off on the copy, so descriptor 77 would get through an exec.
    ASSERT_EQ(::dup2(held, kHeld), kHeld);
    ::close(held);
    // The closing ":" makes the script exit with 0; otherwise the failed check for 77 would be its
    // status, and the exit code test below would fail.
    const std::vector<std::string> probe = {
        "/bin/sh", "-c", "for fd in 0 1 2 77; do [ -e /proc/$$/fd/$fd ] && echo -n \"$fd \"; done; :"};
    TempDir dir;

    StartOptions capture;
    capture.output = StartOptions::Output::Capture;
    EXPECT_EQ(PosixProcessRunner().run(probe, capture).output, "0 1 2 ");

    StartOptions toFile;
    toFile.output = StartOptions::Output::ToFile;
    toFile.outputFile = dir.file("child");
    PosixChildProcess child;
    ASSERT_TRUE(child.start(probe, toFile));
    EXPECT_EQ(child.waitExit(20s), 0);
    EXPECT_EQ(readFile(toFile.outputFile), "0 1 2 ");

    toFile.outputFile = dir.file("detached");
    ASSERT_TRUE(PosixProcessRunner().startDetached(probe, toFile));
    // A detached start gives no pid to wait on, so the file is polled until the text is complete.
    EXPECT_TRUE(waitUntil([&] { return readFile(toFile.outputFile) == "0 1 2 "; }))
        << readFile(toFile.outputFile);
    ::close(kHeld);
}

TEST(ProcessRunner, RunsInAFolderWithEnvironmentAndCollectsOutputAndCode)
{
    TempDir dir;
    StartOptions options;
    options.output = StartOptions::Output::Capture;
    options.workingFolder = dir.path();
    options.environment = {{"LUMO_GREETING", "hi"}};
    // "sh" has no slash and is looked up in PATH. The greeting goes to standard error, so finding
    // it in the output shows that both streams are captured.
    const ProcessResult result =
        PosixProcessRunner().run({"sh", "-c", "pwd; echo \"$LUMO_GREETING\" >&2; exit 3"}, options);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.output, dir.path() + "\nhi\n");

    const ProcessResult missing = PosixProcessRunner().run({"/nonexistent/helper"});
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.exitCode, -1);
}

TEST(ProcessRunner, DetachedProgramLeadsItsOwnSession)
{
    TempDir dir;
    const std::string mark = dir.file("own-session");
    // The sixth field of /proc/<pid>/stat is the session id. It equals the shell's own pid only
    // when the shell leads its session, and only then is the mark made.
    ASSERT_TRUE(PosixProcessRunner().startDetached(
        {"/bin/sh", "-c", "read a b c d e sid rest < /proc/$$/stat; [ \"$sid\" = $$ ] && touch \"$0\"",
         mark}));
    EXPECT_TRUE(waitUntil([&] { return exists(mark); }));
}

// The child prints its pid first; only a refused child is stopped, a kept one lives on.
TEST(ProcessRunner, StopsADetachedChildWhoseFirstLineIsRefused)
{
    for (const bool keep : {false, true}) {
        const DetachedStart start =
            PosixProcessRunner().startDetachedReadingLine({"/bin/sh", "-c", "echo $$; exec sleep 60"}, {},
                                                          10s, [keep](const std::string&) { return keep; });
        ASSERT_TRUE(start.started);
        ASSERT_EQ(start.kept, keep);
        const pid_t pid = std::stoi(start.firstLine);
        ASSERT_GT(pid, 1);
        if (keep) {
            EXPECT_EQ(::kill(pid, 0), 0);
            ::kill(pid, SIGKILL);
        }
        EXPECT_TRUE(waitUntil([&] { return ::kill(pid, 0) != 0; })) << keep;
    }
}

TEST(ProcessStart, KnowsItsOwnDirectory)
{
    const std::string dir = executableDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
}

} // namespace
} // namespace platform
