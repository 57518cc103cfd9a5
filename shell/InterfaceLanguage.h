#pragma once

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

} // namespace shell
