#include "AnalyzeOptions.h"
#include "FrameReport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

TEST(LumoAnalyzeOptions, CommandLines)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
        float fov;
        size_t inputs;
    } cases[] = {
        {{"a.png"}, true, 70.0f, 1},
        {{"--json", "--pose-every-frame", "--child", "--fov", "68.3", "--draw", "out", "a.png", "dir"},
         true,
         68.3f,
         2},
        {{"--", "--odd-name.png"}, true, 70.0f, 1},
        {{}, false, 70.0f, 0},
        {{"--fov", "wide", "a.png"}, false, 70.0f, 0},
        {{"--fov", "0", "a.png"}, false, 70.0f, 0},
        {{"--draw"}, false, 70.0f, 0},
        {{"--verbose", "a.png"}, false, 70.0f, 0},
    };
    for (const Case& c : cases) {
        AnalyzeOptions options;
        std::string error;
        EXPECT_EQ(parseAnalyzeOptions(c.args, options, error), c.ok) << error;
        EXPECT_EQ(error.empty(), c.ok);
        if (c.ok) {
            EXPECT_FLOAT_EQ(options.fieldOfView, c.fov);
            EXPECT_EQ(options.inputs.size(), c.inputs);
        }
    }
    AnalyzeOptions help;
    std::string error;
    EXPECT_TRUE(parseAnalyzeOptions({"--help"}, help, error));
    EXPECT_TRUE(help.help);
}

TEST(LumoAnalyzeOptions, CameraMode)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int frames;
        double seconds;
    } cases[] = {
        {{"--camera"}, true, 10, 0},
        {{"--camera", "--frames", "3"}, true, 3, 0},
        {{"--camera", "--seconds", "2.5"}, true, 0, 2.5},
        {{"--camera", "--frames", "0"}, false, 0, 0},
        {{"--camera", "--frames", "1.5"}, false, 0, 0},
        {{"--camera", "a.png"}, false, 0, 0},
        {{"--frames", "3", "a.png"}, false, 0, 0},
    };
    for (const Case& c : cases) {
        AnalyzeOptions options;
        std::string error;
        EXPECT_EQ(parseAnalyzeOptions(c.args, options, error), c.ok) << error;
        if (c.ok) {
            EXPECT_TRUE(options.camera);
            EXPECT_EQ(options.frames, c.frames);
            EXPECT_DOUBLE_EQ(options.seconds, c.seconds);
        }
    }
}

TEST(LumoAnalyzeReport, EveryFieldUnderItsOwnName)
{
    FrameResult result;
    result.headBoxes.push_back(DetectionBox{261, 180, 121, 121, 90, 0.875f});
    result.selectedHead = 0;
    result.distanceCm = 61.5f;
    result.headPose = HeadPoseAngles{5.0f, -2.0f, 1.5f};
    result.leftShoulderPoint = PosePoint{150.0f, 400.0f};
    result.keypoints[UpperBodyPose::RightEar] = PosePoint{350.0f, 250.0f};
    result.headTiltCode = 1;
    result.headAngle = 80.0f;
    result.postureFrame = true;
    const QJsonObject json = frameReport("a.png", 3, result, 12.5);
    const QJsonObject box = json["headBoxes"].toArray()[0].toObject();
    EXPECT_EQ(box["x"].toInt(), 261);
    EXPECT_EQ(box["rawWidth"].toInt(), 90);
    EXPECT_DOUBLE_EQ(box["score"].toDouble(), 0.875);
    EXPECT_EQ(json["frame"].toInt(), 3);
    EXPECT_EQ(json["selectedHead"].toInt(), 0);
    EXPECT_DOUBLE_EQ(json["distanceCm"].toDouble(), 61.5);
    EXPECT_DOUBLE_EQ(json["headPose"].toObject()["pitch"].toDouble(), -2.0);
    EXPECT_DOUBLE_EQ(json["leftShoulderPoint"].toObject()["y"].toDouble(), 400.0);
    EXPECT_DOUBLE_EQ(json["rightShoulderPoint"].toObject()["x"].toDouble(), 0.0);
    EXPECT_EQ(json["headTiltCode"].toInt(), 1);
    EXPECT_DOUBLE_EQ(json["headAngle"].toDouble(), 80.0);
    EXPECT_EQ(json["shoulderTiltCode"].toInt(), -1);
    EXPECT_DOUBLE_EQ(json["shoulderAngle"].toDouble(), -1000.0);
    EXPECT_EQ(json["status"].toInt(), 0);
    EXPECT_TRUE(json["postureFrame"].toBool());
    const QJsonArray keypoints = json["keypoints"].toArray();
    ASSERT_EQ(keypoints.size(), 8);
    EXPECT_DOUBLE_EQ(keypoints[7].toArray()[0].toDouble(), 350.0);
    EXPECT_DOUBLE_EQ(json["analysisMs"].toDouble(), 12.5);
}

} // namespace
