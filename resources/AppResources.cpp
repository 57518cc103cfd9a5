#include "AppResources.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QTranslator>

// Q_INIT_RESOURCE declares a global function, so it has to be used outside any namespace.
static void initPictureResource()
{
    Q_INIT_RESOURCE(tavrinlumo_pictures);
}

namespace resources {

namespace {

// The interface was designed with these font files; they are not free to ship, so builds carry
// none of them and the families below stand in.
const char* const kDesignFontFiles[] = {
    ":/TavrinLumo/Resources/font/fangzheng.TTF",
    ":/TavrinLumo/Resources/font/FZLTZCHJW.TTF",
    ":/TavrinLumo/Resources/font/Gotham-Medium.otf",
    ":/TavrinLumo/Resources/font/Gotham-Book.otf",
};

} // namespace

void initResources()
{
    static const bool done = (initPictureResource(), true);
    (void)done;
}

const QList<FontStandIn>& fontStandIns()
{
    // Noto Sans CJK SC for the Chinese faces (its Latin letters too); Lato, a free geometric sans
    // with a medium weight of its own, for Gotham; DejaVu Sans wherever those are missing.
    static const QList<FontStandIn> standIns = {
        {QStringLiteral("FZLanTingHeiS-R-GB"),
         {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
          QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("FZLanTingHeiS-DB1-GB"),
         {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
          QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Gotham Medium"),
         {QStringLiteral("Lato Medium"), QStringLiteral("Lato"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Gotham Book"), {QStringLiteral("Lato"), QStringLiteral("DejaVu Sans")}},
    };
    return standIns;
}

bool installTranslationAndFonts(const QString& appDir, bool chinese)
{
    bool translated = false;
    if (chinese) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        translated = translator->load(appDir + QStringLiteral("/languages/zh_CN.qm"));
        if (translated) {
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
        }
    }

    for (const char* file : kDesignFontFiles) {
        // Asking the font database for a missing file makes it complain; the absence is expected.
        if (QFile::exists(QString::fromLatin1(file))) {
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        }
    }
    const QStringList installed = QFontDatabase().families();
    for (const FontStandIn& standIn : fontStandIns()) {
        if (!installed.contains(standIn.family, Qt::CaseInsensitive)) {
            QFont::insertSubstitutions(standIn.family, standIn.substitutes);
        }
    }
    return translated;
}

} // namespace resources
