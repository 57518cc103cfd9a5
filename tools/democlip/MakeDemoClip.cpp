// Makes the demo camera clip from a real portrait: the person sits well, leans in too close,
// tilts the head, tilts the body, turns away, leaves, and the lens is covered, each long enough
// for the program to remind of it (DemoClipScenes.h). The file camera
// replays it when no camera is present, and the end-to-end tests feed it through the service.

#include "DemoClipScenes.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using tools::democlip::kFps;
using tools::democlip::kScenes;
using tools::democlip::Scene;
using tools::democlip::SceneSpan;

constexpr int kWidth = 960;
constexpr int kHeight = 540;
// The middle 4:3 part of a 16:9 camera frame is what the analysis keeps.
const cv::Rect kCentre((kWidth - kHeight * 4 / 3) / 2, 0, kHeight * 4 / 3, kHeight);
constexpr double kLevelling = 6.0;
// Poses far enough from level that no reading of them is borderline.
constexpr double kHeadTilt = 35.0;
constexpr double kBodyTilt = -16.0;
constexpr double kHeadTurn = 60.0;

struct Studio {
    cv::Mat portrait;       // the source photo
    cv::Point2f headCentre; // in portrait pixels
    float headRadius;
    cv::RNG rng{20261214};
};

// A 4:3 view of the portrait, `crop` in portrait pixels, laid into a 16:9 frame whose sides
// continue the picture blurred, as a wide-angle webcam would show the room.
cv::Mat frameFromView(const cv::Mat& view43)
{
    cv::Mat frame(kHeight, kWidth, CV_8UC3);
    cv::Mat wide;
    cv::resize(view43, wide, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_LINEAR);
    cv::GaussianBlur(wide, frame, cv::Size(0, 0), 18);
    cv::Mat centre;
    cv::resize(view43, centre, kCentre.size(), 0, 0, cv::INTER_AREA);
    centre.copyTo(frame(kCentre));
    return frame;
}

cv::Mat view(const cv::Mat& image, cv::Rect2f crop)
{
    cv::Mat out;
    const cv::Matx23f m(960.0f / crop.width, 0, -crop.x * 960.0f / crop.width, 0, 720.0f / crop.height,
                        -crop.y * 720.0f / crop.height);
    cv::warpAffine(image, out, m, cv::Size(960, 720), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return out;
}

// Rotates only the head, blended into the unrotated body through a soft round mask.
cv::Mat tiltHead(const Studio& s, double degrees)
{
    cv::Mat rotated;
    const cv::Point2f pivot(s.headCentre.x, s.headCentre.y + s.headRadius * 0.9f); // the neck
    cv::warpAffine(s.portrait, rotated, cv::getRotationMatrix2D(pivot, degrees, 1.0), s.portrait.size(),
                   cv::INTER_LINEAR, cv::BORDER_REFLECT);
    cv::Mat mask(s.portrait.size(), CV_32F, cv::Scalar(0));
    // Wide enough to cover the hair of the upright head with the rotated picture, and ending above
    // the shoulders, which stay level.
    cv::ellipse(mask,
                cv::RotatedRect(cv::Point2f(s.headCentre.x, s.headCentre.y - 0.4f * s.headRadius),
                                cv::Size2f(3.0f * s.headRadius, 3.0f * s.headRadius), 0),
                cv::Scalar(1), cv::FILLED);
    cv::GaussianBlur(mask, mask, cv::Size(0, 0), s.headRadius * 0.15);
    cv::Mat a, b, out;
    s.portrait.convertTo(a, CV_32FC3);
    rotated.convertTo(b, CV_32FC3);
    cv::Mat mask3;
    cv::merge(std::vector<cv::Mat>{mask, mask, mask}, mask3);
    out = b.mul(mask3) + a.mul(cv::Scalar::all(1.0) - mask3);
    out.convertTo(out, CV_8UC3);
    return out;
}

// Turns the head about the vertical axis: the head as a cylinder seen from the front, so the
// nose moves towards one cheek and the far side of the face narrows out of sight. The cylinder is
// the face within the hair, whose outline stays, as a real head's does: turning the outline too
// moved the shoulder points onto the collar, where they read as tilted.
cv::Mat turnHead(const Studio& s, double degrees)
{
    const float radius = s.headRadius * 0.85f;
    const float theta = static_cast<float>(degrees * CV_PI / 180.0);
    cv::Mat mapX(s.portrait.size(), CV_32F);
    cv::Mat mapY(s.portrait.size(), CV_32F);
    cv::Mat weight(s.portrait.size(), CV_32F, cv::Scalar(0));
    for (int y = 0; y < s.portrait.rows; ++y) {
        for (int x = 0; x < s.portrait.cols; ++x) {
            mapX.at<float>(y, x) = static_cast<float>(x);
            mapY.at<float>(y, x) = static_cast<float>(y);
            const float dx = (x - s.headCentre.x) / radius;
            // Down to the chin, leaving the collar and the shoulders as they are.
            const float dy = (y - s.headCentre.y) / (radius * 1.15f);
            if (std::fabs(dx) >= 1.0f || dx * dx + dy * dy >= 1.0f)
                continue;
            // Where this column of the turned head came from on the upright one.
            const float source = std::sin(std::asin(dx) - theta);
            mapX.at<float>(y, x) = s.headCentre.x + source * radius;
            weight.at<float>(y, x) = std::min(1.0f, 4.0f * (1.0f - (dx * dx + dy * dy)));
        }
    }
    cv::Mat turned;
    cv::remap(s.portrait, turned, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REFLECT);
    cv::Mat a, b, w3, out;
    s.portrait.convertTo(a, CV_32FC3);
    turned.convertTo(b, CV_32FC3);
    cv::merge(std::vector<cv::Mat>{weight, weight, weight}, w3);
    out = b.mul(w3) + a.mul(cv::Scalar::all(1.0) - w3);
    out.convertTo(out, CV_8UC3);
    return out;
}

// Counter-clockwise as seen, which lifts the image's right side.
cv::Mat rotateAll(const cv::Mat& image, cv::Point2f pivot, double degrees)
{
    cv::Mat out;
    // Replicated edges: a reflected border would mirror the flag's stripes into a face-like blob.
    cv::warpAffine(image, out, cv::getRotationMatrix2D(pivot, degrees, 1.0), image.size(), cv::INTER_LINEAR,
                   cv::BORDER_REPLICATE);
    return out;
}

// A closed shutter: dark plastic, a little stray light, amplified sensor noise.
cv::Mat coveredFrame(cv::RNG& rng)
{
    cv::Mat grey(kHeight, kWidth, CV_8UC1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double dx = (x - kWidth / 2.0) / kWidth, dy = (y - kHeight / 2.0) / kHeight;
            const double v =
                (14.0 + 10.0 * std::exp(-x / 300.0)) * (1.0 - 0.6 * (dx * dx + dy * dy)) + rng.gaussian(2.5);
            grey.at<uchar>(y, x) = cv::saturate_cast<uchar>(v);
        }
    cv::Mat frame;
    cv::cvtColor(grey, frame, cv::COLOR_GRAY2BGR);
    return frame;
}

void addSensorNoise(cv::Mat& frame, cv::RNG& rng)
{
    cv::Mat noise(frame.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 2);
    cv::Mat wide;
    frame.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(frame, CV_8UC3);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-demo-clip PORTRAIT OUTPUT.avi\n");
        return 2;
    }
    Studio s;
    const cv::Mat photo = cv::imread(argv[1], cv::IMREAD_COLOR);
    if (photo.empty() || photo.cols < 256 || photo.rows < 256) {
        std::fprintf(stderr, "cannot read the portrait %s\n", argv[1]);
        return 1;
    }
    // The portrait is the astronaut photo of scikit-image (512 x 512); positions scale with it.
    const float k = photo.cols / 512.0f;
    // She sits turned a little, her shoulders and eyes lower on the image's right: turned upright,
    // "sitting well" reads level.
    const cv::Point2f levellingPivot(256 * k, 384 * k);
    s.portrait = rotateAll(photo, levellingPivot, kLevelling);
    const cv::Matx23d levelled = cv::getRotationMatrix2D(levellingPivot, kLevelling, 1.0);
    const cv::Vec3d head(236 * k, 118 * k, 1.0);
    s.headCentre = cv::Point2f(static_cast<float>((levelled.row(0) * head)(0)),
                               static_cast<float>((levelled.row(1) * head)(0)));
    s.headRadius = 62 * k;
    const cv::Rect2f seated(0, 10 * k, 512 * k, 384 * k);
    // Nearer than the smallest distance limit, and near enough that only the collar's top, which
    // reads level, is left below the chin: shoulders cut by the picture's corners read as tilted.
    const cv::Rect2f close(s.headCentre.x - 100 * k, s.headCentre.y - 75 * k, 200 * k, 150 * k);
    const cv::Rect2f gone(0, 0, 120 * k, 90 * k); // the flag beside the chair

    cv::VideoWriter writer(argv[2], cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), kFps,
                           cv::Size(kWidth, kHeight));
    writer.set(cv::VIDEOWRITER_PROP_QUALITY, 70);
    if (!writer.isOpened()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    auto lerp = [](const cv::Rect2f& a, const cv::Rect2f& b, float t) {
        return cv::Rect2f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.width + (b.width - a.width) * t,
                          a.height + (b.height - a.height) * t);
    };
    auto write = [&](cv::Mat frame) {
        addSensorNoise(frame, s.rng);
        writer.write(frame);
    };
    auto segment = [&](double seconds, const std::function<cv::Mat(float)>& make) {
        const int n = static_cast<int>(seconds * kFps);
        for (int i = 0; i < n; ++i)
            write(make(static_cast<float>(i) / static_cast<float>(n)));
    };
    const float ramp = 0.15f; // share of a segment spent moving into the pose
    auto eased = [ramp](float t) { return std::min(1.0f, t / ramp); };

    const auto make = [&](Scene scene, float t) -> cv::Mat {
        switch (scene) {
        case Scene::SittingWell:
            return frameFromView(view(s.portrait, seated));
        case Scene::LeaningIn:
            return frameFromView(view(s.portrait, lerp(seated, close, eased(t))));
        case Scene::TiltingHead:
            return frameFromView(view(tiltHead(s, kHeadTilt * eased(t)), seated));
        case Scene::TiltingBody: {
            // She leans from the hips and holds her head upright, so only the body is tilted.
            const cv::Point2f hips(256 * k, 512 * k);
            const double degrees = kBodyTilt * eased(t);
            return frameFromView(view(rotateAll(tiltHead(s, -degrees), hips, degrees), seated));
        }
        case Scene::TurningAway:
            return frameFromView(view(turnHead(s, kHeadTurn * eased(t)), seated));
        case Scene::Leaving:
            return frameFromView(view(s.portrait, gone));
        case Scene::CoveringLens:
            return coveredFrame(s.rng);
        }
        return {};
    };
    for (const SceneSpan& span : kScenes)
        segment(span.seconds, [&](float t) { return make(span.scene, t); });
    writer.release();
    return 0;
}
