/*
 * Runs SingleInstance on real files in temporary directories and checks who gets the lock, what
 * the lock file holds and whether it is gone afterwards. Two objects in this one process stand for
 * two starts of the program, so the lock has to conflict between objects and not just between
 * processes. The later tests cover a directory where no lock can be made, and the choice of
 * directory from the runtime and cache settings.
 */
#include "SingleInstance.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace shell {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, just like an empty file, so the callers
// compare with text that isn't empty.
std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SingleInstance, OneHolderAtATimeAndTheLockGoesWithIt)
{
    platform::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const std::string lockPath = dir.file(SingleInstance::kLockName);
    {
        SingleInstance first(folder);
        ASSERT_TRUE(first.acquire()) << first.errorString().toStdString();
        EXPECT_EQ(readAll(lockPath), std::to_string(::getpid()) + "\n");
        // A lock owned by the process as a whole, such as a POSIX fcntl() record lock, would let
        // this second object in.
        SingleInstance second(folder);
        EXPECT_FALSE(second.acquire());
        EXPECT_TRUE(second.heldElsewhere());
        first.release();
        EXPECT_FALSE(fs::exists(lockPath));
        // The same object failed a moment ago, so a refused acquire() must leave it able to try
        // again.
        EXPECT_TRUE(second.acquire());
    }
    // `second` was never released by hand, so this checks that the destructor removes the file
    // too.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Whatever a killed holder, a crash or someone else left at the lock's place: with nobody
// holding the lock, the next start takes it.
TEST(SingleInstance, ALeftoverLockOfAnyContentIsTakenOverWhenNobodyHoldsIt)
{
    enum class Kind { File, Fifo, Folder, Link };
    struct Case {
        const char* what;
        Kind kind;
        std::string content;
    };
    // The binary content gives its length, 4, because a string built from the bare literal would
    // end at the leading NUL and repeat the empty case.
    const Case cases[] = {
        {"empty", Kind::File, ""},
        {"garbled", Kind::File, "%$#@!garbage\n"},
        {"binary", Kind::File, std::string("\0\xff\0\x01", 4)},
        {"pid of an ended process", Kind::File, "2147483646\nTavrinLumo\nhost\n"},
        {"pid of a live process", Kind::File, "1\nTavrinLumo\nhost\n"},
        {"our own pid", Kind::File, std::to_string(::getpid()) + "\n"},
        {"huge number", Kind::File, "99999999999999999999999999\n"},
        {"FIFO", Kind::Fifo, ""},
        {"empty folder", Kind::Folder, ""},
        {"link elsewhere", Kind::Link, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::test::TempDir dir;
        const std::string lockPath = dir.file(SingleInstance::kLockName);
        const std::string elsewhere = dir.file("elsewhere");
        switch (c.kind) {
        case Kind::File:
            std::ofstream(lockPath, std::ios::binary) << c.content;
            break;
        case Kind::Fifo:
            // A plain blocking open of a FIFO for one direction waits for the other end, so a
            // careless acquire() would hang here rather than fail.
            ASSERT_EQ(::mkfifo(lockPath.c_str(), 0600), 0);
            break;
        case Kind::Folder:
            fs::create_directory(lockPath);
            break;
        case Kind::Link:
            // The target gets known content, so that writing through the link instead of replacing
            // it shows up at the end.
            std::ofstream(elsewhere) << "keep";
            fs::create_symlink(elsewhere, lockPath);
            break;
        }
        {
            SingleInstance instance(QString::fromStdString(dir.path()));
            ASSERT_TRUE(instance.acquire()) << instance.errorString().toStdString();
            // symlink_status() doesn't follow links. With status() a link left in place would pass
            // as the regular file it points to.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lockPath)));
            EXPECT_EQ(readAll(lockPath), std::to_string(::getpid()) + "\n");
            SingleInstance second(QString::fromStdString(dir.path()));
            EXPECT_FALSE(second.acquire());
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(lockPath)));
        if (c.kind == Kind::Link)
            EXPECT_EQ(readAll(elsewhere), "keep");
    }
}

TEST(SingleInstance, NeverRunsUnguardedWhenNoLockCanBeMade)
{
    platform::test::TempDir dir;
    // The parent "missing" doesn't exist either. The failure must carry a reason and must not be
    // reported as another running instance.
    SingleInstance instance(QString::fromStdString(dir.file("missing/folder")));
    EXPECT_FALSE(instance.acquire());
    EXPECT_FALSE(instance.heldElsewhere());
    EXPECT_FALSE(instance.errorString().isEmpty());
}

// Without a private runtime directory the lock goes to the user's cache folder: a shared place
// such as /tmp could be taken by another user first.
TEST(SingleInstance, TheLockLivesInThePrivateRuntimeDirectoryOrElseInTheCacheFolder)
{
    platform::test::TempDir dir;
    const std::string runtime = dir.file("run");
    const std::string open = dir.file("open");
    fs::create_directory(runtime);
    // Set explicitly, since the mode create_directory() gives depends on the umask. The same goes
    // for the open folder below.
    fs::permissions(runtime, fs::perms::owner_all);
    fs::create_directory(open);
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    // Not created here, so lockDirectory() has to make the missing parents as well.
    const QString cache = QString::fromStdString(dir.file("home/.cache"));
    const QString inCache = cache + "/tavrinlumo-" + QString::number(::geteuid());

    struct Case {
        const char* what;
        const char* xdg;
        QString expected;
    };
    const Case cases[] = {
        {"private runtime directory", runtime.c_str(), QString::fromStdString(runtime)},
        {"no runtime directory", nullptr, inCache},
        {"runtime directory others can enter", open.c_str(), inCache},
        {"relative runtime directory", "run", inCache},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_EQ(SingleInstance::lockDirectory(c.xdg, cache, &error), c.expected) << error.toStdString();
    }
    struct stat st {};
    ASSERT_EQ(::stat(inCache.toLocal8Bit().constData(), &st), 0);
    // 077 keeps the group and other bits: mode 0700 gives 0, while 0755 would give 055 and fail.
    EXPECT_EQ(st.st_mode & 077, 0u);

    QString error;
    EXPECT_TRUE(SingleInstance::lockDirectory(nullptr, QString(), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    // Two starts in such a session: the second is refused, never let through.
    platform::test::ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    // Both variables are in place before the default-constructed instances, which look for the
    // session's directory themselves.
    platform::test::ScopedEnv cacheHome("XDG_CACHE_HOME", cache.toStdString());
    SingleInstance first;
    SingleInstance second;
    ASSERT_TRUE(first.acquire()) << first.errorString().toStdString();
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(fs::exists((inCache + "/" + SingleInstance::kLockName).toStdString()));
}

} // namespace
} // namespace shell
