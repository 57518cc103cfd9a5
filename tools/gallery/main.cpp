// gallery: renders every window it knows, in its characteristic states, to PNG files.
//   gallery [output-dir]   (default: the build tree's gallery/)
//   gallery --list         names the files it would write

#include "Gallery.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

    const QStringList args = QApplication::arguments().mid(1);
    if (args.contains(QStringLiteral("--help")) || args.size() > 1) {
        std::fprintf(stderr, "usage: gallery [--list | output-dir]\n");
        return args.contains(QStringLiteral("--help")) ? 0 : 2;
    }
    const bool listOnly = args.value(0) == QStringLiteral("--list");
    const QString outDir = args.isEmpty() || listOnly ? QStringLiteral(LUMO_GALLERY_DIR) : args.first();
    if (!listOnly && !QDir().mkpath(outDir)) {
        std::fprintf(stderr, "gallery: cannot create %s\n", qPrintable(outDir));
        return 1;
    }

    int failures = 0;
    for (const tools::gallery::Shot& shot : tools::gallery::shots()) {
        const QString path = QDir(outDir).filePath(shot.fileName());
        if (listOnly) {
            std::printf("%s\n", qPrintable(shot.fileName()));
            continue;
        }
        const std::unique_ptr<QWidget> window = shot.build();
        if (!tools::gallery::render(*window).save(path)) {
            std::fprintf(stderr, "gallery: cannot write %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return failures == 0 ? 0 : 1;
}
