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

namespace {

QLabel* picture(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap(QStringLiteral(":/TavrinLumo/Resources/Img/%1.png").arg(QLatin1String(name))));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

StartPageWgt::StartPageWgt(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartPageWgt"));
    setWindowTitle(QStringLiteral("Tavrin Lumo"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // The main window's face, so the start page turns into the main window without a jump.
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral(
        "QWidget#widgetInner{border-image:url(:/TavrinLumo/Resources/Img/backgroud.png);}"
        "QLabel{color:rgb(48, 49, 51);font-size:15px;}"
        "QLabel#labelSlogan{color:rgb(116, 116, 116);font-size:16px;}"
        "QLabel[feature=\"true\"]{font-size:15px;}"
        "QPushButton#btnAdult,QPushButton#btnStudent{background:rgb(75, 209, 235);color:white;border:none;"
        "border-radius:22px;font-size:17px;min-width:150px;min-height:44px;}"
        "QPushButton#btnAdult:hover{background:rgb(0, 145, 173);}"
        "QPushButton#btnStudent{background:rgb(255, 130, 50);}"
        "QPushButton#btnStudent:hover{background:rgb(235, 110, 30);}"
        "QPushButton#btnClose{border:none;border-image:url(:/TavrinLumo/Resources/Img/close.png);}"
        "QPushButton#btnClose:hover{border-image:url(:/TavrinLumo/Resources/Img/closeHover.png);}"
        "QProgressBar{border:none;border-radius:3px;background:rgb(230, 248, 252);}"
        "QProgressBar::chunk{border-radius:3px;background:rgb(75, 209, 235);}"));
    resize(867, 582);

    auto* inner = new QWidget(this);
    inner->setObjectName(QStringLiteral("widgetInner"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(inner);

    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(32, 26, 30, 40);
    auto* top = new QHBoxLayout;
    top->addWidget(picture("windowIcon", inner));
    top->addSpacing(8);
    top->addWidget(picture("englishName", inner));
    top->addStretch();
    auto* close = new QPushButton(inner);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setFixedSize(24, 24);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &StartPageWgt::onBtnClose);
    top->addWidget(close);
    layout->addLayout(top);

    layout->addStretch(1);
    layout->addWidget(picture("appIcon", inner));
    auto* slogan = new QLabel(QString::fromUtf8("陪你健康用电脑"), inner);
    slogan->setObjectName(QStringLiteral("labelSlogan"));
    slogan->setAlignment(Qt::AlignCenter);
    layout->addSpacing(8);
    layout->addWidget(slogan);
    layout->addStretch(1);

    auto* features = new QHBoxLayout;
    features->addStretch();
    const std::pair<const char*, const char*> items[] = {
        {"goodPosture", "引导正确坐姿"}, {"goodDistance", "限定合适距离"}, {"goodTime", "记录使用时长"}};
    for (const auto& [name, text] : items) {
        auto* column = new QVBoxLayout;
        column->setSpacing(10);
        column->addWidget(picture(name, inner));
        auto* caption = new QLabel(QString::fromUtf8(text), inner);
        caption->setProperty("feature", true);
        caption->setAlignment(Qt::AlignCenter);
        column->addWidget(caption);
        features->addLayout(column);
        features->addSpacing(56);
    }
    features->removeItem(features->itemAt(features->count() - 1));
    features->addStretch();
    layout->addLayout(features);
    layout->addStretch(1);

    m_firstRunArea = new QWidget(inner);
    auto* buttons = new QHBoxLayout(m_firstRunArea);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto* adult = new QPushButton(QString::fromUtf8("普通模式"), m_firstRunArea);
    adult->setObjectName(QStringLiteral("btnAdult"));
    adult->setToolTip(QString::fromUtf8("灵活提醒，低频打扰"));
    auto* student = new QPushButton(QString::fromUtf8("学生模式"), m_firstRunArea);
    student->setObjectName(QStringLiteral("btnStudent"));
    student->setToolTip(QString::fromUtf8("严格监督，趣味引导"));
    for (QPushButton* button : {adult, student})
        button->setCursor(Qt::PointingHandCursor);
    buttons->addStretch();
    buttons->addWidget(adult);
    buttons->addSpacing(24);
    buttons->addWidget(student);
    buttons->addStretch();
    connect(adult, &QPushButton::clicked, this, &StartPageWgt::onBtnAdult);
    connect(student, &QPushButton::clicked, this, &StartPageWgt::onBtnStudent);
    m_firstRunArea->hide();
    layout->addWidget(m_firstRunArea);

    // The splash's progress stands where the first run's buttons stand.
    m_progress = new QProgressBar(inner);
    m_progress->setFixedSize(360, 6);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void StartPageWgt::showFirstRunView()
{
    m_firstRunArea->show();
    m_progress->hide();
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
