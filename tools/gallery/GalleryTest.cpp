/*
 * Runs the gallery program as a process of its own, then builds the same shots in this process to
 * check that each picture exists, has its window's size and is not blank. Further tests go through
 * the English windows for Chinese text and try that search on widgets whose faults are known
 * beforehand. The tests share one application and with it the current language, so a test that
 * changes the language affects the ones after it.
 */
#include "Gallery.h"

#include "GalleryTestSupport.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <set>

namespace tools::gallery::test {

namespace {

// A picture of a single colour counts as empty. The first pixel is read without a check, so the
// image must not be null.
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

using Gallery = GalleryTestBase;

TEST_F(Gallery, EveryShotBecomesAPictureOfItsWindow)
{
    platform::test::TempDir out("lumo-gallery");

    QProcess gallery;
    gallery.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gallery.start(QStringLiteral(GALLERY_PROGRAM), {QString::fromStdString(out.path())});
    // Also false if the program could not be started. Two minutes have to be enough for all shots
    // in all languages.
    ASSERT_TRUE(gallery.waitForFinished(120000));
    // Checked before the exit code, which means nothing after a crash.
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0);

    // Without this an empty list would let the loops below pass without checking anything.
    ASSERT_FALSE(shots().empty());
    std::set<QString> names;
    for (const Shot& shot : shots())
        EXPECT_TRUE(names.insert(shot.fileName()).second) << "two shots share a file name";
    // Every shot in each language, at the size its window has in that language.
    for (const Language& language : languages()) {
        // Has to come before build(), since texts, and with them window sizes, depend on the
        // language.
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

// Every text an English window shows is English, whichever window it is in.
TEST_F(Gallery, EnglishShotsShowNoChinese)
{
    for (const Language& language : languages()) {
        if (!language.chinese)
            lookAtEveryShot(language, chineseTexts);
    }
}

// The expected list is in the order the widgets are created, so a new widget needs its entry at
// the matching place.
TEST_F(Gallery, FindsChineseInEveryKindOfText)
{
    QWidget window;
    window.setWindowTitle(QString::fromUtf8("设置"));
    // The markup is expected to be gone from the report, which joins the bold and the plain part.
    auto* label = new QLabel(QString::fromUtf8("<b>距离</b>提醒"), &window);
    label->setObjectName(QStringLiteral("labelRich"));
    auto* button = new QPushButton(QStringLiteral("Got it"), &window);
    button->setToolTip(QString::fromUtf8("知道了"));
    auto* combo = new QComboBox(&window);
    // The middle item is Chinese but not expected as a fault, unlike the last one.
    combo->addItems({QStringLiteral("English"), QString::fromUtf8("中文"), QString::fromUtf8("跟随系统")});
    auto* edit = new QLineEdit(&window);
    edit->setPlaceholderText(QString::fromUtf8("请输入"));
    edit->setAccessibleName(QString::fromUtf8("姓名"));
    auto* document = new QTextBrowser(&window);
    // Long texts are reported as an excerpt: 40 characters before the find, the find itself and
    // 118 after it, 160 in all.
    document->setPlainText(QString(300, QLatin1Char('a')) + QString::fromUtf8("协议") +
                           QString(300, QLatin1Char('b')));
    // Must not be reported. The window is never shown either, so being hidden explicitly is what
    // counts.
    auto* hidden = new QLabel(QString::fromUtf8("隐藏"), &window);
    hidden->hide();

    const TextFaults expected = {
        QString::fromUtf8("QWidget title: \"设置\""),
        QString::fromUtf8("QLabel labelRich label: \"距离提醒\""),
        QString::fromUtf8("QPushButton tool tip: \"知道了\""),
        QString::fromUtf8("QComboBox item: \"跟随系统\""),
        QString::fromUtf8("QLineEdit placeholder: \"请输入\""),
        QString::fromUtf8("QLineEdit accessible name: \"姓名\""),
        QStringLiteral("QTextBrowser document: \"...") + QString(40, QLatin1Char('a')) +
            QString::fromUtf8("协议") + QString(118, QLatin1Char('b')) + QStringLiteral("...\""),
    };
    const TextFaults found = chineseTexts(window);
    // Joined into one string each, so a failure prints both lists in full.
    EXPECT_EQ(QStringList(found.begin(), found.end()).join('\n').toStdString(),
              QStringList(expected.begin(), expected.end()).join('\n').toStdString());

    QMenu menu; // a window of its own, as the tray's is
    menu.addAction(QStringLiteral("Settings"));
    menu.addAction(QString::fromUtf8("退出"));
    menu.addAction(QString::fromUtf8("隐藏"))->setVisible(false);
    EXPECT_EQ(chineseTexts(menu), TextFaults{QString::fromUtf8("QMenu menu item: \"退出\"")});
}

} // namespace

} // namespace tools::gallery::test
