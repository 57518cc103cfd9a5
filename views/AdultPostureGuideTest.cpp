/*
 * Feeds hand-made frame results to the posture guide and checks what its labels, tip, pages,
 * buttons and painted ring make of them. A test usually takes the upright user, changes the fields
 * it cares about, passes the result to showResult and reads the outcome from child widgets found
 * by object name, or from pixels of the grabbed circle. The active settings profile is the second
 * input: the tests share it, so the fixture sets its distance and posture switches and its limit
 * before each test. The helpers behind the circle, such as ringMarks and figureLayout, are also
 * called directly with plain numbers.
 */
#include "AdultPostureGuide.h"

#include "AppResources.h"
#include "AppSettings.h"
#include "CircleView.h"
#include "FrameResult.h"
#include "SettingsModel.h"
#include "TestSupport.h"
#include "TodayStatistics.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTranslator>

#include <gtest/gtest.h>

namespace views::test {
namespace {

// Built before main in the order written: the directory has to exist before its path goes into the
// variable, and the variable has to be set before the settings are first read. The calibration
// test writes to the settings store, and this keeps those writes in a temporary place.
platform::test::TempDir configDir("lumo-guide-config");
platform::test::ScopedEnv configHome("XDG_CONFIG_HOME", configDir.path());
platform::test::ScopedRuntimeDir runtimeDir;

QApplication& app()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static instead of locals that end with this call.
    static int argc = 1;
    static char name[] = "AdultPostureGuideTest";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    // The comma expression runs initResources once, after the application exists, and yields a
    // value for the static to hold; later calls skip it.
    static const bool resources = (resources::initResources(), true);
    (void)resources;
    return application;
}

// A user sitting upright in the middle of a 640 x 480 frame, 60 cm away.
monitor::FrameResult uprightUser(float distanceCm = 60.0f)
{
    monitor::FrameResult result;
    result.frame = cv::Mat(480, 640, CV_8UC3, cv::Scalar(0, 0, 0));
    // Centred across the frame: 260 + 120 / 2 = 320, half of 640, so mirroring leaves the middle
    // of the head where it is.
    result.headBoxes.push_back(DetectionBox{260, 120, 120, 120, 110, 0.9f});
    // An index into headBoxes, so a test that empties the list sets this to -1 as well.
    result.selectedHead = 0;
    result.distanceCm = distanceCm;
    result.headTiltCode = monitor::tilt_code::kLevel;
    // Upright is 90 degrees for the head but 0 for the shoulders; the two angles do not share a
    // zero.
    result.headAngle = 90.0f;
    result.shoulderTiltCode = monitor::tilt_code::kLevel;
    result.shoulderAngle = 0.0f;
    result.postureFrame = true;
    return result;
}

bool isWarningOrange(QRgb pixel)
{
    // A range instead of one exact colour, so a slightly blended pixel still counts. Green tells
    // the orange from pure red, where it is 0, and from white, where it is 255.
    return qRed(pixel) > 230 && qGreen(pixel) > 100 && qGreen(pixel) < 160 && qBlue(pixel) < 90;
}

// Members are initialised in the order declared, so the application must stay above the guide: a
// widget built without one ends the program. Each test gets a fresh guide in its main window use.
class AdultPostureGuideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The guide is already built when this runs, so a test that needs its pages or buttons to
        // follow a changed profile calls prepare; showResult reads the switches and the limit
        // afresh for each frame.
        settings::ModeProfile& profile = settings::settingsModel().active;
        profile.distanceCalculateEnabled = true;
        profile.postureCalculateEnabled = true;
        profile.distanceThreshold = 45;
    }

    template <typename T> T* child(const char* name) const
    {
        // The look-up is by object name at run time: renaming a widget in the guide still compiles
        // and shows up here as a failed expectation that prints the name.
        T* found = guide.findChild<T*>(QLatin1String(name));
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    QString text(const char* label) const { return child<QLabel>(label)->text(); }
    // Asks whether the label would be seen if the guide were open. Most tests never show the
    // guide, and plain isVisible would then be false whatever the label's own state.
    bool tooCloseShown() const { return child<QLabel>("labelTooClose")->isVisibleTo(&guide); }

    QApplication& m_app = app(); // before any widget
    AdultPostureGuide guide{false};
};

TEST_F(AdultPostureGuideTest, TooCloseOnlyBelowFortyFiveWholeCentimetres)
{
    // The reading is cut to whole centimetres before it is compared: 44.9 becomes 44 and is under
    // 45, while 45.0 sits on the limit and is fine. 0.4 becomes 0, which is shown but does not
    // count as too close, although it is under the limit.
    const struct {
        float distanceCm;
        const char* shown;
        bool tooClose;
    } cases[] = {
        {44.9f, "44 cm", true}, {45.0f, "45 cm", false}, {0.4f, "0 cm", false}, {70.0f, "70 cm", false}};
    for (const auto& c : cases) {
        guide.showResult(uprightUser(c.distanceCm));
        EXPECT_EQ(QLatin1String(c.shown), text("labelDistance")) << c.distanceCm;
        EXPECT_EQ(c.tooClose, tooCloseShown()) << c.distanceCm;
        EXPECT_EQ(QStringLiteral("Too close"), text("labelTooClose"));
        EXPECT_EQ(c.tooClose, guide.circleView()->tooClose()) << c.distanceCm;
        EXPECT_EQ(c.tooClose, text("labelTip").contains(QLatin1String("at least 45 cm"))) << c.distanceCm;
        EXPECT_EQ(!c.tooClose, text("labelTip").contains(QLatin1String("posture is good."))) << c.distanceCm;
    }
}

// The mark and the advice follow the user's distance limit, the one the reminder uses.
TEST_F(AdultPostureGuideTest, TooCloseFollowsTheDistanceLimit)
{
    // Pairs on both sides of each changed limit show that nothing is fixed at 45: 38 cm is fine
    // with a limit of 35, and 49 cm is too close with a limit of 50. 39.5 with a limit of 40 is
    // cut to 39 and so is too close.
    const struct {
        int limit;
        float distanceCm;
        bool tooClose;
    } cases[] = {{30, 29.9f, true}, {30, 30.0f, false}, {35, 34.0f, true}, {35, 38.0f, false},
                 {40, 39.5f, true}, {45, 44.0f, true},  {50, 49.0f, true}, {50, 50.0f, false}};
    for (const auto& c : cases) {
        // No prepare in between: a new limit has to count from the very next frame.
        settings::settingsModel().active.distanceThreshold = c.limit;
        guide.showResult(uprightUser(c.distanceCm));
        EXPECT_EQ(c.tooClose, tooCloseShown()) << c.limit << " " << c.distanceCm;
        EXPECT_EQ(c.tooClose, text("labelTip").contains(QStringLiteral("at least %1 cm").arg(c.limit)))
            << c.limit << " " << c.distanceCm;
    }
}

// With every camera feature off, as after a declined camera, the guide still finds and follows
// the user instead of saying no face was detected.
TEST_F(AdultPostureGuideTest, EverySwitchOffStillShowsTheUser)
{
    settings::ModeProfile& profile = settings::settingsModel().active;
    profile.distanceCalculateEnabled = profile.postureCalculateEnabled = profile.attentionCalculateEnabled =
        false;
    // Called after the switches change, so that the pages are chosen with everything off, as they
    // would be at a real opening.
    guide.prepare(false);
    monitor::FrameResult tilted = uprightUser(38.0f);
    tilted.headTiltCode = monitor::tilt_code::kLeft;
    tilted.headAngle = 80.0f;
    guide.showResult(tilted);
    EXPECT_FALSE(text("labelTip").contains(QLatin1String("No face detected")));
    EXPECT_EQ(QLatin1String("38 cm"), text("labelDistance"));
    EXPECT_NE(nullptr, guide.circleView()->chosenHead());
    // The circle has to receive the tilt as it was measured; the posture switch must not flatten
    // it to level.
    EXPECT_EQ(monitor::tilt_code::kLeft, guide.circleView()->result().headTiltCode);
}

// In Chinese the too-close advice is a little wider than the tip: it breaks after its comma instead
// of leaving its last character alone on the second line. Advice that fits stays on one line.
TEST_F(AdultPostureGuideTest, AdviceTooLongForOneLineBreaksAfterItsComma)
{
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(LUMO_APP_DIR "/languages/zh_CN.qm")));
    QCoreApplication::installTranslator(&chinese);
    // Shown first so that the layout gives the tip its real width; whether the advice fits in one
    // line is measured against that.
    guide.show();
    monitor::FrameResult headTilt = uprightUser();
    headTilt.headTiltCode = monitor::tilt_code::kRight;
    const struct {
        monitor::FrameResult result;
        const char* advice;
        bool broken;
    } cases[] = {{uprightUser(38.0f), "呵护眼睛健康", true}, {headTilt, "保护颈椎健康", false}};
    for (const auto& c : cases) {
        guide.showResult(c.result);
        EXPECT_TRUE(text("labelTip").contains(QString::fromUtf8(c.advice))) << c.advice;
        EXPECT_EQ(c.broken, text("labelTip").contains(QString::fromUtf8("，<br>"))) << c.advice;
    }
    // Narrower, the shorter advice breaks too; wider again, it joins.
    auto* tip = child<QLabel>("labelTip");
    const int width = tip->width();
    for (const auto& [w, broken] : {std::pair{width - 60, true}, std::pair{width, false}}) {
        tip->resize(w, tip->height());
        EXPECT_EQ(broken, text("labelTip").contains(QString::fromUtf8("，<br>"))) << w;
    }
    guide.hide();
    // The translator belongs to the whole application, and the other tests compare English text.
    QCoreApplication::removeTranslator(&chinese);
}

// Each language writes its units its own way: "53 cm" in English, "53厘米" in Chinese, in the
// reading, the advice and the calibration's field alike.
TEST_F(AdultPostureGuideTest, DistancesCarryTheUnitOfTheLanguage)
{
    // With the limit at 35 the reading of 31 is too close, so the advice has to name a distance,
    // and a different one from the reading.
    settings::settingsModel().active.distanceThreshold = 35;
    const struct {
        bool chinese;
        const char* reading;
        const char* advice;
        // The field is never touched here, so 55 is the value it starts with and not something
        // taken from the frame.
        const char* field;
    } cases[] = {{false, "31 cm", "at least 35 cm", "55 cm"}, {true, "31厘米", "至少35厘米", "55厘米"}};
    for (const auto& c : cases) {
        QTranslator chinese;
        if (c.chinese) {
            ASSERT_TRUE(chinese.load(QStringLiteral(LUMO_APP_DIR "/languages/zh_CN.qm")));
            QCoreApplication::installTranslator(&chinese);
        }
        // A guide of its own for each language, built after the translator is in place, so that
        // texts set only in the constructor are translated too. The fixture's guide was built in
        // English.
        AdultPostureGuide shown(false);
        shown.showResult(uprightUser(31.0f));
        EXPECT_EQ(QString::fromUtf8(c.reading),
                  shown.findChild<QLabel*>(QStringLiteral("labelDistance"))->text());
        EXPECT_TRUE(shown.findChild<QLabel*>(QStringLiteral("labelTip"))
                        ->text()
                        .contains(QString::fromUtf8(c.advice)))
            << c.advice;
        EXPECT_EQ(QString::fromUtf8(c.field),
                  shown.findChild<QSpinBox*>(QStringLiteral("spinCalibrationCm"))->text());
        if (c.chinese)
            QCoreApplication::removeTranslator(&chinese);
    }
}

// English advice too long for one line breaks at a space, after its first sentence where there is
// one, and never leaves a word alone on the second line.
TEST_F(AdultPostureGuideTest, EnglishAdviceBreaksEvenlyBetweenWords)
{
    guide.show();
    monitor::FrameResult headTilt = uprightUser();
    headTilt.headTiltCode = monitor::tilt_code::kRight;
    monitor::FrameResult bodyTilt = uprightUser();
    bodyTilt.shoulderTiltCode = monitor::tilt_code::kLeft;
    // Matches every tag except <br>, so stripping the markup leaves the line break to split at:
    // <b>one<br>two</b> becomes one<br>two, which gives two lines.
    const QRegularExpression tags(QStringLiteral("<(?!br>)[^>]*>"));
    const struct {
        monitor::FrameResult result;
        const char* firstLine; // where the break must fall, if anywhere
    } cases[] = {{uprightUser(), "Your posture is good."},
                 {uprightUser(38.0f), nullptr},
                 {headTilt, nullptr},
                 {bodyTilt, nullptr}};
    for (const auto& c : cases) {
        guide.showResult(c.result);
        // Without a <br> the split returns the whole text as a single line, which is allowed where
        // no first line is demanded.
        const QStringList lines = text("labelTip").remove(tags).split(QStringLiteral("<br>"));
        ASSERT_LE(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
        // The praise is wider than the tip: it must break, and after its first sentence.
        if (c.firstLine)
            ASSERT_EQ(2, lines.size()) << lines.join(QLatin1Char('|')).toStdString();
        if (lines.size() < 2)
            continue;
        // After simplified the words are separated by single spaces, so one space means at least
        // two words on the line.
        for (const QString& line : lines)
            EXPECT_GE(line.simplified().count(QLatin1Char(' ')), 1)
                << lines.join(QLatin1Char('|')).toStdString();
        if (c.firstLine)
            EXPECT_EQ(QLatin1String(c.firstLine), lines.at(0).simplified());
    }
    guide.hide();
}

TEST_F(AdultPostureGuideTest, TooCloseDrawsTheTopAndBottomArcs)
{
    CircleView& view = *guide.circleView();
    for (const bool tooClose : {false, true}) {
        guide.showResult(uprightUser(tooClose ? 44.9f : 60.0f));
        // grab paints the widget without its being on screen. pixel counts device pixels, so the
        // coordinates below hold for a device pixel ratio of 1.
        const QImage image = view.grab().toImage();
        // The arcs run on the ring of radius 190 around (193, 193).
        EXPECT_EQ(tooClose, isWarningOrange(image.pixel(193, 3))) << tooClose;
        // 193 - 190 = 3 and 193 + 190 = 383 give the four points where the ring crosses the axes.
        // The side points have to stay unmarked, since distance alone says nothing about a tilt.
        EXPECT_EQ(tooClose, isWarningOrange(image.pixel(193, 383))) << tooClose;
        EXPECT_FALSE(isWarningOrange(image.pixel(3, 193))) << tooClose;
        EXPECT_FALSE(isWarningOrange(image.pixel(383, 193))) << tooClose;
    }
}

TEST_F(AdultPostureGuideTest, BodyTiltBeatsHeadTiltAndTheLeftSideWins)
{
    // Everything is wrong at once: too close, head to the right, shoulders to the left. The tip
    // has room for one piece of advice and the body's comes first, while the too-close mark stays
    // on independently of it.
    monitor::FrameResult result = uprightUser(44.0f);
    result.headTiltCode = monitor::tilt_code::kRight;
    result.headAngle = 80.0f;
    result.shoulderTiltCode = monitor::tilt_code::kLeft;
    result.shoulderAngle = 8.0f;
    guide.showResult(result);
    EXPECT_TRUE(text("labelPosture").contains(QLatin1String("Body tilted")));
    EXPECT_TRUE(text("labelTip").contains(QLatin1String("up straight")));
    EXPECT_TRUE(tooCloseShown()) << "the body advice only replaces the distance advice";

    // Only the sides are of interest here, so the distance flag is passed as false; the picture
    // grabbed below comes from the guide, which was given the 44 cm.
    const RingMarks marks = ringMarks(result.headTiltCode, result.shoulderTiltCode, false);
    EXPECT_TRUE(marks.leftArc);
    EXPECT_FALSE(marks.rightArc);
    EXPECT_EQ(RingMarks::Arrow::Right, marks.arrow);
    const QImage image = guide.circleView()->grab().toImage();
    EXPECT_TRUE(isWarningOrange(image.pixel(3, 193))) << "left quarter";
    EXPECT_FALSE(isWarningOrange(image.pixel(383, 193))) << "right quarter";
}

TEST_F(AdultPostureGuideTest, RingMarksFollowTheTiltCodes)
{
    using monitor::tilt_code::kLeft;
    using monitor::tilt_code::kLevel;
    using monitor::tilt_code::kNotJudged;
    using monitor::tilt_code::kRight;
    using Arrow = RingMarks::Arrow;
    // Either code can mark a side, and the arrow points away from the marked arc: a left tilt
    // marks the left and points right. Where head and shoulders disagree the left is marked alone,
    // never both. A tilt that was not judged marks nothing, just like a level one.
    const struct {
        int head;
        int shoulder;
        bool left;
        bool right;
        Arrow arrow;
    } cases[] = {{kLevel, kLevel, false, false, Arrow::None},
                 {kLeft, kLevel, true, false, Arrow::Right},
                 {kLevel, kRight, false, true, Arrow::Left},
                 {kRight, kLeft, true, false, Arrow::Right},
                 {kNotJudged, kNotJudged, false, false, Arrow::None}};
    for (const auto& c : cases) {
        const RingMarks marks = ringMarks(c.head, c.shoulder, false);
        EXPECT_EQ(c.left, marks.leftArc) << c.head << ' ' << c.shoulder;
        EXPECT_EQ(c.right, marks.rightArc) << c.head << ' ' << c.shoulder;
        EXPECT_EQ(c.arrow, marks.arrow) << c.head << ' ' << c.shoulder;
    }
}

TEST_F(AdultPostureGuideTest, TheHeadIsPlacedInTheMirroredCentredSquare)
{
    const DetectionBox head{80, 120, 120, 120, 120, 0.9f};
    // The centred square of a 640 x 480 frame is 480 wide and cuts (640 - 480) / 2 = 80 pixels
    // from each side. Mirrored, the box's right edge at 80 + 120 = 200 becomes a left edge at 640
    // - 200 = 440, which is 360 inside the square.
    const MirroredHead mirrored = mirroredHead(head, 640, 480);
    EXPECT_EQ(360, mirrored.left);
    EXPECT_EQ(480, mirrored.side);
    // Made-up picture sizes, so the expected layout does not change with the pictures the program
    // ships.
    const FigurePictures pictures{QSize(100, 124), QSize(40, 44), QSize(40, 44), QSize(300, 170)};
    const FigureLayout layout = figureLayout(head, 640, 480, 90.0f, pictures);
    // The 480 frame pixels are scaled to the 362 of the circular picture and cut to whole pixels:
    // 360 * 362 / 480 = 271.5 gives 271, and 120 * 362 / 480 = 90.5 gives 90 for both the top and
    // the height.
    EXPECT_EQ(271, layout.head.x());
    EXPECT_EQ(90, layout.head.y());
    EXPECT_EQ(90, layout.head.height());
    // The shoulders are centred under the head and start below its bottom.
    EXPECT_NEAR(layout.head.center().x(), layout.shoulders.center().x(), 2);
    EXPECT_GT(layout.shoulders.y(), layout.head.bottom());

    // A raw box narrower than the square one: the raw edge is the head's.
    EXPECT_EQ(640 - 100 - 90 - 80, mirroredHead(DetectionBox{80, 120, 120, 120, 100, 0.9f}, 640, 480).left);
}

TEST_F(AdultPostureGuideTest, HeadRotationIsTheDeviationFromUprightInStepsOfThree)
{
    // Truncation goes towards zero on both sides of 90: 95.5 is 5.5 off and gives 3, 80 is 10 off
    // the other way and gives -9 rather than -12. Deviations under 3 degrees leave the head
    // upright.
    const std::pair<float, int> cases[] = {{95.5f, 3}, {84.0f, -6}, {90.0f, 0}, {92.9f, 0}, {80.0f, -9}};
    for (const auto& [angle, degrees] : cases)
        EXPECT_EQ(degrees, headRotationDegrees(angle)) << angle;
}

TEST_F(AdultPostureGuideTest, AResultWithoutAUsableHeadShowsTheNoFaceState)
{
    // Three ways to have no usable head: no box at all, a box without a distance, and a box with a
    // distance but no judged tilt. The last two count only because the fixture has both switches
    // on.
    monitor::FrameResult noBoxes = uprightUser();
    noBoxes.headBoxes.clear();
    noBoxes.selectedHead = -1;
    monitor::FrameResult noDistance = uprightUser(-1.0f);
    monitor::FrameResult notJudged = uprightUser();
    notJudged.headTiltCode = monitor::tilt_code::kNotJudged;
    for (const monitor::FrameResult& result : {noBoxes, noDistance, notJudged}) {
        // A near user comes first each time, so that the mark and the readings are filled in and
        // the result without a head really has to clear them.
        guide.showResult(uprightUser(30.0f));
        ASSERT_TRUE(tooCloseShown());
        guide.showResult(result);
        EXPECT_EQ(QStringLiteral("No face detected"), text("labelTip"));
        EXPECT_EQ(QStringLiteral(" - "), text("labelDistance"));
        EXPECT_EQ(QStringLiteral(" - "), text("labelPosture"));
        EXPECT_FALSE(tooCloseShown());
    }
    // With distance watching off an unmeasured distance is no reason to give up.
    settings::settingsModel().active.distanceCalculateEnabled = false;
    guide.showResult(uprightUser(-1.0f));
    EXPECT_EQ(QStringLiteral(" - "), text("labelDistance"));
    EXPECT_TRUE(text("labelPosture").contains(QLatin1String("Sitting upright")));
}

TEST_F(AdultPostureGuideTest, ButtonsFollowTheUseAndSwitchOffersFollowTheProfile)
{
    settings::settingsModel().active.distanceCalculateEnabled = false;
    // The order matters: the loop ends in the main window use, where the back button is the
    // visible one, and the Escape check at the end relies on that.
    for (const bool firstRun : {true, false}) {
        guide.prepare(firstRun);
        EXPECT_EQ(firstRun, child<QPushButton>("btnPass")->isVisibleTo(&guide));
        EXPECT_EQ(!firstRun, child<QPushButton>("btnBack")->isVisibleTo(&guide));
        EXPECT_EQ(!firstRun, child<QPushButton>("btnBack2")->isVisibleTo(&guide));
    }
    auto* distancePages = child<QStackedWidget>("stackedWidgetDistance");
    // Page 1 offers to switch the feature on and page 0 shows its value; distance is off in the
    // profile and posture is on.
    EXPECT_EQ(1, distancePages->currentIndex());
    EXPECT_EQ(0, child<QStackedWidget>("stackedWidgetPosture")->currentIndex());

    QSignalSpy enable(&guide, &AdultPostureGuide::sigEnableDistance);
    child<QPushButton>("btnOpenDistance")->click();
    // An assertion that stops the test, since the next line reads the first recorded signal.
    ASSERT_EQ(1, enable.count());
    EXPECT_TRUE(enable.at(0).at(0).toBool());
    // The button asks for the change by signal. The test stands in for the receiver and reports
    // the switch as on, which brings the value page back.
    guide.onDistanceCalculateEnableChanged(true);
    EXPECT_EQ(0, distancePages->currentIndex());

    // Escape leaves through the visible button, so nobody waits for the guide for ever.
    QSignalSpy back(&guide, &AdultPostureGuide::sigBack);
    guide.show();
    guide.reject();
    EXPECT_EQ(1, back.count());
    EXPECT_FALSE(guide.isVisible());
}

// The user sits at a measured 50 cm and the built-in head width reads 60: the button stores the
// factor that makes the median reading 50, in the current mode only, and the reset takes it back.
TEST_F(AdultPostureGuideTest, CalibrationStoresTheHeadWidthOfTheCurrentModeAndResetReturnsToBuiltIn)
{
    settings::SettingsModel& model = settings::settingsModel();
    // Decides which of the two stored factors the button writes; the child's must stay at 1
    // throughout.
    model.adultMode = true;
    guide.prepare(false);
    EXPECT_EQ(QStringLiteral("Not calibrated"), text("labelCalibration"));
    EXPECT_FALSE(child<QPushButton>("btnResetCalibration")->isEnabled());

    child<QPushButton>("btnCalibrate")->click(); // nobody seen yet
    EXPECT_EQ(QStringLiteral("No one in view"), text("labelCalibration"));
    EXPECT_FLOAT_EQ(model.headWidthFactorAdult, 1.0f);

    child<QSpinBox>("spinCalibrationCm")->setValue(50);
    // Sorted, the readings are 59, 60, 60.5, 61 and 95, so the median is 60.5 and the factor 50 /
    // 60.5, about 0.826. A mean would be pulled up to 67.1 by the stray 95 and give about 0.745.
    for (const float cm : {61.0f, 59.0f, 95.0f, 60.0f, 60.5f}) // one frame caught somebody else
        guide.showResult(uprightUser(cm));
    child<QPushButton>("btnCalibrate")->click();
    EXPECT_NEAR(model.headWidthFactorAdult, 50.0f / 60.5f, 1e-4);
    EXPECT_FLOAT_EQ(model.headWidthFactorChild, 1.0f);
    EXPECT_FLOAT_EQ(model.analysisSwitches().headWidthFactor, model.headWidthFactorAdult);
    // Read through a new store object, to show that the factor was saved and not just set in the
    // model.
    EXPECT_NEAR(settings::SettingsStore().readDouble(settings::Key::HeadWidthFactorAdult, 1.0), 50.0 / 60.5,
                1e-4);
    EXPECT_EQ(QStringLiteral("Calibrated"), text("labelCalibration"));

    // Readings far from the measured distance are not somebody's head width.
    for (int i = 0; i < 5; ++i)
        guide.showResult(uprightUser(150.0f));
    // 50 against readings of 150 would need a factor of about 0.33; the button has to refuse that
    // and leave the earlier calibration alone.
    const float calibrated = model.headWidthFactorAdult;
    child<QPushButton>("btnCalibrate")->click();
    EXPECT_FLOAT_EQ(model.headWidthFactorAdult, calibrated);

    child<QPushButton>("btnResetCalibration")->click();
    EXPECT_FLOAT_EQ(model.headWidthFactorAdult, 1.0f);
    EXPECT_FLOAT_EQ(model.analysisSwitches().headWidthFactor, 1.0f);
    // The reset removes the key instead of saving a 1, so the store again looks as if nobody had
    // ever calibrated.
    EXPECT_FALSE(settings::SettingsStore().contains(settings::Key::HeadWidthFactorAdult));
    EXPECT_EQ(QStringLiteral("Not calibrated"), text("labelCalibration"));
    // The model outlives this test, so the mode is put back for those that follow.
    model.adultMode = false;
}

} // namespace
} // namespace views::test
