#include "Installer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(SecondStageCommand, KeepsEveryArgumentWhole)
{
    const auto command = secondStageCommand("/home/u/.cache/x/viduviruviviz-7/", "1.0.1", "Think \"Pad\" X1",
                                            "/opt/My \"Tool\"/");
    const std::vector<std::string> expected = {"/usr/bin/pkexec",
                                               "/home/u/.cache/x/viduviruviviz-7/Patchwell",
                                               "1",
                                               "0",
                                               "1.0.1",
                                               "Think \"Pad\" X1",
                                               "/opt/My \"Tool\"/"};
    EXPECT_EQ(command, expected);
}

TEST(CopyFolderContents, CopiesTreesOverExistingFilesKeepingAttributes)
{
    TempDir dir;
    const std::string from = dir.path + "/pack/";
    const std::string to = dir.path + "/install \"here\"/";
    writeFile(from + "Patchwell", "new program");
    fs::permissions(from + "Patchwell", fs::perms(0755));
    writeFile(from + "lib/sub/data.txt", "new data");
    fs::create_directories(from + "empty");
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(240);
    fs::last_write_time(from + "lib/sub/data.txt", stamp);
    writeFile(to + "Patchwell", "old program");
    writeFile(to + "user.cfg", "kept");

    EXPECT_EQ(copyFolderContents(from, to), 0);
    EXPECT_EQ(readFile(to + "Patchwell"), "new program");
    EXPECT_EQ(fs::status(to + "Patchwell").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(readFile(to + "lib/sub/data.txt"), "new data");
    EXPECT_EQ(fs::last_write_time(to + "lib/sub/data.txt"), stamp);
    EXPECT_TRUE(fs::is_directory(to + "empty"));
    EXPECT_EQ(readFile(to + "user.cfg"), "kept");

    EXPECT_EQ(copyFolderContents(dir.path + "/missing/", to), 4);
}

struct StageCase {
    const char* label;
    bool sourceExists;
    const char* postScript; // in the package, or already installed when there is no package; nullptr: none
    int expectedExit;
};

void PrintTo(const StageCase& c, std::ostream* os)
{
    *os << c.label;
}

class SecondStageRun : public ::testing::TestWithParam<StageCase> {};

TEST_P(SecondStageRun, CopiesRunsTheScriptAndRemovesTheDownload)
{
    TempDir dir;
    const std::string work = dir.path + "/cache dir/";
    const std::string source = work + "viduviruviviz-1/";
    const std::string install = dir.path + "/opt/Lumo 'x' \"y\"/";
    const std::string package = work + "viduviruviviz.zip";
    writeFile(package, "zip");
    fs::create_directories(install);
    if (GetParam().sourceExists)
        writeFile(source + "Patchwell", "program");
    if (GetParam().postScript)
        writeFile((GetParam().sourceExists ? source : install) + "post.sh", GetParam().postScript);

    RecordingRunner runner;
    std::vector<std::chrono::milliseconds> slept;
    // The updater runs with SIGPIPE ignored.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const int code = runSecondStage({source, install, package}, runner, [&](auto d) { slept.push_back(d); });
    std::signal(SIGPIPE, previous);

    EXPECT_EQ(code, GetParam().expectedExit);
    EXPECT_EQ(slept, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(10000)});
    EXPECT_FALSE(fs::exists(source));
    EXPECT_FALSE(fs::exists(package));
    if (GetParam().sourceExists) {
        EXPECT_EQ(readFile(install + "Patchwell"), "program");
    }
    if (GetParam().postScript) {
        ASSERT_EQ(runner.ran.size(), 1u);
        EXPECT_EQ(runner.ran[0], (std::vector<std::string>{"/bin/sh", install + "post.sh"}));
        EXPECT_EQ(readFile(install + "ran-in"), install.substr(0, install.size() - 1) + "\n");
    } else {
        EXPECT_TRUE(runner.ran.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Packages, SecondStageRun,
    ::testing::Values(StageCase{"noScript", true, nullptr, 0},
                      StageCase{"scriptExitCodeCounts", true, "pwd > ran-in\nexit 3\n", 3},
                      StageCase{"scriptGetsTheUsualSigpipe", true,
                                "pwd > ran-in\n"
                                "ignored=0x$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)\n"
                                "exit $(( (ignored >> 12) & 1 ))\n",
                                0},
                      StageCase{"copyFailureAlone", false, nullptr, 4},
                      StageCase{"failuresAddUpAndCap", false, "pwd > ran-in\nexit 254\n", 255}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
