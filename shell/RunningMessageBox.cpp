#include "RunningMessageBox.h"

#include "AnalysisContext.h"
#include "SettingsModel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

RunningMessageBox::RunningMessageBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RunningMessageBox"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(354, 195);

    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("widgetInner"));
    frame->setGeometry(rect());
    frame->setStyleSheet(QStringLiteral(
        "QWidget#widgetInner{background:white;border:1px solid rgb(220, 236, 240);border-radius:10px;"
        "border-image:url(:/TavrinLumo/Resources/Img/remindFrame.png);}"
        "QLabel#labelText{font-size:15px;color:rgb(48, 49, 51);}"
        "QPushButton#btnKnow{background:rgb(75, 209, 235);color:white;border:none;border-radius:15px;"
        "min-width:96px;min-height:30px;font-size:14px;}"
        "QPushButton#btnNotShowAgain{background:white;color:rgb(0, 145, 173);border:1px solid rgb(75, 209, "
        "235);"
        "border-radius:15px;min-width:96px;min-height:30px;font-size:14px;}"
        "QPushButton#btnClose{border:none;color:rgb(144, 147, 153);font-size:16px;}"));

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 10, 14, 18);
    auto* top = new QHBoxLayout;
    m_cameraIcon = new QLabel(frame);
    m_cameraIcon->setObjectName(QStringLiteral("labelCamera"));
    const QPixmap camera(QStringLiteral(":/TavrinLumo/Resources/Img/camera.png"));
    if (camera.isNull())
        m_cameraIcon->setText(QString::fromUtf8("●"));
    else
        m_cameraIcon->setPixmap(camera);
    m_cameraIcon->setStyleSheet(QStringLiteral("color:rgb(255, 130, 50);"));
    auto* close = new QPushButton(QString::fromUtf8("✕"), frame);
    close->setObjectName(QStringLiteral("btnClose"));
    top->addWidget(m_cameraIcon);
    top->addStretch();
    top->addWidget(close);
    layout->addLayout(top);

    m_text = new QLabel(frame);
    m_text->setObjectName(QStringLiteral("labelText"));
    m_text->setWordWrap(true);
    layout->addWidget(m_text, 1);

    auto* buttons = new QHBoxLayout;
    auto* know = new QPushButton(QString::fromUtf8("知道了"), frame);
    know->setObjectName(QStringLiteral("btnKnow"));
    auto* notAgain = new QPushButton(QString::fromUtf8("不再提醒"), frame);
    notAgain->setObjectName(QStringLiteral("btnNotShowAgain"));
    buttons->addStretch();
    buttons->addWidget(notAgain);
    buttons->addSpacing(10);
    buttons->addWidget(know);
    layout->addLayout(buttons);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.width() - 5 - width(), available.height() - 5 - height());
    }
    m_hideTimer = new QTimer(this);
    m_hideTimer->setInterval(kHideMs);
    connect(m_hideTimer, &QTimer::timeout, this, &RunningMessageBox::onHideTimeout);
    connect(close, &QPushButton::clicked, this, &RunningMessageBox::onBtnCloseClicked);
    connect(know, &QPushButton::clicked, this, &RunningMessageBox::onBtnCloseClicked);
    connect(notAgain, &QPushButton::clicked, this, &RunningMessageBox::onBtnNotShowAgain);
}

void RunningMessageBox::showMode(int mode)
{
    m_mode = mode;
    const bool cameraOpen = monitor::analysisContext().cameraOpen;
    if (mode == 1)
        m_text->setText(tr("Tavrin Lumo will keep running on the backstage."));
    else if (cameraOpen)
        m_text->setText(tr("The camera is turned on, Tavrin Lumo is taking care of your health."));
    else
        m_text->setText(tr("Tavrin Lumo is taking care of your health."));
    m_cameraIcon->setVisible(cameraOpen);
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
    const bool closeHint = m_mode == 1;
    (closeHint ? model.canCloseHintShow : model.canAutoRunHintShow) = false;
    QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo"))
        .setValue(closeHint ? QStringLiteral("canCloseHintShow") : QStringLiteral("canAutoRunHintShow"),
                  false);
}

} // namespace shell
