/*
 * Sends standard error to a temporary file, runs a filter over it and compares the whole file with
 * the expected text. The inner block ends the filter's life before the file is read, so its thread
 * has been joined and its pending text written.
 */
#include "StderrFilter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace camsentry {
namespace {

TEST(StderrFilter, ALibraryLineThatRepeatsIsWrittenOnceAndStandardErrorComesBack)
{
    platform::test::TempDir dir;
    const std::string path = dir.file("stderr");
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::dup2(file, STDERR_FILENO), STDERR_FILENO);
    {
        // The clock stands at 0, so no minute passes and no count of repeats falls due.
        StderrFilter filter([] { return int64_t(0); });
        EXPECT_TRUE(filter.active());
        for (int i = 0; i < 5; ++i)
            std::fprintf(stderr, "Corrupt JPEG data: premature end of data segment\n");
        const char raw[] = "[mjpeg @ 0x1] error count: 7\n";
        ASSERT_EQ(::write(STDERR_FILENO, raw, sizeof raw - 1), ssize_t(sizeof raw - 1));
        std::fprintf(stderr, "Corrupt JPEG data: premature end of data segment\nno newline at the end");
    }
    std::fprintf(stderr, "after\n");
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);

    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The sixth copy, after a different line, is held back too, and "after" follows the unfinished
    // tail directly.
    EXPECT_EQ(text, "Corrupt JPEG data: premature end of data segment\n"
                    "[mjpeg @ 0x1] error count: 7\n"
                    "no newline at the end"
                    "after\n");
}

} // namespace
} // namespace camsentry
