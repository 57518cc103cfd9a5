// lumo-svg-render: draws SVG pictures into PNG files of given sizes.
//
//   lumo-svg-render SOURCE.svg OUTPUT.png WIDTH HEIGHT [OUTPUT.png WIDTH HEIGHT ...]
//
// Each output gets the whole picture scaled to WIDTH x HEIGHT on a transparent ground.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

bool parseSize(const char* text, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 1 || parsed > 8192) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || (argc - 2) % 3 != 0) {
        std::fprintf(stderr, "usage: %s SOURCE.svg OUTPUT.png WIDTH HEIGHT [OUTPUT.png WIDTH HEIGHT ...]\n",
                     argv[0]);
        return 2;
    }
    // Text in the pictures needs the font database, which needs a GUI application but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime directory Qt would make one under /tmp and leave it behind.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid()) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    }
    QGuiApplication app(argc, argv);

    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: not a picture QtSvg can draw\n", argv[1]);
        return 1;
    }
    for (int i = 2; i + 2 < argc; i += 3) {
        int width = 0;
        int height = 0;
        if (!parseSize(argv[i + 1], width) || !parseSize(argv[i + 2], height)) {
            std::fprintf(stderr, "%s: bad size %s x %s\n", argv[i], argv[i + 1], argv[i + 2]);
            return 2;
        }
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                               QPainter::TextAntialiasing);
        renderer.render(&painter, QRectF(0, 0, width, height));
        painter.end();
        if (!image.save(QString::fromLocal8Bit(argv[i]), "PNG")) {
            std::fprintf(stderr, "%s: cannot write\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
