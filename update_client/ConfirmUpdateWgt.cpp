#include "ConfirmUpdateWgt.h"

#include "PopupWindow.h"
#include "UpdateWindowFrame.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace update_client {

namespace {
const char* const kTextStyle = "font-size:14px;font-family:FZLanTingHeiS-R-GB;color:rgb(48, 49, 51);";
const char* const kPrimaryStyle =
    "QPushButton{border:none;border-radius:4px;background:rgb(0, 145, 173);color:white;font-size:12px;"
    "font-family:FZLanTingHeiS-R-GB;}QPushButton:hover{background:rgb(57, 209, 239);}";
} // namespace

ConfirmUpdateWgt::ConfirmUpdateWgt(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_message(new QLabel),
      m_btnOk(views::makeButton(QStringLiteral("btnOk"), tr("Install now"), nullptr)),
      m_btnCancel(views::makeButton(QStringLiteral("btnCancel"), tr("Later"), nullptr))
{
    setObjectName(QStringLiteral("ConfirmUpdateWgt"));
    setWindowTitle(tr("Update"));
    // It comes when a download ends, maybe while the user types elsewhere: on top, but it leaves
    // the keyboard where it is until the user turns to it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QWidget* inner = makeFramedWindow(this, kWidth);

    QWidget* titleBar = makeTitleBar(this, tr("Tavrin Lumo update available"));

    m_message->setObjectName(QStringLiteral("labelMessage"));
    m_message->setWordWrap(true);
    m_message->setMinimumHeight(44);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_message->setStyleSheet(QLatin1String(kTextStyle));

    m_btnOk->setStyleSheet(QLatin1String(kPrimaryStyle));
    for (QPushButton* button : {m_btnOk, m_btnCancel})
        button->setFixedSize(kButtonSize);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonGap);
    buttons->addStretch();
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnOk);

    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(26, 20, kMarginRight, kMarginBottom);
    layout->setSpacing(14);
    layout->addWidget(titleBar);
    layout->addWidget(m_message);
    layout->addLayout(buttons);

    connect(m_btnOk, &QPushButton::clicked, this, [this] {
        hide();
        emit sigOK();
    });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] {
        hide();
        emit sigCancel();
    });
}

void ConfirmUpdateWgt::showMode(int mode)
{
    m_message->setText(mode == 1 ? tr("A new version is available. Install it now? Tavrin Lumo will close "
                                      "while it updates.")
                                 : tr("The update has been downloaded. Tavrin Lumo will close to finish "
                                      "installing it."));
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
}

} // namespace update_client
