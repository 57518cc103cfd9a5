// The settings page and its system panel on the offscreen platform: what each control does to the
// settings model and the store, the snooze rule, and the camera signals.

#include "SettingPage.h"

#include "AnalysisContext.h"
#include "AppResources.h"
#include "AppState.h"
#include "AutoStart.h"
#include "DistanceWgt.h"
#include "FakePowerSource.h"
#include "FeatureSwitches.h"
#include "KeyboardFocus.h"
#include "LicenseSettingsWgt.h"
#include "PostureWgt.h"
#include "PowerProcessor.h"
#include "SettingsModel.h"
#include "SnoozeTestSupport.h"
#include "SoftwareLicenseWgt.h"
#include "SystemSettingsWgt.h"
#include "TestSupport.h"
#include "UsageEventsTestSupport.h"
#include "UsageTracker.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace shell::test {
namespace {

// Returned by value although QSettings cannot be copied: the object is built straight in the
// caller. Separate QSettings objects with the same two names share their values within a process,
// so a check made through a new one sees what was just written without a sync().
QSettings store()
{
    return QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo"));
}

// One model serves the whole process, so whatever a test leaves in it is there for the next.
// SetUp, TearDown and a few tests put values back for that reason.
settings::SettingsModel& model()
{
    return settings::settingsModel();
}

// Gives each test a newly built page over the shared model and store. The runtime directory and
// the state directory for usage events last for the whole suite, while page, translator and
// collected messages belong to one test. Tests press the real controls, found by object name, and
// then compare three places: the control, the model's active profile and the store.
class SettingPageTest : public ::testing::Test {
protected:
    // Runs once before the first test. The application object has to exist before a widget is
    // built, and the state directory before the environment variable that takes its path.
    static void SetUpTestSuite()
    {
        // These are static because QApplication keeps a reference to argc and uses argv for as
        // long as it lives, which is longer than this function runs.
        static int argc = 1;
        static char name[] = "SettingPageTest";
        static char* argv[] = {name, nullptr};
        // Only one application object may exist in a process, so one that is already there is used
        // as it is.
        if (!QApplication::instance())
            new QApplication(argc, argv); // lives as long as the process
        resources::initResources();       // the recommended tags, whose width counts
        s_runtime = new platform::test::ScopedRuntimeDir;
        s_state = new platform::test::TempDir("lumo-settings-events");
        s_stateHome = new platform::test::ScopedEnv("XDG_STATE_HOME", s_state->path());
    }

    // Reverse order of creation: the holder of XDG_STATE_HOME goes before the directory its value
    // names.
    static void TearDownTestSuite()
    {
        delete s_stateHome;
        delete s_state;
        delete s_runtime;
    }

    // The model is prepared before the page is built, because buildPage ends with a refresh that
    // loads the controls from it. Tests therefore start in English, in child mode, with attention
    // off and the camera open.
    void SetUp() override
    {
        // Child mode, distance and posture on, an empty store of our own.
        resetSnoozeState();
        // With the camera enabled in the settings, switching on a camera feature goes through. The
        // refusal test clears this flag to bring the question up.
        model().cameraEnabled = true;
        // Stands in for the capture thread's report. The page's switches ask for a reopened camera
        // while this is false, as the test of the closing camera shows.
        monitor::analysisContext().cameraOpen = true;
        buildPage(false);
    }

    // The page as a start in the language builds it: in Chinese with the translation loaded first.
    void buildPage(bool chinese)
    {
        // The old page goes first, so that no page lives through the change of language. Widgets
        // take their translated texts when they are built, hence the order translator, language
        // flag, page.
        page.reset();
        // The translator survives a second build in the same language; it is loaded or removed
        // when the language really changes.
        if (chinese && !translator) {
            translator = std::make_unique<QTranslator>();
            ASSERT_TRUE(translator->load(QStringLiteral(LUMO_APP_DIR "/languages/zh_CN.qm")));
            QCoreApplication::installTranslator(translator.get());
        } else if (!chinese && translator) {
            QCoreApplication::removeTranslator(translator.get());
            translator.reset();
        }
        // Set before the page is built. clippedTexts reads the same flag later to choose the
        // picture of the recommended tag.
        appState().uiLanguageChinese = chinese;
        page = std::make_unique<SettingPage>();
        // Answers at once in place of a dialog, which would wait for a user who is not there. The
        // refusal test replaces it with one that says no.
        page->setCameraPermission([](QWidget*) { return true; });
        // Collects the messages instead of showing them. The list belongs to the fixture, so it
        // keeps growing when a test builds several pages.
        page->setInformation([this](QWidget*, const QString& text) { told << text; });
        // Building alone does not load the settings; the controls mirror the model from here on.
        page->refresh();
    }

    // The page is destroyed while translator and model are still in place. After that the shared
    // state is put back, including a snooze that a test stopped halfway may have left active.
    void TearDown() override
    {
        page.reset();
        if (translator)
            QCoreApplication::removeTranslator(translator.get());
        translator.reset();
        appState().uiLanguageChinese = true;
        // Removes all the keys, so that a test which checks for an absent key does not meet one
        // written earlier.
        store().clear();
        model().snoozeActive = false;
        monitor::analysisContext().cameraOpen = false;
    }

    // Searches all descendants of the page by object name. A missing control is reported with
    // EXPECT, because the ASSERT macros need a function returning void; the caller then gets null.
    template <typename T> T* child(const char* name) const
    {
        T* found = page->findChild<T*>(QLatin1String(name));
        EXPECT_NE(nullptr, found) << name;
        return found;
    }

    // An absent key reads as false too. Where a test has to tell "stored as false" from "never
    // stored", it asks contains() or passes true as the default value.
    static bool stored(const char* key) { return store().value(QLatin1String(key)).toBool(); }

    // Declared before the page and so destroyed after it, should TearDown not have done it
    // already.
    std::unique_ptr<QTranslator> translator;
    std::unique_ptr<SettingPage> page;
    QStringList told;
    static platform::test::ScopedRuntimeDir* s_runtime;
    static platform::test::TempDir* s_state;
    static platform::test::ScopedEnv* s_stateHome;
};

platform::test::ScopedRuntimeDir* SettingPageTest::s_runtime = nullptr;
platform::test::TempDir* SettingPageTest::s_state = nullptr;
platform::test::ScopedEnv* SettingPageTest::s_stateHome = nullptr;

// "category action name value" of each event the file holds after the first `from`.
QStringList eventsFrom(int from)
{
    QStringList lines;
    // mid() gives a list of its own that lives as long as the loop. With three events in the file
    // before a step and five after it, from = 3 yields the last two; with nothing added the result
    // is empty.
    for (const UsageEvent& event : readUsageEvents().mid(from))
        lines << QStringList{event.category, event.action, event.name, event.value}.join(QLatin1Char(' '));
    return lines;
}

// The reminder box writes the pop-up flag of the kinds that are switched on, and a kind switched
// on later takes its flag from the box. Rest, distance and posture are on at the start, attention
// is off.
TEST_F(SettingPageTest, PopUpsFollowTheReminderBoxForEverySwitchedOnKind)
{
    child<QCheckBox>("checkBoxPop")->setChecked(false);
    EXPECT_FALSE(model().active.distancePopEnabled);
    // Switched on while the pop-up box is unchecked and the voice box checked, so its two flags
    // must come out different.
    child<QCheckBox>("switchAttention")->click();
    EXPECT_TRUE(model().active.attentionCalculateEnabled);
    EXPECT_FALSE(model().active.attentionPopEnabled) << "the box is unchecked";
    EXPECT_TRUE(model().active.attentionVoiceEnabled) << "the voice box is checked";
    child<QCheckBox>("switchPosture")->click(); // posture off: its flag stays out of the box's reach

    // Sets the flags of rest, distance and attention in one go. Posture was switched off just
    // before and keeps its pop-up flag false.
    child<QCheckBox>("checkBoxPop")->setChecked(true);
    const settings::ModeProfile& active = model().active;
    EXPECT_TRUE(active.restPopEnabled);
    EXPECT_TRUE(active.distancePopEnabled);
    EXPECT_TRUE(active.attentionPopEnabled);
    EXPECT_FALSE(active.posturePopEnabled);
    // Outside a snooze an edit reaches both the active profile and the profile of the mode, and
    // the store as well.
    EXPECT_EQ(active, model().childProfile);
    EXPECT_TRUE(stored("attentionPopEnabled_Child"));
    EXPECT_FALSE(stored("posturePopEnabled_Child"));
}

// Wires a real PowerProcessor to the page's slots, so the snooze starts and ends by a change of
// power as in the program. Edits made in between must live in the snooze profile alone.
TEST_F(SettingPageTest, DuringASnoozeEditsAreStoredNowhereAndUndoneWhenItEnds)
{
    platform::FakePowerSource power;
    RecordingNotices notices;
    PowerProcessor processor(power, notices);
    QObject::connect(&processor, &PowerProcessor::sigEnableDistance, page.get(),
                     &SettingPage::onSigEnableDistance);
    QObject::connect(&processor, &PowerProcessor::sigEnablePosture, page.get(),
                     &SettingPage::onSigEnablePosture);
    QObject::connect(&processor, &PowerProcessor::sigEnableAttention, page.get(),
                     &SettingPage::onSigEnableAttention);
    QObject::connect(&processor, &PowerProcessor::sigRestorePowerPluginStatus, page.get(),
                     &SettingPage::onSigRestorePowerPluginStatus);
    processor.checkPower();
    // Going on battery starts the snooze, and the signals connected above switch the features off
    // on the page.
    power.set(platform::PowerState::OnBattery);
    ASSERT_TRUE(model().snoozeActive);
    auto* distance = child<QCheckBox>("switchDistance");
    EXPECT_FALSE(distance->isChecked());
    // Taken after the snooze began, so that only what the edits below write would make a
    // difference.
    const QStringList keysInSnooze = storedKeys();
    // A copy, not a reference: it has to keep the values from before the edits for the comparisons
    // that follow.
    const settings::ModeProfile storedProfile = model().childProfile;

    distance->click();
    // Item 4 is 50 cm, while the profile holds 35 cm, which is item 1. In the child's work time
    // list, item 3 is 2 hours, stored as 120 minutes.
    child<QComboBox>("comboBoxDistance")->setCurrentIndex(4);
    child<QComboBox>("comboBoxWorkTime")->setCurrentIndex(3);
    EXPECT_TRUE(model().active.distanceCalculateEnabled);
    EXPECT_EQ(50, model().active.distanceThreshold);
    EXPECT_EQ(120, model().active.workTimeDuration);
    // The edit is mirrored in the child's snooze profile, while the normal child profile keeps the
    // values it had.
    EXPECT_EQ(model().active, model().childSnoozeProfile);
    EXPECT_EQ(storedProfile, model().childProfile);
    EXPECT_EQ(keysInSnooze, storedKeys()) << "nothing is written while snoozing";

    // Back on mains the stored profile becomes the active one again, and
    // sigRestorePowerPluginStatus makes the page reload its controls: 50 cm falls back to 35 and
    // 120 minutes to 20.
    power.set(platform::PowerState::OnMains);
    EXPECT_FALSE(model().snoozeActive);
    EXPECT_EQ(storedProfile, model().active);
    EXPECT_TRUE(distance->isChecked());
    EXPECT_EQ(1, child<QComboBox>("comboBoxDistance")->currentIndex()) << "35 cm again";
    EXPECT_EQ(0, child<QComboBox>("comboBoxWorkTime")->currentIndex()) << "20 min again";
}

// Switching rest off clears the lock in the box, the model and the store, yet the user's choice is
// remembered and comes back with rest. Without that memory a short off and on would lose the
// setting.
TEST_F(SettingPageTest, SwitchingRestOffAndOnRestoresTheLockChoice)
{
    auto* rest = child<QCheckBox>("switchRest");
    auto* lock = child<QCheckBox>("checkBoxRestLock");
    lock->click();
    ASSERT_TRUE(model().active.restLockEnabled);

    // The lock has no use without rest, so its box is disabled as well as unchecked, and the
    // stored key turns false.
    rest->click();
    EXPECT_FALSE(lock->isChecked());
    EXPECT_FALSE(lock->isEnabled());
    EXPECT_FALSE(model().active.restLockEnabled);
    EXPECT_FALSE(stored("restLockEnabled_Child"));

    rest->click();
    EXPECT_TRUE(lock->isChecked());
    EXPECT_TRUE(lock->isEnabled());
    EXPECT_TRUE(model().active.restLockEnabled);
    EXPECT_TRUE(model().childProfile.restLockEnabled);
    EXPECT_TRUE(stored("restLockEnabled_Child"));
    EXPECT_TRUE(stored("restCalculateEnabled_Child"));
}

// Covers both modes in both languages, with the profiles at their defaults. Adults are offered 30
// minutes to 3 hours with 1 hour recommended, children 20 minutes to 2 hours with 20 minutes
// recommended.
TEST_F(SettingPageTest, EachModeLoadsItsProfileAndItsWorkTimeList)
{
    // The rows alternate between the modes on purpose. The model keeps the mode from row to row,
    // and a combo box reports a change only when its index differs, so two equal modes in a row
    // would leave the handler unused.
    const struct {
        bool chinese;
        int index;
        bool adult;
        QStringList items;
        int recommended;
        int selected;
    } cases[] = {{true, 0, true, {"30分钟", "1小时", "2小时", "3小时"}, 1, 1},
                 {true, 1, false, {"20分钟", "40分钟", "1小时", "2小时"}, 0, 0},
                 {false, 0, true, {"30 min", "1 h", "2 h", "3 h"}, 1, 1},
                 {false, 1, false, {"20 min", "40 min", "1 h", "2 h"}, 0, 0}};
    for (const auto& c : cases) {
        buildPage(c.chinese);
        auto* mode = child<QComboBox>("comboBoxMode");
        auto* workTime = child<QComboBox>("comboBoxWorkTime");
        mode->setCurrentIndex(c.index);
        EXPECT_EQ(c.adult, model().adultMode) << c.index;
        EXPECT_EQ(c.adult, stored("adultMode")) << c.index;
        EXPECT_EQ(c.adult ? model().adultProfile : model().childProfile, model().active) << c.index;
        QStringList items;
        for (int i = 0; i < workTime->count(); ++i) {
            items << workTime->itemText(i);
            // The role must be true on one item and false on the rest, so a tag left over from the
            // other mode's list would show up here.
            EXPECT_EQ(i == c.recommended, workTime->itemData(i, SettingPage::kRecommendedRole).toBool())
                << c.index << " " << i;
        }
        EXPECT_EQ(c.items, items);
        EXPECT_EQ(c.selected, workTime->currentIndex()) << "the mode's default";
    }
    // The last row left the page in child mode, so item 3 is 2 hours and the value goes to the
    // child's key as 120.
    child<QComboBox>("comboBoxWorkTime")->setCurrentIndex(3);
    EXPECT_EQ(120, model().active.workTimeDuration);
    EXPECT_EQ(120, store().value(QStringLiteral("workTimeDuration_Child")).toInt());
}

// A value may be valid without being on offer. The page must then show no choice, rather than pick
// the nearest item and write it back.
TEST_F(SettingPageTest, StoredValuesTheListsDoNotOfferSelectNothingAndStayUnchanged)
{
    // A reference into the model, so the checks at the end read what the page made of these values
    // and not a copy.
    settings::ModeProfile& active = model().active;
    // Each number lies between two offered ones: 45 between 40 and 60 minutes, 33 below the 35 cm
    // item, 25 between the posture levels 20 and 30, 12 between the attention levels 10 and 15.
    active.workTimeDuration = 45;
    active.distanceThreshold = 33;
    active.postureLevel = 25;
    active.attentionLevel = 12;
    page->refresh();
    EXPECT_EQ(-1, child<QComboBox>("comboBoxWorkTime")->currentIndex());
    EXPECT_EQ(-1, child<QComboBox>("comboBoxDistance")->currentIndex());
    // An exclusive group normally keeps one button checked, so a page that merely left the groups
    // alone could still show an earlier level.
    for (const char* name : {"btnPostureWeak", "btnPostureMiddle", "btnPostureStrong", "btnAttentionWeak",
                             "btnAttentionMiddle", "btnAttentionStrong"})
        EXPECT_FALSE(child<QPushButton>(name)->isChecked()) << name;

    // Off and on again: the feature's own switch is handled twice, and neither time may the values
    // that are not on offer be touched.
    child<QCheckBox>("switchDistance")->click();
    child<QCheckBox>("switchDistance")->click();
    EXPECT_EQ(45, active.workTimeDuration);
    EXPECT_EQ(33, active.distanceThreshold);
    EXPECT_EQ(25, active.postureLevel);
    EXPECT_EQ(12, active.attentionLevel);
    // Checks that the keys are absent, since a stored copy of the same number would also be a
    // write nobody asked for.
    for (const char* key : {"workTimeDuration_Child", "distanceThreshold_Child", "postureLevel_Child"})
        EXPECT_FALSE(store().contains(QLatin1String(key))) << key;
}

// The camera is shared by distance, posture and attention. It is closed when the last of them goes
// off and asked for again when the first comes on; rest does not count.
TEST_F(SettingPageTest, TheCameraClosesWithTheLastFeatureAndReopensWithTheFirst)
{
    QSignalSpy closed(&page->switches(), &FeatureSwitches::sigCloseCamera);
    QSignalSpy reopened(&page->switches(), &FeatureSwitches::sigReOpenCamera);
    // Posture is still on, so no signal. Rest goes next and changes nothing, and posture as the
    // last camera feature brings the single close signal.
    child<QCheckBox>("switchDistance")->click();
    EXPECT_EQ(0, closed.count()) << "posture still needs the camera";
    child<QCheckBox>("switchRest")->click();
    EXPECT_EQ(0, closed.count());
    child<QCheckBox>("switchPosture")->click();
    EXPECT_EQ(1, closed.count());

    // No capture thread runs here to act on the signal, so the test reports the closed camera
    // itself. Three lines on it does the same for the reopened one.
    monitor::analysisContext().cameraOpen = false;
    child<QCheckBox>("switchAttention")->click();
    EXPECT_EQ(1, reopened.count());
    monitor::analysisContext().cameraOpen = true;
    child<QCheckBox>("switchPosture")->click();
    EXPECT_EQ(1, reopened.count()) << "the camera is open already";
}

// The click checks the switch first; the refusal then has to undo it everywhere: in the control,
// in the model and in the store.
TEST_F(SettingPageTest, ARefusedCameraSnapsTheSwitchBackAndSaysWhy)
{
    model().cameraEnabled = false;
    page->setCameraPermission([](QWidget*) { return false; });
    QSignalSpy reopened(&page->switches(), &FeatureSwitches::sigReOpenCamera);
    auto* attention = child<QCheckBox>("switchAttention");
    attention->click();
    EXPECT_FALSE(attention->isChecked());
    EXPECT_FALSE(model().active.attentionCalculateEnabled);
    EXPECT_EQ(QStringList{QStringLiteral("You cannot use this feature without turning on the camera.")},
              told);
    EXPECT_EQ(0, reopened.count());
    // The default of true makes this fail when the key is missing, so it proves that the refusal
    // left cameraEnabled stored as false. The feature's own key must not exist at all.
    EXPECT_FALSE(store().value(QStringLiteral("cameraEnabled"), true).toBool());
    EXPECT_FALSE(store().contains(QStringLiteral("attentionCalculateEnabled_Child")));
}

// A stricter level means a shorter wait: 30, 20 and 10 seconds for posture, 15, 10 and 8 for
// attention. The tips must name the same numbers that the levels store.
TEST_F(SettingPageTest, EachStrictnessSaysHowLongItWaits)
{
    const struct {
        const char* name;
        const char* chinese;
        const char* english;
    } cases[] = {
        {"btnPostureWeak", "坐姿不正持续30秒后提醒", "Reminds you after 30 seconds of poor posture"},
        {"btnPostureMiddle", "坐姿不正持续20秒后提醒", "Reminds you after 20 seconds of poor posture"},
        {"btnPostureStrong", "坐姿不正持续10秒后提醒", "Reminds you after 10 seconds of poor posture"},
        {"btnAttentionWeak", "视线离开屏幕持续15秒后提醒",
         "Reminds you when you look away from the screen for 15 seconds"},
        {"btnAttentionMiddle", "视线离开屏幕持续10秒后提醒",
         "Reminds you when you look away from the screen for 10 seconds"},
        {"btnAttentionStrong", "视线离开屏幕持续8秒后提醒",
         "Reminds you when you look away from the screen for 8 seconds"},
    };
    for (const bool chinese : {true, false}) {
        buildPage(chinese);
        // The model outlives the page, so attention is still on in the second pass, and another
        // click would switch it off.
        if (!model().active.attentionCalculateEnabled)
            child<QCheckBox>("switchAttention")->click();
        for (const auto& c : cases)
            EXPECT_EQ(QString::fromUtf8(chinese ? c.chinese : c.english), child<QWidget>(c.name)->toolTip())
                << c.name;
    }
}

// A camera that fails to open takes its features out of use, whether they were on (distance,
// posture) or off (attention), and the reason replaces the usual tips, even on a strictness
// button.
TEST_F(SettingPageTest, AFailedCameraDisablesItsFeaturesWithAReason)
{
    page->setCameraAvailable(false);
    for (const char* name : {"switchDistance", "switchPosture", "switchAttention", "btnPostureMiddle"}) {
        auto* control = child<QWidget>(name);
        EXPECT_FALSE(control->isEnabled()) << name;
        EXPECT_EQ(QStringLiteral("The camera could not be turned on, so this feature is unavailable."),
                  control->toolTip())
            << name;
    }
    EXPECT_FALSE(child<QComboBox>("comboBoxDistance")->isEnabled());
    // Once the camera opens, the controls come back and the reason must disappear with them; an
    // enabled switch has no tip of its own.
    page->setCameraAvailable(true);
    EXPECT_TRUE(child<QComboBox>("comboBoxDistance")->isEnabled());
    EXPECT_TRUE(child<QWidget>("switchPosture")->toolTip().isEmpty());
}

// Label and button change together when the update client reports a version, so the button cannot
// be pressed while the label says there is nothing to install.
TEST_F(SettingPageTest, TheUpdateLabelAndButtonTellTheSameStory)
{
    auto* status = child<QLabel>("labelUpdateStatus");
    auto* update = child<QPushButton>("btnUpdate");
    EXPECT_EQ(status->text(), QStringLiteral("You have the latest version"));
    EXPECT_FALSE(update->isEnabled());
    page->sigNewVersionDownloded();
    EXPECT_TRUE(update->isEnabled());
    EXPECT_EQ(status->text(), QStringLiteral("New version ready to install"));
}

// Each visible text wider than the room its control gives it: "name: text needs ... px, has ...".
QStringList clippedTexts(QWidget* root)
{
    QStringList clipped;
    // Text exactly as wide as its room still fits. Findings are collected rather than asserted, so
    // one run names all the clipped texts of a window.
    const auto check = [&clipped](const QWidget* widget, const QString& text, int needed, int room) {
        if (needed > room)
            clipped << QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                           .arg(widget->objectName(), text)
                           .arg(needed)
                           .arg(room);
    };
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // Hidden widgets may not have been laid out, so their sizes would mean nothing.
        if (!widget->isVisible())
            continue;
        const QFontMetrics metrics = widget->fontMetrics();
        // This overload honours line breaks, so a text of several lines counts with its widest
        // line and not with all of them end to end.
        const auto textWidth = [&metrics](const QString& text) {
            return metrics.boundingRect(QRect(), 0, text).width();
        };
        QStyle* style = widget->style();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // A label with word wrap breaks its text to the width it has, so its full length says
            // nothing.
            if (!label->text().isEmpty() && !label->wordWrap())
                check(label, label->text(), textWidth(label->text()), label->contentsRect().width());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->text().isEmpty())
                continue;
            // Asks the style for the room instead of taking the widget's width: a check box loses
            // the space of its indicator, a push button its frame and padding. The widget is
            // passed along so that a style sheet counts too.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const bool box = qobject_cast<QCheckBox*>(button) != nullptr;
            const QRect room = style->subElementRect(
                box ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
            check(button, button->text(), textWidth(button->text()), room.width());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            const QRect field =
                style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            const QRect arrow =
                style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
            // Needs the resources registered in SetUpTestSuite. Without them the pixmap would be
            // null, its width 0, and the check below too lenient.
            const QPixmap tag(appState().uiLanguageChinese
                                  ? QStringLiteral(":/TavrinLumo/Resources/Img/recommend.png")
                                  : QStringLiteral(":/TavrinLumo/Resources/Img/recommendEn.png"));
            // Goes through all the items and not just the current one, because any of them may be
            // chosen later.
            for (int i = 0; i < combo->count(); ++i) {
                const QString text = combo->itemText(i);
                // The recommended item needs its text, a gap of 8 px and the tag, and may use the
                // space up to the arrow. The tag's width is in device pixels: a 40 px picture at
                // ratio 2 takes 20, so a 30 px text needs 30 + 8 + 20 = 58 px.
                if (combo->itemData(i, SettingPage::kRecommendedRole).toBool())
                    check(combo, text + " + tag",
                          textWidth(text) + 8 + qRound(tag.width() / tag.devicePixelRatio()),
                          arrow.left() - field.left());
                else
                    check(combo, text, textWidth(text), field.width());
            }
        }
    }
    return clipped;
}

// The page as the main window holds it, with the camera tip and both panels shown.
TEST_F(SettingPageTest, InEitherLanguageThePageFitsTheMainWindowAndEachTextItsControl)
{
    const QSize pageSize(843, 502); // what the 867 x 582 main window gives its pages
    for (const bool chinese : {true, false}) {
        buildPage(chinese);
        // Decides where the lock box goes before the size is measured, since the extra row changes
        // the page's minimum height.
        page->fitToWidth(pageSize.width());
        EXPECT_LE(page->minimumSizeHint().width(), pageSize.width()) << chinese;
        EXPECT_LE(page->minimumSizeHint().height(), pageSize.height()) << chinese;
        page->resize(pageSize);
        page->show();
        page->setCameraAvailable(true);
        page->sigNewVersionDownloded();
        page->onBtnSystemSettingsToggled();
        page->onBtnLicenseToggled();
        QApplication::processEvents();
        for (QWidget* window :
             {static_cast<QWidget*>(page.get()), static_cast<QWidget*>(page->systemSettings()),
              static_cast<QWidget*>(page->licenseSettings())}) {
            // Showing a visible window changes nothing, so this is harmless where the toggle
            // already opened it. The events are then processed to let the layouts settle before
            // anything is measured.
            window->show();
            QApplication::processEvents();
            ASSERT_TRUE(window->isVisible()) << window->objectName().toStdString();
            const QStringList clipped = clippedTexts(window);
            EXPECT_TRUE(clipped.isEmpty())
                << (chinese ? "Chinese " : "English ") << window->objectName().toStdString() << ":\n"
                << clipped.join(QLatin1Char('\n')).toStdString();
        }
        // One row of cards, one height, wherever the lock box went.
        EXPECT_EQ(child<QWidget>("switchRest")->parentWidget()->height(),
                  child<QWidget>("switchDistance")->parentWidget()->height());
    }
}

// Above its button, centred on it, 5 px to the right; a page at the screen's right edge still
// shows all of the panel.
TEST_F(SettingPageTest, EachPanelOpensAboveItsButtonAndOnTheScreen)
{
    buildPage(true); // the narrower page, so it fits the test screen
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    page->resize(page->minimumSizeHint());
    ASSERT_LE(page->width(), available.width());
    // QRect::bottom() is the last row inside, hence the + 1. On a screen 800 px high starting at
    // 0, bottom() is 799, and a page of 500 px goes to 799 + 1 - 500 = 300. The right edge is
    // computed the same way.
    const int bottom = available.bottom() + 1 - page->height();
    for (const QPoint& at :
         {QPoint(available.left(), bottom), QPoint(available.right() + 1 - page->width(), bottom)}) {
        page->move(at);
        page->show();
        QApplication::processEvents();
        page->onBtnSystemSettingsToggled();
        page->onBtnLicenseToggled();
        const std::pair<QWidget*, const char*> panels[] = {{page->systemSettings(), "btnSystemSettings"},
                                                           {page->licenseSettings(), "btnLicense"}};
        for (const auto& [panel, name] : panels) {
            const QWidget* button = child<QWidget>(name);
            const QPoint buttonTop = button->mapToGlobal(QPoint(button->width() / 2, 0));
            // The row after the panel's last one is the button's top row: they touch without a gap
            // or an overlap.
            EXPECT_EQ(panel->geometry().bottom() + 1, buttonTop.y()) << name;
            EXPECT_TRUE(available.contains(panel->geometry())) << name << " at " << at.x();
            // The exact centring is checked at the left position alone, as at the right edge the
            // panel may have to move aside to stay on the screen. The tolerance of 1 px absorbs
            // the rounding of halved widths.
            if (at.x() == available.left())
                EXPECT_NEAR(panel->geometry().center().x(), buttonTop.x() + 5, 1) << name;
        }
    }
}

// A plain QDialog closes on Escape, and Return presses its default button. The keys go to the page
// itself here, as they do when no control takes them.
TEST_F(SettingPageTest, KeysThatWouldCloseADialogLeaveThePageAlone)
{
    page->show();
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space, Qt::Key_Backspace}) {
        QTest::keyClick(page.get(), key);
        EXPECT_TRUE(page->isVisible()) << key;
    }
}

// Every control a user can press or open, in no particular order; of a group of exclusive
// buttons only the checked one, as the others are reached with the arrow keys.
QList<QWidget*> controlsOf(QWidget* root)
{
    QList<QWidget*> controls;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // Exclusive groups have one Tab stop, the checked button. Disabled and hidden controls are
        // left out below because Tab skips them too.
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (button && button->group() && button->group()->exclusive() && !button->isChecked())
            continue;
        if ((button || qobject_cast<QComboBox*>(widget)) && widget->isVisible() && widget->isEnabled())
            controls << widget;
    }
    return controls;
}

// An object without an accessible interface yields an empty name, so the caller's check for a name
// catches that case as well.
QString spokenName(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Walks the whole focus chain once with Tab and compares the stops with the controls found by
// searching the page. At each stop the focus ring must surround the control and a screen reader
// must find a name.
TEST_F(SettingPageTest, TabVisitsEveryControlOnceWithTheRingAndANameForScreenReaders)
{
    // Everything on, so nothing is disabled and skipped.
    child<QCheckBox>("switchAttention")->click();
    child<QCheckBox>("switchRest")->setChecked(true);
    page->show();
    // Without an active window QApplication::focusWidget() is null and the key presses would have
    // no target.
    QApplication::setActiveWindow(page.get());
    // Starts on the last control, so the first Tab also proves that the chain closes at the back
    // button.
    child<QWidget>("btnLicense")->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* first = child<QWidget>("btnBack");
    ASSERT_EQ(QApplication::focusWidget(), first) << "after the last control comes the first";

    QList<QWidget*> visited;
    // The limit ends the walk even if the chain never returns to the start; the check after the
    // loop then fails.
    for (int step = 0; step < 100; ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(nullptr, focused);
        // The first step is on the start control as well, so the walk is over when it is met again
        // with something already visited.
        if (!visited.isEmpty() && focused == first)
            break;
        EXPECT_FALSE(visited.contains(focused)) << focused->objectName().toStdString();
        visited << focused;
        EXPECT_FALSE(spokenName(focused).isEmpty()) << focused->objectName().toStdString();
        const views::FocusRing* ring = views::FocusRing::install();
        EXPECT_EQ(ring->target(), focused);
        ASSERT_NE(nullptr, ring->ringWidget());
        EXPECT_TRUE(ring->ringWidget()->isVisible());
        // The ring's geometry is in its parent's coordinates, so the centre of the control is
        // mapped there before the two are compared.
        EXPECT_TRUE(ring->ringWidget()->geometry().contains(
            focused->mapTo(ring->ringWidget()->parentWidget(), focused->rect().center())));
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), first) << "Tab comes round to the start";
    QList<QWidget*> expected = controlsOf(page.get());
    // Sorted names make the comparison independent of order, and a failure prints both lists in
    // readable form.
    const auto names = [](QList<QWidget*> widgets) {
        QStringList result;
        for (QWidget* widget : widgets)
            result << widget->objectName();
        result.sort();
        return result.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(names(visited), names(expected));
}

TEST_F(SettingPageTest, ArrowKeysChangeTheStrictnessWhereTabStops)
{
    // 20 is the middle posture level; Right moves on to the strong one, which stores 10.
    model().active.postureLevel = 20;
    page->refresh();
    page->show();
    QApplication::setActiveWindow(page.get());
    auto* middle = child<QPushButton>("btnPostureMiddle");
    ASSERT_TRUE(middle->isChecked());
    middle->setFocus(Qt::TabFocusReason);
    QTest::keyClick(middle, Qt::Key_Right);
    auto* strong = child<QPushButton>("btnPostureStrong");
    EXPECT_TRUE(strong->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), strong);
    EXPECT_EQ(10, model().active.postureLevel);
    // The Tab stop moves with the check: the newly checked button takes StrongFocus, and the old
    // one can be reached by click or arrow key but not by Tab.
    EXPECT_EQ(Qt::StrongFocus, strong->focusPolicy());
    EXPECT_EQ(Qt::ClickFocus, middle->focusPolicy());
}

// Return and Space each toggle the box once, so after both it is back where it started. The page
// must also stay open, since Return in a dialog could have gone to a default button.
TEST_F(SettingPageTest, ReturnAndSpacePressTheFocusedControlAndAClickShowsNoRing)
{
    auto* voice = child<QCheckBox>("checkBoxVoice");
    page->show();
    QApplication::setActiveWindow(page.get());
    const bool before = voice->isChecked();
    voice->setFocus(Qt::TabFocusReason);
    QTest::keyClick(voice, Qt::Key_Return);
    EXPECT_NE(before, voice->isChecked());
    QTest::keyClick(voice, Qt::Key_Space);
    EXPECT_EQ(before, voice->isChecked());
    EXPECT_TRUE(page->isVisible());

    // Focus given by the mouse shows no ring, as the user already knows where the pointer is; the
    // ring's target is then null.
    child<QWidget>("checkBoxPop")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(nullptr, views::FocusRing::install()->target());
    // The page itself may hold the focus on its way to a control: no ring around it all.
    page->setFocusPolicy(Qt::StrongFocus);
    page->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(nullptr, views::FocusRing::install()->target());
}

TEST_F(SettingPageTest, EscapeClosesEachPanelViewerAndDetailWindow)
{
    page->show();
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
    };
    // Keeps the windows created by the cases alive until the test ends. The two panels are not put
    // in here, because the page hands them out and they are not the test's to delete.
    std::vector<std::unique_ptr<QWidget>> owned;
    const auto own = [&owned](QWidget* window) {
        owned.emplace_back(window);
        return window;
    };
    const Case cases[] = {
        {"system settings panel",
         [&] {
             page->onBtnSystemSettingsToggled();
             return static_cast<QWidget*>(page->systemSettings());
         }},
        {"agreements panel",
         [&] {
             page->onBtnLicenseToggled();
             return static_cast<QWidget*>(page->licenseSettings());
         }},
        {"software licence",
         [&] { return own(new SoftwareLicenseWgt(SoftwareLicenseWgt::SoftwareLicense)); }},
        {"other agreements",
         [&] { return own(new SoftwareLicenseWgt(SoftwareLicenseWgt::OtherAgreements)); }},
        {"privacy policy", [&] { return own(new SoftwareLicenseWgt(SoftwareLicenseWgt::PrivacyPolicy)); }},
        {"distance details", [&] { return own(new views::DistanceWgt); }},
        {"posture details", [&] { return own(new views::PostureWgt); }},
    };
    for (const Case& c : cases) {
        QWidget* window = c.open();
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(window->isVisible()) << c.name;
        // Sent where a real key press would arrive. If the focused control does not use Escape,
        // the event travels up to its window, which has to close.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << c.name;
    }
    EXPECT_TRUE(page->isVisible()) << "Escape never closes the page itself";
}

// The autostart entry must not be touched before the settings are known, and must name the current
// place of the program afterwards. An entry with an old path shows which of the two has happened.
TEST_F(SettingPageTest, TheAutostartEntryFollowsTheSettingOnceItIsRead)
{
    const QString entry = AutoStart::entryPath();
    // A missing file gives an empty array, so comparing with an expected text also proves that the
    // entry exists.
    const auto entryText = [&entry] {
        QFile file(entry);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // An entry left by an installation that has moved since.
    const QString oldPlace = QStringLiteral("/old/place/TavrinLumo");
    const QByteArray current = AutoStart::entryText(QCoreApplication::applicationFilePath());

    // The main window builds the page before it reads the settings, and refreshes it after.
    model().autoStartEnabled = false;
    ASSERT_TRUE(AutoStart::apply(true, oldPlace));
    // A page of its own that has not been refreshed yet; the fixture's page already went through
    // its refresh in SetUp.
    SettingPage fresh;
    EXPECT_EQ(AutoStart::entryText(oldPlace), entryText()) << "untouched before the settings are read";
    // The setting is off, so the first refresh removes the entry that was left over.
    fresh.refresh();
    EXPECT_FALSE(QFile::exists(entry));

    // The system panel does the same as it is built.
    model().autoStartEnabled = true;
    ASSERT_TRUE(AutoStart::apply(true, oldPlace));
    page->onBtnSystemSettingsToggled();
    SystemSettingsWgt* panel = page->systemSettings();
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(current, entryText());

    // The first click switches off: entry gone, model and store false, with a default of true to
    // prove that the key was written. The second click writes the entry again with the current
    // path.
    panel->findChild<QCheckBox*>(QStringLiteral("checkBoxAutoStart"))->click();
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(model().autoStartEnabled);
    EXPECT_FALSE(store().value(QStringLiteral("autoStartEnabled"), true).toBool());
    panel->findChild<QCheckBox*>(QStringLiteral("checkBoxAutoStart"))->click();
    EXPECT_EQ(current, entryText());
    EXPECT_TRUE(store().value(QStringLiteral("autoStartEnabled")).toBool());
    // Removes the entry, so that it does not stay behind for the tests that follow.
    ASSERT_TRUE(AutoStart::apply(false));
}

TEST_F(SettingPageTest, TheSystemPanelsBoxesStoreTheirSettingAndTellTheirWatchers)
{
    page->onBtnSystemSettingsToggled();
    SystemSettingsWgt* panel = page->systemSettings();
    // Each row ties a box to its key, its model field and the signal the page forwards. The member
    // pointers let one loop check all of them.
    const struct {
        const char* box;
        const char* key;
        bool settings::SettingsModel::*field;
        void (SettingPage::*signal)();
    } cases[] = {
        {"checkBoxSnoozeUnplugin", "snoozeUnplugin", &settings::SettingsModel::snoozeUnplugin,
         &SettingPage::sigSnoozePluginChanged},
        {"checkBoxSnoozeExMonitor", "snoozeExMonitor", &settings::SettingsModel::snoozeExMonitor,
         &SettingPage::sigSnoozeExMonitorChanged},
        {"checkBoxPauseForOtherCameraUse", "pauseForOtherCameraUse",
         &settings::SettingsModel::pauseForOtherCameraUse, &SettingPage::sigPauseForOtherCameraUseChanged},
    };
    for (const auto& c : cases) {
        QSignalSpy told(page.get(), c.signal);
        auto* box = panel->findChild<QCheckBox*>(QLatin1String(c.box));
        ASSERT_NE(nullptr, box) << c.box;
        EXPECT_TRUE(box->isChecked()) << c.box;
        box->click();
        EXPECT_FALSE(model().*c.field) << c.key;
        EXPECT_FALSE(store().value(QLatin1String(c.key), true).toBool()) << c.key;
        EXPECT_EQ(1, told.count()) << c.key;
        // The boxes are expected to be checked at the start, and the model outlives this test, so
        // the field is set back by hand.
        model().*c.field = true;
    }
}

TEST_F(SettingPageTest, TheLanguageRowShowsTheStoredChoiceAndStoresTheNextStartsLanguage)
{
    // Stored before the panel is created, so that the row has a choice to show: 1 is Chinese, 2
    // English and 0 follows the desktop.
    store().setValue(QStringLiteral("interfaceLanguage"), 1);
    page->onBtnSystemSettingsToggled();
    auto* combo = page->systemSettings()->findChild<QComboBox*>(QStringLiteral("comboBoxLanguage"));
    ASSERT_NE(nullptr, combo);
    EXPECT_EQ(combo->currentText(), QString::fromUtf8("中文"));
    const bool running = appState().uiLanguageChinese;
    const struct {
        const char* item;
        int stored;
    } cases[] = {{"English", 2}, {"Follow the desktop", 0}, {"中文", 1}};
    for (const auto& c : cases) {
        const int index = combo->findText(QString::fromUtf8(c.item));
        ASSERT_GE(index, 0) << c.item;
        combo->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt sends when a user picks an item,
        // so the test emits it to act as that user.
        emit combo->activated(index);
        EXPECT_EQ(store().value(QStringLiteral("interfaceLanguage")).toInt(), c.stored) << c.item;
        EXPECT_EQ(appState().uiLanguageChinese, running) << "the running program keeps its language";
    }
    EXPECT_NE(nullptr, page->systemSettings()->findChild<QLabel*>(QStringLiteral("labelLanguageNote")));
}

// Performs one action per step and compares the usage events it adds. Names end in _Child or
// _Adult after the active mode, and nothing is reported once the user has left the programme.
TEST_F(SettingPageTest, EachHandlerReportsItsEventUntilTheUserLeavesTheProgramme)
{
    ASSERT_EQ(0, UsageTracker::instance().init());
    model().experienceImproveEnabled = true;
    // On at the start, so that the click further down is one that switches autostart off.
    model().autoStartEnabled = true;
    const auto click = [this](const char* name) {
        return [this, name] { child<QAbstractButton>(name)->click(); };
    };
    // Opens the panel within the step, when it is run, because the panel does not exist until its
    // first use.
    const auto systemBox = [this](const char* name) {
        return [this, name] {
            page->onBtnSystemSettingsToggled();
            page->systemSettings()->findChild<QCheckBox*>(QLatin1String(name))->click();
        };
    };
    const auto experienceBox = [this] {
        page->onBtnLicenseToggled();
        page->licenseSettings()->findChild<QCheckBox*>(QStringLiteral("checkBoxExperienceImprove"))->click();
    };
    // The steps build on each other and cannot be reordered: the lock must be on before rest goes
    // off and on, and the change to normal mode turns the later names from _Child to _Adult. There
    // item 2 of the work time list is 120 minutes, where the child's list would give 60.
    const struct {
        const char* what;
        std::function<void()> act;
        QStringList events;
    } steps[] = {
        {"distance off", click("switchDistance"), {"Switch Clicked DistanceRemindSwitch_Child TurnOff"}},
        {"lock on", click("checkBoxRestLock"), {"Switch Clicked AutoLockScreen_Child TurnOn"}},
        {"rest off", click("switchRest"), {"Switch Clicked RestRemindSwitch_Child TurnOff"}},
        {"rest on: the lock comes back through its box",
         click("switchRest"),
         {"Switch Clicked AutoLockScreen_Child TurnOn", "Switch Clicked RestRemindSwitch_Child TurnOn"}},
        {"attention on", click("switchAttention"), {"Switch Clicked AttentionRemindSwitch_Child TurnOn"}},
        {"weakest attention: the button losing its check says nothing",
         click("btnAttentionWeak"),
         {"ComboBox Changed AttentionLevel_Child 15"}},
        {"both reminder boxes off",
         [this] { page->onBtnRemindClicked(false); },
         {"Switch Clicked Popup_Child TurnOff", "Switch Clicked VoiceRemind_Child TurnOff"}},
        {"refresh", [this] { page->refresh(); }, {}},
        {"normal mode",
         [this] { child<QComboBox>("comboBoxMode")->setCurrentIndex(0); },
         {"Switch Clicked AdultMode TurnOn"}},
        {"40 cm",
         [this] { child<QComboBox>("comboBoxDistance")->setCurrentIndex(2); },
         {"ComboBox Changed DistanceThreshold_Adult 40"}},
        {"2 hours",
         [this] { child<QComboBox>("comboBoxWorkTime")->setCurrentIndex(2); },
         {"ComboBox Changed WorkTimeDuration_Adult 120"}},
        {"weakest posture", click("btnPostureWeak"), {"ComboBox Changed PostureLevel_Adult 30"}},
        {"update",
         [this] {
             // Enables the update button first, since a click on a disabled button does nothing.
             page->sigNewVersionDownloded();
             child<QPushButton>("btnUpdate")->click();
         },
         {"Button Clicked Update TurnOn"}},
        {"no autostart", systemBox("checkBoxAutoStart"), {"Switch Clicked AutoStart TurnOff"}},
        {"no sleep on battery",
         systemBox("checkBoxSnoozeUnplugin"),
         {"Switch Clicked SnoozeUnplugged TurnOff"}},
        {"no sleep with a monitor",
         systemBox("checkBoxSnoozeExMonitor"),
         {"Switch Clicked SnoozeExternalMonitor TurnOff"}},
        {"keep the camera", systemBox("checkBoxPauseForOtherCameraUse"), {}},
        {"leaving the programme", experienceBox, {"Switch Clicked ExperienceImprove TurnOff"}},
        {"after leaving", click("switchDistance"), {}},
        {"joining again", experienceBox, {}},
    };
    for (const auto& step : steps) {
        // Counted anew for each step, so an event too many in one step does not make the following
        // ones fail. Leaving the programme is itself the last event; joining again adds none.
        const int before = readUsageEvents().size();
        step.act();
        EXPECT_EQ(step.events, eventsFrom(before)) << step.what;
    }
    EXPECT_TRUE(model().experienceImproveEnabled);
    EXPECT_TRUE(store().value(QStringLiteral("experienceImproveEnabled")).toBool());
    // The steps switched these three off in the shared model, and other tests expect them on.
    model().pauseForOtherCameraUse = model().snoozeUnplugin = model().snoozeExMonitor = true;
}

} // namespace
} // namespace shell::test
