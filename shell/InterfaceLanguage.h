#pragma once

#include <QLocale>
#include <QStringList>

namespace shell {

// The language setting of the system settings panel, stored as its number.
enum class LanguageChoice { FollowDesktop = 0, Chinese = 1, English = 2 };

// A stored number outside the known choices follows the desktop.
LanguageChoice languageChoiceFromStored(int stored);

// Whether the interface is Chinese: the user's explicit choice, or else the desktop's first
// interface language (QLocale::uiLanguages(), which follows LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG) is a Chinese one; anything else, or nothing at all, gives English.
bool chineseInterface(const QStringList& desktopLanguages, LanguageChoice choice);

// The desktop's interface languages, best first.
QStringList desktopLanguages();

// Whether the text holds a Chinese, Japanese or Korean character, full-width punctuation included:
// what an English interface must not show.
bool containsCjk(const QString& text);

// The locale of the chosen language, zh_CN or en_US.
QLocale interfaceLocale(bool chinese);

// Makes the chosen language's locale the default, so dates and numbers formatted with QLocale()
// read as the texts around them do, whatever the desktop's own locale.
void useInterfaceLocale(bool chinese);

} // namespace shell
