/*
 * Checks the directory choice on real directories in a temporary parent, passing the XDG value and
 * the fallback parent as arguments so that neither the environment nor /tmp matters. The first
 * test goes through accepted and refused XDG values and the mode of a fresh fallback. The second
 * plants something unsuitable at the fallback's path and expects an empty result with a reason.
 */
#include "RuntimeDir.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

TEST(RuntimeDirTest, UsesOnlyDirectoriesClosedToOthers)
{
    test::TempDir parent;
    const std::string own = parent.file("own");
    const std::string open = parent.file("open");
    const std::string fallback = parent.file("tavrinlumo-" + std::to_string(::geteuid()));
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    // The umask cuts the mode given to mkdir, so chmod is needed to get all the open bits.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);

    struct Case {
        const char* xdg;
        std::string expected;
    };
    // The second case creates the fallback; the later ones find it there and go through the EEXIST
    // branch.
    const Case cases[] = {
        {own.c_str(), own},     {open.c_str(), fallback},   {nullptr, fallback},
        {"relative", fallback}, {"/no/such/dir", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "unset");
        std::string error;
        EXPECT_EQ(runtimeDirectory(c.xdg, parent.path(), &error), c.expected) << error;
    }
    // The fallback is made private even under a loose umask.
    const mode_t oldMask = ::umask(0);
    // Removed so that the next call has to create it: the mode of an existing directory is never
    // changed.
    ASSERT_EQ(::rmdir(fallback.c_str()), 0);
    EXPECT_EQ(runtimeDirectory(nullptr, parent.path(), nullptr), fallback);
    ::umask(oldMask);
    struct stat st {};
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

enum class Planted { OpenToOthers, LinkToOurOwn, PlainFile, OtherOwner };

TEST(RuntimeDirTest, RefusesAFallbackThatIsNotOursAlone)
{
    const passwd* nobody = ::getpwnam("nobody");
    for (const Planted planted :
         {Planted::OpenToOthers, Planted::LinkToOurOwn, Planted::PlainFile, Planted::OtherOwner}) {
        SCOPED_TRACE(static_cast<int>(planted));
        if (planted == Planted::OtherOwner && (::geteuid() != 0 || nobody == nullptr))
            continue; // only root can hand a directory to another user
        test::TempDir parent;
        const std::string path = parent.file("tavrinlumo-" + std::to_string(::geteuid()));
        const std::string ours = parent.file("ours");
        // Begins as a directory that would pass, so a case built on it is refused only for the one
        // thing changed.
        ASSERT_EQ(::mkdir(ours.c_str(), 0700), 0);
        switch (planted) {
        case Planted::OpenToOthers:
            ASSERT_EQ(::rename(ours.c_str(), path.c_str()), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
            break;
        case Planted::LinkToOurOwn:
            ASSERT_EQ(::symlink(ours.c_str(), path.c_str()), 0);
            break;
        case Planted::PlainFile:
            ASSERT_EQ(::close(::creat(path.c_str(), 0600)), 0);
            break;
        case Planted::OtherOwner:
            ASSERT_EQ(::rename(ours.c_str(), path.c_str()), 0);
            // The mode is still 0700 and root can open it, so only the owner check can refuse this
            // one.
            ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            break;
        }
        std::string error;
        EXPECT_EQ(runtimeDirectory(nullptr, parent.path(), &error), "");
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace platform
