// lumo-analyze: the capture thread's frame preparation and per-frame analysis on files.

#include "AnalyzeOptions.h"
#include "FrameAnalyzer.h"
#include "FrameNormalizer.h"
#include "FrameReport.h"
#include "ImageChecks.h"
#include "ModelInitializeThread.h"
#include "SettingsModel.h"

#include <QJsonDocument>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

const std::set<std::string> kImageExtensions = {".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff",
                                                ".webp", ".ppm", ".pgm", ".pnm"};
const std::set<std::string> kVideoExtensions = {".avi", ".mp4", ".mkv", ".mov", ".webm", ".mjpg", ".mjpeg", ".m4v"};

std::string lowerExtension(const fs::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Folders expand to their images and videos in name order.
std::vector<std::string> expandInputs(const std::vector<std::string>& inputs)
{
    std::vector<std::string> files;
    for (const std::string& input : inputs) {
        std::error_code error;
        if (!fs::is_directory(input, error)) {
            files.push_back(input);
            continue;
        }
        std::vector<std::string> inFolder;
        for (const fs::directory_entry& entry : fs::directory_iterator(input, error)) {
            const std::string ext = lowerExtension(entry.path());
            if (entry.is_regular_file() && (kImageExtensions.count(ext) || kVideoExtensions.count(ext)))
                inFolder.push_back(entry.path().string());
        }
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

class Analysis {
public:
    Analysis(const AnalyzeOptions& options, FILE* out, const std::string& appDirectory)
        : m_options(options), m_out(out), m_analyzer(analysisContext(), m_settings, EstimatorApi::libraries())
    {
        m_settings.adultMode = !options.child;
        m_settings.active.distanceCalculateEnabled = true;
        m_settings.active.postureCalculateEnabled = true;
        m_settings.active.attentionCalculateEnabled = true;
        AnalysisContext& context = analysisContext();
        context.modelsReady = true;
        context.postureGuideMode = options.poseEveryFrame;
        context.fieldOfView = options.fieldOfView;
        m_shutterReference = cv::imread(appDirectory + "/shelterOff.png", cv::IMREAD_GRAYSCALE);
    }

    // False when the input could not be read at all.
    bool analyzeInput(const std::string& input)
    {
        const std::string ext = lowerExtension(input);
        if (!kVideoExtensions.count(ext)) {
            const cv::Mat image = cv::imread(input, cv::IMREAD_COLOR);
            if (!image.empty()) {
                analyzeFrame(input, 0, image);
                return true;
            }
        }
        cv::VideoCapture video;
        if (fs::is_regular_file(input) && video.open(input)) {
            cv::Mat frame;
            int index = 0;
            while (video.read(frame) && !frame.empty())
                analyzeFrame(input, index++, frame);
            if (index > 0)
                return true;
        }
        std::fprintf(stderr, "lumo-analyze: cannot read %s as an image or a video\n", input.c_str());
        if (m_options.json)
            writeLine(QJsonDocument(frameError(input, 0, "cannot read the input")).toJson(QJsonDocument::Compact).toStdString());
        return false;
    }

private:
    void analyzeFrame(const std::string& input, int index, const cv::Mat& raw)
    {
        cv::Mat frame;
        const int normalized = normalizeFrame(raw, frame);
        if (normalized != normalize_code::kOk) {
            const char* reason = normalized == normalize_code::kTallerThanFourByThree
                                     ? "frame taller than 4:3"
                                     : (normalized == normalize_code::kTooSmall ? "frame smaller than 320 x 240"
                                                                                : "empty frame");
            report(input, index, reason);
            return;
        }
        FrameResult result;
        result.status = isCovered(frame, m_shutterReference) ? frame_status::kCovered
                                                             : (isDark(frame) ? frame_status::kDark : 0);
        double ms = 0.0;
        if (result.status == frame_status::kAnalysed) {
            if (isMistypedFrame(raw)) {
                report(input, index, "frame carries NV12 or MJPG bytes");
                return;
            }
            const auto start = std::chrono::steady_clock::now();
            m_analyzer.analyzeFrame(frame, result);
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        if (m_options.json)
            writeLine(QJsonDocument(frameReport(input, index, result, ms)).toJson(QJsonDocument::Compact).toStdString());
        else
            writeLine(frameSummary(input, index, result, ms));
        if (!m_options.drawDirectory.empty() && result.status == frame_status::kAnalysed) {
            const std::string name = fs::path(input).stem().string() + "_" + std::to_string(index) + ".png";
            const std::string path = (fs::path(m_options.drawDirectory) / name).string();
            if (!cv::imwrite(path, drawFrameResult(result)))
                std::fprintf(stderr, "lumo-analyze: cannot write %s\n", path.c_str());
        }
    }

    void report(const std::string& input, int index, const std::string& reason)
    {
        if (m_options.json)
            writeLine(QJsonDocument(frameError(input, index, reason)).toJson(QJsonDocument::Compact).toStdString());
        else
            writeLine(input + " #" + std::to_string(index) + ": not analysed: " + reason);
    }

    void writeLine(const std::string& line)
    {
        std::fprintf(m_out, "%s\n", line.c_str());
        std::fflush(m_out);
    }

    const AnalyzeOptions& m_options;
    FILE* m_out;
    SettingsModel m_settings;
    FrameAnalyzer m_analyzer;
    cv::Mat m_shutterReference;
};

std::string programDirectory(const char* argv0)
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return (error ? fs::absolute(argv0) : self).parent_path().string();
}

} // namespace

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
        fs::create_directories(options.drawDirectory, ignored);
        if (!fs::is_directory(options.drawDirectory)) {
            std::fprintf(stderr, "lumo-analyze: cannot create %s\n", options.drawDirectory.c_str());
            return 2;
        }
    }

    // Results alone go to standard output; the libraries' progress lines go to standard error.
    std::fflush(stdout);
    FILE* out = fdopen(dup(STDOUT_FILENO), "w");
    dup2(STDERR_FILENO, STDOUT_FILENO);

    const std::string appDirectory = programDirectory(argv[0]);
    if (!ModelInitializeThread::initializeModels(analysisContext(), appDirectory)) {
        std::fprintf(stderr, "lumo-analyze: cannot load the networks from %s/model\n", appDirectory.c_str());
        return 2;
    }

    Analysis analysis(options, out, appDirectory);
    int status = 0;
    for (const std::string& input : expandInputs(options.inputs))
        if (!analysis.analyzeInput(input))
            status = 1;
    std::fclose(out);
    return status;
}
