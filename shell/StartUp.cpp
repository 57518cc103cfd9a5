#include "StartUp.h"

#include "AppSettings.h"
#include "AppState.h"

#include <QApplication>

namespace shell {

bool choosePlatformPlugin()
{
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
    using settings::Key;
    settings::SettingsStore store;
    for (const Key key :
         {Key::ConfigAttentionVer, Key::ConfigDistanceVer, Key::ConfigPostureVer, Key::ConfigTimeVer})
        store.write(key, 1);
    store.write(Key::ConfigVersion, QString::fromLatin1(AppState::kProgramVersion));
}

} // namespace shell
