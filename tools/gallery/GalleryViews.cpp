// Shots of the windows in views/: the pop-ups in each of their states.

#include "CameraOpenFailedWgt.h"
#include "ExposeInfoWgt.h"
#include "FakeSessionLock.h"
#include "Gallery.h"
#include "InfomationWgt.h"
#include "RemindWgt.h"
#include "RestRemindWgt.h"
#include "SettingsModel.h"

#include <QCoreApplication>
#include <QToolButton>

namespace tools::gallery {

namespace {

// Outlive every window built from them; each shot sets what it needs before building.
settings::SettingsModel& sampleSettings()
{
    // Created on first use and kept until the process exits, because windows are built on a
    // reference to it. Changes made for one shot remain for the next.
    static settings::SettingsModel model;
    return model;
}

platform::FakeSessionLock& sampleSessionLock()
{
    static platform::FakeSessionLock lock;
    return lock;
}

// The window type needs a constructor taking the settings model and a showRemind() method. Each
// instantiation is an ordinary function, so the registrations below can name it without a lambda.
template <class Window> std::unique_ptr<QWidget> reminder()
{
    auto window = std::make_unique<Window>(sampleSettings());
    window->showRemind();
    return window;
}

std::unique_ptr<QWidget> rest(int minutes, bool lock, int secondsGone = 0)
{
    // Assigned on every call, since the model is shared and would otherwise keep the previous
    // shot's choice.
    sampleSettings().active.restLockEnabled = lock;
    auto window = std::make_unique<views::RestRemindWgt>(sampleSessionLock(), sampleSettings());
    window->showFor(minutes);
    // Advances the countdown by calling the timeout handler directly, once per elapsed second, so
    // the shot needs no real waiting. The countdown shot makes 18 calls.
    for (int second = 0; second < secondsGone; ++second) {
        window->onLockTimeout();
    }
    return window;
}

std::unique_ptr<QWidget> exposeNotice(bool covered)
{
    auto window = std::make_unique<views::ExposeInfoWgt>();
    window->showNotice(covered);
    return window;
}

std::unique_ptr<QWidget> cameraFailed(bool details)
{
    auto window = std::make_unique<views::CameraOpenFailedWgt>();
    window->showNotice();
    // The details are switched before adjustSize(), so the window is fitted to the content it
    // finally shows.
    window->seeMoreButton()->setChecked(details);
    window->adjustSize();
    return window;
}

// Pictures are named after both texts, so states of one window need different second arguments:
// "rest-remind" with "long" becomes rest-remind-long.png.
const Registration distance{"distance-remind", "", reminder<views::DistanceRemindWgt>};
const Registration posture{"posture-remind", "", reminder<views::PostureRemindWgt>};
const Registration attention{"attention-remind", "", reminder<views::AttentionRemindWgt>};
const Registration restShort{"rest-remind", "", [] { return rest(45, false); }};
const Registration restLong{"rest-remind", "long", [] { return rest(150, false); }};
const Registration restCountdown{"rest-remind", "countdown", [] { return rest(60, true, 18); }};
const Registration exposeCovered{"expose-info", "covered", [] { return exposeNotice(true); }};
const Registration exposeDark{"expose-info", "dark", [] { return exposeNotice(false); }};
const Registration cameraFailedShort{"camera-open-failed", "", [] { return cameraFailed(false); }};
const Registration cameraFailedDetails{"camera-open-failed", "details", [] { return cameraFailed(true); }};
const Registration information{
    "infomation", "", [] {
        // The translation is looked up when the shot is built, not when it is registered, so
        // setUpApplication() has had the chance to install the translator. The context and the
        // source text must both match the catalogue entry, or the English text appears.
        auto box = std::make_unique<views::InfomationWgt>();
        // The settings page's text, in its own translation context.
        box->setText(QCoreApplication::translate(
            "shell::SettingPage", "You cannot use this feature without turning on the camera."));
        return std::unique_ptr<QWidget>(std::move(box));
    }};

} // namespace

} // namespace tools::gallery
