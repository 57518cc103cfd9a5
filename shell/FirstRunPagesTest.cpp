// The first run's windows on the offscreen platform: the start page's day counter and agreement
// gate, the agreement viewers and their documents, the privacy policy's address and the new-user
// guide's steps.

#include "AppSettings.h"
#include "AppState.h"
#include "FakeProcessRunner.h"
#include "NewGuideWgt.h"
#include "PrivacyPolicy.h"
#include "SettingsModel.h"
#include "SoftwareLicenseWgt.h"
#include "StartPageWgt.h"
#include "TestSupport.h"
#include "UsageEventsTestSupport.h"
#include "UsageTracker.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace shell {
namespace {

// Qt finds the settings folder once per process, so the whole suite shares one.
struct PrivateEnvironment {
    // Members are built in this order and destroyed in reverse: the folder exists before the
    // variables name it and goes after them. The state folder lies inside the same temporary
    // folder.
    platform::test::TempDir config{"lumo-first-run-test"};
    platform::test::ScopedEnv configHome{"XDG_CONFIG_HOME", config.path()};
    platform::test::ScopedEnv stateHome{"XDG_STATE_HOME", config.file("state")};
};

// The windows work on one store and on process-wide state objects, shared by the whole suite;
// SetUp() brings the values used here back to a known start, so a test must not count on what
// another left.
class FirstRunPagesTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Made before the application object and the first store(), because a settings folder
        // looked up earlier would stay in use for the rest of the process.
        s_environment = new PrivateEnvironment;
        // QApplication keeps a reference to argc and the argv pointer for its whole life, so they
        // are static; name is an array because argv needs writable characters.
        static int argc = 1;
        static char name[] = "FirstRunPagesTest";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    static void TearDownTestSuite()
    {
        delete s_environment;
        s_environment = nullptr;
    }
    void SetUp() override
    {
        store().clear();
        appState().firstRunChoiceMade = false;
        settings::settingsModel().adultMode = false;
        settings::settingsModel().experienceImproveEnabled = true;
    }

    static QSettings store()
    {
        return QSettings(QLatin1String(settings::key::kOrganisation),
                         QLatin1String(settings::key::kApplication));
    }

    static PrivateEnvironment* s_environment;
};

PrivateEnvironment* FirstRunPagesTest::s_environment = nullptr;

QString dayText(const StartPageWgt& page)
{
    return page.findChild<QLabel*>(QStringLiteral("labelDay"))->text();
}

TEST_F(FirstRunPagesTest, TheDayCounterCountsFromTheStoredFirstDay)
{
    const QDate today(2026, 12, 14);
    // The shown day is the number of days since the first day plus one: ten days ago gives 11,
    // today gives 1. A first day three days in the future gives 1, not -2.
    const struct {
        int firstDayOffset;
        int shown;
    } cases[] = {{-10, 11}, {-1, 2}, {0, 1}, {3, 1}};
    for (const auto& c : cases) {
        // Without this flag the page takes the run as the first one and replaces the stored day
        // with today.
        store().setValue(settings::SettingsStore::name(settings::Key::EverLaunched), true);
        store().setValue(settings::SettingsStore::name(settings::Key::FirstDay),
                         today.addDays(c.firstDayOffset));
        StartPageWgt page(today);
        EXPECT_EQ(QStringLiteral("Day %1 with Tavrin Lumo").arg(c.shown), dayText(page)) << c.firstDayOffset;
        // The page is not shown, so isVisible() would be false whatever the page decided;
        // isVisibleTo() tells whether the widget would show along with its page.
        EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("widgetFirstRun"))->isVisibleTo(&page));
    }
}

TEST_F(FirstRunPagesTest, TheModeTipsShowTheirWholeTextAfterTheDot)
{
    StartPageWgt page(QDate(2024, 3, 7));
    page.showFirstRunView();
    for (const char* name : {"btnAdult", "btnStudent"}) {
        auto* button = page.findChild<QPushButton*>(QLatin1String(name));
        // No pointer moves here, so the hover is sent as an event; sendEvent() returns after it
        // was handled, and the tip can be looked for at once.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(button, &enter);
        // Tips are recognised by their dynamic property tip; visibility then picks the one for
        // this button, which works because the other button's tip was hidden by the Leave below.
        QLabel* tip = nullptr;
        for (QLabel* label : page.findChildren<QLabel*>())
            if (label->property("tip").toBool() && label->isVisible())
                tip = label;
        ASSERT_NE(nullptr, tip) << name;
        // The ground's dot ends 23 px from its left edge.
        EXPECT_GE(tip->contentsRect().left(), 23) << name;
        EXPECT_LE(tip->fontMetrics().horizontalAdvance(tip->text()), tip->contentsRect().width()) << name;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        EXPECT_FALSE(tip->isVisible()) << name;
    }
}

TEST_F(FirstRunPagesTest, TheFirstRunMakesTodayTheFirstDay)
{
    const QDate today(2026, 12, 14);
    // With EverLaunched unset, this day must be replaced: counting from it would give day 31.
    store().setValue(settings::SettingsStore::name(settings::Key::FirstDay),
                     today.addDays(-30)); // left by an earlier try
    StartPageWgt page(today);
    EXPECT_EQ(QStringLiteral("Day 1 with Tavrin Lumo"), dayText(page));
    EXPECT_EQ(today, store().value(settings::SettingsStore::name(settings::Key::FirstDay)).toDate());
    EXPECT_FALSE(store().value(settings::SettingsStore::name(settings::Key::EverLaunched), false).toBool());
}

TEST_F(FirstRunPagesTest, AnAdministratorsSkipHidesTheQuestionsAndStillCountsDays)
{
    platform::test::TempDir system{"lumo-first-run-system"};
    platform::test::ScopedEnv dirs{"XDG_CONFIG_DIRS", system.path()};
    // The temporary QSettings writes the file when it is destroyed at the end of the statement, so
    // the setting is on disk before the first page is built.
    QSettings(QString::fromStdString(system.file("Tavrin/TavrinLumo.conf")), QSettings::IniFormat)
        .setValue(QStringLiteral("admin/skipFirstRun"), true);
    const QDate today(2026, 12, 14);
    {
        StartPageWgt page(today);
        EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("widgetFirstRun"))->isVisibleTo(&page));
        EXPECT_EQ(QStringLiteral("Day 1 with Tavrin Lumo"), dayText(page));
    }
    // Ten days plus one. A first page that had skipped storing its day together with the questions
    // would give day 1 here.
    StartPageWgt later(today.addDays(10));
    EXPECT_EQ(QStringLiteral("Day 11 with Tavrin Lumo"), dayText(later));
}

TEST_F(FirstRunPagesTest, TheModesCanBeChosenOnlyWithTheAgreementTicked)
{
    for (const char* button : {"btnAdult", "btnStudent"}) {
        SetUp();
        // Starts in the opposite mode of the button under test: btnAdult has to turn false into
        // true, btnStudent true into false. Otherwise the check after the click would pass without
        // a change.
        settings::settingsModel().adultMode = std::string(button) == "btnStudent";
        StartPageWgt page;
        page.setExitOnClose(false);
        page.showFirstRunView();
        QSignalSpy chosen(&page, &StartPageWgt::sigModeChosen);
        auto* mode = page.findChild<QPushButton*>(QLatin1String(button));
        auto* agreement = page.findChild<QCheckBox*>(QStringLiteral("radioButton"));
        EXPECT_FALSE(agreement->isChecked());
        EXPECT_FALSE(mode->isEnabled());
        // Three ways in while the box is unticked: a disabled button ignores the mouse and
        // click(), and the direct slot call shows that the slot checks the agreement itself.
        QTest::mouseClick(mode, Qt::LeftButton);
        mode->click();
        if (std::string(button) == "btnAdult") {
            page.onBtnAdult();
        } else {
            page.onBtnStudent();
        }
        EXPECT_EQ(0, chosen.count()) << button;
        EXPECT_FALSE(appState().firstRunChoiceMade);

        agreement->click();
        ASSERT_TRUE(mode->isEnabled());
        QTest::mouseClick(mode, Qt::LeftButton);
        EXPECT_EQ(1, chosen.count()) << button;
        EXPECT_TRUE(appState().firstRunChoiceMade);
        EXPECT_EQ(std::string(button) == "btnAdult", settings::settingsModel().adultMode);

        agreement->click();
        EXPECT_FALSE(mode->isEnabled());
    }
}

// The agreement line reads as one sentence of its language, its links in the language's order,
// side by side without overlapping.
TEST_F(FirstRunPagesTest, TheAgreementLineIsOneSentenceOfTheLanguage)
{
    // The texts are joined without a separator, so the blanks in the English sentence have to come
    // from the widgets' own texts.
    const struct {
        bool chinese;
        const char* sentence;
    } cases[] = {
        {false,
         "I have read and agree to Tavrin's software license, other software licenses and privacy policy"},
        {true, "阅读并同意塔文软件许可协议其他软件协议隐私保护政策"},
    };
    for (const auto& c : cases) {
        // Declared before the page and so destroyed after it; it is also installed first, so the
        // page is built with the translated texts.
        QTranslator chinese;
        if (c.chinese) {
            ASSERT_TRUE(chinese.load(QStringLiteral(LUMO_APP_DIR "/languages/zh_CN.qm")));
            QCoreApplication::installTranslator(&chinese);
        }
        StartPageWgt page;
        page.setExitOnClose(false);
        page.showFirstRunView();
        // Lets the pending layout work run; the positions compared below may not be final before
        // that.
        QApplication::processEvents();
        auto* agreement = page.findChild<QCheckBox*>(QStringLiteral("radioButton"));
        QList<QWidget*> row;
        for (QWidget* widget : page.findChildren<QWidget*>())
            if (widget == agreement || widget->property("link").toBool() ||
                widget->objectName() == QLatin1String("labelAgreementWords"))
                row << widget;
        // findChildren() follows the object tree; sorting by x gives the order a reader sees,
        // which can differ by language.
        std::sort(row.begin(), row.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        QString sentence;
        for (int i = 0; i < row.size(); ++i) {
            if (i > 0) {
                // QRect::right() is the left edge plus the width minus one: a widget at 0 that is
                // 100 wide ends at 99, so a neighbour starting at 100 passes.
                EXPECT_GE(row[i]->x(), row[i - 1]->geometry().right()) << c.sentence;
                EXPECT_NEAR(row[0]->geometry().center().y(), row[i]->geometry().center().y(), 1)
                    << c.sentence;
            }
            // The check box and the links are buttons; what is left in the row is taken as a label
            // without a check, so a new kind of widget in it needs its own case here.
            const auto* button = qobject_cast<QAbstractButton*>(row[i]);
            sentence += button ? button->text() : static_cast<QLabel*>(row[i])->text();
        }
        EXPECT_EQ(QString::fromUtf8(c.sentence), sentence);
        if (c.chinese)
            QCoreApplication::removeTranslator(&chinese);
    }
}

TEST_F(FirstRunPagesTest, TheExperienceBoxStoresAndSetsTheProgrammeFlag)
{
    ASSERT_EQ(0, UsageTracker::instance().init());
    StartPageWgt page;
    page.setExitOnClose(false);
    auto* experience = page.findChild<QCheckBox*>(QStringLiteral("checkBoxExperience"));
    EXPECT_TRUE(experience->isChecked());
    experience->click();
    EXPECT_FALSE(settings::settingsModel().experienceImproveEnabled);
    EXPECT_EQ(false, store().value(QStringLiteral("experienceImproveEnabled")).toBool());
    experience->click();
    EXPECT_TRUE(settings::settingsModel().experienceImproveEnabled);
    EXPECT_EQ(true, store().value(QStringLiteral("experienceImproveEnabled")).toBool());

    // Switching off is still reported, as the last event; switching on is not.
    const QList<test::UsageEvent> events = test::readUsageEvents();
    // Two clicks, one event. An ASSERT, because at(0) must not run on an empty list.
    ASSERT_EQ(1, events.size());
    EXPECT_EQ(QStringLiteral("Switch"), events.at(0).category);
    EXPECT_EQ(QStringLiteral("Clicked"), events.at(0).action);
    EXPECT_EQ(QStringLiteral("ExperienceImprove"), events.at(0).name);
    EXPECT_EQ(QStringLiteral("TurnOff"), events.at(0).value);
}

TEST_F(FirstRunPagesTest, ClosingWithExitOnCloseAsksToEndOtherwiseOnlyHides)
{
    for (const bool exitOnClose : {true, false}) {
        StartPageWgt page;
        page.setExitOnClose(exitOnClose);
        page.show();
        QSignalSpy exit(&page, &StartPageWgt::sigExitRequested);
        // The button hides the page in both rounds; the flag decides just whether the request to
        // end goes out.
        page.findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
        EXPECT_FALSE(page.isVisible());
        EXPECT_EQ(exitOnClose ? 1 : 0, exit.count());
    }
}

TEST_F(FirstRunPagesTest, EachViewerShowsItsDocumentReadAsUtf8)
{
    const struct {
        int mode;
        bool chinese;
        const char* title;
        const char* file;
        const char* text; // a passage only a correct UTF-8 reading shows
    } cases[] = {
        {0, true, "Software License Agreement", "SoftwareAgreement_zh_cn.html", "软件许可协议"},
        {0, false, "Software License Agreement", "SoftwareAgreement_en.html",
         "MIT License. Copyright © 2026"},
        {1, true, "Other Agreements", "ElseAgreement.html",
         "MoveNet SinglePose Lightning，版权所有 Google LLC"},
        {2, true, "Privacy Policy", "PrivacyAgreement.html", "摄像头的图像只在您的电脑上"},
        {1, false, "Other Agreements", "ElseAgreement_en.html", "own licence is the “Software License"},
        {2, false, "Privacy Policy", "PrivacyAgreement_en.html", "never saved to disk"},
    };
    for (const auto& c : cases) {
        // The viewer picks its document while it is built, so the language is needed for that line
        // alone. SetUp() does not reset this flag; it is put back at once, before a failing ASSERT
        // could leave it changed for later tests.
        appState().uiLanguageChinese = c.chinese;
        SoftwareLicenseWgt viewer(c.mode);
        appState().uiLanguageChinese = true;
        // No translator is installed, so the titles are English in the Chinese rounds too; the
        // flag selects the document.
        EXPECT_EQ(QLatin1String(c.title), viewer.windowTitle());
        const QString shown = viewer.findChild<QTextBrowser*>()->toPlainText();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.text))) << c.file << "\n"
                                                               << shown.left(300).toStdString();

        // The copy beside the program, which the browser opens, is the same document.
        QFile installed(QStringLiteral(LUMO_APP_DIR "/Resources/html/") + QLatin1String(c.file));
        QFile compiled(QStringLiteral(":/TavrinLumo/Resources/html/") + QLatin1String(c.file));
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << c.file;
        ASSERT_TRUE(compiled.open(QIODevice::ReadOnly)) << c.file;
        // Compared byte for byte: an edit to a document that reaches just one of the two copies
        // fails here.
        EXPECT_EQ(compiled.readAll(), installed.readAll()) << c.file;

        viewer.show();
        QSignalSpy hidden(&viewer, &SoftwareLicenseWgt::sigHide);
        viewer.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        EXPECT_EQ(1, hidden.count());
        EXPECT_FALSE(viewer.isVisible());
    }
    EXPECT_TRUE(
        SoftwareLicenseWgt::readDocument(QStringLiteral(":/TavrinLumo/Resources/html/none.html")).isEmpty());
}

TEST_F(FirstRunPagesTest, ThePrivacyPolicyOpensTheInstalledDocumentUnlessAWebAddressIsSet)
{
    const QUrl local = QUrl::fromLocalFile(QStringLiteral("/opt/lumo/Resources/html/PrivacyAgreement.html"));
    const QUrl english =
        QUrl::fromLocalFile(QStringLiteral("/opt/lumo/Resources/html/PrivacyAgreement_en.html"));
    // The web address counts for the English program alone; Chinese stays with the local document.
    // In English, a file or javascript address, a bare path or an empty text falls back to the
    // local English document.
    const struct {
        bool chinese;
        const char* configured;
        QUrl expected;
    } cases[] = {
        {true, "https://example.org/privacy", local},
        {true, "", local},
        {false, "", english},
        {false, "https://example.org/privacy", QUrl(QStringLiteral("https://example.org/privacy"))},
        {false, "file:///etc/passwd", english},
        {false, "javascript:alert(1)", english},
        {false, "/opt/other.html", english},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected,
                  privacyPolicyUrl(QStringLiteral("/opt/lumo"), c.chinese, QLatin1String(c.configured)))
            << c.configured;
}

TEST_F(FirstRunPagesTest, WithoutABrowserForItThePrivacyPolicyShowsInTheProgramsOwnViewer)
{
    const struct {
        const char* name;
        const char* handler; // what xdg-mime names for HTML
        bool opens;          // the desktop's answer
        bool viewerShown;
    } cases[] = {
        {"a browser", "firefox-esr.desktop\n", true, false},
        {"no browser set up", "", true, true},
        {"the desktop fails", "firefox-esr.desktop\n", false, true},
    };
    for (const auto& c : cases) {
        platform::FakeProcessRunner runner;
        platform::ProcessResult answer;
        // The command succeeds in the three rounds; having no browser shows up as empty output,
        // not as an error.
        answer.started = true;
        answer.exitCode = 0;
        answer.output = c.handler;
        // The fake runner's answers are keyed by the whole command line, so this text has to match
        // the command the opener runs.
        runner.answers["xdg-mime query default text/html"] = {answer};
        QList<QUrl> opened;
        PolicyOpener opener;
        opener.runner = &runner;
        opener.openUrl = [&](const QUrl& url) {
            opened << url;
            return c.opens;
        };
        QWidget parent;
        SoftwareLicenseWgt* viewer = openPrivacyPolicy(&parent, opener);
        EXPECT_EQ(c.viewerShown, viewer != nullptr) << c.name;
        if (viewer) {
            EXPECT_EQ(SoftwareLicenseWgt::PrivacyPolicy, viewer->mode());
            EXPECT_TRUE(viewer->isVisible());
            EXPECT_FALSE(viewer->findChild<QTextBrowser*>()->toPlainText().isEmpty()) << c.name;
        }
        // With no handler the desktop must not be asked at all, although it would have said yes in
        // that round; a failed try is not repeated.
        EXPECT_EQ(opened.size(), QString::fromLatin1(c.handler).isEmpty() ? 0 : 1) << c.name;
    }
}

TEST_F(FirstRunPagesTest, TheNewUserGuideGoesThroughTwoStepsOrIsSkipped)
{
    // A blank picture takes the place of the main window. The four rectangles lie inside its 867
    // by 582 pixels; the rightmost ends at 740 + 24 = 764.
    QPixmap home(867, 582);
    home.fill(Qt::white);
    const NewGuideWgt::Targets targets{QRect(200, 300, 250, 160), QRect(470, 300, 250, 160),
                                       QRect(700, 30, 24, 24), QRect(740, 30, 24, 24)};
    enum Action { Next, Skip, Escape };
    const std::vector<Action> cases[] = {{Next, Next}, {Skip}, {Next, Skip}, {Escape}};
    for (const auto& actions : cases) {
        NewGuideWgt guide(home, targets);
        guide.show();
        QSignalSpy finished(&guide, &NewGuideWgt::sigNewGuidePageFinished);
        auto* next = guide.findChild<QPushButton*>(QStringLiteral("btnNext"));
        EXPECT_EQ(QStringLiteral("Next"), next->text());
        int done = 0;
        for (const Action action : actions) {
            if (action == Next) {
                next->click();
            } else if (action == Skip) {
                guide.findChild<QPushButton*>(QStringLiteral("btnSkip"))->click();
            } else {
                QTest::keyClick(&guide, Qt::Key_Escape);
            }
            ++done;
            // After the first Next the guide is still open at step 1, and the same button, now
            // reading Got it, ends it with the next click.
            if (done == 1 && action == Next) {
                EXPECT_EQ(1, guide.step());
                EXPECT_EQ(QStringLiteral("Got it"), next->text());
            }
        }
        // Whichever way the guide ends, finished is reported once; a second report, say from
        // hiding the window, would fail here.
        EXPECT_EQ(1, finished.count()) << actions.size() << " actions";
        EXPECT_FALSE(guide.isVisible());
    }
}

} // namespace
} // namespace shell
