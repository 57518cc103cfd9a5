#pragma once

#include <QString>

class QApplication;
class QTranslator;

namespace shell {

// Steps of start-up that need no window.

// Picks the platform plug-in before Qt starts: on Wayland X11 through XWayland (pop-ups
// place themselves there), falling back to Wayland. False when there is no display at all.
bool choosePlatformPlugin();

// <application directory>/languages/zh_CN.qm and the fonts; whatever is missing is skipped.
void loadTranslationAndFonts(QApplication& application, QTranslator& translator);

// The "config" group: feature versions and the program version, at every start.
void writeConfigGroup();

} // namespace shell
