/*
 * Prepares the program's start: it picks the Qt platform plugin, writes the configuration versions
 * to the store and, on request, records the texts windows show. recordShownTexts installs an event
 * filter on the application; a window that comes up is walked by shownTexts, and the result is
 * appended to a file as tab-separated lines. choosePlatformPlugin takes effect only before the
 * application object is created, while recordShownTexts needs that object to exist.
 */
#include "StartUp.h"

#include "AppSettings.h"
#include "AppState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>

namespace shell {

bool choosePlatformPlugin()
{
    // A platform set from outside is kept as it is, without checking for a display.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // Qt tries the list in order: X11 first, which a Wayland session offers through XWayland,
        // then native Wayland.
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
        return true;
    }
    // False means that no display was found; with DISPLAY alone, Qt's own default applies.
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

void writeConfigGroup()
{
    using settings::Key;
    settings::SettingsStore store;
    // Written without reading the old values, so each call overwrites them.
    for (const Key key :
         {Key::ConfigAttentionVer, Key::ConfigDistanceVer, Key::ConfigPostureVer, Key::ConfigTimeVer})
        store.write(key, 1);
    store.write(Key::ConfigVersion, QString::fromLatin1(AppState::kProgramVersion));
}

namespace {

QString readableText(const QLabel& label)
{
    return showsRichText(label) ? QTextDocumentFragment::fromHtml(label.text()).toPlainText() : label.text();
}

void addTextsOf(const QWidget& widget, std::vector<ShownText>& texts)
{
    // Blank texts are dropped, but the others are stored untrimmed. The tests below are
    // independent, so one widget can add several entries.
    auto add = [&](const char* kind, const QString& text) {
        if (!text.trimmed().isEmpty())
            texts.push_back({&widget, kind, text});
    };
    if (widget.isWindow())
        add("title", widget.windowTitle());
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        add("label", readableText(*label));
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        add("button", button->text());
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) {
        for (int i = 0; i < combo->count(); ++i)
            add("item", combo->itemText(i));
    }
    if (const auto* tabs = qobject_cast<const QTabBar*>(&widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            add("tab", tabs->tabText(i));
    }
    // Takes the placeholder, not what the user typed.
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget))
        add("placeholder", edit->placeholderText());
    // Also covers QTextBrowser, which derives from QTextEdit, and so the agreement viewer's text.
    if (const auto* document = qobject_cast<const QTextEdit*>(&widget))
        add("document", document->toPlainText());
    if (const auto* menu = qobject_cast<const QMenu*>(&widget)) {
        for (const QAction* action : menu->actions()) {
            if (action->isVisible() && !action->isSeparator())
                add("menu item", action->text());
        }
    }
    add("tool tip", widget.toolTip());
    add("accessible name", widget.accessibleName());
}

void appendShownTexts(const QWidget& window, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    QByteArray lines;
    for (const ShownText& shown : shownTexts(window)) {
        QString text = shown.text;
        // Keeps each record on one line: window class, window name, widget name, kind, text.
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        lines += QStringList{QString::fromLatin1(window.metaObject()->className()), window.objectName(),
                             shown.widget->objectName(), QString::fromLatin1(shown.kind), text}
                     .join(QLatin1Char('\t'))
                     .toUtf8() +
                 '\n';
    }
    file.write(lines);
}

// Writes a window's texts once it has come up and settled.
class ShownTextRecorder : public QObject {
public:
    ShownTextRecorder(QString path, QObject* parent) : QObject(parent), m_path(std::move(path)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the events of every object in the GUI thread, so the widget check has to
        // come before the cast.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            QPointer<QWidget> widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) {
                // A zero timer runs once control is back in the event loop, after the show has
                // been handled. The window may be gone or hidden by then, hence the QPointer and
                // the second check.
                QTimer::singleShot(0, this, [this, widget] {
                    if (widget && widget->isVisible())
                        appendShownTexts(*widget, m_path);
                });
            }
        }
        return false;
    }

private:
    QString m_path;
};

} // namespace

bool showsRichText(const QLabel& label)
{
    // With AutoText the label decides by the same Qt test, so the answer matches what it draws.
    return label.textFormat() == Qt::RichText ||
           (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

std::vector<ShownText> shownTexts(const QWidget& window)
{
    std::vector<ShownText> texts;
    addTextsOf(window, texts);
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        // findChildren also returns the contents of child windows, which are recorded at their own
        // show. isVisibleTo leaves out parts that are hidden inside the window, such as an
        // unselected page.
        if (child->window() == &window && child->isVisibleTo(&window))
            addTextsOf(*child, texts);
    }
    return texts;
}

void recordShownTexts()
{
    const QString path = qEnvironmentVariable("TAVRIN_SHOWN_TEXTS");
    if (path.isEmpty() || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(
        new ShownTextRecorder(path, QCoreApplication::instance()));
}

} // namespace shell
