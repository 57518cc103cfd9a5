#include "Gallery.h"

#include "AppResources.h"
#include "AppState.h"
#include "InterfaceLanguage.h"
#include "Palette.h"
#include "StartUp.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QTranslator>

#include <algorithm>
#include <cmath>

namespace tools::gallery {

namespace {

std::vector<Shot>& registry()
{
    // Constructed on first use, because registrations in other source files may run before this
    // file's own globals are initialised.
    static std::vector<Shot> all;
    return all;
}

QString widgetName(const QWidget& widget)
{
    const QString name = widget.objectName();
    return QString::fromLatin1(widget.metaObject()->className()) +
           (name.isEmpty() ? QString() : QLatin1Char(' ') + name);
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n")) +
           QLatin1Char('"');
}

// Labels whose text is cut short on purpose, as "<class> <object name>", with the reason.
const std::vector<std::pair<QString, const char*>>& elidedOnPurpose()
{
    static const std::vector<std::pair<QString, const char*>> all = {};
    return all;
}

// A button's text as it shows: "&&" is an ampersand, a single "&" marks the shortcut key.
QString withoutMnemonic(QString text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&'))
            text.remove(i, 1); // the next character stays, "&&" leaving one "&"
    }
    return text;
}

// The widest line; spaces at a line's end take no room anyone sees.
int plainWidth(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

// The width a label needs for its text on one line (or on its own line breaks).
int labelTextWidth(const QLabel& label)
{
    if (!shell::showsRichText(label))
        return plainWidth(label.fontMetrics(), label.text());
    QTextDocument document;
    document.setDefaultFont(label.font());
    document.setDocumentMargin(0);
    document.setHtml(label.text());
    return static_cast<int>(std::ceil(document.idealWidth()));
}

// How far down a wrapping label's text must show at the label's width: to the middle of its last
// line. Fonts' line heights hold more than their glyphs, so a line cut a little still reads; a
// line more than half cut off is a line too many.
int wrappedTextDepth(const QLabel& label, int width)
{
    QTextDocument document;
    document.setDefaultFont(label.font());
    document.setDocumentMargin(0);
    if (shell::showsRichText(label))
        document.setHtml(label.text());
    else
        document.setPlainText(label.text());
    document.setTextWidth(width);
    const QTextBlock last = document.lastBlock();
    const qreal top = document.documentLayout()->blockBoundingRect(last).top(); // lays the text out
    const QTextLayout* layout = last.layout();
    if (!layout || layout->lineCount() == 0)
        return 0;
    const QTextLine line = layout->lineAt(layout->lineCount() - 1);
    return static_cast<int>(std::ceil(top + line.y() + line.height() / 2));
}

// The width a button needs for its text and icon; 0 when it shows no text.
int buttonTextWidth(const QAbstractButton& button)
{
    const QString text = withoutMnemonic(button.text());
    if (text.trimmed().isEmpty())
        return 0;
    const int textWidth = plainWidth(button.fontMetrics(), text);
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width();
    if (const auto* tool = qobject_cast<const QToolButton*>(&button)) {
        switch (tool->toolButtonStyle()) {
        case Qt::ToolButtonIconOnly:
            return icon > 0 ? 0 : textWidth;
        case Qt::ToolButtonTextUnderIcon:
            return std::max(icon, textWidth);
        case Qt::ToolButtonTextOnly:
            return textWidth;
        default:
            break;
        }
    }
    // Qt's styles leave 4 pixels between a button's icon and its text.
    return (icon > 0 ? icon + 4 : 0) + textWidth;
}

// The room a button has for its text and icon, as its style (sheet) lays it out: inside a push
// button's frame and padding, after a check box's or radio button's indicator and its spacing.
int buttonTextRoom(const QAbstractButton& button)
{
    QStyle::SubElement contents;
    if (qobject_cast<const QCheckBox*>(&button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&button))
        contents = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QPushButton*>(&button))
        contents = QStyle::SE_PushButtonContents;
    else
        return button.contentsRect().width();
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    option.state |= button.isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    return button.style()
        ->subElementRect(contents, &option, &button)
        .intersected(button.contentsRect())
        .width();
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
    QApplication::setFont(views::palette::applicationFont());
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

namespace {

// A long text (a whole document) is named by the stretch around its first Chinese character.
QString chineseExcerpt(const QString& text)
{
    constexpr int kLongest = 160;
    if (text.size() <= kLongest)
        return text;
    int first = 0;
    while (first < text.size() && !shell::containsCjk(text.mid(first, text[first].isHighSurrogate() ? 2 : 1)))
        ++first;
    const int start = std::max(0, first - kLongest / 4);
    return QStringLiteral("...") + text.mid(start, kLongest) + QStringLiteral("...");
}

} // namespace

TextFaults chineseTexts(const QWidget& window)
{
    TextFaults faults;
    for (const shell::ShownText& shown : shell::shownTexts(window)) {
        if (shell::containsCjk(shown.text) && shown.text != QString::fromUtf8("中文"))
            faults.push_back(widgetName(*shown.widget) + QLatin1Char(' ') + QLatin1String(shown.kind) +
                             QStringLiteral(": ") + quoted(chineseExcerpt(shown.text)));
    }
    return faults;
}

TextFaults clippedTexts(const QWidget& window)
{
    TextFaults faults;
    const auto& allowed = elidedOnPurpose();
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() != &window || !widget->isVisibleTo(&window))
            continue;
        int needed = 0;
        int available = widget->contentsRect().width();
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->text().trimmed().isEmpty())
                continue;
            if (label->wordWrap()) {
                const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                                  -label->margin(), -label->margin());
                const int depth = wrappedTextDepth(*label, room.width());
                if (depth > room.height())
                    faults.push_back(widgetName(*widget) + QStringLiteral(": ") + quoted(label->text()) +
                                     QStringLiteral(" needs %1 px down to its last line's middle, has %2 px")
                                         .arg(depth)
                                         .arg(room.height()));
                continue;
            }
            const bool skip = std::any_of(allowed.begin(), allowed.end(), [&](const auto& entry) {
                return entry.first == widgetName(*label);
            });
            if (skip)
                continue;
            text = label->text();
            needed = labelTextWidth(*label);
            available -= 2 * label->margin() + std::max(label->indent(), 0);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
            needed = buttonTextWidth(*button);
            available = buttonTextRoom(*button);
        } else {
            continue;
        }
        if (needed > available)
            faults.push_back(widgetName(*widget) + QStringLiteral(": ") + quoted(text) +
                             QStringLiteral(" needs %1 px, has %2 px").arg(needed).arg(available));
    }
    return faults;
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
    // Drawing into the image's rectangle scales a high-DPI grab back to the window's logical size:
    // at ratio 2, a 300x200 window is grabbed as 600x400 pixels.
    painter.drawPixmap(image.rect(), painted);
    return image;
}

} // namespace tools::gallery
