// gallery: renders every window it knows, in its characteristic states and in each interface
// language, to PNG files.
//   gallery [--language zh_CN|en] [output-dir]   (default: the build tree's gallery/)
//   gallery [--language zh_CN|en] --list          names the files it would write
// Texts the checks would name (Chinese in an English window, a text wider than its widget) are
// told on standard error beside the pictures.
// Each language goes into a folder of its own: <output-dir>/zh_CN/, <output-dir>/en/.

#include "Gallery.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[])
{
    // The shots never need a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The main window reads and writes settings, publishes its message port and looks for buses:
    // all of that goes to a folder of our own, never the user's.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "gallery: no temporary folder\n");
        return 1;
    }
    const QByteArray nowhere = home.filePath(QStringLiteral("none")).toUtf8();
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + nowhere);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + nowhere);
    qputenv("PULSE_SERVER", "unix:" + nowhere);
    QApplication app(argc, argv);
    tools::gallery::setUpApplication();

    if (!QFile::exists(QStringLiteral(":/TavrinLumo/Resources/Img/remindFrame.png"))) {
        std::fprintf(stderr, "gallery: pictures not compiled in; windows show their plain fallback\n");
    }

    QStringList args = QApplication::arguments().mid(1);
    const char* usage = "usage: gallery [--language zh_CN|en] [--list | output-dir]\n";
    if (args.contains(QStringLiteral("--help"))) {
        std::fprintf(stderr, "%s", usage);
        return 0;
    }
    std::vector<tools::gallery::Language> languages = tools::gallery::languages();
    const int languageAt = args.indexOf(QStringLiteral("--language"));
    if (languageAt >= 0) {
        const QString wanted = args.value(languageAt + 1);
        languages.erase(std::remove_if(languages.begin(), languages.end(),
                                       [&](const tools::gallery::Language& l) { return l.folder != wanted; }),
                        languages.end());
        if (languages.empty()) {
            std::fprintf(stderr, "gallery: no language \"%s\"; %s", qPrintable(wanted), usage);
            return 2;
        }
        args.erase(args.begin() + languageAt, args.begin() + languageAt + 2);
    }
    if (args.size() > 1) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const bool listOnly = args.value(0) == QStringLiteral("--list");
    const QString outDir = args.isEmpty() || listOnly ? QStringLiteral(LUMO_GALLERY_DIR) : args.first();

    int failures = 0;
    for (const tools::gallery::Language& language : languages) {
        tools::gallery::useLanguage(language.chinese);
        const QDir dir(QDir(outDir).filePath(language.folder));
        if (!listOnly && !QDir().mkpath(dir.path())) {
            std::fprintf(stderr, "gallery: cannot create %s\n", qPrintable(dir.path()));
            return 1;
        }
        for (const tools::gallery::Shot& shot : tools::gallery::shots()) {
            const QString path = dir.filePath(shot.fileName());
            if (listOnly) {
                std::printf("%s/%s\n", qPrintable(language.folder), qPrintable(shot.fileName()));
                continue;
            }
            const std::unique_ptr<QWidget> window = shot.build();
            if (!tools::gallery::render(*window).save(path)) {
                std::fprintf(stderr, "gallery: cannot write %s\n", qPrintable(path));
                ++failures;
                continue;
            }
            std::printf("%s\n", qPrintable(path));
            // What GalleryTest and GalleryTextFitTest would name, told while looking at the pictures.
            tools::gallery::TextFaults faults = tools::gallery::clippedTexts(*window);
            if (!language.chinese) {
                const tools::gallery::TextFaults chinese = tools::gallery::chineseTexts(*window);
                faults.insert(faults.end(), chinese.begin(), chinese.end());
            }
            for (const QString& fault : faults)
                std::fprintf(stderr, "gallery: %s: %s\n", qPrintable(path), qPrintable(fault));
        }
    }
    return failures == 0 ? 0 : 1;
}
