/*
 * Runs the pop-ups against a simulated clock, a fake session lock and private settings, so
 * timeouts and countdowns pass without waiting and no real screen is locked. The fixture
 * PopupWindows clears the stored settings before each test and owns the clock, model and lock that
 * the windows refer to. Tests show a window directly or through ReminderPopupWindows, advance the
 * clock or click a button, then check visibility, timers, model flags and stored marks. Tables of
 * cases put several kinds of window through the same steps.
 */
#include "AppSettings.h"
#include "CameraOpenFailedWgt.h"
#include "Clock.h"
#include "ExposeInfoWgt.h"
#include "FakeSessionLock.h"
#include "PopupWindow.h"
#include "RemindWgt.h"
#include "ReminderPopupWindows.h"
#include "RestRemindWgt.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTextDocument>
#include <QToolButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace views::test {

namespace {

using monitor::ReminderKind;

// Settings written by the windows land here, never in the user's configuration; Qt's runtime
// files go to a private runtime directory.
platform::test::TempDir configDir("lumo-popups-config");
// Objects of one file are built in the order they are declared, so configDir exists when its path
// is read here. The environment is also in place before app() first creates the QApplication.
platform::test::ScopedEnv configHome("XDG_CONFIG_HOME", configDir.path());
platform::test::ScopedRuntimeDir runtimeDir;

// A process may have only one QApplication, so the tests share this one, made at the first call.
// It keeps references to argc and argv, which is why these are static too.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "PopupWindowsTest";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

class PopupWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // A "silent today" mark left by an earlier test would otherwise still be found by
        // storedSilentToday().
        QSettings(settings::key::kOrganisation, settings::key::kApplication).clear();
    }

    // The stored "silent today" mark of a kind.
    QString storedSilentToday(const QString& kind) const
    {
        // Reads through a QSettings of its own, so it sees what was stored and not what the model
        // holds. A kind without a mark gives an empty string.
        return QSettings(settings::key::kOrganisation, settings::key::kApplication)
            .value(settings::AppSettings::todayKey(kind))
            .toString();
    }
    // Takes the date from the simulated clock, as the windows built on it do, so a run across
    // midnight cannot make the marks differ.
    QString todayMark() const { return settings::AppSettings::todayMark(clock.today()); }

    // The hide time is written out in the table and not asked of the window, so a changed timeout
    // makes the tests fail.
    struct TimedWindow {
        PopupWindow* window;
        std::function<void()> show;
        int hideMs;
    };

    // Every pop-up that hides itself, each with its way of being shown; kept alive by the fixture.
    std::vector<TimedWindow> timedWindows()
    {
        // Each call builds a new set of windows. The lambdas below copy the raw pointers, which
        // stay valid because keep() hands ownership to the fixture.
        auto* distance = keep(std::make_unique<DistanceRemindWgt>(model, clock));
        auto* posture = keep(std::make_unique<PostureRemindWgt>(model, clock));
        auto* attention = keep(std::make_unique<AttentionRemindWgt>(model, clock));
        auto* rest = keep(std::make_unique<RestRemindWgt>(sessionLock, model, clock));
        auto* expose = keep(std::make_unique<ExposeInfoWgt>(nullptr, clock));
        return {
            {distance, [=] { distance->showRemind(); }, 6000},
            {posture, [=] { posture->showRemind(); }, 6000},
            {attention, [=] { attention->showRemind(); }, 6000},
            {rest, [=] { rest->showFor(60); }, 6000},
            {expose, [=] { expose->showNotice(true); }, 4000},
        };
    }

    // The pointer is taken before the move, which leaves `window` empty. It keeps the concrete
    // type, so callers can reach showRemind() or showFor() although the list stores plain
    // QWidgets.
    template <class Window> Window* keep(std::unique_ptr<Window> window)
    {
        Window* kept = window.get();
        m_windows.push_back(std::move(window));
        return kept;
    }

    // Declared first: the windows' timers run on it.
    monitor::SimulatedClock clock;
    settings::SettingsModel model;
    platform::FakeSessionLock sessionLock;

private:
    // Declared last and therefore destroyed first: the windows go while the lock, the model and
    // the clock they refer to still exist.
    std::vector<std::unique_ptr<QWidget>> m_windows;
};

// Ties a kind to its settings key and its flag in the model. The member pointer lets one test body
// read the flag of whichever kind is in hand.
struct ReminderCase {
    ReminderKind kind;
    const char* key;
    bool settings::SettingsModel::*allowed;
};

const ReminderCase kReminders[] = {
    {ReminderKind::Distance, "distance", &settings::SettingsModel::distancePopAllowedToday},
    {ReminderKind::Posture, "posture", &settings::SettingsModel::posturePopAllowedToday},
    {ReminderKind::Attention, "attention", &settings::SettingsModel::attentionPopAllowedToday},
};

// Pure geometry, so it needs neither the fixture nor an application. The third case starts at y =
// 32 and is 736 high, so its lower edge is 768 and the window's top is 768 - 5 - 200 = 563.
TEST(PopupPlacement, FivePixelsInsideTheBottomRightOfTheAvailableArea)
{
    struct Case {
        QRect available;
        QSize window;
        QPoint expected;
    } cases[] = {
        {{0, 0, 1920, 1040}, {442, 318}, {1920 - 5 - 442, 1040 - 5 - 318}},
        // A panel on the left or at the top moves the area's origin.
        {{64, 0, 1856, 1080}, {380, 200}, {1920 - 5 - 380, 1080 - 5 - 200}},
        {{0, 32, 1366, 736}, {380, 200}, {1366 - 5 - 380, 768 - 5 - 200}},
        // The primary screen right of another one.
        {{1920, 0, 1280, 800}, {442, 318}, {3200 - 5 - 442, 800 - 5 - 318}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bottomRightPlacement(c.available, c.window), c.expected);
    }
}

TEST_F(PopupWindows, ReminderAndRestWindowsSitAtTheBottomRightAsFramelessToolWindowsOnTop)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    DistanceRemindWgt distance(model);
    RestRemindWgt rest(sessionLock, model);
    for (QWidget* window : {static_cast<QWidget*>(&distance), static_cast<QWidget*>(&rest)}) {
        // Neither window has been shown yet, so the place must already be set by the constructors.
        EXPECT_EQ(window->pos(), bottomRightPlacement(available, window->size()));
        EXPECT_EQ(window->windowType(), Qt::Tool);
        EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    }
    EXPECT_EQ(rest.size(), QSize(442, 318));
}

// The distance reminder names the limit the user chose, at each showing.
TEST_F(PopupWindows, TheDistanceReminderNamesTheUsersLimit)
{
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(LUMO_APP_DIR "/languages/zh_CN.qm")));
    QCoreApplication::installTranslator(&chinese);
    DistanceRemindWgt distance(model, clock);
    for (const int limit : {30, 35, 40, 45, 50}) {
        // The same window is shown again with a changed limit, so the test passes only if
        // showRemind() builds the text anew from the model.
        model.active.distanceThreshold = limit;
        distance.showRemind();
        EXPECT_TRUE(distance.message()->text().contains(QStringLiteral("与屏幕距离大于%1厘米，").arg(limit)))
            << limit;
        distance.hideRemind();
    }
    QCoreApplication::removeTranslator(&chinese);
}

// The coloured parts of a message read as one sentence in each language.
TEST_F(PopupWindows, MessagesReadAsOneSentenceInEachLanguage)
{
    // Renders the rich text to plain text, so a missing or doubled space between two coloured runs
    // shows up in the comparison.
    const auto plain = [](const QLabel* label) {
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText();
    };
    struct Case {
        bool chinese;
        const char* posture;
        const char* rest;
    } cases[] = {
        {false, "Sit up straight to keep your spine healthy.",
         "You have been using the computer for more than 1 hour. Time for a break."},
        {true, "请保持坐姿端正，呵护您的脊柱健康。", "您已连续使用电脑超过1小时，请休息一下。"},
    };
    for (const Case& c : cases) {
        QTranslator chinese;
        if (c.chinese) {
            ASSERT_TRUE(chinese.load(QStringLiteral(LUMO_APP_DIR "/languages/zh_CN.qm")));
            QCoreApplication::installTranslator(&chinese);
        }
        // The posture message is read without showing the window, so it dates from construction
        // and the translator has to be installed before this. The rest message names a time and
        // needs showFor() first.
        PostureRemindWgt posture(model, clock);
        RestRemindWgt rest(sessionLock, model, clock);
        rest.showFor(60);
        EXPECT_EQ(plain(posture.message()), QString::fromUtf8(c.posture));
        EXPECT_EQ(plain(rest.message()), QString::fromUtf8(c.rest));
        // In the English round nothing was installed, and the call has no effect.
        QCoreApplication::removeTranslator(&chinese);
    }
}

TEST_F(PopupWindows, EachPopupShowsUntilItsHideTimerRunsOut)
{
    for (const TimedWindow& c : timedWindows()) {
        SCOPED_TRACE(c.window->metaObject()->className());
        c.show();
        EXPECT_TRUE(c.window->isVisible());
        // Stops one millisecond short of the deadline, 5999 of 6000 for a reminder, so hiding too
        // early fails as surely as hiding too late.
        clock.advance(c.hideMs - 1);
        EXPECT_TRUE(c.window->isVisible());
        clock.advance(1);
        EXPECT_FALSE(c.window->isVisible());
        EXPECT_FALSE(c.window->hideTimer()->isActive());
    }
}

TEST_F(PopupWindows, ASecondShowRestartsTheHideTimer)
{
    for (const TimedWindow& c : timedWindows()) {
        SCOPED_TRACE(c.window->metaObject()->className());
        c.show();
        // For a 6000 ms window the second show comes at 5000 and moves the deadline from 6000 to
        // 11000. The next step reaches 10999, where the window must still be visible, and the last
        // millisecond hides it.
        clock.advance(c.hideMs - 1000);
        c.show();
        // Past the first show's deadline, short of the second one's.
        clock.advance(c.hideMs - 1);
        EXPECT_TRUE(c.window->isVisible());
        clock.advance(1);
        EXPECT_FALSE(c.window->isVisible());
    }
}

TEST_F(PopupWindows, NoMoreTodayStoresTheDateAndSilencesOnlyThatKind)
{
    for (const ReminderCase& silenced : kReminders) {
        SCOPED_TRACE(silenced.key);
        QSettings(settings::key::kOrganisation, settings::key::kApplication).clear();
        // Each round gets its own model and an emptied store; the kind silenced in the round
        // before would otherwise still be silent.
        settings::SettingsModel fresh;
        ReminderPopupWindows popups(sessionLock, fresh, nullptr, clock);
        popups.showReminder(silenced.kind);
        ASSERT_TRUE(popups.isReminderVisible(silenced.kind));

        popups.reminderWindow(silenced.kind)->userButton()->click();
        EXPECT_FALSE(popups.isReminderVisible(silenced.kind));
        EXPECT_FALSE(popups.reminderWindow(silenced.kind)->hideTimer()->isActive());
        EXPECT_EQ(storedSilentToday(silenced.key), todayMark());

        // Asking again after the click must change nothing, which shows that the silence outlasts
        // the hiding.
        popups.showReminder(silenced.kind);
        EXPECT_FALSE(popups.isReminderVisible(silenced.kind));
        for (const ReminderCase& other : kReminders) {
            // Reads the flag of `other` in `fresh`; the member access binds before ".*", so no
            // brackets are needed. Only the silenced kind may have its flag cleared.
            EXPECT_EQ(fresh.*other.allowed, other.kind != silenced.kind) << other.key;
            if (other.kind != silenced.kind) {
                popups.showReminder(other.kind);
                EXPECT_TRUE(popups.isReminderVisible(other.kind)) << other.key;
                EXPECT_EQ(storedSilentToday(other.key), QString()) << other.key;
            }
        }
    }
}

TEST_F(PopupWindows, CloseAndHideStopTheReminderWithoutSilencingIt)
{
    ReminderPopupWindows popups(sessionLock, model);
    popups.showReminder(ReminderKind::Posture);
    // The cross and hideReminder() both only hide. Unlike the "no more today" button, they must
    // leave the model's flag set.
    popups.reminderWindow(ReminderKind::Posture)->closeButton()->click();
    EXPECT_FALSE(popups.isReminderVisible(ReminderKind::Posture));
    popups.showReminder(ReminderKind::Posture);
    popups.hideReminder(ReminderKind::Posture);
    EXPECT_FALSE(popups.isReminderVisible(ReminderKind::Posture));
    EXPECT_FALSE(popups.reminderWindow(ReminderKind::Posture)->hideTimer()->isActive());
    EXPECT_TRUE(model.posturePopAllowedToday);
    // Kinds never shown have no window yet and count as hidden.
    EXPECT_FALSE(popups.isReminderVisible(ReminderKind::Attention));
    // A reminder's window is made when its kind is first shown, so callers must expect null before
    // that.
    EXPECT_EQ(popups.reminderWindow(ReminderKind::Attention), nullptr);
}

TEST_F(PopupWindows, RestCountdownLocksTheSessionAtZeroEvenAfterClose)
{
    model.active.restLockEnabled = true;
    ReminderPopupWindows popups(sessionLock, model, nullptr, clock);
    // The argument is the minutes of use that the message names. The label counts seconds to the
    // lock; that both read 60 here is a coincidence.
    popups.showRestFor(60);
    RestRemindWgt& rest = *popups.restWindow();
    EXPECT_TRUE(rest.isVisible());
    EXPECT_EQ(rest.secondLabel()->text(), "60");
    EXPECT_EQ(rest.userButton()->text(), "Don't lock");
    EXPECT_EQ(rest.lockTimer()->interval(), 1000);
    // With a countdown running, the hide timer stays off, so the window is not hidden before the
    // lock.
    EXPECT_FALSE(rest.hideTimer()->isActive());

    // Closing only hides the window and the countdown goes on: after 59 s the label reads 1 with
    // no lock requested, and one second later the lock is asked for exactly once.
    rest.closeButton()->click();
    EXPECT_FALSE(rest.isVisible());
    clock.advanceSeconds(59);
    EXPECT_EQ(rest.secondLabel()->text(), "1");
    EXPECT_EQ(sessionLock.lockRequests, 0);
    clock.advanceSeconds(1);
    EXPECT_EQ(sessionLock.lockRequests, 1);
    EXPECT_FALSE(rest.lockTimer()->isActive());
    EXPECT_FALSE(rest.isVisible());
}

TEST_F(PopupWindows, NoScreenLockStopsTheCountdown)
{
    model.active.restLockEnabled = true;
    RestRemindWgt rest(sessionLock, model, clock);
    rest.showFor(120);
    clock.advanceSeconds(1);
    // With locking enabled this button refuses the lock. It stops the countdown, so the minute
    // that follows brings no lock request.
    rest.userButton()->click();
    EXPECT_FALSE(rest.isVisible());
    EXPECT_FALSE(rest.lockTimer()->isActive());
    clock.advanceSeconds(60);
    EXPECT_EQ(sessionLock.lockRequests, 0);
    // Only the countdown was refused; rest reminders stay allowed today.
    EXPECT_TRUE(model.restPopAllowedToday);
}

TEST_F(PopupWindows, RestWithoutLockOffersNoMoreRemindersToday)
{
    RestRemindWgt rest(sessionLock, model, clock);
    rest.showFor(30);
    // The same button has another role when locking is off: it silences rest reminders for today,
    // clearing the model's flag and storing the mark.
    EXPECT_EQ(rest.userButton()->text(), "No more reminders today");
    EXPECT_FALSE(rest.lockTimer()->isActive());
    rest.userButton()->click();
    EXPECT_FALSE(rest.isVisible());
    EXPECT_FALSE(rest.hideTimer()->isActive());
    EXPECT_FALSE(model.restPopAllowedToday);
    EXPECT_EQ(storedSilentToday("rest"), todayMark());
}

// Below an hour the message counts minutes, from there on whole hours rounded down: 119 minutes is
// 1 hour and 150 is 2. The colours are Brand, and Warning for the long time.
TEST_F(PopupWindows, RestMessageNamesTheTimeAndTurnsRedFromTwoHours)
{
    struct Case {
        int minutes;
        const char* spent;
        const char* colour;
    } cases[] = {
        {1, "for more than 1 minute.", "rgb(0, 145, 173)"},
        {30, "for more than 30 minutes.", "rgb(0, 145, 173)"},
        {60, "for more than 1 hour.", "rgb(0, 145, 173)"},
        {119, "for more than 1 hour.", "rgb(0, 145, 173)"},
        {150, "for more than 2 hours.", "rgb(184, 0, 0)"},
    };
    RestRemindWgt rest(sessionLock, model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        rest.showFor(c.minutes);
        const QString text = rest.message()->text();
        EXPECT_TRUE(text.contains(c.spent)) << text.toStdString();
        // Matches the end of the tag that palette::reminderRun() writes together with the start of
        // the text, so the colour is tied to the run naming the time. Changing that markup breaks
        // this check.
        EXPECT_TRUE(text.contains(QString("color: %1;'>for more").arg(c.colour))) << text.toStdString();
    }
}

// False asks for the dark-picture notice and true for the covered-lens one. Each is silenced on
// its own, although both share one window.
TEST_F(PopupWindows, SilencedDarkNoticesLeaveCoveredNoticesShowing)
{
    ReminderPopupWindows popups(sessionLock, model);
    popups.showExposeNotice(false);
    ExposeInfoWgt& notice = *popups.exposeWindow();
    EXPECT_EQ(notice.message()->text(),
              "The camera picture is too dark. Please check that there is enough light.");
    notice.noRemindButton()->click();
    EXPECT_FALSE(notice.isVisible());

    popups.showExposeNotice(false);
    EXPECT_FALSE(notice.isVisible());
    popups.showExposeNotice(true);
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(notice.message()->text(),
              "Please check whether the camera lens is covered or the camera is turned off.");
    // Hiding from outside is no refusal by the user, so the covered notice stays allowed.
    popups.hideExposeNotice();
    EXPECT_FALSE(notice.isVisible());
    EXPECT_TRUE(notice.coveredAllowed());
}

TEST_F(PopupWindows, NoRemindSilencesTheNoticeOnScreenAfterASilencedKindWasAskedFor)
{
    ExposeInfoWgt notice(nullptr, clock);
    notice.showNotice(true);
    notice.noRemindButton()->click();
    notice.showNotice(false);
    // A covered-lens notice is silenced: asking for one leaves the dark notice as it is.
    notice.showNotice(true);
    EXPECT_EQ(notice.message()->text(),
              "The camera picture is too dark. Please check that there is enough light.");
    // The click must silence the notice on screen, not the one asked for last. If the refused
    // request had changed the remembered kind, the dark notice would stay allowed and the next
    // check would fail.
    notice.noRemindButton()->click();
    EXPECT_FALSE(notice.darkAllowed());
    notice.showNotice(false);
    EXPECT_FALSE(notice.isVisible());
}

// The notice is a child of the main window and is also held by ReminderPopupWindows. Whichever
// goes first, the other must not touch or delete a window that no longer exists.
TEST_F(PopupWindows, NoticeWithAParentGoesWithWhicheverOwnerEndsFirst)
{
    for (bool parentEndsFirst : {false, true}) {
        SCOPED_TRACE(parentEndsFirst);
        auto mainWindow = std::make_unique<QWidget>();
        auto popups = std::make_unique<ReminderPopupWindows>(sessionLock, model, mainWindow.get());
        popups->showExposeNotice(true);
        ASSERT_EQ(popups->exposeWindow()->parentWidget(), mainWindow.get());
        if (parentEndsFirst) {
            mainWindow.reset();
            // Qt deletes children with their parent, so the holder must see null here, and
            // hideExposeNotice() must cope with it.
            EXPECT_EQ(popups->exposeWindow(), nullptr);
            popups->hideExposeNotice();
        }
        popups.reset();
        // Matters in the round where the pop-ups ended first: the parent must no longer list the
        // notice as a child. In the other round the pointer is already empty.
        mainWindow.reset();
    }
}

TEST_F(PopupWindows, PictureNoticeIsANoticeOnTopAtTheBottomRightOncePerEpisode)
{
    QWidget mainWindow;
    ReminderPopupWindows popups(sessionLock, model, &mainWindow, clock);
    popups.showExposeNotice(true);
    ExposeInfoWgt& notice = *popups.exposeWindow();
    EXPECT_EQ(notice.windowType(), Qt::Tool);
    EXPECT_TRUE(notice.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(notice.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(notice.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(notice.pos(),
              bottomRightPlacement(QGuiApplication::primaryScreen()->availableGeometry(), notice.size()));
    ASSERT_TRUE(notice.isVisible());

    auto* ok = notice.findChild<QPushButton*>(QStringLiteral("btnOk"));
    ASSERT_NE(ok, nullptr);
    ok->click();
    popups.showExposeNotice(true); // the lens is still covered
    EXPECT_FALSE(notice.isVisible());
    // Time alone does not start a new episode: after a full hide period the covered notice,
    // already acknowledged, stays away.
    clock.advance(ExposeInfoWgt::kHideMs);
    popups.showExposeNotice(true);
    EXPECT_FALSE(notice.isVisible());
    // Another trouble in the same episode is news.
    popups.showExposeNotice(false);
    EXPECT_TRUE(notice.isVisible());
    clock.advance(ExposeInfoWgt::kHideMs);
    EXPECT_FALSE(notice.isVisible());
    popups.showExposeNotice(false);
    EXPECT_FALSE(notice.isVisible());

    popups.hideExposeNotice(); // a frame was analysed: the episode is over
    // Once hideExposeNotice() has ended the episode, the same trouble is shown again. The OK
    // button had only closed the notice, so the covered kind is still allowed.
    popups.showExposeNotice(true);
    EXPECT_TRUE(notice.isVisible());
    EXPECT_TRUE(notice.coveredAllowed());
}

TEST_F(PopupWindows, CameraFailureIsANoticeOnTopAtTheBottomRightOncePerFailure)
{
    CameraOpenFailedWgt failed;
    EXPECT_EQ(failed.windowType(), Qt::Tool);
    EXPECT_TRUE(failed.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(failed.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(failed.windowIcon().isNull());
    EXPECT_EQ(failed.pos(),
              bottomRightPlacement(QGuiApplication::primaryScreen()->availableGeometry(), failed.size()));

    failed.noticeFailure();
    EXPECT_TRUE(failed.isVisible());
    failed.hide();
    // A failure is announced once, so repeated reports do not bring back a notice the user has
    // hidden. onCameraOpened() marks the failure as over, and the next one shows again.
    failed.noticeFailure(); // the same failure, reported again
    EXPECT_FALSE(failed.isVisible());
    failed.onCameraOpened();
    failed.noticeFailure(); // a new failure
    EXPECT_TRUE(failed.isVisible());

    // The details open upwards, keeping the notice above the panel.
    const int bottom = failed.geometry().bottom();
    // The lower edge was noted before the click; a window that grew downwards would move it.
    failed.seeMoreButton()->click();
    EXPECT_EQ(failed.geometry().bottom(), bottom);
}

TEST_F(PopupWindows, CameraFailureFoldsItsDetailsAndDragsByTheTitle)
{
    CameraOpenFailedWgt failed;
    failed.showNotice();
    EXPECT_TRUE(failed.isVisible());
    EXPECT_FALSE(failed.details()->isVisible());
    failed.seeMoreButton()->click();
    EXPECT_TRUE(failed.details()->isVisible());
    EXPECT_EQ(failed.seeMoreButton()->arrowType(), Qt::UpArrow);
    // showNotice() on a window already visible folds the details again and turns the arrow down,
    // so each showing starts in the short form.
    failed.showNotice();
    EXPECT_FALSE(failed.details()->isVisible());
    EXPECT_EQ(failed.seeMoreButton()->arrowType(), Qt::DownArrow);

    const QPoint start = failed.pos();
    QWidget* title = failed.titleBar();
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // The local point is worked out from the global one at each send, because the title moves
        // along with the window between events.
        QMouseEvent event(type, title->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(title, &event);
    };
    send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {130, 90}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, {140, 80}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {140, 80}, Qt::LeftButton, Qt::NoButton);
    // Comes after the release and must not move the window. The expected offset is the two drag
    // steps alone: (30, -10) and (10, -10) make (40, -20).
    send(QEvent::MouseMove, {500, 500}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(failed.pos(), start + QPoint(40, -20));
}

} // namespace

} // namespace views::test
