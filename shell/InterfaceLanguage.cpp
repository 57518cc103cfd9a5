#include "InterfaceLanguage.h"

#include <QLocale>
#include <QVector>

#include <utility>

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

bool containsCjk(const QString& text)
{
    static const std::pair<uint, uint> kRanges[] = {
        {0x2E80, 0x9FFF},   // radicals, CJK punctuation, kana, bopomofo, the unified ideographs
        {0xAC00, 0xD7AF},   // Hangul syllables
        {0xF900, 0xFAFF},   // compatibility ideographs
        {0xFE30, 0xFE4F},   // vertical and compatibility forms
        {0xFF00, 0xFFEF},   // full-width forms: "：", "，", "（"
        {0x20000, 0x3FFFF}, // the ideographs beyond the basic plane
    };
    for (const uint code : text.toUcs4()) {
        for (const auto& [first, last] : kRanges) {
            if (code >= first && code <= last)
                return true;
        }
    }
    return false;
}

QLocale interfaceLocale(bool chinese)
{
    return chinese ? QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China)
                   : QLocale(QLocale::English, QLocale::UnitedStates);
}

void useInterfaceLocale(bool chinese)
{
    QLocale::setDefault(interfaceLocale(chinese));
}

} // namespace shell
