#pragma once

#include <QString>

#include <vector>

class QLabel;
class QWidget;

namespace shell {

// Steps of start-up that need no window.

// Picks the platform plug-in before Qt starts: on Wayland X11 through XWayland (pop-ups
// place themselves there), falling back to Wayland. False when there is no display at all.
bool choosePlatformPlugin();

// The "config" group: feature versions and the program version, at every start.
void writeConfigGroup();

// A text a window shows the user, and the widget showing it.
struct ShownText {
    const QWidget* widget;
    const char*
        kind;     // "label", "button", "tool tip", "item", "title", "accessible name", "placeholder", "tab"
    QString text; // rich text as it reads, without its markup
};

// Whether the label lays its text out as rich text, as QLabel decides it.
bool showsRichText(const QLabel& label);

// Every text of the window and of its children that show with it; hidden ones are left out.
std::vector<ShownText> shownTexts(const QWidget& window);

// When the variable TAVRIN_SHOWN_TEXTS names a file, every window appends the texts it shows to
// it each time it comes up, one per line: "<class>\t<object name>\t<widget's object name>\t<kind>\t<text>"
// (line breaks of a text as "\n"). Lets a test of the running program read what a user sees.
void recordShownTexts();

} // namespace shell
