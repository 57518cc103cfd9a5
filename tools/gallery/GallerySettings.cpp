// Shots of the settings page inside the main window in its characteristic states, and of its
// two panels.

#include "AppSettings.h"
#include "Gallery.h"
#include "LicenseSettingsWgt.h"
#include "SettingPage.h"
#include "SettingsModel.h"
#include "SystemSettingsWgt.h"
#include "TavrinLumo.h"

#include <QApplication>

#include <functional>

namespace tools::gallery {

namespace {

// The main window on its settings page in the given mode; `state` then puts the page into
// the state the shot shows.
std::unique_ptr<QWidget> settingsWindow(bool adult,
                                        const std::function<void(shell::SettingPage&)>& state = {})
{
    auto window = std::make_unique<shell::TavrinLumo>(nullptr, true);
    // The model is shared by the whole process and an earlier shot may have left the other mode in
    // it, so both flags are set here each time, before applyMode runs and the page is opened.
    settings::SettingsModel& model = settings::settingsModel();
    model.snoozeActive = false;
    model.adultMode = adult;
    settings::AppSettings(model).applyMode();
    window->onBtnSettingsClicked();
    // The default argument is an empty function, which tests false: the page then stays as it
    // opened.
    if (state)
        state(*window->settingPage());
    return window;
}

// Shows the page as it looks during a snooze: fills the snooze profiles, switches the model over
// just long enough for the page to refresh, then switches it back. The snooze profiles themselves
// keep what is written here.
void snooze(shell::SettingPage& page)
{
    settings::SettingsModel& model = settings::settingsModel();
    // The pairs hold pointers into the model, so the writes below reach it. Both modes are filled,
    // which makes the function work for either.
    for (auto [stored, copy] : {std::pair{&model.adultProfile, &model.adultSnoozeProfile},
                                std::pair{&model.childProfile, &model.childSnoozeProfile}}) {
        *copy = *stored;
        // Must follow the copy above, which would otherwise bring the stored profile's switches
        // back. The settings not named here stay as the user's profile has them.
        copy->distanceCalculateEnabled = copy->distancePopEnabled = copy->distanceVoiceEnabled = false;
        copy->postureCalculateEnabled = copy->posturePopEnabled = copy->postureVoiceEnabled = false;
        copy->attentionCalculateEnabled = copy->attentionPopEnabled = copy->attentionVoiceEnabled = false;
    }
    model.snoozeActive = true;
    settings::AppSettings(model).applyMode();
    // Has to come while the snooze is applied; the page is not refreshed again after the model is
    // switched back.
    page.refresh();
    // Nothing else in this process should see the snooze.
    model.snoozeActive = false;
    settings::AppSettings(model).applyMode();
}

const Registration adult{"settings-page", "adult", [] { return settingsWindow(true); }};
const Registration student{"settings-page", "student", [] { return settingsWindow(false); }};
const Registration cameraFailed{
    "settings-page", "camera-failed",
    [] { return settingsWindow(true, [](shell::SettingPage& page) { page.setCameraAvailable(false); }); }};
const Registration snoozing{"settings-page", "snooze", [] { return settingsWindow(true, snooze); }};
const Registration updateReady{
    "settings-page", "new-version",
    [] { return settingsWindow(true, [](shell::SettingPage& page) { page.sigNewVersionDownloded(); }); }};
// The camera has just opened while the page is in front: the tip beside the reminder row shows.
const Registration cameraOn{"settings-page", "camera-on", [] {
                                return settingsWindow(true, [](shell::SettingPage& page) {
                                    // Shown first, because the tip depends on the page being in
                                    // front when the camera becomes available. render() shows a
                                    // window only if it is not visible yet, so it does not repeat
                                    // this.
                                    page.window()->show();
                                    page.setCameraAvailable(true);
                                });
                            }};
// The posture guide measured the user's head: the distance card says so.
const Registration calibrated{"settings-page", "calibrated", [] {
                                  return settingsWindow(true, [](shell::SettingPage& page) {
                                      // A reference, so the assignments change the model itself.
                                      // The adult factor is the one to change because this window
                                      // is built in adult mode.
                                      float& factor = settings::settingsModel().headWidthFactorAdult;
                                      const float stored = factor;
                                      factor = 1.12f;
                                      page.refresh();
                                      // Put back once the page has read 1.12, or the shots built
                                      // later would look calibrated too.
                                      factor = stored;
                                  });
                              }};
// As the keyboard leaves it: the window in front, `name` reached with Tab.
void keyboardFocus(QWidget& window, const char* name)
{
    window.show();
    // Qt gives keyboard focus only within the active window; in an inactive one setFocus merely
    // notes the widget for later.
    QApplication::setActiveWindow(&window);
    // If no control has this name, the focus stays where it was and the shot is still made.
    if (auto* control = window.findChild<QWidget*>(QLatin1String(name)))
        control->setFocus(Qt::TabFocusReason);
}

const Registration keyboard{"settings-page", "keyboard-focus", [] {
                                auto window = settingsWindow(true);
                                keyboardFocus(*window, "switchDistance");
                                return window;
                            }};
const Registration keyboardLevel{"settings-page", "keyboard-focus-level", [] {
                                     auto window = settingsWindow(true);
                                     keyboardFocus(*window, "btnPostureMiddle");
                                     return window;
                                 }};
// The main window as constructed, without opening the settings page.
const Registration keyboardHome{"main-window", "keyboard-focus", [] {
                                    auto window = std::make_unique<shell::TavrinLumo>(nullptr, true);
                                    keyboardFocus(*window, "btnYesterday");
                                    return window;
                                }};
const Registration keyboardPanel{"system-settings", "keyboard-focus", [] {
                                     auto panel = std::make_unique<shell::SystemSettingsWgt>();
                                     keyboardFocus(*panel, "checkBoxSnoozeUnplugin");
                                     return std::unique_ptr<QWidget>(std::move(panel));
                                 }};
// With an empty state the picture is system-settings.png, which keeps it apart from
// system-settings-keyboard-focus.png above.
const Registration system{"system-settings", "", [] { return std::make_unique<shell::SystemSettingsWgt>(); }};
const Registration license{"license-settings", "",
                           [] { return std::make_unique<shell::LicenseSettingsWgt>(); }};

} // namespace

} // namespace tools::gallery
