#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace tools::gallery {

// Builds a window in one of its characteristic states, with sample data.
using BuildWindow = std::function<std::unique_ptr<QWidget>()>;

struct Shot {
    QString name;  // the window, e.g. "rest-remind"
    QString state; // empty for the window's usual look, e.g. "countdown"
    BuildWindow build;

    // "<name>.png" or "<name>-<state>.png"
    QString fileName() const;
};

// Every registered shot, in registration order.
const std::vector<Shot>& shots();

// Adds a shot while the program starts; one file of registrations per folder of windows:
//     const Registration restCountdown{"rest-remind", "countdown", [] { ... }};
struct Registration {
    Registration(const char* name, const char* state, BuildWindow build);
};

// Pictures, fonts and the Chinese interface exactly as the program sets them up; after the
// QApplication exists.
void setUpApplication();

// An interface language of the gallery, rendered into a folder of its name.
struct Language {
    QString folder; // "zh_CN", "en"
    bool chinese;
};
// Chinese first: its shots are made in the very state the program starts in.
const std::vector<Language>& languages();

// Sets the translation and the program's language flag as a start in that language would;
// windows built afterwards are in it.
void useLanguage(bool chinese);

// The window as it shows on screen, laid out and painted, over a plain desktop colour so
// translucent corners and shadows look as they would on a desktop. The image has the window's size.
QImage render(QWidget& window);

// What the checks below say about a text: "<widget> <kind>: \"<text>\"" and, for a text too wide,
// the widths.
using TextFaults = std::vector<QString>;

// Texts the window shows (labels, buttons, tool tips, items, titles, accessible names,
// placeholders) with a Chinese, Japanese or Korean character: wrong in the English interface.
// The language chooser's "中文" is the one Chinese text both languages show.
TextFaults chineseTexts(const QWidget& window);

// Texts wider than their widget's contents: labels without word wrap (rich text laid out as the
// label does), buttons with their icon, check boxes and radio buttons with their indicator.
// Call on a rendered window, whose layouts have settled.
TextFaults clippedTexts(const QWidget& window);

} // namespace tools::gallery
