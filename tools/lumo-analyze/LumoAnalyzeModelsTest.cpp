// lumo-analyze as a user runs it: the program of the application directory on the bundled sample.

#include "RealPhotoFrames.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/mman.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace tools {

namespace {

// What one run left behind. An exitCode of -1 means that the pipe could not be opened or that the
// shell did not exit normally, so it can never be mistaken for a code the program chose.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err; // the libraries' and sanitizers' lines, shown when a check fails
};

// Runs the command through the shell that popen starts. `environment` holds NAME=value words
// placed before the program path, so they apply to that one command and leave the test process
// alone. Standard error goes to a file because popen's pipe carries standard output only, and the
// tests parse that output as JSON.
ProgramRun runAnalyze(const std::string& arguments, const std::string& environment = "")
{
    ProgramRun run;
    const platform::test::TempDir logs("lumo-analyze-log");
    const std::string errFile = logs.file("stderr.txt");
    const std::string command =
        environment + " " + std::string(LUMO_APP_DIR) + "/lumo-analyze " + arguments + " 2>" + errFile;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t got = 0;
    // Reading to the end of the stream before pclose keeps the child from blocking on a full pipe.
    // pclose then waits for it, so the error file is complete when it is read below.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, got);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
}

// A live (not zombie) camera service started with `variable` in its environment.
bool serviceRunningWith(const std::string& variable)
{
    // Walks the numbered process directories. Entries of /proc that are no process, or a process
    // that ends during the walk, give no stat line and are skipped.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string dir = entry.path().string();
        std::ifstream stat(dir + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.find("(CamSentry)") == std::string::npos)
            continue;
        // A stat line reads like "1234 (CamSentry) S ...". The name may itself hold parentheses,
        // so the state letter is looked for two characters after the last one. Z is a process that
        // has ended but has not been collected by its parent, which does not count as running.
        if (line.size() > line.rfind(')') + 2 && line[line.rfind(')') + 2] == 'Z')
            continue;
        // environ separates its entries with NUL bytes. The text is built from iterators and keeps
        // its full length, so the search goes past those bytes to later variables.
        std::ifstream environ(dir + "/environ");
        const std::string text((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        if (text.find(variable) != std::string::npos)
            return true;
    }
    return false;
}

// Every run gets its own runtime directory and frame channel, removed afterwards, so nothing
// reaches the user's channel or socket and nothing is left in /dev/shm or the runtime directory.
class LumoAnalyzeWithNetworks : public ::testing::Test {
protected:
    ~LumoAnalyzeWithNetworks() override
    {
        // The shared memory names end in the user id followed directly by the channel. For user
        // 1000 and process 4242 the first is "/TaCameraLumo-1000analyze-test-4242". A name that
        // was never created just makes shm_unlink fail, which is ignored, so tests that use no
        // camera can share this clean-up.
        const std::string tail = "-" + std::to_string(geteuid()) + channel;
        for (const char* object : {"/TaCameraLumo", "/TaCameraLumoMutex1", "/TaCameraLumoEvent1"})
            shm_unlink((object + tail).c_str());
    }

    const platform::test::ScopedRuntimeDir runtimeDir;
    // The process id keeps test programs running at the same time on separate channels. This
    // member has to stay above channelName, which is initialised from it, and the programs started
    // by runAnalyze inherit the variable.
    const std::string channel = "analyze-test-" + std::to_string(getpid());
    const platform::test::ScopedEnv channelName{"TAVRIN_FRAMEPOST_NAME", channel};
};

TEST_F(LumoAnalyzeWithNetworks, SampleGivesOneCompleteJsonLine)
{
    const ProgramRun run =
        runAnalyze("--json --pose-every-frame " + std::string(LUMO_APP_DIR) + "/samples/sample.png");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // Exactly one newline also shows that no loading message of a library got into standard
    // output, where it would spoil the JSON.
    ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    ASSERT_FALSE(json.isEmpty()) << run.out;
    EXPECT_EQ(json["status"].toInt(), 0);
    EXPECT_EQ(json["selectedHead"].toInt(), 0);
    EXPECT_GT(json["headBoxes"].toArray()[0].toObject()["score"].toDouble(), 0.9);
    // An astronaut portrait at about arm's length.
    EXPECT_GT(json["distanceCm"].toDouble(), 30.0);
    EXPECT_LT(json["distanceCm"].toDouble(), 100.0);
    EXPECT_TRUE(json["postureFrame"].toBool());
    EXPECT_EQ(json["keypoints"].toArray().size(), 8);
    // A field absent from the JSON reads as 0.0 too, so this fails both for a point that was not
    // set and for one that was not written.
    EXPECT_NE(json["leftShoulderPoint"].toObject()["x"].toDouble(), 0.0);
    EXPECT_GE(json["analysisMs"].toDouble(), 0.0);
}

TEST_F(LumoAnalyzeWithNetworks, UnreadableInputIsReported)
{
    // The failure is expected twice: in the exit code, for scripts, and as a JSON object on
    // standard output, for readers of the report.
    const ProgramRun run = runAnalyze("--json /nonexistent/frame.png");
    EXPECT_EQ(run.exitCode, 1);
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(json["error"].toString(), "cannot read the input");
}

// The whole camera road: file camera, camera service, frame channel, capture thread, analysis.
TEST_F(LumoAnalyzeWithNetworks, CameraModeAnalysesLiveFramesAndLeavesNoServiceBehind)
{
    const ProgramRun run =
        runAnalyze("--camera --frames 3 --json", "TAVRIN_CAMERA=file:" LUMO_APP_DIR "/samples/demo-clip.avi");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
    const QJsonObject first =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.out.substr(0, run.out.find('\n')))).object();
    EXPECT_EQ(first["input"].toString(), "camera");
    EXPECT_EQ(first["status"].toInt(), 0);
    EXPECT_FALSE(first["headBoxes"].toArray().isEmpty());
    // runAnalyze returns only after lumo-analyze has ended, so a service found now has outlived
    // it. Searching for this test's own channel leaves a camera service of the user's session out
    // of the result.
    EXPECT_FALSE(serviceRunningWith("TAVRIN_FRAMEPOST_NAME=" + channel))
        << "a camera service outlived lumo-analyze";
}

// A dim room, a camera's gain noise and a 320 x 240 camera scaled up leave the verdicts of the
// clean frame: the same tilt codes and the distance within 10 %. In a darker room still (mean grey
// 20 and 40 with gain noise) the user is found and measured.
TEST_F(LumoAnalyzeWithNetworks, DimNoisyAndSmallFramesReadAsTheCleanFrame)
{
    using namespace estimators::test;
    constexpr size_t kConditions = 7;
    // Conditions 1 to 4 must repeat the tilt codes of condition 0. Conditions 5 and 6 are held to
    // the distance only.
    constexpr size_t kSameCodes = 5; // the conditions before the darker rooms
    const cv::Mat astronaut = upperBodyFrame(kAstronautPhoto, {0, 0, 512, 384});
    const cv::Mat sample = cv::imread(LUMO_APP_DIR "/samples/sample.png", cv::IMREAD_COLOR);
    const std::vector<std::pair<std::string, cv::Mat>> people = {
        {"astronaut", astronaut},
        {"astronaut-left", rotatedFrame(astronaut, 20.0)},
        {"astronaut-right", rotatedFrame(astronaut, -20.0)},
        {"cameraman", upperBodyFrame(kCameramanPhoto, {0, 40, 400, 300})},
        {"messi", upperBodyFrame(kMessiPhoto, {100, 40, 320, 240})},
        {"sample-right", rotatedFrame(sample, -25.0)},
    };
    // Halves each pixel value and keeps the pixel type (-1), so a value of 200 becomes 100.
    const auto halfExposure = [](const cv::Mat& f) {
        cv::Mat out;
        f.convertTo(out, -1, 0.5);
        return out;
    };
    // Shrinking averages the detail away and enlarging cannot bring it back. The result has the
    // size of the original, so only sharpness differs from the clean frame.
    const auto smallCamera = [](const cv::Mat& f) {
        cv::Mat small;
        cv::Mat out;
        cv::resize(f, small, cv::Size(320, 240), 0, 0, cv::INTER_AREA);
        cv::resize(small, out, f.size(), 0, 0, cv::INTER_LINEAR);
        return out;
    };
    // Passed back to exposedFrame as the wanted mean grey, so that the noise conditions keep the
    // brightness of their source frame and change only the noise.
    const auto greyMean = [](const cv::Mat& f) {
        cv::Mat grey;
        cv::cvtColor(f, grey, cv::COLOR_BGR2GRAY);
        return cv::mean(grey)[0];
    };
    const platform::test::TempDir dir("lumo-analyze-frames");
    for (size_t i = 0; i < people.size(); ++i) {
        const cv::Mat& clean = people[i].second;
        const cv::Mat half = halfExposure(clean);
        const cv::Mat frames[] = {clean,
                                  half,
                                  exposedFrame(clean, greyMean(clean), 10.0, 5),
                                  exposedFrame(half, greyMean(half), 8.0, 6),
                                  smallCamera(clean),
                                  exposedFrame(clean, 20.0, 6.0, 7),
                                  exposedFrame(clean, 40.0, 6.0, 8)};
        static_assert(std::size(frames) == kConditions);
        // Files are named person-condition, from "0-0.png" to "5-6.png", and the program takes a
        // folder in name order, so its output lines follow these two loops. That holds while both
        // numbers have one digit: "10-0.png" would sort before "2-0.png".
        for (size_t k = 0; k < std::size(frames); ++k)
            ASSERT_TRUE(
                cv::imwrite(dir.file(std::to_string(i) + "-" + std::to_string(k) + ".png"), frames[k]));
    }
    const ProgramRun run = runAnalyze("--json --pose-every-frame " + dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    const char* conditions[kConditions] = {
        "clean",     "half exposure", "gain noise",  "half exposure and noise",
        "320 x 240", "mean grey 20",  "mean grey 40"};
    QJsonObject clean;
    size_t line = 0;
    for (size_t start = 0; start < run.out.size(); start = run.out.find('\n', start) + 1, ++line) {
        const QJsonObject json =
            QJsonDocument::fromJson(
                QByteArray::fromStdString(run.out.substr(start, run.out.find('\n', start) - start)))
                .object();
        const std::string what = people[line / kConditions].first + ", " + conditions[line % kConditions];
        ASSERT_EQ(json["status"].toInt(), 0) << what;
        ASSERT_GE(json["selectedHead"].toInt(), 0) << what;
        // Condition 0 comes first for each person, so `clean` is already that person's own
        // reference when the six altered frames are compared with it.
        if (line % kConditions == 0) {
            clean = json;
            continue;
        }
        if (line % kConditions < kSameCodes) {
            EXPECT_EQ(json["headTiltCode"].toInt(), clean["headTiltCode"].toInt()) << what;
            EXPECT_EQ(json["shoulderTiltCode"].toInt(), clean["shoulderTiltCode"].toInt()) << what;
        }
        // The tolerance scales with the reference: a clean reading of 60 cm accepts 54 to 66 cm.
        EXPECT_NEAR(json["distanceCm"].toDouble(), clean["distanceCm"].toDouble(),
                    0.1 * clean["distanceCm"].toDouble())
            << what;
    }
    // Six people in seven conditions make 42 lines. Without this count, frames dropped from the
    // end of the output would go unnoticed.
    EXPECT_EQ(line, people.size() * kConditions);
}

} // namespace

} // namespace tools
