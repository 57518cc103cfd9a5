/*
 * Checks the decoder without running a network: frames go in and input samples are compared, or
 * hand-made maps go in and the resulting points are compared. Most numbers follow from a 480 x 640
 * frame, whose scale is 0.21875, and from maps of 14 x 18 cells that grow to 112 x 144 input
 * pixels. The tilt and turn rules are fed with points directly, so they do not depend on the peak
 * search. Many tests are tables of named cases, and the name is printed when a case fails.
 */
#include "UpperBodyPoseDecoder.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace estimators::test {

namespace {

using namespace estimators::upper_body;

// Flat maps, one value per keypoint. Cubic upscaling leaves a flat map flat, apart from rounding,
// so the value passed is the peak the thresholds see. Values left out of the list are 0.
KeypointMaps constantMaps(const std::array<float, UpperBodyPose::Count>& values)
{
    KeypointMaps maps;
    for (int i = 0; i < UpperBodyPose::Count; ++i)
        maps[i] = cv::Mat(14, 18, CV_32F, cv::Scalar(values[i]));
    return maps;
}

// 105 / 480, which is 7 / 32 and so exact in a float.
constexpr float kVgaScale = 0.21875f;

TEST(UpperBodyPoseDecoder, InputIsScaledTo105RowsAndPaddedWithGrey)
{
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(10, 20, 30));
    cv::Mat input(kInputHeight, kInputWidth, CV_32FC3);
    // Remembers where the samples live, so that a reallocation inside writePoseInput shows up as a
    // changed pointer.
    const float* const blob = input.ptr<float>();
    cv::Mat resized, padded;
    float scale = 0.0f;
    ASSERT_EQ(writePoseInput(frame, input, resized, padded, scale), 0);
    EXPECT_EQ(input.ptr<float>(), blob) << "the input must be written in place";
    EXPECT_FLOAT_EQ(scale, kVgaScale);
    EXPECT_EQ(resized.size(), cv::Size(140, 105));
    // The last image pixel, then the first grey row and the first grey column. The frame has a
    // single colour, so the cubic scaling cannot alter the values at the edge.
    EXPECT_EQ(input.at<cv::Vec3f>(104, 139), cv::Vec3f(10, 20, 30));
    EXPECT_EQ(input.at<cv::Vec3f>(105, 0), cv::Vec3f(128, 128, 128));
    EXPECT_EQ(input.at<cv::Vec3f>(0, 140), cv::Vec3f(128, 128, 128));
}

// A B, G, R frame handed in as such gives the network the very samples its swapped copy gives.
TEST(UpperBodyPoseDecoder, BgrFrameGivesTheInputOfItsRgbCopy)
{
    cv::Mat frameBgr(480, 640, CV_8UC3), frameRgb;
    // Random pixels with a fixed seed make any mixed-up channel visible and keep the run
    // repeatable. A greatest difference of 0 means that every sample agrees.
    cv::RNG(3).fill(frameBgr, cv::RNG::UNIFORM, 0, 256);
    cv::cvtColor(frameBgr, frameRgb, cv::COLOR_BGR2RGB);
    cv::Mat fromRgb(kInputHeight, kInputWidth, CV_32FC3), fromBgr(kInputHeight, kInputWidth, CV_32FC3);
    cv::Mat resized, padded;
    float scale = 0.0f;
    ASSERT_EQ(writePoseInput(frameRgb, fromRgb, resized, padded, scale), 0);
    ASSERT_EQ(writePoseInput(frameBgr, fromBgr, resized, padded, scale, FrameOrder::Bgr), 0);
    EXPECT_EQ(cv::norm(fromRgb, fromBgr, cv::NORM_INF), 0.0);

    // The view is 240 frame pixels wide and runs from x 480 to 720, past the frame's right side at
    // 640, so the border is compared too.
    const FaceView view = faceViewAround(PosePoint{600.0f, 200.0f}, 150.0f); // partly outside
    cv::Mat warped;
    writeFaceInput(frameRgb, view, fromRgb, warped);
    writeFaceInput(frameBgr, view, fromBgr, warped, FrameOrder::Bgr);
    EXPECT_EQ(cv::norm(fromRgb, fromBgr, cv::NORM_INF), 0.0);
    // The last column lies near frame x 718 and the middle row at about y 215, so only the right
    // side can make this pixel grey.
    EXPECT_EQ(fromBgr.at<cv::Vec3f>(kInputHeight / 2, kInputWidth - 1), cv::Vec3f(128, 128, 128));
}

TEST(UpperBodyPoseDecoder, RejectedInputs)
{
    struct Case {
        cv::Mat frame;
        int32_t code;
        // The pixels of these frames are never set, because each case is refused before they are
        // read. The portrait frame has the right sides in the wrong order: 640 / 480 is 1.33, not
        // 0.75.
        const char* line;
    } cases[] = {{cv::Mat(), 60000, "input image error\n"},
                 {cv::Mat(360, 640, CV_8UC3), 60001, "input image is not 4:3!\n"},
                 {cv::Mat(640, 480, CV_8UC3), 60001, "input image is not 4:3!\n"}};
    for (const Case& c : cases) {
        cv::Mat input(kInputHeight, kInputWidth, CV_32FC3), resized, padded;
        float scale = 0.0f;
        testing::internal::CaptureStdout();
        EXPECT_EQ(writePoseInput(c.frame, input, resized, padded, scale), c.code);
        // The captured text must equal the line exactly, including its line break, so extra output
        // would fail as well.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
}

TEST(UpperBodyPoseDecoder, PeakPositionMapsBackToTheFrame)
{
    // The row tells truncation from rounding: 10 / 0.21875 is 45.71, which gives 145 when cut and
    // would give 146 when rounded.
    const PosePoint p = keypointAt(10, 20, DetectionBox{200, 100, 50, 50}, kVgaScale);
    EXPECT_EQ(p.x, 291.0f);
    EXPECT_EQ(p.y, 145.0f);
}

TEST(UpperBodyPoseDecoder, PeakIsTheStrongestCellOfTheBoxRegion)
{
    // Maps falling by 0.001 per cell to the right and down: inside the box the first row and
    // column of the region hold the peak, which lands on the box's top-left corner.
    KeypointMaps maps;
    for (cv::Mat& map : maps) {
        map.create(14, 18, CV_32F);
        for (int r = 0; r < 14; ++r)
            for (int c = 0; c < 18; ++c)
                map.at<float>(r, c) = 0.9f - 0.001f * static_cast<float>(r + c);
    }
    // The region starts at input column 43 and row 21. Dividing 43 by the scale would give 196, so
    // landing on exactly 200 shows that the peak is counted from the region's start and added to
    // the box corner.
    const DetectionBox box{200, 100, 200, 200};
    const KeypointSearch search = searchKeypoints(maps, box, kVgaScale, 480, true);
    for (int i = 0; i < UpperBodyPose::Count; ++i) {
        EXPECT_EQ(search.pose[i].x, 200.0f) << i;
        EXPECT_EQ(search.pose[i].y, 100.0f) << i;
    }
}

// One strong cell in otherwise empty maps. Upscaling turns it into a smooth hill over the cell's 8
// x 8 pixels and some neighbours, so tests must allow a few pixels around the expected place.
KeypointMaps mapsWithPeakAt(int row, int col, std::initializer_list<int> channels)
{
    KeypointMaps maps = constantMaps({});
    for (int c : channels)
        maps[c].at<float>(row, col) = 0.9f;
    return maps;
}

TEST(UpperBodyPoseDecoder, FaceViewMapsItsPeaksBackToTheFrame)
{
    // A head 100 pixels wide around (300, 200): a view 160 frame pixels wide, its middle 10 lower.
    const FaceView view = faceViewAround(PosePoint{300.0f, 200.0f}, 100.0f);
    // 144 / 160 gives 0.9, and the origin lies half a view away from the centre: 72 / 0.9 = 80 to
    // the left and 56 / 0.9 = 62.2 above the lowered middle.
    EXPECT_FLOAT_EQ(view.scale, 0.9f);
    EXPECT_FLOAT_EQ(view.originX, 300.0f - 72.0f / 0.9f);
    EXPECT_FLOAT_EQ(view.originY, 210.0f - 56.0f / 0.9f);

    // Map cell (7, 9) covers view pixels 56..63 x 72..79, frame (300..309, 210..218).
    UpperBodyPose pose{};
    searchFaceKeypoints(mapsWithPeakAt(7, 9, {UpperBodyPose::Nose}), view, DetectionBox{0, 100, 640, 300},
                        480, pose);
    EXPECT_NEAR(pose[UpperBodyPose::Nose].x, 304.0f, 5.0f);
    EXPECT_NEAR(pose[UpperBodyPose::Nose].y, 214.0f, 5.0f);
    // Only the part of the view inside the box is searched.
    UpperBodyPose outside{};
    // This box ends at frame x 250, which is view column 27, while the hill sits around column 75.
    // No cell passes the threshold, so the nose keeps its starting 0, which is below 250.
    searchFaceKeypoints(mapsWithPeakAt(7, 9, {UpperBodyPose::Nose}), view, DetectionBox{0, 100, 250, 300},
                        480, outside);
    EXPECT_TRUE(outside[UpperBodyPose::Nose].x < 250.0f);
}

TEST(UpperBodyPoseDecoder, FaceViewReplacesWhatItFinds)
{
    const FaceView view = faceViewAround(PosePoint{300.0f, 200.0f}, 100.0f);
    const DetectionBox box{0, 100, 640, 300};
    // The three points stand at x 290, 270 and 330, while a peak in cell (7, 9) lands near 303. A
    // changed x therefore shows that the point was replaced.
    UpperBodyPose before{};
    before[UpperBodyPose::Nose] = {290.0f, 190.0f};
    before[UpperBodyPose::LeftEye] = {270.0f, 170.0f};
    before[UpperBodyPose::RightEye] = {330.0f, 170.0f};
    struct Case {
        const char* name;
        std::initializer_list<int> found;
        bool noseMoves;
        bool eyesMove;
    } cases[] = {
        {"nothing found keeps the whole frame's points", {}, false, false},
        {"both eyes are taken", {UpperBodyPose::LeftEye, UpperBodyPose::RightEye}, false, true},
        // One eye from each look would make a false eye line.
        {"a single eye is not", {UpperBodyPose::Nose, UpperBodyPose::LeftEye}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpperBodyPose pose = before;
        // Both eyes may peak in the same cell, because the search does not compare their positions
        // with each other.
        searchFaceKeypoints(mapsWithPeakAt(7, 9, c.found), view, box, 480, pose);
        EXPECT_EQ(pose[UpperBodyPose::Nose].x != 290.0f, c.noseMoves);
        EXPECT_EQ(pose[UpperBodyPose::LeftEye].x != 270.0f, c.eyesMove);
        EXPECT_EQ(pose[UpperBodyPose::RightEye].x != 330.0f, c.eyesMove);
    }
}

TEST(UpperBodyPoseDecoder, PeakThresholds)
{
    // Only the eye value changes against the thresholds; the other maps stay at 0.5, well above
    // 0.1. The top boxes start at row 10, and the bottom ones end at 470 of 480, both within the
    // 25-row margin. The values lie 0.05 to either side of the limits 0.8 and 0.6.
    struct Case {
        const char* name;
        DetectionBox box;
        float eyeValue;
        bool headShoulder;
        bool eyesFound;
    } cases[] = {
        {"Middle", {200, 100, 200, 200}, 0.15f, true, true},
        {"TopNeedsStrongEyes", {200, 10, 200, 200}, 0.75f, true, false},
        {"TopStrongEyes", {200, 10, 200, 200}, 0.85f, true, true},
        {"BottomNeedsFairEyes", {200, 100, 200, 370}, 0.55f, true, false},
        {"BottomFairEyes", {200, 100, 200, 370}, 0.65f, true, true},
        {"HeadBoxOnly", {200, 100, 200, 200}, 0.5f, false, true},
        // A box that covers no cell finds nothing.
        {"NoWidth", {200, 100, 0, 200}, 0.9f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeypointMaps maps = constantMaps({0.5f, 0.5f, 0.5f, 0.5f, c.eyeValue, c.eyeValue, 0.5f, 0.5f});
        const KeypointSearch search = searchKeypoints(maps, c.box, kVgaScale, 480, c.headShoulder);
        const bool anyCell = c.box.width > 0;
        for (int i = 0; i < UpperBodyPose::Count; ++i) {
            // Indices 1 to 3 are the neck and shoulders, 4 and 5 the eyes. Shoulder parts depend
            // on the kind of box alone, eyes on their threshold, and the rest are found whenever
            // the box covers a cell.
            const bool shoulderPart = i >= 1 && i <= 3;
            const bool eye = i == 4 || i == 5;
            const bool found = anyCell && (shoulderPart ? c.headShoulder : (eye ? c.eyesFound : true));
            const PosePoint p = search.pose[i];
            if (found) {
                // A flat map has no distinct peak, so the test asks only that the point lies
                // inside the box.
                EXPECT_TRUE(p.x >= c.box.x && p.x < c.box.x + c.box.width && p.y >= c.box.y &&
                            p.y < c.box.y + c.box.height)
                    << i << ": " << p.x << ", " << p.y;
            } else {
                EXPECT_TRUE(p.x == 0.0f && p.y == 0.0f) << i;
            }
        }
        // In a head box the shoulder map still holds 0.5, but the peak must stay 0 because that
        // map is not searched.
        EXPECT_NEAR(search.leftShoulderPeak, c.headShoulder && anyCell ? 0.5f : 0.0f, 1e-5);
    }
}

// Face points known from elsewhere: the nose and eyes are left out, the rest is found as before.
TEST(UpperBodyPoseDecoder, KnownFaceLeavesNoseAndEyesToTheCaller)
{
    const KeypointMaps maps = constantMaps({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    const DetectionBox box{200, 100, 200, 200};
    const KeypointSearch all = searchKeypoints(maps, box, kVgaScale, 480, true);
    const KeypointSearch known = searchKeypoints(maps, box, kVgaScale, 480, true, true);
    for (int i = 0; i < UpperBodyPose::Count; ++i) {
        const bool face =
            i == UpperBodyPose::Nose || i == UpperBodyPose::LeftEye || i == UpperBodyPose::RightEye;
        // Makes sure that the full search finds each point, so that a zero in the second search
        // can only come from leaving the part out.
        EXPECT_NE(all.pose[i].x, 0.0f) << i;
        EXPECT_EQ(known.pose[i].x, face ? 0.0f : all.pose[i].x) << i;
        EXPECT_EQ(known.pose[i].y, face ? 0.0f : all.pose[i].y) << i;
    }
    EXPECT_EQ(known.leftShoulderPeak, all.leftShoulderPeak);
}

TEST(UpperBodyPoseDecoder, MapsAreFlooredWhenCopied)
{
    const int shape[] = {1, 14, 18, kMapChannels};
    // The fill equals the floor itself, so the test fails if the comparison lets 0.1 through.
    cv::Mat output(4, shape, CV_32F, cv::Scalar(0.1f));
    // Nine channels are stored per cell although eight maps are copied. Stepping by eight would
    // put the value into the wrong cell or map, and the count of one nonzero cell would catch a
    // stray copy in map 4.
    output.ptr<float>()[(2 * 18 + 3) * kMapChannels + 4] = 0.7f;
    KeypointMaps maps;
    extractKeypointMaps(output, maps);
    EXPECT_EQ(maps[4].at<float>(2, 3), 0.7f);
    EXPECT_EQ(cv::countNonZero(maps[4]), 1);
    EXPECT_EQ(cv::countNonZero(maps[0]), 0);
}

TEST(UpperBodyPoseDecoder, ShoulderPlausibility)
{
    // In a frame 640 wide a box is near the side when it starts below 10 or ends beyond 630; the
    // right-side case ends at 635. The crossed cases use a box away from both sides, so only the
    // order of x and the peaks decide them.
    struct Case {
        const char* name;
        DetectionBox box;
        PosePoint left, right;
        float leftPeak, rightPeak;
        bool leftKept, rightKept;
    } cases[] = {
        {"Normal", {200, 100, 300, 300}, {250, 300}, {450, 300}, 0.5f, 0.9f, true, true},
        {"AtTheSideWithUnevenPeaks", {5, 100, 300, 300}, {250, 300}, {450, 300}, 0.5f, 0.9f, false, false},
        {"AtTheSideWithStrongPeaks", {5, 100, 300, 300}, {250, 300}, {450, 300}, 0.85f, 0.9f, true, true},
        {"AtTheRightSideWithClosePeaks",
         {400, 100, 235, 300},
         {450, 300},
         {600, 300},
         0.5f,
         0.55f,
         true,
         true},
        {"CrossedKeepsTheStrongerRight",
         {200, 100, 300, 300},
         {450, 300},
         {250, 300},
         0.5f,
         0.9f,
         false,
         true},
        {"CrossedKeepsTheStrongerLeft",
         {200, 100, 300, 300},
         {450, 300},
         {250, 300},
         0.9f,
         0.5f,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeypointSearch search;
        search.pose[UpperBodyPose::LeftShoulder] = c.left;
        search.pose[UpperBodyPose::RightShoulder] = c.right;
        search.leftShoulderPeak = c.leftPeak;
        search.rightShoulderPeak = c.rightPeak;
        applyShoulderPlausibility(search, c.box, 640);
        EXPECT_EQ(search.pose[UpperBodyPose::LeftShoulder].x, c.leftKept ? c.left.x : 0.0f);
        EXPECT_EQ(search.pose[UpperBodyPose::RightShoulder].x, c.rightKept ? c.right.x : 0.0f);
    }
}

// Points left out stay at (0, 0) and count as missing. The default nose lies midway below eyes at
// (100, 100) and (140, 100), about 28.3 from each, which is the divisor in the turn ratio.
UpperBodyPose faceWith(PosePoint leftEye, PosePoint rightEye, PosePoint leftEar = {}, PosePoint rightEar = {},
                       PosePoint nose = {120, 120})
{
    UpperBodyPose pose{};
    pose[UpperBodyPose::Nose] = nose;
    pose[UpperBodyPose::LeftEye] = leftEye;
    pose[UpperBodyPose::RightEye] = rightEye;
    pose[UpperBodyPose::LeftEar] = leftEar;
    pose[UpperBodyPose::RightEar] = rightEar;
    return pose;
}

TEST(UpperBodyPoseDecoder, TurnedHeadTest)
{
    // The case without a nose has one ear, so its answer must come from the missing nose and not
    // from the ear rule.
    struct Case {
        const char* name;
        UpperBodyPose pose;
        int turned;
    } cases[] = {
        {"NoNose", faceWith({100, 100}, {140, 100}, {80, 100}, {}, {0, 0}), 1},
        {"NoEars", faceWith({100, 100}, {140, 100}), -1},
        {"BothEars", faceWith({100, 100}, {140, 100}, {80, 100}, {160, 100}), -1},
        // Ear to eye 20, nose to eye about 28: facing the camera.
        {"RightEarClose", faceWith({100, 100}, {140, 100}, {}, {160, 100}), 0},
        // Ear to eye 60, nose to eye about 28: turned away.
        {"RightEarFar", faceWith({100, 100}, {140, 100}, {}, {200, 100}), 1},
        {"LeftEarFar", faceWith({100, 100}, {140, 100}, {40, 100}, {}), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(turnedHead(c.pose), c.turned) << c.name;
}

TEST(UpperBodyPoseDecoder, HeadTilt)
{
    // Most faces here have no ears, which leaves the turn undecided and lets the angle decide the
    // code. In the turned case the ear is 80 from the eye and the nose 22.4, a ratio of 3.6, so
    // the code is 0 while the angle stays 75.96.
    struct Case {
        const char* name;
        UpperBodyPose pose;
        int32_t code;
        float angle;
    } cases[] = {
        {"Level", faceWith({100, 100}, {140, 100}), 0, 90.0f},
        {"ImageRightLower", faceWith({100, 100}, {140, 110}), 1, 75.96f},
        {"ImageLeftLower", faceWith({100, 110}, {140, 100}), 2, 104.04f},
        {"TiltedButTurned", faceWith({100, 100}, {140, 110}, {}, {220, 110}), 0, 75.96f},
        {"EyeMissing", faceWith({100, 100}, {0, 0}), -1, kAngleNotMeasured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value the function does not produce, so an output left unwritten fails the comparison.
        int32_t code = 42;
        float angle = 0.0f;
        judgeHeadTilt(c.pose, code, angle);
        EXPECT_EQ(code, c.code);
        EXPECT_NEAR(angle, c.angle, 0.01f);
    }
}

TEST(UpperBodyPoseDecoder, ShoulderTilt)
{
    // A drop of 16 over 200 is 4.57 degrees, between the limits 4.4 and 4.7: it is level with the
    // right side lower and a tilt with the left side lower. The last case shows that a single zero
    // coordinate is enough to give no measurement.
    struct Case {
        const char* name;
        PosePoint left, right;
        bool headShoulder;
        int32_t code;
        float angle;
    } cases[] = {
        {"ImageRightLower", {100, 300}, {300, 320}, true, 1, 5.71f},
        {"ImageLeftLower", {100, 320}, {300, 300}, true, 2, 5.71f},
        {"SlightlyRightLower", {100, 300}, {300, 316}, true, 0, 4.57f},
        {"SlightlyLeftLower", {100, 316}, {300, 300}, true, 2, 4.57f},
        {"HeadBoxOnly", {100, 300}, {300, 320}, false, -1, kAngleNotMeasured},
        {"ShoulderOnColumnZero", {0, 300}, {300, 320}, true, -1, kAngleNotMeasured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpperBodyPose pose{};
        pose[UpperBodyPose::LeftShoulder] = c.left;
        pose[UpperBodyPose::RightShoulder] = c.right;
        int32_t code = 42;
        float angle = 0.0f;
        judgeShoulderTilt(pose, c.headShoulder, code, angle);
        EXPECT_EQ(code, c.code);
        EXPECT_NEAR(angle, c.angle, 0.01f);
    }
}

TEST(UpperBodyPoseDecoder, AngleBetweenDirectionsStaysWithin180)
{
    // One direction is 0 and the other 180 degrees, so the plain difference already gives the
    // largest possible result.
    EXPECT_NEAR(angleBetween({0, 0}, {1, 0}, {0, 0}, {-1, 0}), 180.0f, 1e-4);
    // -135 and 135 add up to 270 and come back as 90; the next pair, -45 and 45, reaches 90
    // without that step.
    EXPECT_NEAR(angleBetween({0, 0}, {-1, -1}, {0, 0}, {-1, 1}), 90.0f, 1e-4);
    EXPECT_NEAR(angleBetween({0, 0}, {1, -1}, {0, 0}, {1, 1}), 90.0f, 1e-4);
}

} // namespace

} // namespace estimators::test
