/*
 * Puts the stored settings, the settings model and the application state into a known condition
 * for the snooze tests, and provides a notice factory that records requests instead of opening
 * windows.
 */
#include "SnoozeTestSupport.h"

#include "AppSettings.h"
#include "AppState.h"
#include "SettingsModel.h"
#include "TestSupport.h"

#include <QSettings>

namespace shell::test {

namespace {

QSettings store()
{
    // QSettings cannot be copied; this works because the returned object is built directly in the
    // caller.
    return QSettings(QLatin1String(settings::key::kOrganisation), QLatin1String(settings::key::kApplication));
}

void useConfigHomeOfOurOwn()
{
    // Both statics are set up on the first call and last until the process ends. The variable is
    // restored before the directory is removed, as statics are destroyed in reverse order.
    static platform::test::TempDir home("lumo-config");
    static platform::test::ScopedEnv env("XDG_CONFIG_HOME", home.path());
}

} // namespace

void resetSnoozeState(const SnoozeFeatures& on)
{
    // Must come before store(), or clear() would empty the settings of the user running the tests.
    useConfigHomeOfOurOwn();
    store().clear();

    settings::SettingsModel& model = settings::settingsModel();
    model.adultMode = false;
    model.adultProfile = settings::ModeProfile::adultDefaults();
    model.childProfile = settings::ModeProfile::childDefaults();
    model.childProfile.distanceCalculateEnabled = on.distance;
    model.childProfile.postureCalculateEnabled = on.posture;
    model.childProfile.attentionCalculateEnabled = on.attention;
    model.snoozeActive = false;
    model.snoozeUnplugin = true;
    model.snoozeExMonitor = true;
    model.canPowerUnPluginHintShow = true;
    model.canExMonitorConnectHintShow = true;
    model.MoreScreenStatus = false;
    // Comes after the mode and the profiles are filled in, as it applies them.
    settings::AppSettings(model).applyMode();

    AppState& state = appState();
    state.powerSnoozeActive = false;
    state.monitorSnoozeActive = false;
    state.powerConnected = true;
    state.externalMonitorPresent = false;
}

QStringList storedKeys()
{
    return store().allKeys();
}

QObject* RecordingNotices::showNotice(SnoozeNoticeKind kind, const SnoozeFeatures& features,
                                      std::function<void()> keepOn)
{
    // Keeps the callback as well, so a test can call it later as a click would.
    shown.push_back({kind, features, std::move(keepOn)});
    return new QObject;
}

std::vector<SnoozeNoticeKind> RecordingNotices::kinds() const
{
    std::vector<SnoozeNoticeKind> result;
    for (const Shown& s : shown)
        result.push_back(s.kind);
    return result;
}

} // namespace shell::test
