// lumo-analyze: the capture thread's frame preparation and per-frame analysis on files.

#include "AnalyzeOptions.h"
#include "FrameAnalyzer.h"
#include "FramePreparer.h"
#include "FrameReport.h"
#include "ImageCapturer.h"
#include "InputFiles.h"
#include "ModelInitializeThread.h"
#include "SettingsModel.h"

#include <QJsonDocument>

#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace monitor;
using namespace tools;

namespace {

// Serves two kinds of run: file input goes through analyzeInput(), while the camera run calls only
// analyzeTimed() and writeResult(). The options are held by reference and the output stream is
// borrowed, so both must outlive this object.
class Analysis {
public:
    Analysis(const AnalyzeOptions& options, FILE* out, const std::string& appDirectory)
        : m_options(options), m_out(out),
          m_analyzer(analysisContext(), m_settings, EstimatorApi::libraries()),
          m_preparer(appDirectory + "/shelterOff.png")
    {
        m_settings.adultMode = !options.child;
        m_settings.active.distanceCalculateEnabled = true;
        m_settings.active.postureCalculateEnabled = true;
        m_settings.active.attentionCalculateEnabled = true;
        // Comes after the assignments above so that the published switches carry these values.
        m_settings.publishAnalysisSwitches();
        AnalysisContext& context = analysisContext();
        // True because main() builds this object only after initializeModels() has succeeded.
        context.modelsReady = true;
        context.postureGuideMode = options.poseEveryFrame;
        context.fieldOfView = options.fieldOfView;
    }

    // False when the input could not be read at all.
    bool analyzeInput(const std::string& input)
    {
        std::string error;
        if (readFrames(
                input, [this, &input](int index, const cv::Mat& frame) { analyzeFrame(input, index, frame); },
                error))
            return true;
        std::fprintf(stderr, "lumo-analyze: cannot read %s as an image or a video: %s\n", input.c_str(),
                     error.c_str());
        // The detailed error goes to standard error; a JSON reader still gets one line for the
        // input, with index 0 and a fixed text.
        if (m_options.json)
            writeLine(QJsonDocument(frameError(input, 0, "cannot read the input"))
                          .toJson(QJsonDocument::Compact)
                          .toStdString());
        return false;
    }

private:
    // A frame goes one of three ways: dropped with a reason, analysed, or neither. In the last
    // case just the prepared status is reported, with a time of 0 ms.
    void analyzeFrame(const std::string& input, int index, const cv::Mat& raw)
    {
        const PreparedFrame prepared = m_preparer.prepare(raw);
        if (prepared.use == PreparedFrame::Use::Drop) {
            report(input, index, dropReason(prepared));
            return;
        }
        FrameResult result;
        double ms = 0.0;
        if (prepared.use == PreparedFrame::Use::Analyse)
            ms = analyzeTimed(prepared.frame, result);
        // Set after the analysis, so the preparer's status is the one that decides in
        // writeResult() whether a picture is drawn.
        result.status = prepared.status;
        writeResult(input, index, result, ms);
    }

    static const char* dropReason(const PreparedFrame& prepared)
    {
        // Checked before the code, so a mistyped frame gets this reason whatever its normalizeCode
        // holds.
        if (prepared.mistyped)
            return "frame carries NV12 or MJPG bytes";
        switch (prepared.normalizeCode) {
        case normalize_code::kTallerThanFourByThree:
            return "frame taller than 4:3";
        case normalize_code::kTooSmall:
            return "frame smaller than 320 x 240";
        default:
            return "empty frame";
        }
    }

public:
    // Analyses a prepared frame; returns the milliseconds it took.
    double analyzeTimed(const cv::Mat& frame, FrameResult& result)
    {
        // The steady clock does not jump when the system time is changed, so the difference cannot
        // come out negative.
        const auto start = std::chrono::steady_clock::now();
        m_analyzer.analyzeFrame(frame, result);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    void writeResult(const std::string& input, int index, const FrameResult& result, double ms)
    {
        if (m_options.json)
            writeLine(QJsonDocument(frameReport(input, index, result, ms))
                          .toJson(QJsonDocument::Compact)
                          .toStdString());
        else
            writeLine(frameSummary(input, index, result, ms));
        if (!m_options.drawDirectory.empty() && result.status == frame_status::kAnalysed) {
            // Frame 3 of clips/desk.mp4 becomes desk_3.png; camera results, whose input is
            // "camera", start at camera_0.png.
            const std::string name = fs::path(input).stem().string() + "_" + std::to_string(index) + ".png";
            const std::string path = (fs::path(m_options.drawDirectory) / name).string();
            // A picture that cannot be written is reported, but the run goes on and its exit
            // status stays the same.
            if (!cv::imwrite(path, drawFrameResult(result)))
                std::fprintf(stderr, "lumo-analyze: cannot write %s\n", path.c_str());
        }
    }

private:
    void report(const std::string& input, int index, const std::string& reason)
    {
        if (m_options.json)
            writeLine(
                QJsonDocument(frameError(input, index, reason)).toJson(QJsonDocument::Compact).toStdString());
        else
            writeLine(input + " #" + std::to_string(index) + ": not analysed: " + reason);
    }

    void writeLine(const std::string& line)
    {
        std::fprintf(m_out, "%s\n", line.c_str());
        // Flushed line by line so that a program reading the pipe sees each result at once, not
        // when the buffer fills.
        std::fflush(m_out);
    }

    const AnalyzeOptions& m_options;
    FILE* m_out;
    // Must stay declared before m_analyzer: members are built in declaration order, and the
    // analyzer's constructor is given this model.
    settings::SettingsModel m_settings;
    FrameAnalyzer m_analyzer;
    FramePreparer m_preparer;
};

// The signal handlers do nothing but set this flag; the camera loop polls it.
volatile std::sig_atomic_t interrupted = 0;

// Live frames through the camera service and the frame channel, as the desktop program gets them.
int analyzeCamera(const AnalyzeOptions& options, Analysis& analysis, const std::string& appDirectory)
{
    // Without handlers these signals would end the process at once, and the steps after the loop
    // that stop the thread and the service would not run.
    std::signal(SIGINT, [](int) { interrupted = 1; });
    std::signal(SIGTERM, [](int) { interrupted = 1; });

    // Analysis times travel beside the results, in the same order.
    std::mutex timesMutex;
    std::deque<double> times;
    ImageCapturer::Parts parts = ImageCapturer::defaultParts();
    parts.serviceProgram = appDirectory + "/CamSentry";
    parts.shutterPicture = appDirectory + "/shelterOff.png";
    // The capturer calls this outside the loop's thread, hence the lock. The time is pushed before
    // returning, so it is there before the result filled here can be queued. The lambda refers to
    // locals of this function, so the capturer must have stopped before they go.
    parts.analyze = [&](const cv::Mat& frame, FrameResult& result) {
        const double ms = analysis.analyzeTimed(frame, result);
        std::lock_guard<std::mutex> lock(timesMutex);
        times.push_back(ms);
    };

    AnalysisContext& context = analysisContext();
    // The context is shared and the end of this function sets the flag, so it is cleared before
    // the capturer starts.
    context.captureStopRequested = false;
    ResultQueue queue;
    ImageCapturer capturer(context, queue, std::move(parts));
    std::atomic<bool> openFailed{false};
    // With no receiver object, Qt runs the lambda directly in the emitting thread, which is why
    // the flag is atomic. Connecting before start() means an early failure is not missed.
    QObject::connect(&capturer, &ImageCapturer::sigCameraOpenFailed, [&] { openFailed = true; });
    capturer.start();

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastFrame = start;
    int count = 0;
    bool gaveUp = false;
    while (!interrupted) {
        FrameResult result;
        if (queue.tryPop(result)) {
            double ms = 0.0;
            // An analysed result takes the oldest time; others are written with 0 ms and leave
            // that time for the result it belongs to.
            if (result.status == frame_status::kAnalysed) {
                std::lock_guard<std::mutex> lock(timesMutex);
                if (!times.empty()) {
                    ms = times.front();
                    times.pop_front();
                }
            }
            analysis.writeResult("camera", count++, result, ms);
            lastFrame = Clock::now();
            if (options.frames > 0 && count >= options.frames)
                break;
            // Goes back for the next result without sleeping, so a backlog drains quickly.
            continue;
        }
        const Clock::time_point now = Clock::now();
        // Counted from the start of the run, not from the first frame; 0 means no limit.
        if (options.seconds > 0 && now - start >= std::chrono::duration<double>(options.seconds))
            break;
        // A camera that failed and has sent nothing for a while will not help the user wait.
        if (openFailed && now - lastFrame > std::chrono::seconds(15)) {
            gaveUp = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The order matters: ask the thread to stop, wait for it to end, then end the service it was
    // using. After the wait nothing can call back into this function's locals.
    context.captureStopRequested = true;
    capturer.wait();
    capturer.killService();
    // A run ended by a limit or a signal gets this message too, if the camera failed and no result
    // came.
    if (gaveUp || (openFailed && count == 0)) {
        std::fprintf(stderr,
                     "lumo-analyze: the camera did not open; check TAVRIN_CAMERA and the camera's access "
                     "rights\n");
        return 1;
    }
    return count > 0 ? 0 : 1;
}

std::string programDirectory(const char* argv0)
{
    std::error_code error;
    // The link names the real program file even when it was started through PATH or a symbolic
    // link; argv[0] serves only if the link cannot be read. For /opt/lumo/lumo-analyze the result
    // is /opt/lumo.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return (error ? fs::absolute(argv0) : self).parent_path().string();
}

} // namespace

// Exit status: 0 when all went well, 1 when an input could not be read or the camera gave nothing,
// 2 when the run could not begin.
int main(int argc, char** argv)
{
    AnalyzeOptions options;
    std::string error;
    if (!parseAnalyzeOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "lumo-analyze: %s\n%s", error.c_str(), kAnalyzeUsage);
        return 2;
    }
    if (options.help) {
        std::printf("%s", kAnalyzeUsage);
        return 0;
    }
    if (!options.drawDirectory.empty()) {
        std::error_code ignored;
        // The error is ignored because the check below decides: a directory that already exists is
        // fine, a plain file of that name is not.
        fs::create_directories(options.drawDirectory, ignored);
        if (!fs::is_directory(options.drawDirectory)) {
            std::fprintf(stderr, "lumo-analyze: cannot create %s\n", options.drawDirectory.c_str());
            return 2;
        }
    }

    // Results alone go to standard output; the libraries' progress lines go to standard error.
    // The copy is close-on-exec: the camera service must not hold the results pipe open.
    std::fflush(stdout);
    const int outFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    FILE* out = outFd < 0 ? nullptr : fdopen(outFd, "w");
    if (out == nullptr) {
        std::perror("lumo-analyze: standard output");
        return 2;
    }
    // Must follow the copy above, since it replaces descriptor 1. From here on, text printed to
    // stdout lands on standard error.
    dup2(STDERR_FILENO, STDOUT_FILENO);

    const std::string appDirectory = programDirectory(argv[0]);
    if (!ModelInitializeThread::initializeModels(analysisContext(), appDirectory)) {
        std::fprintf(stderr, "lumo-analyze: cannot load the networks from %s/model\n", appDirectory.c_str());
        return 2;
    }

    Analysis analysis(options, out, appDirectory);
    if (options.camera) {
        const int status = analyzeCamera(options, analysis, appDirectory);
        std::fclose(out);
        return status;
    }
    int status = 0;
    // One unreadable input does not stop the others; it only turns the exit status to 1.
    for (const std::string& input : expandInputs(options.inputs))
        if (!analysis.analyzeInput(input))
            status = 1;
    std::fclose(out);
    return status;
}
