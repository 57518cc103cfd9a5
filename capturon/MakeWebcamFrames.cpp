// Makes webcam-like MJPEG frames for the capture benchmark: frames spread over the demo clip,
// brought to 1280 x 720 and compressed as a camera would, one JPEG file each.
//   make-webcam-frames CLIP FOLDER COUNT

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kQuality = 85; // where webcams' own encoders sit
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CLIP FOLDER COUNT\n", argv[0]);
        return 2;
    }
    cv::VideoCapture clip(argv[1]);
    const int count = std::stoi(argv[3]);
    const int length = static_cast<int>(clip.get(cv::CAP_PROP_FRAME_COUNT));
    if (!clip.isOpened() || count <= 0 || length <= 0) {
        std::fprintf(stderr, "cannot read frames from %s\n", argv[1]);
        return 1;
    }
    std::filesystem::create_directories(argv[2]);
    const int step = std::max(1, length / count);
    cv::Mat frame, sized;
    int made = 0;
    for (int index = 0; made < count && clip.read(frame); ++index) {
        if (index % step != 0)
            continue;
        cv::resize(frame, sized, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_AREA);
        char name[32];
        std::snprintf(name, sizeof(name), "/frame%03d.jpg", made++);
        if (!cv::imwrite(argv[2] + std::string(name), sized, {cv::IMWRITE_JPEG_QUALITY, kQuality})) {
            std::fprintf(stderr, "cannot write %s%s\n", argv[2], name);
            return 1;
        }
    }
    return made == count ? 0 : 1;
}
