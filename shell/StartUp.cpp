#include "StartUp.h"

#include "AppSettings.h"
#include "AppState.h"

#include <QApplication>
#include <QFontDatabase>
#include <QSettings>
#include <QTranslator>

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

void loadTranslationAndFonts(QApplication& application, QTranslator& translator)
{
    if (translator.load(QCoreApplication::applicationDirPath() + QStringLiteral("/languages/zh_CN.qm")))
        application.installTranslator(&translator);
    for (const char* font :
         {":/TavrinLumo/Resources/font/fangzheng.TTF", ":/TavrinLumo/Resources/font/FZLTZCHJW.TTF",
          ":/TavrinLumo/Resources/font/Gotham-Medium.otf", ":/TavrinLumo/Resources/font/Gotham-Book.otf"})
        QFontDatabase::addApplicationFont(QLatin1String(font));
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
