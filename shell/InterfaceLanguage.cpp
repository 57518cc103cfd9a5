#include "InterfaceLanguage.h"

#include <QLocale>

namespace shell {

LanguageChoice languageChoiceFromStored(int stored)
{
    switch (stored) {
    case static_cast<int>(LanguageChoice::Chinese):
        return LanguageChoice::Chinese;
    case static_cast<int>(LanguageChoice::English):
        return LanguageChoice::English;
    default:
        return LanguageChoice::FollowDesktop;
    }
}

bool chineseInterface(const QStringList& desktopLanguages, LanguageChoice choice)
{
    if (choice != LanguageChoice::FollowDesktop)
        return choice == LanguageChoice::Chinese;
    if (desktopLanguages.isEmpty())
        return false;
    // "zh", "zh-CN", "zh_TW", "zh-Hant-HK": every written Chinese gets the Chinese interface.
    const QString first = desktopLanguages.first().trimmed();
    const QString language = first.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    return language.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0;
}

QStringList desktopLanguages()
{
    return QLocale::system().uiLanguages();
}

} // namespace shell
