/*
 * Shows a small notice that the program is running and hides it again by itself. The constructor
 * builds the card once and places it; showMode then chooses the text, starts the hide timer and
 * shows it, and can be called again on the same object. The timer, the cross and "Got it" merely
 * hide the notice, while "Don't show again" also clears a flag in the model and in the settings
 * store. Which flag that is depends on the mode remembered by the last showMode.
 */
#include "RunningMessageBox.h"

#include "AnalysisContext.h"
#include "Palette.h"
#include "PopupWindow.h"
#include "SettingsModel.h"
#include "SettingsStore.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

RunningMessageBox::RunningMessageBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RunningMessageBox"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating); // it comes by itself: the keyboard stays where it is
    setFixedSize(354, 195);

    // The look of the other pop-ups: frame picture, title and cross, message, buttons at the right.
    QWidget* frame = views::makeFrame(this, views::imagePath(QStringLiteral("remindFrame")));
    frame->setGeometry(rect());

    // makeCardColumn hands back the cross through this pointer, which is connected further down.
    QPushButton* close = nullptr;
    QVBoxLayout* layout = views::makeCardColumn(frame, &close);

    auto* message = new QHBoxLayout;
    message->setSpacing(10);
    m_cameraIcon = new QLabel(frame);
    m_cameraIcon->setObjectName(QStringLiteral("labelCamera"));
    m_cameraIcon->setPixmap(QPixmap(views::imagePath(QStringLiteral("camera"))));
    m_cameraIcon->setAlignment(Qt::AlignCenter);
    m_text = new QLabel(frame);
    m_text->setObjectName(QStringLiteral("labelText"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->setStyleSheet(
        views::palette::styled(QStringLiteral("font-size:15px;font-family:@bodyFont;color:@text;")));
    message->addWidget(m_cameraIcon);
    message->addWidget(m_text, 1);
    layout->addLayout(message, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton* notAgain =
        views::makeButton(QStringLiteral("btnNotShowAgain"), tr("Don't show again"), frame);
    QPushButton* know = views::makeButton(QStringLiteral("btnKnow"), tr("Got it"), frame);
    buttons->addStretch();
    buttons->addWidget(notAgain);
    buttons->addWidget(know);
    layout->addLayout(buttons);

    // Needs the fixed size set above, as size() goes into the calculation. It is done once here
    // and not repeated by showMode.
    move(views::primaryScreenBottomRight(size()));
    m_hideTimer = new QTimer(this);
    // The timer is not single-shot, so each handler that hides the box also stops it.
    m_hideTimer->setInterval(kHideMs);
    connect(m_hideTimer, &QTimer::timeout, this, &RunningMessageBox::onHideTimeout);
    connect(close, &QPushButton::clicked, this, &RunningMessageBox::onBtnCloseClicked);
    connect(know, &QPushButton::clicked, this, &RunningMessageBox::onBtnCloseClicked);
    connect(notAgain, &QPushButton::clicked, this, &RunningMessageBox::onBtnNotShowAgain);
}

// Mode 1 is the notice about running in the background; any other value gives the health text,
// worded by whether the camera is open. The "show again" flags are not looked at here, so checking
// them is up to the caller.
void RunningMessageBox::showMode(int mode)
{
    m_mode = mode;
    const bool cameraOpen = monitor::analysisContext().cameraOpen;
    if (mode == 1)
        m_text->setText(tr("Tavrin Lumo keeps running in the background."));
    else if (cameraOpen)
        m_text->setText(tr("The camera is on. Tavrin Lumo is looking after your health."));
    else
        m_text->setText(tr("Tavrin Lumo is looking after your health."));
    // Follows the camera alone, so the icon can appear beside the mode 1 text too.
    m_cameraIcon->setVisible(cameraOpen);
    // Starting a running timer restarts it, so a second call gives the notice its full time again.
    m_hideTimer->start();
    show();
}

void RunningMessageBox::onHideTimeout()
{
    m_hideTimer->stop();
    hide();
}

void RunningMessageBox::onBtnCloseClicked()
{
    hide();
    m_hideTimer->stop();
}

void RunningMessageBox::onBtnNotShowAgain()
{
    m_hideTimer->stop();
    hide();
    settings::SettingsModel& model = settings::settingsModel();
    // Uses the same split as showMode: mode 1 clears the close hint, any other mode the auto-run
    // hint.
    const bool closeHint = m_mode == 1;
    (closeHint ? model.canCloseHintShow : model.canAutoRunHintShow) = false;
    // The model serves the running program and the store keeps the choice; changing only one would
    // leave the two disagreeing.
    settings::SettingsStore().write(
        closeHint ? settings::Key::CanCloseHintShow : settings::Key::CanAutoRunHintShow, false);
}

} // namespace shell
