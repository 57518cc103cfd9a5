#include "InfomationWgt.h"

#include "Palette.h"
#include "PopupWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace views {

InfomationWgt::InfomationWgt(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_message(new QLabel(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    QWidget* inner = makeFrame(this, imagePath(QStringLiteral("remindFrame")));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(inner);

    m_message->setObjectName(QStringLiteral("labelMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(
        palette::styled(QStringLiteral("font-size:16px;font-family:@bodyFont;color:@text;")));
    auto* btnOk = makeButton(QStringLiteral("btnOk"), tr("OK"), inner);
    btnOk->setMinimumWidth(96);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(26, 20, 26, 26);
    layout->addWidget(makeTitleLabel(inner));
    layout->addWidget(m_message, 1);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void InfomationWgt::setText(const QString& text)
{
    m_message->setText(text);
    // A message longer than the design's box (English is) makes the box taller, never clipped.
    setFixedHeight(std::max(kHeight, m_message->parentWidget()->layout()->totalHeightForWidth(kWidth)));
}

QString InfomationWgt::text() const
{
    return m_message->text();
}

} // namespace views
