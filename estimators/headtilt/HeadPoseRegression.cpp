#include "HeadPoseRegression.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace estimators::head_pose {

namespace {

constexpr int kBins = 3;
constexpr float kRangeFactor = 99.0f;
constexpr float kRoute = 1.0f / 33.0f;

// The network reports yaw, pitch and roll in degrees in stage-1 features 8, 9 and 10; the bin
// layer routes each to its +1 bin when positive and its -1 bin when negative, so the head returns
// it unchanged times the gain. The face-mesh geometry reads rolls about 30 % short (measured on
// photos rotated by known angles), which the roll gain corrects. Yaw comes from the depth of the
// cheek points and reads a little short on turned faces: against the turn their nose and cheek
// outline give (53 to 56 and 29 to 31.5 degrees on two real photos), the raw yaw reads 53 and 26.
constexpr float kYawGain = 1.1f;
constexpr float kPitchGain = 1.0f;
constexpr float kRollGain = 1.35f;

std::array<StageHead, kStages> makeTrainedHeads()
{
    std::array<StageHead, kStages> heads{};
    const float gains[3] = {kYawGain, kPitchGain, kRollGain};
    for (int angle = 0; angle < 3; ++angle) {
        heads[0].binsW[angle * kBins + 2][angle] = kRoute * gains[angle];
        heads[0].binsW[angle * kBins + 0][angle] = -kRoute * gains[angle];
    }
    return heads;
}

void dense(const float* input, int inputs, const float* weights, const float* bias, int outputs, float* out)
{
    for (int i = 0; i < outputs; ++i) {
        float sum = bias[i];
        for (int j = 0; j < inputs; ++j)
            sum += input[j] * weights[i * inputs + j];
        out[i] = sum;
    }
}

} // namespace

const std::array<StageHead, kStages>& trainedStageHeads()
{
    static const std::array<StageHead, kStages> heads = makeTrainedHeads();
    return heads;
}

cv::Rect headCrop(const HeadRect& head, int rows, int cols)
{
    const int x1 = std::max(head.x, 0);
    const int y1 = std::max(head.y, 0);
    // A box that reaches past the frame is cut at its edge rather than read out of bounds.
    const int width = std::min(head.x + head.width - 1 - x1, cols - x1);
    const int height = std::min(head.y + head.height - 1 - y1, rows - y1);
    if (width <= 0 || height <= 0)
        return {};
    return {x1, y1, width, height};
}

void writeHeadPoseInput(const cv::Mat& frame, const cv::Rect& crop, cv::Mat& input, cv::Mat& resized,
                        cv::Mat& stretched)
{
    cv::resize(frame(crop), resized, cv::Size(kInputSize, kInputSize), 0, 0, cv::INTER_LINEAR);
    // One range over all three channels together.
    cv::normalize(resized, stretched, 0, 255, cv::NORM_MINMAX, CV_8U);
    stretched.convertTo(input, CV_32F);
}

HeadPoseAngles regressAngles(const std::array<StageVector, kStages>& stages,
                             const std::array<StageHead, kStages>& heads)
{
    float delta[kStages][3];
    float eta[kStages][3];
    float bins[kStages][9];
    for (int k = 0; k < kStages; ++k) {
        const StageVector& f = stages[k];
        const StageHead& head = heads[k];
        dense(&f[0], 4, &head.shiftW[0][0], head.shiftB, 3, delta[k]);
        dense(&f[4], 4, &head.centreW[0][0], head.centreB, 3, eta[k]);
        dense(&f[8], 8, &head.binsW[0][0], head.binsB, 9, bins[k]);
        for (int a = 0; a < 3; ++a) {
            delta[k][a] = std::tanh(delta[k][a]);
            eta[k][a] = std::tanh(eta[k][a]);
        }
        for (float& p : bins[k])
            p = std::max(p, 0.0f);
    }
    float angles[3];
    for (int a = 0; a < 3; ++a) {
        float total = 0.0f;
        float scale = 1.0f;
        for (int k = 0; k < kStages; ++k) {
            scale *= 3.0f * (1.0f + delta[k][a]);
            float sum = 0.0f;
            for (int i = 0; i < kBins; ++i)
                sum += (static_cast<float>(i - 1) + eta[k][a]) * bins[k][a * kBins + i];
            total += sum / scale;
        }
        angles[a] = total * kRangeFactor;
    }
    return HeadPoseAngles{angles[0], angles[1], angles[2]};
}

FacePoints facePointsOf(const float* values, const cv::Rect& crop)
{
    const auto toFrame = [&](int i) {
        return PosePoint{static_cast<float>(crop.x) + values[2 * i] * static_cast<float>(crop.width),
                         static_cast<float>(crop.y) + values[2 * i + 1] * static_cast<float>(crop.height)};
    };
    FacePoints face{toFrame(0), toFrame(1), toFrame(2)};
    const float midX = 0.5f * (face.leftEye.x + face.rightEye.x);
    const float midY = 0.5f * (face.leftEye.y + face.rightEye.y);
    const float halfX = 0.5f * (face.rightEye.x - face.leftEye.x);
    const float halfY = 0.5f * (face.rightEye.y - face.leftEye.y);
    const float turn = (kRollGain - 1.0f) * std::atan2(halfY, halfX);
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    const float turnedX = c * halfX - s * halfY;
    const float turnedY = s * halfX + c * halfY;
    face.leftEye = PosePoint{midX - turnedX, midY - turnedY};
    face.rightEye = PosePoint{midX + turnedX, midY + turnedY};
    return face;
}

bool outputsFit(const std::vector<cv::Mat>& outputs)
{
    if (outputs.size() < kStages + 1)
        return false;
    for (int k = 0; k < kStages; ++k)
        if (outputs[k].type() != CV_32F || outputs[k].total() != kFeatures || !outputs[k].isContinuous())
            return false;
    const cv::Mat& face = outputs[kStages];
    return face.type() == CV_32F && face.total() == kFacePointValues && face.isContinuous();
}

} // namespace estimators::head_pose
