#include "Gallery.h"

#include "AppResources.h"
#include "AppState.h"
#include "InterfaceLanguage.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QTranslator>

namespace tools::gallery {

namespace {

std::vector<Shot>& registry()
{
    static std::vector<Shot> all;
    return all;
}

} // namespace

QString Shot::fileName() const
{
    return (state.isEmpty() ? name : name + QLatin1Char('-') + state) + QStringLiteral(".png");
}

const std::vector<Shot>& shots()
{
    return registry();
}

Registration::Registration(const char* name, const char* state, BuildWindow build)
{
    registry().push_back({QString::fromUtf8(name), QString::fromUtf8(state), std::move(build)});
}

void setUpApplication()
{
    resources::initResources();
    useLanguage(true);
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
}

const std::vector<Language>& languages()
{
    static const std::vector<Language> all = {{QStringLiteral("zh_CN"), true}, {QStringLiteral("en"), false}};
    return all;
}

void useLanguage(bool chinese)
{
    // A deleted translator leaves the application by itself.
    qDeleteAll(
        QCoreApplication::instance()->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly));
    resources::installTranslationAndFonts(QStringLiteral(LUMO_APP_DIR), chinese);
    shell::appState().uiLanguageChinese = chinese;
    shell::useInterfaceLocale(chinese);
}

QImage render(QWidget& window)
{
    if (!window.isVisible()) {
        window.show();
    }
    // Layouts and style sheets settle in posted events.
    QApplication::processEvents();
    QApplication::processEvents();
    const QPixmap painted = window.grab();

    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xdf, 0xe6, 0xea));
    QPainter painter(&image);
    painter.drawPixmap(image.rect(), painted);
    return image;
}

} // namespace tools::gallery
