/*
 * Prepares what Qt and the settings store need at start-up; choosePlatformPlugin has to run before
 * the QApplication is constructed, because Qt reads QT_QPA_PLATFORM there.
 */
#include "StartUp.h"

#include "AppSettings.h"
#include "AppState.h"

#include <QApplication>
#include <QSettings>

namespace shell {

bool choosePlatformPlugin()
{
    // A plug-in already chosen in the environment wins and is left unchanged, with no look at the
    // display variables.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
        return true;
    }
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

void writeConfigGroup()
{
    QSettings store(QLatin1String(settings::key::kOrganisation), QLatin1String(settings::key::kApplication));
    store.beginGroup(QStringLiteral("config"));
    for (const char* key : {"AttentionVer", "DistanceVer", "PostureVer", "TimeVer"})
        store.setValue(QLatin1String(key), 1);
    store.setValue(QStringLiteral("Version"), QLatin1String(AppState::kProgramVersion));
    store.endGroup();
}

} // namespace shell
