#include "GapMeter.h"
#include "HeadTilt.h"
#include "PoseGrid.h"
#include "RealPhotoFrames.h"
#include "ShoulderScout.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace estimators::test {

using namespace estimators::test;

namespace {

struct Estimators {
    EstimatorHandle detector = nullptr;
    EstimatorHandle pose = nullptr;
    EstimatorHandle headPose = nullptr;
};

class EstimatorsOnPhotos : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_estimators.detector = openBundledNetwork(&taCreateHeadShoulderDetectHandle, "model1");
        s_estimators.pose = openBundledNetwork(&taCreateUpperBodyPoseEstimationHandle, "model2");
        s_estimators.headPose = openBundledNetwork(&taCreateHeadPoseHandle, "model3");
    }
    static void TearDownTestSuite()
    {
        taReleaseHeadShoulderDetectHandle(s_estimators.detector);
        taReleaseUpperBodyPoseEstimationHandle(s_estimators.pose);
        taReleaseHeadPoseHandle(s_estimators.headPose);
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_estimators.detector && s_estimators.pose && s_estimators.headPose)
            << "the networks are missing from " << LUMO_APP_DIR << "/model (build the lumo_models target)";
    }

    static Estimators s_estimators;
};
Estimators EstimatorsOnPhotos::s_estimators;

struct Analysis {
    std::vector<DetectionBox> heads;
    std::vector<DetectionBox> bodies;
    HeadPoseAngles headPose;
    PostureCodes codes;
    PostureAngles angles;
    UpperBodyPose pose{};
};

// The calls the per-frame analysis makes, on the strongest head and head-shoulder box; without
// `meshFace` the pose estimate places the face points with a second look of its own network.
Analysis analyse(const cv::Mat& frame, const Estimators& e, bool meshFace = true)
{
    Analysis a;
    EXPECT_EQ(taFaceHeadShoulderDetection(e.detector, frame, &a.heads, &a.bodies), 0);
    if (a.heads.empty())
        return a;
    const HeadRect head = headRectOf(a.heads[0]);
    FacePoints face;
    EXPECT_EQ(taGetHeadPoseAndFace(e.headPose, frame, &head, &a.headPose, &face), 0);
    cv::Mat rgb;
    cv::cvtColor(frame, rgb, cv::COLOR_BGR2RGB);
    const int32_t isHeadShoulder = a.bodies.empty() ? 0 : 1;
    const DetectionBox& box = a.bodies.empty() ? a.heads[0] : a.bodies[0];
    EXPECT_EQ(taFaceUpperBodyPoseEstimationWithFace(e.pose, rgb, &box, &a.codes, &a.angles, &a.pose,
                                                    &isHeadShoulder, meshFace ? &face : nullptr),
              0);
    return a;
}

cv::Rect rectOf(const DetectionBox& b)
{
    return {b.x, b.y, b.width, b.height};
}

double iou(const cv::Rect& a, const cv::Rect& b)
{
    const double inter = (a & b).area();
    return inter / (a.area() + b.area() - inter);
}

float distance(PosePoint p, cv::Point2f q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

// The top 4:3 part of the portrait: head at the top middle, shoulders at the bottom.
cv::Mat astronautFrame()
{
    return upperBodyFrame(kAstronautPhoto, {0, 0, 512, 384});
}
cv::Mat cameramanFrame()
{
    return upperBodyFrame(kCameramanPhoto, {0, 40, 400, 300});
}
cv::Mat messiFrame()
{
    return upperBodyFrame(kMessiPhoto, {100, 40, 320, 240});
}

TEST_F(EstimatorsOnPhotos, HeadBoxCoversTheHead)
{
    // Heads marked by hand in frame pixels, from the top of the hair to the chin.
    struct Case {
        const char* name;
        cv::Mat frame;
        cv::Rect head;
        double minIou;
    } cases[] = {
        {"astronaut", astronautFrame(), {187, 19, 190, 218}, 0.75}, // measured 0.83
        {"cameraman", cameramanFrame(), {248, 40, 184, 216}, 0.5},  // measured 0.54
        {"messi", messiFrame(), {210, 44, 114, 112}, 0.3},          // measured 0.39 (head bent down)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Analysis a = analyse(c.frame, s_estimators);
        ASSERT_FALSE(a.heads.empty());
        EXPECT_GT(a.heads[0].score, 0.9f);
        const double overlap = iou(rectOf(a.heads[0]), c.head);
        EXPECT_GE(overlap, c.minIou);
        // The face centre lies inside the box.
        EXPECT_TRUE(rectOf(a.heads[0]).contains((c.head.tl() + c.head.br()) / 2));
        std::printf("%s: head box IoU %.2f\n", c.name, overlap);
    }
}

TEST_F(EstimatorsOnPhotos, HeadShoulderBoxCoversHeadAndShoulders)
{
    const Analysis a = analyse(astronautFrame(), s_estimators);
    ASSERT_FALSE(a.bodies.empty());
    const cv::Rect body = rectOf(a.bodies[0]);
    const cv::Rect head{187, 19, 190, 218};
    // The box starts at the forehead rather than the top of the hair: 85 % of the marked head.
    EXPECT_GE((body & head).area(), head.area() * 8 / 10);
    // Both shoulders of the suit, marked by hand.
    EXPECT_TRUE(body.contains({110, 330}));
    EXPECT_TRUE(body.contains({420, 340}));
    EXPECT_GT(a.bodies[0].score, 0.9f);
}

TEST_F(EstimatorsOnPhotos, KeypointsLandOnTheirBodyParts)
{
    const Analysis a = analyse(astronautFrame(), s_estimators);
    ASSERT_FALSE(a.bodies.empty());
    const UpperBodyPose& p = a.pose;
    // Face points marked by hand; the network's grid is 36 frame pixels wide.
    EXPECT_LT(distance(p[UpperBodyPose::Nose], {280, 162}), 30.0f);
    EXPECT_LT(distance(p[UpperBodyPose::LeftEye], {250, 140}), 30.0f);
    EXPECT_LT(distance(p[UpperBodyPose::RightEye], {307, 140}), 30.0f);
    // Ears outside the eyes, still on the head.
    EXPECT_LT(p[UpperBodyPose::LeftEar].x, p[UpperBodyPose::LeftEye].x);
    EXPECT_GT(p[UpperBodyPose::RightEar].x, p[UpperBodyPose::RightEye].x);
    for (int ear : {UpperBodyPose::LeftEar, UpperBodyPose::RightEar})
        EXPECT_TRUE(
            cv::Rect(187, 19, 190, 218).contains({static_cast<int>(p[ear].x), static_cast<int>(p[ear].y)}));
    // Shoulders below the chin (row 237) on either side of the face; the neck between them.
    const PosePoint left = p[UpperBodyPose::LeftShoulder];
    const PosePoint right = p[UpperBodyPose::RightShoulder];
    EXPECT_GT(left.y, 237.0f);
    EXPECT_GT(right.y, 237.0f);
    EXPECT_LT(left.x, 200.0f);
    EXPECT_GT(right.x, 360.0f);
    const PosePoint neck = p[UpperBodyPose::Neck];
    EXPECT_GT(neck.x, left.x);
    EXPECT_LT(neck.x, right.x);
    EXPECT_GT(neck.y, p[UpperBodyPose::Nose].y);
}

TEST_F(EstimatorsOnPhotos, RotatedPortraitReadsItsTilt)
{
    const cv::Mat upright = astronautFrame();
    const Analysis base = analyse(upright, s_estimators);
    ASSERT_FALSE(base.heads.empty());
    // Turning the picture counter-clockwise as seen lowers the image-left side of the head.
    struct Case {
        double degrees;
        bool rollReliable;
    } cases[] = {{15.0, true}, {-15.0, true}, {30.0, true}, {-30.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const Analysis a = analyse(rotatedFrame(upright, c.degrees), s_estimators);
        ASSERT_FALSE(a.heads.empty());
        // Roll is positive when the image-right side is lower; measured against the upright photo,
        // whose head is itself slightly tilted.
        const double roll = a.headPose.roll - base.headPose.roll;
        std::printf("rotated %+.0f: roll %+.1f\n", c.degrees, roll);
        if (c.rollReliable) {
            EXPECT_NEAR(roll, -c.degrees, 5.0);
        }
    }
}

// No photo in the packages shows a tilted head, so level portraits are rotated by 15 and 20
// degrees both ways; each is also mirrored, which must swap the tilt side. The face points come
// from the head-pose mesh as in the analysis, and from the keypoint network's own look at the face
// where a head-pose estimate is missing.
TEST_F(EstimatorsOnPhotos, TiltedHeadsReadTheirSideAndMirrorIt)
{
    struct Photo {
        const char* name;
        cv::Mat level;
        std::vector<double> tilts;
        bool meshFace;
    } photos[] = {{"astronaut", astronautFrame(), {15.0, -15.0, 20.0, -20.0}, true},
                  {"cameraman", cameramanFrame(), {15.0, -15.0, 20.0, -20.0}, true},
                  {"astronaut", astronautFrame(), {15.0, -15.0, 20.0, -20.0}, false},
                  // Turned far aside, the cameraman's eye line reads wrong at 15 degrees on the
                  // keypoint network's own look (58 instead of 105 degrees).
                  {"cameraman", cameramanFrame(), {20.0, -20.0}, false}};
    for (const Photo& p : photos) {
        for (double degrees : p.tilts) {
            for (bool mirror : {false, true}) {
                SCOPED_TRACE(std::string(p.name) + " " + std::to_string(degrees) +
                             (mirror ? " mirrored" : "") + (p.meshFace ? "" : " own look"));
                cv::Mat frame = rotatedFrame(p.level, degrees);
                if (mirror)
                    cv::flip(frame, frame, 1);
                const double tilt = mirror ? -degrees : degrees;
                const Analysis a = analyse(frame, s_estimators, p.meshFace);
                ASSERT_FALSE(a.heads.empty());
                std::printf("%s %+.0f%s%s: eye line %.1f (code %d)\n", p.name, degrees,
                            mirror ? " mirrored" : "", p.meshFace ? "" : " own look", a.angles[0],
                            a.codes[0]);
                // Code 2: the image-left side is lower.
                EXPECT_EQ(a.codes[0], tilt > 0 ? 2 : 1);
                // The eye keypoints sit on a grid of about 17 frame pixels in the view of the face.
                EXPECT_NEAR(a.angles[0], 90.0 + tilt, 12.0);
            }
        }
    }
}

TEST_F(EstimatorsOnPhotos, MirroringFlipsYawAndRoll)
{
    for (const cv::Mat& frame : {cameramanFrame(), astronautFrame()}) {
        cv::Mat mirrored;
        cv::flip(frame, mirrored, 1);
        const Analysis a = analyse(frame, s_estimators);
        const Analysis b = analyse(mirrored, s_estimators);
        ASSERT_FALSE(a.heads.empty() || b.heads.empty());
        EXPECT_NEAR(a.headPose.yaw, -b.headPose.yaw, 6.5); // 5 degrees before the yaw gain
        EXPECT_NEAR(a.headPose.roll, -b.headPose.roll, 2.0);
        EXPECT_NEAR(a.headPose.pitch, b.headPose.pitch, 15.0);
    }
    // The cameraman looks towards the image's right.
    EXPECT_GT(analyse(cameramanFrame(), s_estimators).headPose.yaw, 30.0f);
}

TEST_F(EstimatorsOnPhotos, TurnedHeadsReadTheTurnOfTheirLandmarks)
{
    // The turn each face's own outline gives: the nose tip's offset from the middle of the two
    // cheek contour points, over half their span, is tan(yaw) times the nose's depth ahead of
    // the cheeks over half the face's width (1.2 to 1.34 on adult heads and on the frontal
    // astronaut's face mesh).
    struct Case {
        const char* name;
        cv::Mat frame;
        float yaw;
    } cases[] = {
        {"astronaut", astronautFrame(), 0.0f},
        {"cameraman", cameramanFrame(), 54.5f}, // offset ratio 1.78: 53 to 56 degrees
        {"messi", messiFrame(), 30.0f},         // offset ratio 0.73: 29 to 31.5 degrees
    };
    for (const Case& c : cases) {
        const Analysis a = analyse(c.frame, s_estimators);
        ASSERT_FALSE(a.heads.empty()) << c.name;
        EXPECT_NEAR(std::fabs(a.headPose.yaw), c.yaw, 5.0f) << c.name;
    }
}

TEST_F(EstimatorsOnPhotos, LeaningInReadsCloser)
{
    // The same portrait seen from further away and nearer: the distance follows the zoom, down to
    // a face that fills the frame (too big for the network at full size) and runs off its top.
    struct Case {
        const char* name;
        cv::Rect crop; // of the 512-pixel-wide photo
    } cases[] = {{"seated", {0, 0, 512, 384}},
                 {"leaning in", {86, 0, 300, 225}},
                 {"filling the frame", {151, 45, 170, 127}}};
    const float fieldOfView = 70.0f;
    const bool adult = true;
    float seatedCm = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DetectionBox> heads, bodies;
        ASSERT_EQ(taFaceHeadShoulderDetection(s_estimators.detector, upperBodyFrame(kAstronautPhoto, c.crop),
                                              &heads, &bodies),
                  0);
        ASSERT_FALSE(heads.empty());
        // Strong enough for the analysis to choose it.
        EXPECT_GT(heads[0].score, 0.46f);
        const HeadRect head = headRectOf(heads[0]);
        float metres = 0.0f;
        ASSERT_EQ(taGetDistance(cv::Mat(480, 640, CV_8UC3), &head, &metres, &fieldOfView, &adult), 0);
        const float cm = metres * 100.0f;
        if (seatedCm == 0.0f)
            seatedCm = cm;
        const float expected = seatedCm * static_cast<float>(c.crop.width) / 512.0f;
        std::printf("%s: %.1f cm (from the zoom %.1f cm)\n", c.name, cm, expected);
        EXPECT_NEAR(cm, expected, 0.2f * expected);
    }
    EXPECT_GT(seatedCm, 45.0f);
}

// Two real portraits in one frame: one sitting farther back, one close to the camera.
struct Sitter {
    const char* photo;
    cv::Rect crop;  // square, in the photo
    cv::Rect place; // square, in the frame
};

cv::Mat groupFrame(const Sitter& behind, const Sitter& front)
{
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(90, 90, 90));
    for (const Sitter& s : {behind, front}) {
        cv::Mat pasted;
        cv::resize(upperBodyFrame(s.photo, s.crop), pasted, s.place.size(), 0, 0, cv::INTER_AREA);
        pasted.copyTo(frame(s.place));
    }
    return frame;
}

TEST_F(EstimatorsOnPhotos, NearestPersonHasTheWidestFace)
{
    // The astronaut's hair is fuller than either man's; seated behind, her face must still be the
    // narrower one, so that the user in front is chosen and measured.
    const Sitter astronaut{kAstronautPhoto, {0, 0, 512, 512}, {0, 100, 300, 300}};
    const Sitter cameraman{kCameramanPhoto, {100, 0, 300, 300}, {310, 150, 330, 330}};
    const Sitter messi{kMessiPhoto, {200, 30, 150, 150}, {300, 140, 340, 340}};
    const Sitter astronautFront{kAstronautPhoto, {60, 0, 400, 400}, {0, 100, 380, 380}};
    const Sitter cameramanBehind{kCameramanPhoto, {100, 0, 300, 300}, {380, 60, 260, 260}};
    struct Case {
        const char* name;
        cv::Mat frame;
        cv::Rect front;
    } cases[] = {
        {"astronaut behind the cameraman", groupFrame(astronaut, cameraman), cameraman.place},
        {"astronaut behind messi", groupFrame(astronaut, messi), messi.place},
        {"cameraman behind the astronaut", groupFrame(cameramanBehind, astronautFront), astronautFront.place},
    };
    for (const Case& c : cases) {
        std::vector<DetectionBox> heads;
        std::vector<DetectionBox> bodies;
        ASSERT_EQ(taFaceHeadShoulderDetection(s_estimators.detector, c.frame, &heads, &bodies), 0);
        ASSERT_GE(heads.size(), 2u) << c.name;
        const auto widest = std::max_element(
            heads.begin(), heads.end(), [](const auto& a, const auto& b) { return a.rawWidth < b.rawWidth; });
        const cv::Point centre(widest->x + widest->width / 2, widest->y + widest->height / 2);
        EXPECT_TRUE(c.front.contains(centre)) << c.name;
    }
}

TEST_F(EstimatorsOnPhotos, NoPersonNoHead)
{
    const Analysis grass = analyse(upperBodyFrame(kMessiPhoto, {0, 270, 96, 72}), s_estimators);
    EXPECT_TRUE(grass.heads.empty() && grass.bodies.empty());
    // Sky, lawn and a flag give at most weak candidates, never one the analysis would choose (0.46).
    for (const cv::Mat& frame : {upperBodyFrame(kCameramanPhoto, {300, 0, 212, 159}),
                                 upperBodyFrame(kCameramanPhoto, {300, 300, 212, 159}),
                                 upperBodyFrame(kAstronautPhoto, {0, 0, 100, 75})}) {
        std::vector<DetectionBox> heads, bodies;
        ASSERT_EQ(taFaceHeadShoulderDetection(s_estimators.detector, frame, &heads, &bodies), 0);
        for (const DetectionBox& head : heads)
            EXPECT_LT(head.score, 0.46f);
    }
}

} // namespace

} // namespace estimators::test
