#include "FrameAnalyzer.h"

#include "SettingsModel.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <optional>
#include <vector>

namespace monitor::test {

namespace {

DetectionBox box(int x, int y, int w, int h, float score)
{
    return DetectionBox{x, y, w, h, w, score};
}

// ---- choice of the user ----

struct ChoiceCase {
    const char* name;
    std::vector<DetectionBox> heads;
    std::vector<DetectionBox> bodies;
    // An expected -1, here or for the body, means that nothing is chosen, since both indices start
    // at -1.
    int32_t expectedHead;
    int32_t expectedBody;
};

class ChooseTarget : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseTarget, PicksTheUser)
{
    const ChoiceCase& c = GetParam();
    int32_t head = -1;
    int32_t body = -1;
    FrameAnalyzer::chooseTarget(c.heads, head, c.bodies, body);
    EXPECT_EQ(head, c.expectedHead);
    EXPECT_EQ(body, c.expectedBody);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseTarget,
    ::testing::Values(
        // A band head wins over a larger head above the band; y = 240 with bottom 480 is inside.
        ChoiceCase{"BandEdgeInside", {box(0, 0, 200, 200, 0.9f), box(300, 240, 100, 240, 0.8f)}, {}, 1, -1},
        // y = 239 is outside the band, so the larger head wins in the second pass.
        ChoiceCase{"BandEdgeOutside", {box(0, 0, 200, 200, 0.9f), box(300, 239, 100, 240, 0.8f)}, {}, 0, -1},
        // A weak head in the band blocks the strong one outside it.
        ChoiceCase{
            "WeakBandHeadBlocks", {box(0, 0, 100, 100, 0.9f), box(300, 300, 50, 50, 0.3f)}, {}, -1, -1},
        ChoiceCase{"LargerAreaWins", {box(0, 0, 30, 30, 0.9f), box(100, 0, 40, 40, 0.5f)}, {}, 1, -1},
        // Behind the user, a face whose box is taller than wide: its square is larger, its face narrower.
        ChoiceCase{"NearestFaceWinsOverTallerHead",
                   {DetectionBox{60, 250, 190, 190, 130, 0.9f}, DetectionBox{330, 300, 170, 170, 170, 0.9f}},
                   {},
                   1,
                   -1},
        ChoiceCase{"ScoreExactlyThresholdNeverChosen", {box(0, 0, 30, 30, 0.46f)}, {}, -1, -1},
        ChoiceCase{"EqualAreasEarlierWins", {box(0, 0, 30, 30, 0.7f), box(100, 0, 30, 30, 0.9f)}, {}, 0, -1},
        // Bodies must enclose the head; the best-scoring qualifying one wins, ties to the earlier.
        ChoiceCase{"BodyMustEncloseHead",
                   {box(100, 100, 80, 80, 0.9f)},
                   {box(120, 60, 200, 200, 0.99f), box(60, 60, 200, 200, 0.7f), box(50, 50, 200, 200, 0.7f)},
                   0,
                   1},
        ChoiceCase{
            "BodyTooShortForHead", {box(100, 100, 80, 80, 0.9f)}, {box(60, 60, 200, 90, 0.9f)}, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the analysis of one frame ----

// Controlled estimator outputs plus a record of what was asked.
struct FakeEstimators {
    int32_t detectCode = 0;
    std::vector<DetectionBox> heads;
    std::vector<DetectionBox> bodies;
    int32_t poseCode = 0;
    PostureCodes codes;
    PostureAngles angles;
    UpperBodyPose pose{};
    int32_t distanceCode = 0;
    float metres = 0.5f;
    HeadPoseAngles headPose{10.0f, -5.0f, 3.0f};
    int32_t headPoseCode = 0;
    FacePoints face{{300, 310}, {290, 300}, {330, 305}};

    int detectCalls = 0;
    int poseCalls = 0;
    int headPoseCalls = 0;
    int distanceCalls = 0;
    DetectionBox lastPoseBox;
    int32_t lastPoseFlag = -1;
    cv::Vec3b lastPosePixel;
    // Kept as a copy, because the pointer handed to the pose call refers to a local variable of
    // the analysis.
    std::optional<FacePoints> lastPoseFace; // empty: the pose was asked to look at the face itself

    // The functions capture this object and read its fields when called, so a test can change
    // outputs between analyses, and the fake must outlive the analyzer that uses them.
    EstimatorApi api()
    {
        EstimatorApi a;
        a.detect = [this](EstimatorHandle, const cv::Mat&, std::vector<DetectionBox>* h,
                          std::vector<DetectionBox>* b) {
            ++detectCalls;
            // Both lists are emptied before the failure check, so a failing detection leaves no
            // boxes in the result.
            h->clear();
            b->clear();
            if (detectCode != 0)
                return detectCode;
            *h = heads;
            *b = bodies;
            return 0;
        };
        a.estimatePose = [this](EstimatorHandle, const cv::Mat& rgb, const DetectionBox* box, PostureCodes* c,
                                PostureAngles* an, UpperBodyPose* p, const int32_t* flag,
                                const FacePoints* f) {
            // Counted before the failure check, so a failed pose call still shows up in the total.
            ++poseCalls;
            lastPoseBox = *box;
            lastPoseFace = f != nullptr ? std::optional<FacePoints>(*f) : std::nullopt;
            lastPoseFlag = *flag;
            lastPosePixel = rgb.at<cv::Vec3b>(0, 0);
            if (poseCode != 0)
                return poseCode;
            *c = codes;
            *an = angles;
            *p = pose;
            if (*flag == 0) { // a head box only: shoulders are not judged
                (*c)[1] = -1;
                (*an)[1] = kAngleNotMeasured;
            }
            return 0;
        };
        a.headPose = [this](EstimatorHandle, const cv::Mat&, const HeadRect*, HeadPoseAngles* out,
                            FacePoints* f) {
            ++headPoseCalls;
            if (headPoseCode != 0)
                return headPoseCode;
            *out = headPose;
            *f = face;
            return 0;
        };
        a.distance = [this](const cv::Mat&, const HeadRect*, float* m, const float*, const bool*) {
            ++distanceCalls;
            // A failure leaves the caller's variable untouched.
            if (distanceCode == 0)
                *m = metres;
            return distanceCode;
        };
        return a;
    }
};

class AnalyzeFrame : public ::testing::Test {
protected:
    // The three channels differ, so a swap of red and blue is visible in a single pixel.
    AnalyzeFrame() : frame(480, 640, CV_8UC3, cv::Scalar(1, 2, 3))
    {
        int dummy = 0;
        context.detectorHandle = &dummy + 0; // any non-null handle
        context.poseHandle = &dummy + 0;
        context.headPoseHandle = &dummy + 0;
        context.modelsReady = true;
        settings.active = settings::ModeProfile::childDefaults(); // posture, distance and attention all on
        // The head spans 250 to 370 both ways, inside the band, and the body encloses it well away
        // from the side borders. The body is wider than tall but already reaches row 480, so
        // stretching leaves its height at 240.
        fake.heads = {box(250, 250, 120, 120, 0.9f)};
        fake.bodies = {box(150, 240, 340, 240, 0.8f)};
        fake.codes = PostureCodes{{1, 2}};
        fake.angles = PostureAngles{{80.0f, 7.0f}};
        // The eyes differ by 5 rows and the shoulders by 10, far below the limits of 60 and 120,
        // so the scripted codes and angles pass through unchanged.
        fake.pose[UpperBodyPose::LeftEye] = {290, 300};
        fake.pose[UpperBodyPose::RightEye] = {330, 305};
        fake.pose[UpperBodyPose::LeftShoulder] = {200, 430};
        fake.pose[UpperBodyPose::RightShoulder] = {440, 440};
    }

    FrameResult analyse()
    {
        // The analyzer reads the published switches rather than the active profile, so edits made
        // by a test take effect only after this call.
        settings.publishAnalysisSwitches(); // as the GUI thread does after a change
        FrameAnalyzer analyzer(context, settings, fake.api());
        FrameResult result;
        analyzer.analyzeFrame(frame, result);
        return result;
    }

    cv::Mat frame;
    AnalysisContext context;
    settings::SettingsModel settings;
    FakeEstimators fake;
};

TEST_F(AnalyzeFrame, MeasuresTheChosenUser)
{
    const FrameResult r = analyse();
    // Equal data pointers prove that the result refers to the same pixel buffer instead of a copy.
    EXPECT_EQ(r.frame.data, frame.data); // shares the pixels
    ASSERT_EQ(r.headBoxes.size(), 1u);
    EXPECT_EQ(r.selectedHead, 0);
    EXPECT_FLOAT_EQ(r.distanceCm, 50.0f);
    EXPECT_FLOAT_EQ(r.headPose.yaw, 10.0f);
    EXPECT_TRUE(r.postureFrame);
    EXPECT_EQ(fake.lastPoseFlag, 1);
    EXPECT_EQ(fake.lastPosePixel, cv::Vec3b(3, 2, 1)); // the pose network gets the swapped copy
    EXPECT_EQ(r.headTiltCode, 1);
    EXPECT_FLOAT_EQ(r.headAngle, 80.0f);
    EXPECT_EQ(r.shoulderTiltCode, 2);
    EXPECT_FLOAT_EQ(r.shoulderAngle, 7.0f);
    EXPECT_FLOAT_EQ(r.leftShoulderPoint.x, 200.0f);
    EXPECT_FLOAT_EQ(r.rightShoulderPoint.y, 440.0f);
    EXPECT_EQ(frame.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3)); // the frame itself is untouched
}

TEST_F(AnalyzeFrame, NothingRunsWhenEveryFeatureIsGatedOff)
{
    settings.active.distanceCalculateEnabled = false;
    settings.active.attentionCalculateEnabled = false;
    // The posture switch itself stays on; the missing models alone keep it from opening the gate.
    context.modelsReady = false; // posture needs the models
    const FrameResult r = analyse();
    EXPECT_EQ(fake.detectCalls + fake.poseCalls + fake.headPoseCalls + fake.distanceCalls, 0);
    EXPECT_FALSE(r.postureFrame);
    EXPECT_FALSE(context.postureFrameToggle);
    EXPECT_EQ(r.selectedHead, -1);
}

// The posture guide shows the user whatever is switched on, even with every feature off.
TEST_F(AnalyzeFrame, TheGuideMeasuresEverythingWithEverySwitchOff)
{
    settings.active.distanceCalculateEnabled = false;
    settings.active.postureCalculateEnabled = false;
    settings.active.attentionCalculateEnabled = false;
    context.postureGuideMode = true;
    const FrameResult r = analyse();
    EXPECT_EQ(r.selectedHead, 0);
    EXPECT_FLOAT_EQ(r.distanceCm, 50.0f);
    EXPECT_FLOAT_EQ(r.headPose.yaw, 10.0f);
    EXPECT_TRUE(r.postureFrame);
    EXPECT_EQ(r.headTiltCode, 1);
    EXPECT_EQ(r.shoulderTiltCode, 2);

    // Closed again, nothing is measured.
    context.postureGuideMode = false;
    analyse();
    EXPECT_EQ(fake.detectCalls, 1);
}

TEST_F(AnalyzeFrame, NullDetectorGivesEmptyResults)
{
    context.detectorHandle = nullptr;
    const FrameResult r = analyse();
    EXPECT_EQ(fake.detectCalls, 0);
    EXPECT_TRUE(r.headBoxes.empty());
    EXPECT_FALSE(context.postureFrameToggle);
}

TEST_F(AnalyzeFrame, DetectorFailureStopsBeforeTheToggle)
{
    fake.detectCode = 60000;
    const FrameResult r = analyse();
    EXPECT_TRUE(r.headBoxes.empty());
    EXPECT_EQ(fake.poseCalls + fake.distanceCalls, 0);
    EXPECT_FALSE(context.postureFrameToggle);
}

// The body starts at 10, within 25 of the left border, and 5 away from the head's left edge,
// within 15. Its score drops from 0.9 to 0, so the pose is asked about the head box.
TEST_F(AnalyzeFrame, BodyCutByTheBorderOnTheHeadSideFallsBackToTheHead)
{
    fake.heads = {box(15, 250, 100, 100, 0.9f)};
    fake.bodies = {box(10, 240, 300, 240, 0.9f)};
    const FrameResult r = analyse();
    EXPECT_EQ(fake.lastPoseFlag, 0);
    EXPECT_EQ(fake.lastPoseBox.x, 15);
    EXPECT_EQ(r.shoulderTiltCode, -1);
    EXPECT_FLOAT_EQ(r.shoulderAngle, kAngleNotMeasured);
    // The head path does not copy shoulder points, so the coordinate is still the default 0.
    EXPECT_FLOAT_EQ(r.leftShoulderPoint.x, 0.0f);
}

// The body is stretched to the smaller of 480 - 250 = 230 and its width of 300, so the frame edge
// decides.
TEST_F(AnalyzeFrame, ShortBodyBoxIsExtendedDownToTheFrameEdge)
{
    fake.heads = {box(300, 255, 60, 60, 0.9f)};
    fake.bodies = {box(200, 250, 300, 200, 0.9f)}; // height 200 < width 300, 230 rows left
    analyse();
    EXPECT_EQ(fake.lastPoseFlag, 1);
    EXPECT_EQ(fake.lastPoseBox.height, 230);
}

TEST_F(AnalyzeFrame, ImplausibleTiltLinesCountAsLevel)
{
    fake.pose[UpperBodyPose::RightEye].y = 300 + 61;       // gap 61 > 120 / 2
    fake.pose[UpperBodyPose::RightShoulder].y = 430 + 121; // gap 121 > 240 / 2
    const FrameResult r = analyse();
    EXPECT_EQ(r.headTiltCode, 0);
    // Level is 90 for the head but 0 for the shoulders, so the two corrections expect different
    // angles.
    EXPECT_FLOAT_EQ(r.headAngle, 90.0f);
    EXPECT_EQ(r.shoulderTiltCode, 0);
    EXPECT_FLOAT_EQ(r.shoulderAngle, 0.0f);
}

// The toggle starts at false, so the first frame is due and the second is not. The guide then
// forces two more runs, which brings the pose calls from 1 to 3.
TEST_F(AnalyzeFrame, PoseRunsOnEverySecondFrameOutsideTheGuide)
{
    EXPECT_TRUE(analyse().postureFrame);
    const FrameResult second = analyse();
    EXPECT_FALSE(second.postureFrame);
    // The skipped frame reports the reset value, not the code measured on the frame before.
    EXPECT_EQ(second.headTiltCode, -1);
    EXPECT_EQ(fake.poseCalls, 1);

    context.postureGuideMode = true;
    EXPECT_TRUE(analyse().postureFrame);
    EXPECT_TRUE(analyse().postureFrame);
    EXPECT_EQ(fake.poseCalls, 3);
}

// The head pose runs ahead of the two failing steps, so its yaw survives while distance and
// posture keep their reset values.
TEST_F(AnalyzeFrame, FailuresKeepWhatWasMeasuredBefore)
{
    fake.poseCode = 20001;
    fake.distanceCode = 60000;
    const FrameResult r = analyse();
    EXPECT_EQ(r.selectedHead, 0);
    EXPECT_FLOAT_EQ(r.distanceCm, -1.0f);
    EXPECT_FLOAT_EQ(r.headPose.yaw, 10.0f);
    EXPECT_EQ(r.headTiltCode, -1);
    EXPECT_FLOAT_EQ(r.headAngle, kAngleNotMeasured);
}

// A score equal to the limit is not above it, and the box lies outside the band, so both passes
// leave the index at -1. Posture is due on this frame but ends before the pose call for want of a
// box.
TEST_F(AnalyzeFrame, NoHeadChosenMeansNoMeasurementButTheToggleMoves)
{
    fake.heads = {box(0, 0, 30, 30, 0.46f)};
    const FrameResult r = analyse();
    EXPECT_EQ(r.selectedHead, -1);
    EXPECT_EQ(fake.distanceCalls + fake.headPoseCalls + fake.poseCalls, 0);
    EXPECT_TRUE(r.postureFrame);
}

TEST_F(AnalyzeFrame, SwitchedOffFeaturesAreNotMeasured)
{
    settings.active.distanceCalculateEnabled = false;
    settings.active.attentionCalculateEnabled = false;
    settings.active.postureCalculateEnabled = true;
    // The first analysis has posture due, which is what makes the head pose run here despite
    // attention being off.
    const FrameResult r = analyse();
    EXPECT_EQ(fake.distanceCalls, 0);
    EXPECT_FLOAT_EQ(r.distanceCm, -1.0f);
    // The head pose still runs for the face points of the posture, but its angles are not reported.
    EXPECT_EQ(fake.headPoseCalls, 1);
    EXPECT_FLOAT_EQ(r.headPose.yaw, HeadPoseAngles{}.yaw);
    EXPECT_EQ(fake.poseCalls, 1);

    // Without the posture due the head pose does not run at all.
    analyse();
    EXPECT_EQ(fake.headPoseCalls, 1);
}

TEST_F(AnalyzeFrame, PoseTakesTheFacePointsOfTheHeadPose)
{
    for (bool attention : {true, false}) {
        SCOPED_TRACE(attention);
        settings.active.attentionCalculateEnabled = attention;
        // Makes posture due on the next analysis. Otherwise the toggle left at true by an earlier
        // run would flip to false, the pose would be skipped and the face points checked below
        // would be stale.
        context.postureFrameToggle = false;
        fake.headPoseCode = 0;
        analyse();
        ASSERT_TRUE(fake.lastPoseFace.has_value());
        EXPECT_FLOAT_EQ(fake.lastPoseFace->nose.y, 310.0f);
        EXPECT_FLOAT_EQ(fake.lastPoseFace->rightEye.x, 330.0f);

        // Without them the pose estimator looks at the face with its own network.
        context.postureFrameToggle = false;
        fake.headPoseCode = 20004;
        const FrameResult r = analyse();
        EXPECT_FALSE(fake.lastPoseFace.has_value());
        // Losing the face points does not stop the posture: the pose call still runs and its head
        // code is reported.
        EXPECT_EQ(r.headTiltCode, 1);
    }
}

struct ReuseCase {
    const char* name;
    // Applied to a copy of the first frame to make the second.
    void (*change)(cv::Mat& frame);
    bool firstFails;  // the detector fails on the first frame
    int detectorRuns; // over three frames: first, second, second again
};

class DetectionReuse : public AnalyzeFrame, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(DetectionReuse, AFrameThatDidNotChangeKeepsTheBoxesOfTheLastRun)
{
    const ReuseCase& c = GetParam();
    settings.publishAnalysisSwitches();
    EstimatorApi api = fake.api();
    api.reuseUnchangedDetections = true;
    FrameAnalyzer analyzer(context, settings, api);
    cv::randu(frame, 40, 200);
    cv::Mat second = frame.clone();
    c.change(second);

    fake.detectCode = c.firstFails ? 1 : 0;
    FrameResult first;
    analyzer.analyzeFrame(frame, first);
    fake.detectCode = 0;
    for (int i = 0; i < 2; ++i) {
        FrameResult result;
        analyzer.analyzeFrame(second, result);
        ASSERT_EQ(result.headBoxes.size(), 1u);
        EXPECT_EQ(result.headBoxes[0].x, fake.heads[0].x);
        EXPECT_EQ(result.selectedHead, 0);
    }
    EXPECT_EQ(fake.detectCalls, c.detectorRuns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetectionReuse,
    ::testing::Values(ReuseCase{"Same", [](cv::Mat&) {}, false, 1},
                      // Noise of two grey levels in every pixel, as a camera's sensor gives.
                      ReuseCase{"SensorNoise",
                                [](cv::Mat& f) {
                                    cv::Mat noise(f.size(), CV_8UC3);
                                    cv::randu(noise, 0, 3);
                                    f += noise;
                                },
                                false, 1},
                      // Someone moved: a head-sized patch shifted by six pixels.
                      ReuseCase{"Moved",
                                [](cv::Mat& f) {
                                    cv::rectangle(f, cv::Rect(250, 250, 120, 120), cv::Scalar(0, 0, 0),
                                                  cv::FILLED);
                                    cv::rectangle(f, cv::Rect(256, 250, 120, 120), cv::Scalar(255, 255, 255),
                                                  cv::FILLED);
                                },
                                false, 2},
                      ReuseCase{"LightTurnedUp", [](cv::Mat& f) { f += cv::Scalar::all(6); }, false, 2},
                      // A failed run keeps nothing: the next frame asks the detector again.
                      ReuseCase{"FailureKeepsNothing", [](cv::Mat&) {}, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// One analysed frame of a run: what the fakes do and what the head pose is expected to be.
struct TurnStep {
    float yaw; // the head-pose network's answer on this frame
    bool detectorFails;
    bool headPoseFails;
    bool headPoseRuns; // expected
    float reportedYaw; // expected; 0: none reported
};

struct TurnCase {
    const char* name;
    bool posture;
    bool guide;
    bool firstToggle; // true: the first frame is not a keypoint frame
    std::vector<TurnStep> steps;
};

class HeadPoseTurns : public AnalyzeFrame, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(HeadPoseTurns, TheFrameAfterAKeypointRunKeepsItsHeadPose)
{
    const TurnCase& c = GetParam();
    settings.active.postureCalculateEnabled = c.posture;
    context.postureGuideMode = c.guide;
    context.postureFrameToggle = c.firstToggle;
    settings.publishAnalysisSwitches();
    FrameAnalyzer analyzer(context, settings, fake.api());
    for (size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE(i);
        const TurnStep& step = c.steps[i];
        fake.headPose.yaw = step.yaw;
        fake.detectCode = step.detectorFails ? 60000 : 0;
        fake.headPoseCode = step.headPoseFails ? 20004 : 0;
        const int callsBefore = fake.headPoseCalls;
        FrameResult result;
        analyzer.analyzeFrame(frame, result);
        EXPECT_EQ(fake.headPoseCalls - callsBefore, step.headPoseRuns ? 1 : 0);
        EXPECT_FLOAT_EQ(result.headPose.yaw, step.reportedYaw);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeadPoseTurns,
    ::testing::Values(
        // Keypoint frames run the head pose; the frames between keep the last one's.
        TurnCase{"Alternate",
                 true,
                 false,
                 false,
                 {{10, false, false, true, 10},
                  {20, false, false, false, 10},
                  {30, false, false, true, 30},
                  {40, false, false, false, 30}}},
        // A person first seen between two keypoint frames has nothing to keep.
        TurnCase{"FirstFrameBetweenKeypointFrames",
                 true,
                 false,
                 true,
                 {{10, false, false, true, 10}, {20, false, false, true, 20}, {30, false, false, false, 20}}},
        // Kept for one frame only: a frame the detector failed on uses it up.
        TurnCase{"KeptOneFrameOnly",
                 true,
                 false,
                 false,
                 {{10, false, false, true, 10}, {20, true, false, false, 0}, {30, false, false, true, 30}}},
        TurnCase{"FailedHeadPoseKeepsNothing",
                 true,
                 false,
                 false,
                 {{10, false, true, true, 0}, {20, false, false, true, 20}}},
        // Without keypoint runs, and in the guide, every frame has its own.
        TurnCase{"PostureOff",
                 false,
                 false,
                 false,
                 {{10, false, false, true, 10}, {20, false, false, true, 20}, {30, false, false, true, 30}}},
        TurnCase{"Guide",
                 true,
                 true,
                 false,
                 {{10, false, false, true, 10}, {20, false, false, true, 20}, {30, false, false, true, 30}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The change test's thumbnail is the one OpenCV's area resize makes, to the rounding of ties.
TEST(FrameChangeThumbnail, IsTheAreaResizeOfTheFrame)
{
    cv::Mat columnSums, thumbnail, expected;
    for (const cv::Size size : {cv::Size(640, 480), cv::Size(32, 16)}) {
        cv::Mat frame(size, CV_8UC3);
        cv::RNG(11).fill(frame, cv::RNG::UNIFORM, 0, 256);
        // Cells of one value each and cells whose sums lie halfway between two means.
        frame(cv::Rect(0, 0, 16, 16)).setTo(cv::Scalar(255, 0, 7));
        frame(cv::Rect(16, 0, 16, 16)).setTo(cv::Scalar(2, 4, 6));
        frame(cv::Rect(16, 0, 16, 8)).setTo(cv::Scalar(3, 5, 7));
        FrameChange::thumbnail(frame, thumbnail, columnSums);
        cv::resize(frame, expected, cv::Size(size.width / 16, size.height / 16), 0, 0, cv::INTER_AREA);
        ASSERT_EQ(thumbnail.size(), expected.size());
        EXPECT_EQ(cv::norm(thumbnail, expected, cv::NORM_INF), 0.0) << size;
        EXPECT_EQ(thumbnail.at<cv::Vec3b>(0, 1), cv::Vec3b(2, 4, 6))
            << "2.5, 4.5 and 6.5 go to the even mean";
    }
}

// Only colour frames are compared; any other counts as changed, so the detector runs on it.
TEST(FrameChangeThumbnail, OtherThanColourFramesAlwaysDiffer)
{
    FrameChange change;
    const cv::Mat grey(480, 640, CV_8UC1, cv::Scalar(90));
    EXPECT_TRUE(change.differs(grey));
    change.takeReference();
    EXPECT_TRUE(change.differs(grey));
    const cv::Mat colour(480, 640, CV_8UC3, cv::Scalar(90, 90, 90));
    EXPECT_TRUE(change.differs(colour));
    change.takeReference();
    EXPECT_FALSE(change.differs(colour));
}

TEST_F(AnalyzeFrame, AnUnchangedSceneIsDetectedAgainAfterSomeFrames)
{
    settings.publishAnalysisSwitches();
    EstimatorApi api = fake.api();
    api.reuseUnchangedDetections = true;
    FrameAnalyzer analyzer(context, settings, api);
    for (int i = 0; i <= FrameAnalyzer::kMaxDetectionReuses + 1; ++i) {
        FrameResult result;
        analyzer.analyzeFrame(frame, result);
    }
    EXPECT_EQ(fake.detectCalls, 2);
}

} // namespace

} // namespace monitor::test
