#include "SettingsPanel.h"

#include "KeyboardFocus.h"
#include "Palette.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

namespace shell {

const char* const kListBoxStyle = R"(
QComboBox { border: 1px solid @inputBorder; border-radius: 4px; padding: 2px 8px; min-height: 22px;
    background: white; color: @text; font-size: 13px; }
QComboBox::drop-down { border: none; width: 22px; }
QComboBox::down-arrow { image: url(:/TavrinLumo/Resources/Img/comboArrow.png); width: 10px; height: 6px; }
QComboBox:disabled { color: @disabled; background: @field; }
QComboBox QAbstractItemView { border: 1px solid @inputBorder; selection-background-color: @highlight;
    selection-color: @brand; outline: none; }
)";

namespace {

const char* const kPanelStyle = R"(
QWidget#widgetPanelCard { background: white; border: 1px solid @inputBorder; border-radius: 10px; }
QCheckBox { color: @text; font-size: 14px; spacing: 8px; font-family: @uiFont; }
QCheckBox::indicator { width: 16px; height: 16px; border: 1px solid @disabled; border-radius: 3px;
    background: white; }
QCheckBox::indicator:checked { background: @brandLight; border-color: @brandLight;
    image: url(:/TavrinLumo/Resources/Img/checkMark.png); }
QPushButton[link="true"] { border: none; background: transparent; color: @brand; font-size: 14px;
    text-align: left; padding: 2px 0; font-family: @uiFont; }
QPushButton[link="true"]:hover { color: @brandLight; text-decoration: underline; }
)";

} // namespace

SettingsPanel::SettingsPanel(const QString& objectName, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(views::palette::styled(kPanelStyle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("widgetPanelCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(card);
    m_body = new QVBoxLayout(card);
    m_body->setContentsMargins(20, 16, 20, 16);
    m_body->setSpacing(12);
}

QCheckBox* SettingsPanel::addCheckBox(const QString& objectName, const QString& text, bool checked)
{
    // Starts as a child of the panel; adding it to the card's layout makes the card its parent.
    auto* box = new QCheckBox(text, this);
    box->setObjectName(objectName);
    box->setChecked(checked);
    box->setCursor(Qt::PointingHandCursor);
    m_body->addWidget(box);
    return box;
}

QPushButton* SettingsPanel::addLink(const QString& objectName, const QString& text)
{
    auto* link = new QPushButton(text, this);
    link->setObjectName(objectName);
    link->setProperty("link", true);
    link->setCursor(Qt::PointingHandCursor);
    m_body->addWidget(link);
    return link;
}

void SettingsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    views::enableKeyboard(this);
    // The keyboard goes on inside the panel at its first control.
    if (QWidget* first = nextInFocusChain(); first && first != this && isAncestorOf(first))
        first->setFocus(Qt::OtherFocusReason);
}

void SettingsPanel::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the panel; the page behind keeps the focus on the panel's button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event also comes when the window gains activation, so isActiveWindow() tells the two
    // apart.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        hide();
}

} // namespace shell
