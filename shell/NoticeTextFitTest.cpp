// The pop-ups, notices and update windows show every text whole, in Chinese and in English: no
// label or button is narrower or lower than its text needs, and none reaches outside its window.

#include "AppResources.h"
#include "AppState.h"
#include "CameraOpenFailedWgt.h"
#include "ConfirmUpdateWgt.h"
#include "ExScreenRemindWgt.h"
#include "ExScreenRemoveRemindWgt.h"
#include "ExposeInfoWgt.h"
#include "FakeSessionLock.h"
#include "PackageDownloadingWgt.h"
#include "PowerPluginRemindWgt.h"
#include "PowerRemindWgt.h"
#include "RemindWgt.h"
#include "RestRemindWgt.h"
#include "SettingsModel.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace shell::test {

namespace {

// Building is put off until the test calls build, because the texts have to be made with that
// round's language in place.
struct Window {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> build; // built and shown as the program shows it
};

// What of `widget`'s text does not fit, or an empty string.
std::string misfit(const QWidget& window, const QWidget& widget)
{
    // Labels and buttons are the widgets checked; others, and those with no text, count as
    // fitting. The result is a full sentence with the sizes, so a failure can be read without
    // running the program.
    QString text;
    QSize needed;
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        text = label->text();
        if (text.isEmpty() || label->pixmap() || label->movie())
            return {};
        // A wrapped label has no fixed width need, so only its height is compared: 200 px wide, 40
        // high and needing 60 for its lines, it fails. The width of 0 always passes. Other labels
        // must reach their size hint both ways.
        needed = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        text = button->text();
        if (text.isEmpty())
            return {};
        needed = button->sizeHint();
    } else {
        return {};
    }
    // Moved into the window's coordinates, because a child can be large enough for its text and
    // still stick out of the window through a parent's placement.
    const QRect inWindow(widget.mapTo(&window, QPoint()), widget.size());
    if (needed.width() > widget.width() || needed.height() > widget.height() ||
        !window.rect().contains(inWindow))
        return QStringLiteral("\"%1\" needs %2 x %3, has %4 x %5 at %6, %7 in a window of %8 x %9")
            .arg(text)
            .arg(needed.width())
            .arg(needed.height())
            .arg(widget.width())
            .arg(widget.height())
            .arg(inWindow.x())
            .arg(inWindow.y())
            .arg(window.width())
            .arg(window.height())
            .toStdString();
    return {};
}

// The windows read `model` and lock through `lock`, both outliving them.
std::vector<Window> windows(settings::SettingsModel* model, platform::FakeSessionLock* lock)
{
    // The outer call takes the case's values and returns the function that builds the window. The
    // setting is written inside the inner one, just before the window is made: all cases share one
    // model, so writing it while the list is put together would leave the last value for all.
    const auto rest = [=](int minutes, bool countdown) {
        return [=] {
            model->active.restLockEnabled = countdown;
            auto window = std::make_unique<views::RestRemindWgt>(*lock, *model);
            window->showFor(minutes);
            return std::unique_ptr<QWidget>(std::move(window));
        };
    };
    // make returns a concrete type so that showRemind can be called; the result is then turned
    // into a plain QWidget pointer that keeps ownership.
    const auto reminder = [](auto make) {
        return [make] {
            auto window = make();
            window->showRemind();
            return std::unique_ptr<QWidget>(std::move(window));
        };
    };
    const auto expose = [](bool covered) {
        return [covered] {
            auto window = std::make_unique<views::ExposeInfoWgt>();
            window->showNotice(covered);
            return std::unique_ptr<QWidget>(std::move(window));
        };
    };
    // Here make returns a raw pointer, since the four notices are of different classes. The
    // unique_ptr to their common base takes ownership at once.
    const auto snooze = [](auto make) {
        return [make] {
            std::unique_ptr<SnoozeNoticeWgt> window(make(SnoozeFeatures{true, true, true}));
            window->showNotice();
            return std::unique_ptr<QWidget>(std::move(window));
        };
    };
    const auto confirm = [](int mode) {
        return [mode] {
            auto window = std::make_unique<update_client::ConfirmUpdateWgt>();
            window->showMode(mode);
            return std::unique_ptr<QWidget>(std::move(window));
        };
    };
    return {
        {"distance reminder", reminder([=] {
             // Set when the window is built, for the same reason as the rest setting above.
             model->active.distanceThreshold = 50;
             return std::make_unique<views::DistanceRemindWgt>(*model);
         })},
        {"posture reminder", reminder([=] { return std::make_unique<views::PostureRemindWgt>(*model); })},
        {"attention reminder", reminder([=] { return std::make_unique<views::AttentionRemindWgt>(*model); })},
        {"rest reminder", rest(45, false)},
        {"rest reminder, two hours", rest(120, false)},
        {"rest reminder, countdown", rest(90, true)},
        {"covered-lens notice", expose(true)},
        {"dark-picture notice", expose(false)},
        {"camera-failure notice, details open",
         [] {
             auto window = std::make_unique<views::CameraOpenFailedWgt>();
             window->showNotice();
             // Opens the details as a user would; while closed, their texts would be skipped as
             // not visible.
             window->seeMoreButton()->click();
             return std::unique_ptr<QWidget>(std::move(window));
         }},
        {"battery notice", snooze([](const SnoozeFeatures& f) { return new PowerRemindWgt(f); })},
        {"power-back notice", snooze([](const SnoozeFeatures& f) { return new PowerPluginRemindWgt(f); })},
        {"monitor notice", snooze([](const SnoozeFeatures& f) { return new ExScreenRemindWgt(f); })},
        {"monitor-removed notice",
         snooze([](const SnoozeFeatures& f) { return new ExScreenRemoveRemindWgt(f); })},
        {"update offer", confirm(1)},
        {"update downloaded", confirm(0)},
        {"update download",
         [] {
             auto window = std::make_unique<update_client::PackageDownloadingWgt>();
             window->showDownloading();
             return std::unique_ptr<QWidget>(std::move(window));
         }},
    };
}

// Builds every window once per language and checks each visible child. Text lengths differ between
// the two, so a layout that fits one can still cut off the other.
TEST(NoticeTextFit, EveryTextFitsItsWidgetInBothLanguages)
{
    // Declared outside the loop because the windows use both for as long as they live.
    settings::SettingsModel model;
    platform::FakeSessionLock lock;
    for (const bool chinese : {true, false}) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        // One translator per round, taken out again at the end of it. The English round installs
        // none and shows the texts as written in the source.
        QTranslator translator;
        if (chinese) {
            ASSERT_TRUE(translator.load(QStringLiteral(LUMO_APP_DIR "/languages/zh_CN.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        // Set along with the translator and before any window is built, so both agree on the
        // language.
        appState().uiLanguageChinese = chinese;
        for (const Window& w : windows(&model, &lock)) {
            std::unique_ptr<QWidget> window = w.build();
            // Layouts and style sheets settle in posted events.
            QApplication::processEvents();
            QApplication::processEvents();
            int checked = 0;
            for (const QWidget* child : window->findChildren<QWidget*>()) {
                // Asks whether the child would show with its window, which leaves out parts hidden
                // on purpose; their sizes need not be settled.
                if (!child->isVisibleTo(window.get()))
                    continue;
                ++checked;
                const std::string fault = misfit(*window, *child);
                // An EXPECT, not an ASSERT, so one run lists every text that does not fit.
                EXPECT_TRUE(fault.empty()) << w.name << ": " << fault;
            }
            // A window with no visible children would otherwise pass without a single check.
            EXPECT_GT(checked, 0) << w.name;
        }
        QCoreApplication::removeTranslator(&translator);
    }
}

} // namespace

} // namespace shell::test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const platform::test::ScopedRuntimeDir runtimeDir; // Qt's GUI wants one, never the user's
    const platform::test::TempDir home("lumo-fit-home");
    const platform::test::ScopedEnv configHome("XDG_CONFIG_HOME", home.file("config"));
    // The offscreen platform needs no display server. Qt reads the variable when QApplication is
    // made, so it has to be set before.
    const platform::test::ScopedEnv platformEnv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Resources and fonts come before the tests, because the sizes compared there follow from the
    // metrics of the fonts in use.
    resources::initResources();
    // The program's fonts; the translation is loaded by the test where it needs it.
    resources::installTranslationAndFonts(QStringLiteral(LUMO_APP_DIR), false);
    return RUN_ALL_TESTS();
}
