#include "UpdateWindowFrame.h"

#include "PopupWindow.h"

#include <QVBoxLayout>
#include <QWidget>

namespace update_client {

QWidget* makeFramedWindow(QWidget* window, int width)
{
    window->setAttribute(Qt::WA_TranslucentBackground);
    auto* inner = new QWidget(window);
    inner->setFixedWidth(width);
    inner->setObjectName(QStringLiteral("widgetInner"));
    inner->setAttribute(Qt::WA_StyledBackground);
    inner->setStyleSheet(
        views::frameStyle(inner->objectName(), views::imagePath(QStringLiteral("remindFrame"))));
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(inner);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    return inner;
}

} // namespace update_client
