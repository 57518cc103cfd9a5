/*
 * Checks the compiled-in pictures, the font substitutions and the loading of the translation
 * through a real QGuiApplication. That application is created by the first test that runs and
 * shared by the later ones in the process. Translators hang below it as children, which is how the
 * clean-up finds them; one left behind would translate texts in the next check. Font substitutions
 * are process-wide and are not undone between tests.
 */
#include "AppResources.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTranslator>

#include <gtest/gtest.h>

namespace resources::test {
namespace {

// The objects are built on the first call, in the order written: XDG_RUNTIME_DIR is set before Qt
// starts, and as statics are destroyed in reverse, the directory outlives the application.
QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "AppResourcesTest";
    static char* argv[] = {name, nullptr};
    // Qt wants a runtime directory; it must not be the user's, nor one left behind in /tmp.
    static platform::test::ScopedRuntimeDir runtimeDir;
    static QGuiApplication application(argc, argv);
    return application;
}

const QString kImg = QStringLiteral(":/TavrinLumo/Resources/Img/");

class AppResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        initResources();
    }
    void TearDown() override
    {
        // ~QTranslator takes itself out of the application.
        qDeleteAll(app().findChildren<QTranslator*>());
    }
};

// Every picture the windows name by resource path, with the size the windows are laid out for.
TEST_F(AppResourcesTest, EveryNamedPictureIsThereAtOneAndTwoTimesItsSize)
{
    // Sizes are in pixels of the plain picture; the file names are made from the stem by adding
    // ".png" and "@2x.png".
    const struct {
        const char* name;
        QSize size;
    } pictures[] = {
        {"appIcon", {64, 64}},
        {"windowIcon", {24, 24}},
        {"englishName", {132, 28}},
        {"backgroud", {867, 582}},
        {"rightBackgroud", {560, 250}},
        {"remindFrame", {354, 195}},
        {"distanceRemindFrame", {354, 195}},
        {"postureRemindFrame", {354, 195}},
        {"attentionRemindFrame", {354, 195}},
        {"restRemindFrame", {442, 318}},
        {"back", {24, 24}},
        {"backHover", {24, 24}},
        {"setting", {24, 24}},
        {"leftArrow", {80, 100}},
        {"rightArrow", {80, 100}},
        {"good", {32, 32}},
        {"goodDistance", {72, 72}},
        {"goodPosture", {72, 72}},
        {"goodTime", {72, 72}},
        {"guideCover1", {520, 180}},
        {"guideIcon", {24, 24}},
        {"recommend", {34, 18}},
        {"timeClock", {233, 121}},
        {"tip", {150, 34}},
        {"postureBackground", {362, 362}},
        {"head", {100, 124}},
        {"neck", {40, 44}},
        {"neckGood", {40, 44}},
        {"neckBad", {40, 44}},
        {"shoulderGood", {300, 170}},
        {"shoulderBad", {300, 170}},
        {"minimize", {24, 24}},
        {"close", {24, 24}},
        {"camera", {20, 20}},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const QImage image(kImg + picture.name + ".png");
        // ASSERT leaves the whole test, so pictures listed after one that cannot be read are not
        // checked in that run.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), picture.size);
        EXPECT_TRUE(image.hasAlphaChannel());
        // Not an empty canvas: even a thin line icon covers a few per cent.
        const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
        int opaque = 0;
        for (int y = 0; y < alpha.height(); ++y) {
            for (int x = 0; x < alpha.width(); ++x) {
                opaque += alpha.pixelColor(x, y).alpha() > 128 ? 1 : 0;
            }
        }
        // The limit is a fortieth of the area, 2.5 per cent, in whole numbers: a 24x24 icon has
        // 576 pixels, 576 / 40 gives 14, so at least 15 must be more than half opaque.
        EXPECT_GT(opaque, alpha.width() * alpha.height() / 40);

        // A missing file needs no check of its own: the null image has size 0x0 and fails the
        // comparison. For "backgroud" 1734x1164 is expected.
        const QImage large(kImg + picture.name + "@2x.png");
        EXPECT_EQ(large.size(), picture.size * 2);
    }
}

// Pop-up and window faces sit on translucent windows: clear corners, an opaque white card inside.
TEST_F(AppResourcesTest, FramesAreWhiteCardsOnAClearGround)
{
    for (const char* name : {"backgroud", "remindFrame", "distanceRemindFrame", "postureRemindFrame",
                             "attentionRemindFrame", "restRemindFrame"}) {
        SCOPED_TRACE(name);
        const QImage image(kImg + name + ".png");
        ASSERT_FALSE(image.isNull());
        for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                    QPoint(image.width() - 1, image.height() - 1)}) {
            // Nearly clear is enough, below 16 of 255, which leaves room for the faint edge of a
            // soft shadow.
            EXPECT_LT(image.pixelColor(corner).alpha(), 16);
        }
        // The comparison includes alpha, so a translucent white centre fails as well.
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::white));
    }
}

TEST_F(AppResourcesTest, LoadingAnimationHasSeveralFrames)
{
    QImageReader reader(kImg + "loading.gif");
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_TRUE(reader.supportsAnimation());
    // imageCount() returns 0 when the number of frames cannot be determined, which fails here too.
    EXPECT_GT(reader.imageCount(), 1);
    EXPECT_EQ(reader.size(), QSize(32, 32));
}

// The design's own fonts are not shipped: each family resolves to an installed free stand-in.
TEST_F(AppResourcesTest, DesignFontFamiliesResolveToInstalledStandIns)
{
    platform::test::TempDir appDir;
    // The directory is empty, so the translation fails to load and the result is false; the font
    // substitutions are still set up, and the rest of the test relies on them.
    EXPECT_FALSE(installTranslationAndFonts(QString::fromStdString(appDir.path()), true));

    const QStringList installed = QFontDatabase().families();
    for (const FontStandIn& standIn : fontStandIns()) {
        SCOPED_TRACE(standIn.family.toStdString());
        // QFontInfo tells the family that is really used after substitution; QFont::family() would
        // just repeat the requested name.
        const QString resolved = QFontInfo(QFont(standIn.family)).family();
        EXPECT_TRUE(standIn.substitutes.contains(resolved)) << resolved.toStdString();
        // Resolving to a later substitute passes the check above, but the first choice must be
        // installed too, so a machine with DejaVu Sans alone fails here.
        EXPECT_TRUE(installed.contains(standIn.substitutes.first()))
            << "not installed: " << standIn.substitutes.first().toStdString();
    }
    // The Chinese faces draw Chinese.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("FZLanTingHeiS-R-GB"))).family(),
              QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Gotham Medium"))).family(), QStringLiteral("Lato Medium"));
}

TEST_F(AppResourcesTest, TranslationIsLoadedFromTheLanguagesFolderOrLeftOut)
{
    const QString exitApp = QStringLiteral("Exit app");
    const QString translated = QString::fromUtf8("退出");
    // The "corrupt" case puts a .ts source text where the compiled .qm belongs, which QTranslator
    // refuses to load. The last case has a good file in place but asks for English, so it must
    // stay unused.
    const struct {
        const char* what;
        const char* qmFrom; // nullptr: no file
        bool chinese;
        bool loaded;
    } cases[] = {
        {"missing", nullptr, true, false},
        {"corrupt", LUMO_TEST_DATA_DIR "/sample_zh_CN.ts", true, false},
        {"good", LUMO_SAMPLE_QM, true, true},
        {"good, English interface", LUMO_SAMPLE_QM, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::test::TempDir appDir;
        const QString dir = QString::fromStdString(appDir.path());
        if (c.qmFrom) {
            // QFile::copy neither creates folders nor overwrites a file, hence the mkpath and a
            // fresh directory for each case.
            ASSERT_TRUE(QDir().mkpath(dir + "/languages"));
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(c.qmFrom), dir + "/languages/zh_CN.qm"));
        }
        EXPECT_EQ(installTranslationAndFonts(dir, c.chinese), c.loaded);
        EXPECT_EQ(QCoreApplication::translate("AppResourcesTest", "Exit app"),
                  c.loaded ? translated : exitApp);
        // TearDown runs only after the last case. Without this, the translator of "good" would
        // still be installed in the English case and turn "Exit app" into Chinese.
        qDeleteAll(app().findChildren<QTranslator*>());
    }
}

} // namespace
} // namespace resources::test
