#include "Gallery.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <set>

namespace tools::gallery::test {

namespace {

bool hasContent(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) {
                return true;
            }
        }
    }
    return false;
}

TEST(Gallery, EveryShotBecomesAPictureOfItsWindow)
{
    int argc = 1;
    char name[] = "GalleryTest";
    char* argv[] = {name, nullptr};
    platform::test::ScopedRuntimeDir runtimeDir; // for the gallery and this test alike
    // The main window's shots read and write settings: never the user's.
    platform::test::TempDir home("lumo-gallery-home");
    platform::test::ScopedEnv configHome("XDG_CONFIG_HOME", home.path());
    platform::test::ScopedEnv sessionBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.file("none"));
    platform::test::ScopedEnv systemBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + home.file("none"));
    platform::test::ScopedEnv pulse("PULSE_SERVER", "unix:" + home.file("none"));
    QApplication app(argc, argv);
    setUpApplication();
    platform::test::TempDir out("lumo-gallery");

    QProcess gallery;
    gallery.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gallery.start(QStringLiteral(GALLERY_PROGRAM), {QString::fromStdString(out.path())});
    ASSERT_TRUE(gallery.waitForFinished(120000));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0);

    ASSERT_FALSE(shots().empty());
    std::set<QString> names;
    for (const Shot& shot : shots())
        EXPECT_TRUE(names.insert(shot.fileName()).second) << "two shots share a file name";
    // Every shot in each language, at the size its window has in that language.
    for (const Language& language : languages()) {
        useLanguage(language.chinese);
        const QDir dir(QDir(QString::fromStdString(out.path())).filePath(language.folder));
        for (const Shot& shot : shots()) {
            SCOPED_TRACE((language.folder + QLatin1Char('/') + shot.fileName()).toStdString());
            const QImage image(dir.filePath(shot.fileName()));
            ASSERT_FALSE(image.isNull());
            const std::unique_ptr<QWidget> window = shot.build();
            EXPECT_EQ(image.size(), window->size());
            EXPECT_TRUE(hasContent(image));
        }
    }
    useLanguage(true);
}

} // namespace

} // namespace tools::gallery::test
