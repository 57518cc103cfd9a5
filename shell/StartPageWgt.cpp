#include "StartPageWgt.h"

#include "AppState.h"
#include "SettingsModel.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace shell {

StartPageWgt::StartPageWgt(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartPageWgt"));
    setWindowTitle(QStringLiteral("Tavrin Lumo"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setStyleSheet(QStringLiteral(
        "QWidget#StartPageWgt{background:white;}"
        "QLabel#labelProduct{font-size:34px;font-weight:bold;color:rgb(0, 145, 173);}"
        "QLabel{color:rgb(48, 49, 51);font-size:15px;}"
        "QPushButton#btnAdult,QPushButton#btnStudent{background:rgb(75, 209, 235);color:white;border:none;"
        "border-radius:22px;font-size:17px;min-width:150px;min-height:44px;}"
        "QPushButton#btnStudent{background:rgb(255, 130, 50);}"
        "QPushButton#btnClose{border:none;color:rgb(144, 147, 153);font-size:18px;}"
        "QProgressBar{border:none;background:rgb(235, 247, 250);}"
        "QProgressBar::chunk{background:rgb(75, 209, 235);}"));
    resize(640, 420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addStretch();
    auto* close = new QPushButton(QString::fromUtf8("✕"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &StartPageWgt::onBtnClose);
    top->addWidget(close);
    layout->addLayout(top);

    auto* product = new QLabel(QStringLiteral("Tavrin Lumo"), this);
    product->setObjectName(QStringLiteral("labelProduct"));
    product->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(product);
    auto* captions = new QLabel(QString::fromUtf8("引导正确坐姿 · 限定合适距离 · 记录使用时长"), this);
    captions->setAlignment(Qt::AlignCenter);
    layout->addWidget(captions);
    layout->addStretch(1);

    m_firstRunArea = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_firstRunArea);
    auto* adult = new QPushButton(QString::fromUtf8("普通模式"), m_firstRunArea);
    adult->setObjectName(QStringLiteral("btnAdult"));
    adult->setToolTip(QString::fromUtf8("灵活提醒，低频打扰"));
    auto* student = new QPushButton(QString::fromUtf8("学生模式"), m_firstRunArea);
    student->setObjectName(QStringLiteral("btnStudent"));
    student->setToolTip(QString::fromUtf8("严格监督，趣味引导"));
    buttons->addStretch();
    buttons->addWidget(adult);
    buttons->addSpacing(24);
    buttons->addWidget(student);
    buttons->addStretch();
    connect(adult, &QPushButton::clicked, this, &StartPageWgt::onBtnAdult);
    connect(student, &QPushButton::clicked, this, &StartPageWgt::onBtnStudent);
    m_firstRunArea->hide();
    layout->addWidget(m_firstRunArea);
    layout->addStretch(1);

    m_progress = new QProgressBar(this);
    m_progress->setFixedHeight(10);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void StartPageWgt::showFirstRunView()
{
    m_firstRunArea->show();
    show();
}

bool StartPageWgt::waitForFirstRunChoice()
{
    showFirstRunView();
    raise();
    activateWindow();
    appState().popupAnchor = geometry().topLeft();
    if (appState().firstRunChoiceMade)
        return true;
    QEventLoop loop;
    bool chosen = false;
    connect(this, &StartPageWgt::sigModeChosen, &loop, [&] {
        chosen = true;
        loop.quit();
    });
    connect(this, &StartPageWgt::sigExitRequested, &loop, &QEventLoop::quit);
    loop.exec();
    return chosen;
}

void StartPageWgt::setProgress(int value)
{
    m_progress->setValue(value);
}

void StartPageWgt::choose(bool adult)
{
    settings::settingsModel().adultMode = adult;
    appState().firstRunChoiceMade = true;
    emit sigModeChosen();
}

void StartPageWgt::onBtnAdult()
{
    choose(true);
}

void StartPageWgt::onBtnStudent()
{
    choose(false);
}

void StartPageWgt::onBtnClose()
{
    close();
}

void StartPageWgt::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_exitOnClose)
        emit sigExitRequested();
}

} // namespace shell
