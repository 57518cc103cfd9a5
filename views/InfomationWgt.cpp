#include "InfomationWgt.h"

#include "Palette.h"
#include "PopupWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace views {

InfomationWgt::InfomationWgt(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_message(new QLabel(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(354, 195);
    QWidget* inner = makeFrame(this, imagePath(QStringLiteral("remindFrame")));
    inner->setGeometry(rect());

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
}

QString InfomationWgt::text() const
{
    return m_message->text();
}

} // namespace views
