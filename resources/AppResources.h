#pragma once

#include <QString>
#include <QStringList>

namespace resources {

// Makes the pictures compiled into the program readable under ":/TavrinLumo/Resources/Img/".
// They live in a static library, so the program has to ask for them once; repeated calls are harmless.
void initResources();

// A font family the interface's style sheets name, and the free families that stand in for it
// when it is not installed, best first.
struct FontStandIn {
    QString family;
    QStringList substitutes;
};
const QList<FontStandIn>& fontStandIns();

// For a Chinese interface loads <appDir>/languages/zh_CN.qm into the application; adds the
// interface's own font files when they are there, and maps the families the style sheets name onto
// installed free fonts. An English interface, or a missing translation, keeps the English source
// texts; a missing font file is passed over in silence. Needs the QGuiApplication. Returns whether
// the translation was loaded.
bool installTranslationAndFonts(const QString& appDir, bool chinese);

} // namespace resources
