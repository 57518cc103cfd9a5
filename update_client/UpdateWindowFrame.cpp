/*
 * Builds the outer parts the update windows share: a translucent window around a fixed-width
 * framed widget, and a title row that drags the window. The row is returned without a parent, so
 * the caller must add it to a layout to have it shown and owned.
 */
#include "UpdateWindowFrame.h"

#include "PopupWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace update_client {

QWidget* makeFramedWindow(QWidget* window, int width)
{
    window->setAttribute(Qt::WA_TranslucentBackground);
    QWidget* inner = views::makeFrame(window, views::imagePath(QStringLiteral("remindFrame")));
    inner->setFixedWidth(width);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(inner);
    // Pins the window to its layout's size hint: it follows its content, and a caller's resize()
    // has no lasting effect.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    return inner;
}

QWidget* makeTitleBar(QWidget* window, const QString& title)
{
    auto* titleBar = new QWidget;
    titleBar->setObjectName(QStringLiteral("widgetTitle"));
    auto* icon = new QLabel;
    const QPixmap iconPicture(views::imagePath(QStringLiteral("windowIcon")));
    icon->setPixmap(iconPicture.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setVisible(!iconPicture.isNull());
    // The product's name keeps the pop-ups' two-colour word mark; the rest of the title follows it.
    auto* name = views::makeTitleLabel(nullptr, false);
    const QString brand = QStringLiteral("Tavrin Lumo");
    // A title of the brand plus " Update" keeps the label's preset text and appends " Update";
    // only text from the title is escaped.
    name->setText(title.startsWith(brand) ? name->text() + title.mid(brand.size()).toHtmlEscaped()
                                          : title.toHtmlEscaped());
    auto* row = new QHBoxLayout(titleBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(icon);
    row->addWidget(name);
    row->addStretch();
    auto* dragger = new views::WindowDragger(window);
    for (QWidget* handle : {titleBar, static_cast<QWidget*>(icon), static_cast<QWidget*>(name)})
        dragger->watch(handle);
    return titleBar;
}

} // namespace update_client
