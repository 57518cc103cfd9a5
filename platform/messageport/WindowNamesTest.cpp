/*
 * Checks names against a real port and a fresh runtime directory: lookup, withdrawal, a port that
 * has gone, and names that are refused or need encoding.
 */
#include "WindowNames.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
} // namespace platform
