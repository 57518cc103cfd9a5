#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace {

TEST(ChildProcess, StartsAndKillsAHelper)
{
    ChildProcess child;
    ASSERT_TRUE(child.start("/bin/sleep", {"30"}));
    EXPECT_TRUE(child.running());
    const pid_t pid = child.pid();
    child.kill();
    EXPECT_FALSE(child.running());
    EXPECT_NE(::kill(pid, 0), 0); // reaped: no zombie left behind
}

TEST(ChildProcess, ReportsAProgramThatCannotStart)
{
    ChildProcess child;
    EXPECT_FALSE(child.start("/nonexistent/CamSentry", {"-debug"}));
    EXPECT_FALSE(child.running());
    child.kill(); // harmless without a process
}

TEST(ChildProcess, NoticesAnEndedProcess)
{
    ChildProcess child;
    ASSERT_TRUE(child.start("/bin/true", {}));
    for (int i = 0; i < 200 && child.running(); ++i)
        ::usleep(10000);
    EXPECT_FALSE(child.running());
}

TEST(ChildProcess, KnowsItsOwnDirectory)
{
    const std::string dir = executableDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
}

} // namespace
