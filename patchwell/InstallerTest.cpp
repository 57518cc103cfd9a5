/*
 * Checks the elevated second stage from the command line that starts it to the files and exit code
 * it leaves behind. Most tests build a real zip in a temporary folder, take its digest, call
 * runSecondStage with a runner that keeps each argv and a sleeper that returns at once, then look
 * at the installation, the download and the private folder. The digest has to be taken before the
 * run, because the run removes the package. Installations dpkg owns are tested with a fake runner,
 * so no real dpkg-deb or apt-get is started. Each test or loop round has its own temporary folder,
 * except the cleanup test, whose two rounds share one.
 */
#include "Installer.h"

#include "Package.h"
#include "PatchwellTestSupport.h"
#include "ProcessStart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <unistd.h>

namespace patchwell::test {

namespace fs = std::filesystem;

namespace {

// The program pkexec runs as root is the installed one, exactly as the polkit action names
// it; the user's download is only an argument.
TEST(SecondStageCommand, RunsTheInstalledUpdaterNamedByThePolicy)
{
    const std::string digest(64, 'e');
    // The command is an argument vector with no shell in between, so spaces and quotes in the
    // family and the folder must come through unchanged and unescaped.
    const auto command = secondStageCommand("1.0.1", "Think \"Pad\" X1", "/opt/My \"Tool\"/",
                                            "/home/u/.cache/x/viduviruviviz.zip", digest);
    // The order is the one parseCommandLine reads: the mode, a second number, version, family,
    // installation folder, package and digest. Moving an element here means moving it there too.
    const std::vector<std::string> expected = {"/usr/bin/pkexec",
                                               installedUpdater(),
                                               "1",
                                               "0",
                                               "1.0.1",
                                               "Think \"Pad\" X1",
                                               "/opt/My \"Tool\"/",
                                               "/home/u/.cache/x/viduviruviviz.zip",
                                               digest};
    EXPECT_EQ(command, expected);
    // The updater beside the running program; installing writes the policy naming it there.
    EXPECT_EQ(installedUpdater(), platform::executableDirectory() + "Patchwell");
    // A relative path would leave the choice of the program run as root to the working folder or
    // PATH. An empty result fails here as well, since index 0 of an empty string is the null
    // character.
    ASSERT_EQ(installedUpdater()[0], '/');
}

// Where no polkit authority runs, an absolute path in the environment names pkexec's stand-in.
TEST(SecondStageCommand, TakesAStandInForPkexecOnlyByAbsolutePath)
{
    // An unset variable (nullopt) and one set to an empty string are separate cases; both must
    // fall back to kElevator.
    struct Case {
        std::optional<std::string> value;
        const char* elevator;
    };
    const Case cases[] = {
        {std::nullopt, "/usr/bin/pkexec"},
        {"/tmp/fake pkexec", "/tmp/fake pkexec"},
        {"fake-pkexec", "/usr/bin/pkexec"},
        {"", "/usr/bin/pkexec"},
    };
    for (const Case& c : cases) {
        platform::test::ScopedEnv env(kElevatorVariable, c.value);
        const auto command = secondStageCommand("1.0.1", "F", "/opt/x/", "/c/p.zip", "ab");
        EXPECT_EQ(command.front(), c.elevator) << c.value.value_or("(unset)");
        // The variable may change only who elevates, not which program is elevated.
        EXPECT_EQ(command.at(1), installedUpdater());
    }
}

// The target starts with one file the package also has and one it lacks, so a single copy shows
// both that files are overwritten and that the user's own files are left alone.
TEST(CopyFolderContents, CopiesTreesOverExistingFilesKeepingAttributes)
{
    TempDir dir;
    const std::string from = dir.path() + "/pack/";
    const std::string to = dir.path() + "/install \"here\"/";
    writeFile(from + "Patchwell", "new program");
    // Set-id bits and write access for others are dropped on the way.
    fs::permissions(from + "Patchwell", fs::perms(06777));
    writeFile(from + "lib/sub/data.txt", "new data");
    // No file leads to this folder, so it arrives only if folders are created in their own right.
    fs::create_directories(from + "empty");
    // Ten days back, so a copy that merely got the current time cannot match by chance.
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(240);
    fs::last_write_time(from + "lib/sub/data.txt", stamp);
    writeFile(to + "Patchwell", "old program");
    writeFile(to + "user.cfg", "kept");

    EXPECT_EQ(copyFolderContents(from, to), 0);
    EXPECT_EQ(readFile(to + "Patchwell"), "new program");
    // 06777 less the set-id bits (06000) and write access for group and others (0022) is 0755. The
    // mask covers the set-id bits too, so one left over would fail the comparison.
    EXPECT_EQ(fs::status(to + "Patchwell").permissions() & fs::perms::mask, fs::perms(0755));
    EXPECT_EQ(readFile(to + "lib/sub/data.txt"), "new data");
    EXPECT_EQ(fs::last_write_time(to + "lib/sub/data.txt"), stamp);
    EXPECT_TRUE(fs::is_directory(to + "empty"));
    EXPECT_EQ(readFile(to + "user.cfg"), "kept");

    // The target exists here, so the 4 can come only from the missing source.
    EXPECT_EQ(copyFolderContents(dir.path() + "/missing/", to), 4);
}

// One run of the second stage. An expectedExit of 4 also tells the test body that nothing was
// installed and no script may have run, even where the installation has one.
struct StageCase {
    const char* label;
    std::vector<ZipEntry> package; // empty: no package at all
    const char* installedScript;   // post.sh already in the installation, or nullptr
    bool swappedAfterCheck;        // the download is replaced once the first stage checked it
    int expectedExit;
    const char* installedUpdater; // what the installation's Patchwell then holds
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StageCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const StageCase& c, std::ostream* os)
{
    *os << c.label;
}

// Holds no state: each case builds its folders in the test body, so the cases can run in any
// order.
class SecondStageRun : public ::testing::TestWithParam<StageCase> {};

// The user's cache holds the download and the first stage's unpacked copy, with a script the
// second stage must never run; the installation starts with an old updater.
TEST_P(SecondStageRun, InstallsOnlyAVerifiedPrivateCopy)
{
    const StageCase& c = GetParam();
    TempDir dir;
    const std::string cache = dir.path() + "/cache dir/";
    const std::string package = cache + "viduviruviviz.zip";
    // A space and both kinds of quote, so the path would break if it were pasted into shell text
    // anywhere on the way to the script.
    const std::string install = dir.path() + "/opt/Lumo 'x' \"y\"/";
    const std::string privateParent = dir.path() + "/private/";
    // The run makes its working folder inside this one, and the emptiness check at the end throws
    // if it does not exist.
    fs::create_directories(privateParent);
    writeFile(install + "Patchwell", "old");
    writeFile(install + "blocked", "a file where a package may want a folder");
    if (c.installedScript)
        writeFile(install + "post.sh", c.installedScript);
    writeFile(cache + "viduviruviviz-1/post.sh", "touch '" + dir.path() + "/cache-script-ran'\n");
    std::string checksum(64, '0');
    if (!c.package.empty()) {
        makeZip(package, c.package);
        // Taken from the package as first built, before the swap below, so the replaced file
        // cannot match it.
        checksum = sha256Hex(package);
    }
    // The mode is a regular file (0100000) with the set-uid bit (04000) and 0755. The script names
    // its marker by a relative path, so it would appear in the installation folder, where post
    // scripts run.
    if (c.swappedAfterCheck)
        makeZip(package, {{"Patchwell", "planted", 0104755}, {"post.sh", "touch planted-ran\n"}});

    RecordingRunner runner;
    std::vector<std::chrono::milliseconds> slept;
    // The updater runs with SIGPIPE ignored.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    // dpkgInfoFolder keeps its default; no package there lists this temporary folder, so the run
    // takes the copying path and not apt-get.
    const int code = runSecondStage({package, checksum, install, privateParent}, runner,
                                    [&](auto d) { slept.push_back(d); });
    // Put back before the checks, because the handling belongs to the whole process and would
    // carry over into later tests.
    std::signal(SIGPIPE, previous);

    EXPECT_EQ(code, c.expectedExit);
    // Exactly one wait of ten seconds, also in the cases that install nothing: the wait for the
    // old programs comes before the package is judged.
    EXPECT_EQ(slept, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(10000)});
    EXPECT_EQ(readFile(install + "Patchwell"), c.installedUpdater);
    // The download goes even when it was refused, so a bad package is not left behind for another
    // attempt.
    EXPECT_FALSE(fs::exists(package));
    EXPECT_TRUE(fs::is_empty(privateParent));
    EXPECT_FALSE(fs::exists(dir.path() + "/cache-script-ran"));
    EXPECT_FALSE(fs::exists(install + "planted-ran"));
    // rfind with position 0 is a prefix test. No command may name a path in the user's cache,
    // neither as the program nor as an argument.
    for (const auto& argv : runner.ran) {
        for (const std::string& arg : argv)
            EXPECT_EQ(arg.rfind(cache, 0), std::string::npos) << arg;
    }
    // Looks for the script where it lies after the run, so one brought by the package counts like
    // one that was already installed. With exit code 4 an installed script is still there but must
    // not have been started.
    if (c.expectedExit != 4 && fs::exists(install + "post.sh")) {
        ASSERT_EQ(runner.ran.size(), 1u);
        EXPECT_EQ(runner.ran[0], (std::vector<std::string>{"/bin/sh", install + "post.sh"}));
        // The script's pwd prints no closing slash, so the folder's last character is cut before
        // comparing. Finding ran-in here also shows that relative paths in the script resolve to
        // the installation.
        EXPECT_EQ(readFile(install + "ran-in"), install.substr(0, install.size() - 1) + "\n");
    } else {
        EXPECT_TRUE(runner.ran.empty());
    }
}

// The exit codes add up: a clean copy and a script ending with 3 give 0 + 3 = 3. In the last case
// "blocked" is a file where the package needs a folder, so the copy gives 5, and 5 + 254 = 259 is
// capped at 255; a process status keeps only eight bits and would turn 259 into 3. SIGPIPE is
// signal 13, bit 12 of the SigIgn mask, so that script ends with 1 if it inherited the ignored
// signal. Labels become test names and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Packages, SecondStageRun,
    ::testing::Values(StageCase{"noScript", {{"Patchwell", "new", 0100755}}, nullptr, false, 0, "new"},
                      StageCase{"scriptExitCodeCounts",
                                {{"Patchwell", "new", 0100755}, {"post.sh", "pwd > ran-in\nexit 3\n"}},
                                nullptr,
                                false,
                                3,
                                "new"},
                      StageCase{
                          "scriptGetsTheUsualSigpipe",
                          {{"Patchwell", "new", 0100755},
                           {"post.sh", "pwd > ran-in\n"
                                       "ignored=0x$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)\n"
                                       "exit $(( (ignored >> 12) & 1 ))\n"}},
                          nullptr,
                          false,
                          0,
                          "new"},
                      StageCase{"missingPackageInstallsNothing", {}, "pwd > ran-in\n", false, 4, "old"},
                      StageCase{"swappedPackageInstallsNothing",
                                {{"Patchwell", "new", 0100755}},
                                "pwd > ran-in\n",
                                true,
                                4,
                                "old"},
                      StageCase{"copyFailureAndScriptAddUpAndCap",
                                {{"blocked/file", "x"}},
                                "pwd > ran-in\nexit 254\n",
                                false,
                                255,
                                "old"}),
    [](const auto& info) { return std::string(info.param.label); });

// Answers dpkg-deb with the package name it is given and apt-get with its exit code.
struct DebianTools : platform::ProcessRunner {
    // Ends with a newline, as dpkg-deb prints it, so the comparison with the expected name has to
    // cope with one.
    std::string packageField = "tavrinlumo\n";
    int aptExit = 0;
    std::vector<std::vector<std::string>> ran;
    // Filled together with ran, so the same index in both belongs to one command.
    std::vector<std::map<std::string, std::string>> environments;
    // Starts no process. The command is recorded before it is answered, so a failing apt-get shows
    // up in ran as well; a program other than the two gets exit code 0 and no output.
    platform::ProcessResult run(const std::vector<std::string>& argv,
                                const platform::StartOptions& options) override
    {
        ran.push_back(argv);
        environments.push_back(options.environment);
        if (argv.at(0) == "/usr/bin/dpkg-deb")
            return {true, 0, packageField};
        return {true, argv.at(0) == "/usr/bin/apt-get" ? aptExit : 0, {}};
    }
    // Detached starts are refused and not recorded, so ran holds only commands that were waited
    // for.
    bool startDetached(const std::vector<std::string>&, const platform::StartOptions&) override
    {
        return false;
    }
    platform::DetachedStart startDetachedReadingLine(const std::vector<std::string>&,
                                                     const platform::StartOptions&, std::chrono::milliseconds,
                                                     const std::function<bool(const std::string&)>&) override
    {
        return {};
    }
};

// aptExit is what the fake apt-get returns and expectedExit what the stage must return: the same
// number when apt-get runs, 4 when the run stops before it.
struct DebianCase {
    const char* label;
    std::vector<ZipEntry> package;
    const char* packageField;
    int aptExit;
    int expectedExit;
    bool aptRuns;
};

// An installation dpkg owns is never copied over: the .deb from the verified private copy goes
// to apt-get, and only when it is our package.
TEST(SecondStageForDpkgInstallation, InstallsTheDebThroughAptGet)
{
    // "deb" also carries a loose Patchwell, which must not be copied. "noDeb" could be installed
    // by plain copying, so its 4 shows there is no falling back to that. With two .deb files
    // neither is chosen. "otherPackage" has the right file name but another name in its control
    // data, and the latter decides.
    const DebianCase cases[] = {
        {"deb",
         {{"tavrinlumo_1.0.41_amd64.deb", "deb"}, {"Patchwell", "new", 0100755}},
         "tavrinlumo\n",
         0,
         0,
         true},
        {"aptFails", {{"tavrinlumo_1.0.41_amd64.deb", "deb"}}, "tavrinlumo\n", 100, 100, true},
        {"noDeb", {{"Patchwell", "new", 0100755}, {"post.sh", "touch ran\n"}}, "tavrinlumo\n", 0, 4, false},
        {"twoDebs",
         {{"tavrinlumo_1.0.41_amd64.deb", "a"}, {"tavrinlumo_1.0.42_amd64.deb", "b"}},
         "tavrinlumo\n",
         0,
         4,
         false},
        {"otherPackage", {{"tavrinlumo_1.0.41_amd64.deb", "deb"}}, "coreutils\n", 0, 4, false},
    };
    for (const DebianCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string install = dir.path() + "/usr/lib/tavrinlumo/";
        const std::string info = dir.path() + "/info/";
        const std::string privateParent = dir.path() + "/private/";
        fs::create_directories(privateParent);
        writeFile(install + "Patchwell", "old");
        // The line naming the installation's Patchwell is what makes the folder count as owned by
        // dpkg.
        writeFile(info + "tavrinlumo.list", "/usr\n/usr/lib/tavrinlumo\n" + install + "Patchwell\n");
        const std::string package = dir.path() + "/cache/viduviruviviz.zip";
        fs::create_directories(dir.path() + "/cache");
        makeZip(package, c.package);
        DebianTools runner;
        runner.packageField = c.packageField;
        runner.aptExit = c.aptExit;
        SecondStage stage{package, sha256Hex(package), install, privateParent};
        // Points the lookup at the list written above, so the result does not depend on the
        // packages of the machine running the test.
        stage.dpkgInfoFolder = info;

        EXPECT_EQ(runSecondStage(stage, runner, [](auto) {}), c.expectedExit);
        // The fake apt-get changes no files, so "new" could appear here only through the copying
        // that must not happen.
        EXPECT_EQ(readFile(install + "Patchwell"), "old");
        EXPECT_FALSE(fs::exists(install + "post.sh"));
        EXPECT_FALSE(fs::exists(package));
        EXPECT_TRUE(fs::is_empty(privateParent));
        // apt-get must be the last command of a run; the emptiness test guards back() for runs
        // that stop before starting anything.
        const bool aptRan = !runner.ran.empty() && runner.ran.back().at(0) == "/usr/bin/apt-get";
        ASSERT_EQ(aptRan, c.aptRuns);
        if (aptRan) {
            const std::vector<std::string>& apt = runner.ran.back();
            ASSERT_EQ(apt.size(), 5u);
            EXPECT_EQ(apt[1], "install");
            // The file handed to apt-get lies in the fresh private folder, not in the download's
            // folder, where it could still be changed.
            EXPECT_EQ(apt[4].rfind(privateParent + "patchwell-", 0), 0u) << apt[4];
            EXPECT_EQ(fs::path(apt[4]).filename(), "tavrinlumo_1.0.41_amd64.deb");
            // The name is asked of the very path that is installed, so the checked file and the
            // installed one are the same.
            EXPECT_EQ(runner.ran.front(),
                      (std::vector<std::string>{"/usr/bin/dpkg-deb", "--field", apt[4], "Package"}));
            // With nobody to answer, a question from debconf would hang the update. The PATH below
            // is a fixed list of system folders, not the caller's.
            EXPECT_EQ(runner.environments.back().at("DEBIAN_FRONTEND"), "noninteractive");
            EXPECT_EQ(runner.environments.back().at("PATH"), "/usr/sbin:/usr/bin:/sbin:/bin");
        }
    }
}

TEST(SecondStageForDpkgInstallation, KnowsItsInstallationByDpkgsFileList)
{
    TempDir dir;
    const std::string info = dir.path() + "/";
    // As in dpkg's own lists, the folder has no closing slash, while the lookup is given one.
    writeFile(info + "tavrinlumo.list", "/usr/lib/tavrinlumo\n/usr/lib/tavrinlumo/Patchwell\n");
    EXPECT_TRUE(installedByPackage("/usr/lib/tavrinlumo/", info));
    EXPECT_FALSE(installedByPackage("/opt/tavrinlumo/", info));
    // /usr/lib/ is a prefix of both listed paths but not the installation, so a plain prefix match
    // would be wrong. The next check shows that a missing info folder means "not owned" and not an
    // error.
    EXPECT_FALSE(installedByPackage("/usr/lib/", info));
    EXPECT_FALSE(installedByPackage("/usr/lib/tavrinlumo/", info + "missing/"));
}

// As root under pkexec the download is removed with the asking user's rights only: a
// package path that leads into a folder the user cannot change stays.
TEST(SecondStageCleanup, RemovesTheDownloadWithTheCallersRights)
{
    // Giving a folder to another user and switching to that user's rights both need root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    constexpr uid_t kNobody = 65534;
    TempDir dir;
    const std::string zip = dir.path() + "/source.zip";
    makeZip(zip, {{"Patchwell", "new", 0100755}});
    // pkexec puts the asking user's id into this variable; setting it makes the root test process
    // look as if nobody had asked.
    const platform::test::ScopedEnv caller("PKEXEC_UID", std::to_string(kNobody));
    for (const bool callersFolder : {true, false}) {
        const std::string folder = dir.path() + (callersFolder ? "/theirs/" : "/root-only/");
        fs::create_directories(folder);
        // Owner and mode 0700 together decide whether nobody may delete inside the folder. The
        // parent is opened to 0755 below, since otherwise nobody could not reach even its own
        // folder and the first round would fail.
        ASSERT_EQ(::chown(folder.c_str(), callersFolder ? kNobody : 0, 0), 0);
        ::chmod(folder.c_str(), 0700);
        ::chmod(dir.path().c_str(), 0755);
        // A fresh copy for each round, as the run may remove it; the source stays outside for the
        // digest.
        fs::copy_file(zip, folder + "viduviruviviz.zip");
        fs::create_directories(dir.path() + "/install/");
        RecordingRunner runner;
        // Both rounds end with 0: a download that could not be removed does not turn an installed
        // update into a failure.
        EXPECT_EQ(runSecondStage({folder + "viduviruviviz.zip", sha256Hex(zip), dir.path() + "/install/",
                                  dir.path() + "/"},
                                 runner, [](auto) {}),
                  0);
        EXPECT_EQ(readFile(dir.path() + "/install/Patchwell"), "new");
        // Deleting a file needs write access to its folder, not to the file, so only the folder's
        // owner matters here.
        EXPECT_EQ(fs::exists(folder + "viduviruviviz.zip"), !callersFolder) << folder;
    }
}

} // namespace

} // namespace patchwell::test
