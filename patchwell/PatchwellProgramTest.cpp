#include "CommandLine.h"
#include "Package.h"
#include "PatchwellTestSupport.h"
#include "Updater.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace patchwell::test {

namespace {

struct LineCase {
    std::vector<const char*> args;
    bool valid;
    int mode;
    const char* family;
    const char* installFolder;
    const char* packageFile = "";
};

TEST(CommandLine, ReadsTheFiveArguments)
{
    const LineCase cases[] = {
        {{"Patchwell", "0", "0", "1.0.1", "Fam"}, false, 0, "", ""},
        {{"Patchwell", "0", "0", "1.0.1", "\"Think Pad\"", "/opt/x"}, true, 0, "Think Pad", "/opt/x/"},
        {{"Patchwell", "1", "42", "1.0.1", "F", "/opt/My \"Tool\"/", "/c/p.zip", "ab"},
         true,
         1,
         "F",
         "/opt/My \"Tool\"/",
         "/c/p.zip"},
        // The second stage installs nothing without a package and its digest.
        {{"Patchwell", "1", "0", "1.0.1", "F", "/opt/x"}, false, 0, "", ""},
        {{"Patchwell", "1", "0", "1.0.1", "F", "/opt/x", "p.zip", "ab"}, false, 0, "", ""},
        {{"Patchwell", "0", "0", "1.0.1", "F", "relative/dir"}, false, 0, "", ""},
        {{"Patchwell", "0", "0", "1.0.1", "F", ""}, false, 0, "", ""},
    };
    for (const LineCase& c : cases) {
        const auto line = parseCommandLine(static_cast<int>(c.args.size()), c.args.data());
        ASSERT_EQ(line.has_value(), c.valid) << c.args.size();
        if (!line)
            continue;
        EXPECT_EQ(line->mode, c.mode);
        EXPECT_EQ(line->version, "1.0.1");
        EXPECT_EQ(line->family, c.family);
        EXPECT_EQ(line->installFolder, c.installFolder);
        EXPECT_EQ(line->packageFile, c.packageFile);
    }
}

class PatchwellProgram : public IsolatedHome {
protected:
    // Offers a small package and points the settings at the service.
    void configureService(UpdateServer& server)
    {
        const std::string zip = m_home.path() + "/package.zip";
        makeZip(zip, {{"Patchwell", "new", 0100755}, {"lib/readme.txt", "hi"}});
        server.addPackage("tok", zip);
        server.setVersionBodies({versionBody("1.0.41", "tok", sha256Hex(zip))});
        writeFile(m_home.path() + "/XDG_CONFIG_HOME/Tavrin/TavrinLumo.conf",
                  "[General]\nupdateServiceUrl=" + server.url() + "\nupdateCaBundle=" + server.caBundle() +
                      "\n");
    }

    const std::string m_program = LUMO_APP_DIR "/Patchwell";
};

TEST_F(PatchwellProgram, FourArgumentsAreAParamError)
{
    const std::string out = m_home.path() + "/out.txt";
    EXPECT_EQ(runCapturing({m_program, "0", "0", "1.0.1", "Family"}, out), 1);
    EXPECT_EQ(readFile(out), "ParamError\n");
}

// The whole first stage as the GUI meets it: a handle on stdout, requests over the port,
// the service's address from the settings, a package downloaded, checked and unpacked into
// the private work folder, "Exit" after the quit request.
TEST_F(PatchwellProgram, AnswersRequestsDownloadsAndQuits)
{
    UpdateServer server;
    configureService(server);
    ClientPort client;
    const std::string out = m_home.path() + "/out.txt";
    const pid_t pid = spawnCapturing({m_program, "0", "0", "1.0.1", "Family", "/opt/x"}, out);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitUntil([&] { return readFile(out).find('\n') != std::string::npos; })) << readFile(out);
    const platform::PortHandle window = std::stoull(readFile(out), nullptr, 16);

    EXPECT_TRUE(platform::portPost(window, {kMsgStatusQuery, client.handle(), 0, false, {}}));
    EXPECT_TRUE(client.waitForMessage(platform::kWmCopyData, kMsgStatusQuery));
    EXPECT_TRUE(platform::portPost(window, {kMsgVersionQuery, client.handle(), 0, false, {}}));
    EXPECT_TRUE(client.waitForMessage(platform::kWmCopyData, kMsgVersionQuery));
    EXPECT_EQ(platform::portSend(window, {kMsgDownload, client.handle(), 0, false, {}}), 0);
    EXPECT_TRUE(client.waitForMessage(kMsgDownload, kMsgDownload));
    const std::string work = m_home.path() + "/XDG_CACHE_HOME/TavrinLumo/update/";
    EXPECT_TRUE(std::filesystem::exists(work + "viduviruviviz.zip"));
    bool unpacked = false;
    for (const auto& entry : std::filesystem::directory_iterator(work))
        unpacked |= readFile(entry.path().string() + "/lib/readme.txt") == "hi";
    EXPECT_TRUE(unpacked);
    EXPECT_EQ(platform::portSend(window, {kMsgQuit, 0, 0, false, {}}), 0);
    EXPECT_EQ(waitForExit(pid), 0);
    EXPECT_NE(readFile(out).find("Exit\n"), std::string::npos) << readFile(out);
    // The package folder is private to the user.
    const auto perms =
        std::filesystem::status(m_home.path() + "/XDG_CACHE_HOME/TavrinLumo/update").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

// The GUI reads the handle once and closes its end of the pipe; what the updater prints
// afterwards (the download's transfer details, "Exit") must not end it.
TEST_F(PatchwellProgram, KeepsWorkingAfterTheReaderClosesItsPipe)
{
    UpdateServer server;
    configureService(server);
    ClientPort client;
    int readFd = -1;
    const pid_t pid = spawnPiped({m_program, "0", "0", "1.0.1", "Family", "/opt/x"}, &readFd);
    ASSERT_GT(pid, 0);
    char handleText[1024] = {};
    const ssize_t got = ::read(readFd, handleText, sizeof handleText - 1);
    ::close(readFd);
    ASSERT_GT(got, 0);
    const platform::PortHandle window = std::strtoull(handleText, nullptr, 16);

    EXPECT_TRUE(platform::portPost(window, {kMsgVersionQuery, client.handle(), 0, false, {}}));
    EXPECT_TRUE(client.waitForMessage(platform::kWmCopyData, kMsgVersionQuery));
    EXPECT_EQ(platform::portSend(window, {kMsgDownload, client.handle(), 0, false, {}}), 0);
    EXPECT_TRUE(client.waitForMessage(kMsgDownload, kMsgDownload));
    platform::portSend(window, {kMsgQuit, 0, 0, false, {}});
    EXPECT_EQ(waitForExit(pid), 0);
}

// A first stage whose program crashed or was killed ends by itself instead of waiting for ever.
TEST_F(PatchwellProgram, EndsByItselfWhenItsProgramIsGone)
{
    const std::string out = m_home.path() + "/out.txt";
    // The shell starts the updater in the background and, once it runs, ends as a killed program would.
    const std::string script =
        "\"$0\" 0 0 1.0.1 Family /opt/x > \"$1\" 2>&1 &\n"
        "for i in $(seq 300); do grep -q . \"$1\" && exit 0; sleep 0.1; done; exit 1\n";
    EXPECT_EQ(runCapturing({"/bin/sh", "-c", script, m_program, out}, m_home.path() + "/sh.txt"), 0);
    ASSERT_TRUE(waitUntil([&] { return readFile(out).find('\n') != std::string::npos; })) << readFile(out);
    const platform::PortHandle window = std::stoull(readFile(out), nullptr, 16);
    EXPECT_TRUE(waitUntil([&] { return readFile(out).find("Exit\n") != std::string::npos; },
                          std::chrono::seconds(60)))
        << readFile(out);
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(platform::portPath(window)); }));
}

// The program may be gone before the updater first looks at its parent; the updater then only
// knows its program by the pid the program gave it.
TEST_F(PatchwellProgram, EndsByItselfWhenItsProgramEndedBeforeItLooked)
{
    const std::string out = m_home.path() + "/out.txt";
    // The updater's real parent (timeout) stays; the program it names has already ended.
    const std::string script =
        "true & gone=$!; wait $gone\n"
        "TAVRIN_UPDATER_PARENT=$gone timeout 60 \"$0\" 0 0 1.0.1 Family /opt/x > \"$1\" 2>&1\n";
    EXPECT_EQ(runCapturing({"/bin/sh", "-c", script, m_program, out}, m_home.path() + "/sh.txt"), 0)
        << readFile(out);
    EXPECT_NE(readFile(out).find("Exit\n"), std::string::npos) << readFile(out);
}

} // namespace

} // namespace patchwell::test
