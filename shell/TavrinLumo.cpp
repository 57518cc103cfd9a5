/*
 * Runs the main window: the title bar, the home page with its four statistics tabs, the settings
 * page, and their links to the camera engine, the feature switches, the tray and the message port.
 * The constructor creates the program's objects and hands the window to LumoApp; the widgets exist
 * only after buildWindow. Figures flow from the engine's records through refreshTodayPage and
 * refreshStatisticsPages into the pages. Pages request feature changes from FeatureSwitches, whose
 * sigChanged brings the result back. Closing the window only hides or minimises it until
 * m_quitting is set.
 */
#include "TavrinLumo.h"

#include "AdultPostureGuide.h"
#include "AnalysisContext.h"
#include "AppState.h"
#include "CameraFieldOfView.h"
#include "CameraInUseNotice.h"
#include "CameraOpenFailedWgt.h"
#include "DayStatisticWgt.h"
#include "EngineHost.h"
#include "FeatureSwitches.h"
#include "KeyboardFocus.h"
#include "MainView.h"
#include "MoreDaysWgt.h"
#include "NewGuideWgt.h"
#include "Palette.h"
#include "ProgramParts.h"
#include "QuikoraMessages.h"
#include "RequestAuthorityWgt.h"
#include "RunningMessageBox.h"
#include "SettingPage.h"
#include "SettingsModel.h"
#include "StartPageWgt.h"
#include "TavrinLumoTray.h"
#include "UsageTracker.h"
#include "VersionManager.h"
#include "WindowMessages.h"
#include "WindowPort.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

namespace shell {
namespace {

// Start commands run from the event loop this long after runStartCommands, not inside it.
constexpr int kSwitchCommandDelayMs = 300;
// How long the first click on the tray icon shows the splash before the main window comes.
constexpr int kSplashMs = 1000;

// The window face (backgroud.png) is a white card inside a 12 px shadow margin with a pale band
// on top that carries the title bar; pictures are used at the size they are drawn.
constexpr int kShadowMargin = 12;
// Includes the shadow margin on all sides: 867 - 24 = 843 px by 582 - 24 = 558 px remain for
// content, and below the 56 px title bar the pages get 502 px.
constexpr QSize kWindowSize(867, 582);
constexpr int kTitleBarHeight = 56;
// The tab width and the font size below are repeated as numbers in the style sheet's leftWidget
// rules; fitTabs measures with these constants, so both places must change together.
constexpr int kTabWidth = 96;        // tabNormal.png and its kin
// 96 px for a tab plus the left column's 16 px margin on either side.
constexpr int kTabColumnWidth = 128; // the tabs with their margins
constexpr int kTabPadding = 16;      // beside a tab's text
constexpr int kTabFontPixels = 14;   // "font-size" of the tabs in the style sheet

// Rules find their widgets by object name or by dynamic property (card, caption, accent), so
// renaming an object in the code below makes it lose its look without an error. The words with @
// are not Qt syntax; the text has to pass through palette::styled before it is set.
const char* const kStyleSheet = R"(
QWidget#widgetInner { border-image: url(:/TavrinLumo/Resources/Img/backgroud.png); }
QWidget#widgetTitleBar, QWidget#pageHome, QWidget#rightWidget, QStackedWidget { background: transparent; }
QWidget#widgetTitleBar QPushButton { border: none; min-width: 24px; max-width: 24px;
    min-height: 24px; max-height: 24px; }
QPushButton#btnPostureGuide { border-image: url(:/TavrinLumo/Resources/Img/guideIcon.png); }
QPushButton#btnPostureGuide:hover { border-image: url(:/TavrinLumo/Resources/Img/guideIconHover.png); }
QPushButton#btnSettings { border-image: url(:/TavrinLumo/Resources/Img/setting.png); }
QPushButton#btnSettings:hover { border-image: url(:/TavrinLumo/Resources/Img/settingHover.png); }
QPushButton#btnMini { border-image: url(:/TavrinLumo/Resources/Img/minimize.png); }
QPushButton#btnMini:hover { border-image: url(:/TavrinLumo/Resources/Img/minimizeHover.png); }
QPushButton#btnClose { border-image: url(:/TavrinLumo/Resources/Img/close.png); }
QPushButton#btnClose:hover { border-image: url(:/TavrinLumo/Resources/Img/closeHover.png); }
QWidget#leftWidget { background: transparent; border-right: 1px solid @border; }
QWidget#leftWidget QPushButton { min-width: 96px; max-width: 96px; min-height: 32px; max-height: 32px;
    border: none; color: @textSoft; font-size: 14px;
    border-image: url(:/TavrinLumo/Resources/Img/tabNormal.png); }
QWidget#leftWidget QPushButton:hover { color: @brand;
    border-image: url(:/TavrinLumo/Resources/Img/tabHover.png); }
QWidget#leftWidget QPushButton:checked { color: white; font-weight: bold;
    border-image: url(:/TavrinLumo/Resources/Img/tabChecked.png); }
QWidget[card="true"] { background: white; border: 1px solid @border; border-radius: 10px; }
QLabel[caption="true"] { color: @caption; font-size: 13px; }
QLabel[cardTitle="true"] { color: @text; font-size: 15px; }
QLabel[bigNumber="true"] { color: @brand; font-size: 34px; font-weight: bold; }
QLabel#labelHeadline { color: @text; font-size: 15px; }
QPushButton[accent="true"] { background: @accent; color: white; border: none;
    border-radius: 14px; padding: 6px 18px; font-size: 14px; }
QLabel#labelSettingsTitle { color: @text; font-size: 20px; font-weight: bold; }
QLabel#labelCameraState { color: @caption; font-size: 13px; }
)";

// The label gets the picture's size in logical pixels: 48 px at a device pixel ratio of 2 take up
// 24. A picture that cannot be loaded gives a label of size zero.
QLabel* pictureLabel(const QString& objectName, const QString& picture, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    const QPixmap pixmap(picture);
    label->setPixmap(pixmap);
    label->setFixedSize(pixmap.size() / pixmap.devicePixelRatio());
    return label;
}

// The tabs and their column grow together where a tab's text, bold when checked, needs more
// than the design's width (longer texts, wider desktop fonts).
void fitTabs(QWidget* column, const QList<QAbstractButton*>& tabs)
{
    int widest = 0;
    for (QAbstractButton* tab : tabs) {
        // The style sheet's font, without polishing the window before it is built.
        QFont bold = tab->font();
        // Measured in bold, the widest state of a tab, so that checking one never cuts its text.
        bold.setPixelSize(kTabFontPixels);
        bold.setBold(true);
        widest = std::max(widest, QFontMetrics(bold).horizontalAdvance(tab->text()) + kTabPadding);
    }
    // A text of up to 80 px fits with its padding, and the style sheet's width stays in force.
    if (widest <= kTabWidth)
        return;
    // A widget's own style sheet wins over the window's, but only for these two properties;
    // colours and pictures still come from the window. A text of 110 px makes each tab 126 px wide
    // and the column below 128 + 126 - 96 = 158 px.
    for (QAbstractButton* tab : tabs)
        tab->setStyleSheet(QStringLiteral("min-width: %1px; max-width: %1px;").arg(widest));
    column->setFixedWidth(kTabColumnWidth + widest - kTabWidth);
}

// Sets no size and no picture: both come from the style sheet, by the title bar's rule and by the
// object name.
QPushButton* titleButton(const QString& objectName, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QIcon appIcon()
{
    return QIcon(QStringLiteral(":/TavrinLumo/Resources/Img/appIcon.png"));
}

} // namespace

// Each object here needs the one before it: the switches, then the program parts built on them,
// then LumoApp built on the parts. No page and no tray icon exists yet; buildWindow creates them.
TavrinLumo::TavrinLumo(StartPageWgt* startPage, bool showWindow, QWidget* parent)
    : QMainWindow(parent), m_startPage(startPage), m_showWindow(showWindow)
{
    // 1. The window itself and the screens it may move between.
    setWindowTitle(QString::fromLatin1(kMainWindowName));
    // Without a frame the desktop offers no title bar, so createTitleBar supplies the buttons and
    // eventFilter the dragging.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::NoDropShadowWindowHint);
    setWindowOpacity(1.0);
    // Lets the desktop show through the shadow margin around the card.
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(views::palette::styled(kStyleSheet));
    setWindowIcon(appIcon());
    // A change of scale on any screen restarts the program. Screens plugged in later get the same
    // connection in onScreenAdded.
    for (QScreen* screen : QGuiApplication::screens())
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, &TavrinLumo::onLogicalDPIChanged);
    m_screen = QGuiApplication::primaryScreen();
    // Stays the reference for applyScaleAdjustment. Without a screen it is 0, which gives a ratio
    // of 0 there and so no resizing.
    m_initialDpi = m_screen ? m_screen->logicalDotsPerInch() : 0;
    connect(qApp, &QGuiApplication::screenAdded, this, &TavrinLumo::onScreenAdded);

    // The program under the window, then its start-up in order.
    m_switches = new FeatureSwitches(settings::settingsModel(), this);
    // Passed as a function, so the switches read the camera's state when they ask and not as it
    // was here.
    m_switches->setCameraOpenQuery([] { return monitor::analysisContext().cameraOpen.load(); });
    // An empty data directory gives an empty path; joined blindly it would become "/record.json"
    // in the root of the file system.
    m_parts = std::make_unique<ProgramParts>(*m_switches,
                                             appState().dataDirectory.isEmpty()
                                                 ? QString()
                                                 : appState().dataDirectory + QStringLiteral("/record.json"),
                                             this);
    m_engine = &m_parts->engine();
    m_versionManager = m_parts->versionManager();
    // Connected before start, so a result that arrives during start-up is not missed.
    connect(m_engine, &EngineHost::SigModelInit, this, &TavrinLumo::onSigModelInitDone);
    m_app = new LumoApp(*m_parts, settings::settingsModel(), this);
    // Comes last because start receives the window itself, and calls back into it need the members
    // set above.
    m_app->start(*this, m_showWindow);
}

// After onExitAppAction this is a second call of LumoApp::quit; when the window is destroyed in
// another way it is the first.
TavrinLumo::~TavrinLumo()
{
    m_app->quit();
}

PowerProcessor* TavrinLumo::powerProcessor() const
{
    return m_parts->powerProcessor();
}

ScreenManager* TavrinLumo::screenManager() const
{
    return m_parts->screenManager();
}

// The order matters: setupUi creates the pages and buttons that the connect steps dereference.
// createTrayIcon also supplies the menu that the title bar's context menu opens and the icon that
// closing and quitting use.
void TavrinLumo::buildWindow()
{
    // The distance needs the built-in camera's field of view; a camera plugged in later keeps it.
    monitor::findCameraFieldOfView();
    setupUi();
    createTrayIcon();
    connectPages();
    connectEngine();
    connectProgramParts();
    if (m_screen)
        connect(m_screen, &QScreen::logicalDotsPerInchChanged, this,
                &TavrinLumo::onLogicalDotsPerInchChanged);
}

void TavrinLumo::refreshSettingsPage()
{
    m_settingPage->refresh();
}

// Needs the result of askCameraOnFirstRun: when the camera may not be used, the feature command is
// answered at once with a refusal and no timer is started. The timers are kept in members so that
// closeWindows can stop a command that is still waiting.
void TavrinLumo::runStartCommands()
{
    if (appState().startedBySwitch)
        onQuikoraGetAllSettings();
    if (appState().openSettingsCommand != 0) {
        m_openSettingsTimer = new QTimer(this);
        m_openSettingsTimer->setSingleShot(true);
        connect(m_openSettingsTimer, &QTimer::timeout, this, &TavrinLumo::onTimerOpenSetUIFirstRun);
        m_openSettingsTimer->start(kSwitchCommandDelayMs);
    }
    if (appState().hideWinCommand != 0) {
        if (m_cameraUsable) {
            m_hideWinTimer = new QTimer(this);
            m_hideWinTimer->setSingleShot(true);
            connect(m_hideWinTimer, &QTimer::timeout, this, &TavrinLumo::onTimerHideWinFeature);
            m_hideWinTimer->start(kSwitchCommandDelayMs);
        } else {
            m_quikora.postResult(quikora::kResultCameraRefused);
        }
    }
}

// The port carries the same name as the window title. If it cannot be opened, the program goes on
// without it and only stderr tells.
void TavrinLumo::openPort()
{
    m_port = new WindowPort(this);
    // Connected before open, so no message can arrive unheard.
    connect(m_port, &WindowPort::sigMessage, this, &TavrinLumo::onPortMessage);
    QString error;
    if (!m_port->open(QString::fromLatin1(kMainWindowName), &error))
        std::fprintf(stderr, "TavrinLumo: no message port: %s\n", qPrintable(error));
}

void TavrinLumo::exitFromQuitSignal()
{
    onExitAppAction();
}

void TavrinLumo::connectProgramParts()
{
    ProgramParts* parts = m_parts.get();
    // Any change of a switch sends the whole status out again, by the same slot that answers a
    // start by switch.
    connect(parts, &ProgramParts::sigSwitchStatusChanged, this, &TavrinLumo::onQuikoraGetAllSettings);
    connect(parts, &ProgramParts::sigScreenCountChanged, this, &TavrinLumo::onScreenCountChanged);
    connect(m_settingPage, &SettingPage::sigSnoozePluginChanged, parts, &ProgramParts::onSnoozePluginChanged);
    connect(m_settingPage, &SettingPage::sigSnoozeExMonitorChanged, parts,
            &ProgramParts::onSnoozeExMonitorChanged);
    using update_client::VersionManager;
    // A signal connected to a signal: the settings page passes the news on as its own. The user's
    // click comes back to the version manager through the last connection here.
    connect(m_versionManager, &VersionManager::sigNewVersionDownloded, m_settingPage,
            &SettingPage::sigNewVersionDownloded);
    // An exit asked for by the version manager takes the same way as the tray's exit action.
    connect(m_versionManager, &VersionManager::sigExit, this, &TavrinLumo::onExitAppAction);
    connect(m_settingPage, &SettingPage::sigUpdateBtnClicked, m_versionManager,
            &VersionManager::onUpdateBtnClicked);
}

// Nests two stacks: the outer one swaps the home and settings pages below the title bar, the inner
// one in createHomePage swaps the statistics pages.
void TavrinLumo::setupUi()
{
    auto* inner = new QWidget(this);
    inner->setObjectName(QStringLiteral("widgetInner"));
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    layout->setSpacing(0);
    layout->addWidget(createTitleBar());

    m_stackedWidgetMain = new QStackedWidget(inner);
    m_stackedWidgetMain->setObjectName(QStringLiteral("stackedWidgetMain"));
    m_pageHome = createHomePage();
    m_stackedWidgetMain->addWidget(m_pageHome);
    m_settingPage = new SettingPage(*m_switches, m_stackedWidgetMain);
    m_settingPage->setObjectName(QStringLiteral("pageSettings"));
    // 867 - 2 * 12 = 843 px, the width inside the shadow margin.
    m_settingPage->fitToWidth(kWindowSize.width() - 2 * kShadowMargin);
    m_stackedWidgetMain->addWidget(m_settingPage);
    m_stackedWidgetMain->setCurrentWidget(m_pageHome);
    layout->addWidget(m_stackedWidgetMain, 1);
    setCentralWidget(inner);
    // By now the title bar and both pages are children of the window.
    views::enableKeyboard(this);
    // The face is drawn for this size.
    resize(kWindowSize);
}

QWidget* TavrinLumo::createTitleBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widgetTitleBar"));
    bar->setFixedHeight(kTitleBarHeight);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(20, 0, 18, 0);
    layout->setSpacing(8);
    layout->addWidget(pictureLabel(QStringLiteral("labelIcon"),
                                   QStringLiteral(":/TavrinLumo/Resources/Img/windowIcon.png"), bar));
    layout->addWidget(pictureLabel(QStringLiteral("labelEnglishName"),
                                   QStringLiteral(":/TavrinLumo/Resources/Img/englishName.png"), bar));
    // An empty label that takes all the width the buttons leave. It is the handle for dragging the
    // window, so its events go through eventFilter.
    m_labelTitle = new QLabel(bar);
    m_labelTitle->setObjectName(QStringLiteral("labelTitle"));
    m_labelTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_labelTitle->setMinimumHeight(40);
    m_labelTitle->installEventFilter(this);
    layout->addWidget(m_labelTitle, 1);

    auto* qr = titleButton(QStringLiteral("btnQR"), QString(), bar);
    qr->hide();
    auto* guide = titleButton(QStringLiteral("btnPostureGuide"), tr("Posture guide"), bar);
    m_btnSettings = titleButton(QStringLiteral("btnSettings"), tr("Settings: turn on more features"), bar);
    auto* mini = titleButton(QStringLiteral("btnMini"), tr("Minimize"), bar);
    auto* close = titleButton(QStringLiteral("btnClose"), tr("Run in the background"), bar);
    // The order of this list is the order on screen, from left to right.
    for (QPushButton* button : {qr, guide, m_btnSettings, mini, close}) {
        layout->addSpacing(6);
        layout->addWidget(button);
    }
    connect(guide, &QPushButton::clicked, this, &TavrinLumo::onBtnPostureGuideClicked);
    connect(m_btnSettings, &QPushButton::clicked, this, &TavrinLumo::onBtnSettingsClicked);
    connect(mini, &QPushButton::clicked, this, &TavrinLumo::onBtnMiniClicked);
    connect(close, &QPushButton::clicked, this, &TavrinLumo::onBtnCloseClicked);
    return bar;
}

QWidget* TavrinLumo::createHomePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageHome"));
    auto* layout = new QHBoxLayout(page);
    // Clear of the card's rounded bottom corners.
    layout->setContentsMargins(0, 0, 0, 14);
    layout->setSpacing(0);

    auto* left = new QWidget(page);
    left->setObjectName(QStringLiteral("leftWidget"));
    // Has the widget paint its style sheet box, here the line at its right edge.
    left->setAttribute(Qt::WA_StyledBackground);
    left->setFixedWidth(kTabColumnWidth);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(16, 20, 16, 20);
    leftLayout->setSpacing(14);
    m_dayButtons = new QButtonGroup(this);
    m_dayButtons->setExclusive(true);
    // The position in this table becomes the button id, and the id is also the page's index in
    // m_stackedWidget. A new tab therefore needs its page at the same place in the list below, and
    // the fixed lookups button(0) here and button(3) in createNewGuide must still fit.
    const std::pair<const char*, QString> tabs[] = {{"btnToday", tr("Today")},
                                                    {"btnYesterday", tr("Yesterday")},
                                                    {"btnPast7Days", tr("Past 7 days")},
                                                    {"btnPast30Days", tr("Past 30 days")}};
    int id = 0;
    for (const auto& [name, text] : tabs) {
        auto* button = new QPushButton(text, left);
        button->setObjectName(QLatin1String(name));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        m_dayButtons->addButton(button, id++);
        leftLayout->addWidget(button);
    }
    leftLayout->addStretch();
    // Comes after the loop, since the texts are read from the buttons in the group.
    fitTabs(left, m_dayButtons->buttons());
    m_btnToday = static_cast<QPushButton*>(m_dayButtons->button(0));
    layout->addWidget(left);

    auto* right = new QWidget(page);
    right->setObjectName(QStringLiteral("rightWidget"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_stackedWidget = new QStackedWidget(right);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    m_todayPage = new views::DayStatisticWgt(m_stackedWidget);
    m_todayPage->setObjectName(QStringLiteral("pageToday"));
    m_yesterdayPage = new views::DayStatisticWgt(m_stackedWidget);
    m_yesterdayPage->setObjectName(QStringLiteral("pageYesterday"));
    m_yesterdayPage->setYesterday(true);
    m_past7Page = new views::MoreDaysWgt(m_stackedWidget);
    m_past7Page->setObjectName(QStringLiteral("pagePast7Days"));
    m_past7Page->setMode(views::MoreDaysWgt::Past7Days);
    m_past30Page = new views::MoreDaysWgt(m_stackedWidget);
    m_past30Page->setObjectName(QStringLiteral("pagePast30Days"));
    m_past30Page->setMode(views::MoreDaysWgt::Past30Days);
    // The list type is spelled out because the pages have two different classes, from which no
    // common type would be deduced.
    for (QWidget* dayPage :
         std::initializer_list<QWidget*>{m_todayPage, m_yesterdayPage, m_past7Page, m_past30Page})
        m_stackedWidget->addWidget(dayPage);
    rightLayout->addWidget(m_stackedWidget);
    layout->addWidget(right, 1);

    m_stackedWidget->setCurrentIndex(0);
    m_btnToday->setChecked(true);
    // Connected after the first tab is checked, so building the page does not run UpdateStackPage.
    connect(m_dayButtons, QOverload<int, bool>::of(&QButtonGroup::idToggled), this,
            &TavrinLumo::UpdateStackPage);
    return page;
}

// Needs the engine's reminders and the switches, both created in the constructor. The icon and the
// menu come from m_tray; the window only keeps pointers to them.
void TavrinLumo::createTrayIcon()
{
    m_tray = new TavrinLumoTray(*m_switches, m_engine->controller().reminders(), this);
    m_trayIcon = m_tray->icon();
    m_trayMenu = m_tray->menu();
    connect(m_tray->showAction(), &QAction::triggered, this, &TavrinLumo::onShowMainAction);
    connect(m_tray->exitAction(), &QAction::triggered, this, &TavrinLumo::onExitAppAction);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &TavrinLumo::onActivatedSysTrayIcon);
    m_trayIcon->setVisible(true);
}

// Serves both the day pages and the posture guide, which only need signals of the same names. The
// request goes to the switches and not back to the page: the page learns of the change through
// sigChanged, in the same way as for changes made elsewhere.
template <typename Page> void TavrinLumo::connectFeatureRequests(Page* page)
{
    FeatureSwitches* switches = m_switches;
    connect(page, &Page::sigEnableDistance, switches,
            [switches](bool on) { switches->setFeature(Feature::Distance, on); });
    connect(page, &Page::sigEnablePosture, switches,
            [switches](bool on) { switches->setFeature(Feature::Posture, on); });
}

void TavrinLumo::connectPages()
{
    SettingPage* page = m_settingPage;
    connect(page, &SettingPage::backBtnClicked, this, &TavrinLumo::onBackBtnClicked);
    // Opening and reopening end in the same engine slot, so the engine is not told which of the
    // two was asked for.
    connect(m_switches, &FeatureSwitches::sigOpenCamera, m_engine, &EngineHost::onSigOpenCamera);
    connect(m_switches, &FeatureSwitches::sigReOpenCamera, m_engine, &EngineHost::onSigOpenCamera);
    connect(m_switches, &FeatureSwitches::sigCloseCamera, m_engine, &EngineHost::onSigCloseCamera);
    connect(page, &SettingPage::sigPauseForOtherCameraUseChanged, &m_engine->controller().cameraShare(),
            &monitor::CameraShareGuard::onSettingChanged);
    // Spreads a change to those who show or use it, wherever it came from: a page, the settings or
    // a command. Posture is the one feature here that the controller must hear of as well.
    // Attention is listed although nothing follows, so that a compiler can warn about a feature
    // missing from the switch.
    connect(m_switches, &FeatureSwitches::sigChanged, this, [this](Feature feature, bool on) {
        switch (feature) {
        case Feature::Rest:
            m_todayPage->onTimeCalculateEnableChanged(on);
            break;
        case Feature::Distance:
            m_todayPage->onDistanceCalculateEnableChanged(on);
            break;
        case Feature::Posture:
            m_todayPage->onPostureCalculateEnableChanged(on);
            m_engine->controller().onPostureCalculateEnableChanged(on);
            break;
        case Feature::Attention:
            break;
        }
    });
    // Both day pages can open detail windows and ask for features; the pages for 7 and 30 days
    // need no connection here.
    for (views::DayStatisticWgt* day : {m_todayPage, m_yesterdayPage}) {
        // The cross of a detail window closes that window, not the program: the home page is back.
        connect(day, &views::DayStatisticWgt::sigCloseDetailPage, this, [this] { onSigShowMainWin(true); });
        connect(day, &views::DayStatisticWgt::sigShowMainWin, this, &TavrinLumo::onSigShowMainWin);
        connectFeatureRequests(day);
    }
}

void TavrinLumo::connectEngine()
{
    connect(m_engine, &EngineHost::sigCameraOpened, this, &TavrinLumo::onCameraOpened);
    connect(m_engine, &EngineHost::sigCameraOpenFailed, this, &TavrinLumo::onCameraOpenFailed);
    connect(m_engine, &EngineHost::sigCameraInUseNotice, this, [this] {
        // Created the first time it is needed and reused afterwards; as a child of the window it
        // is deleted with it.
        if (!m_cameraInUseNotice)
            m_cameraInUseNotice = new CameraInUseNotice(this);
        m_cameraInUseNotice->showNotice();
    });
    monitor::MonitorController* controller = &m_engine->controller();
    // Skipped while another tab is checked; UpdateStackPage catches up when the user returns to
    // the today tab.
    connect(controller, &monitor::MonitorController::sigTodayStatisticsChanged, this, [this] {
        if (m_btnToday->isChecked())
            refreshTodayPage();
    });
    connect(controller, &monitor::MonitorController::sigRecordsLoaded, this,
            &TavrinLumo::refreshStatisticsPages);
}

// The answer is returned and also kept, since runStartCommands later decides by it whether a
// feature command can run.
bool TavrinLumo::askCameraOnFirstRun()
{
    m_cameraUsable = RequestAuthorityWgt::ask(m_startPage);
    return m_cameraUsable;
}

void TavrinLumo::showFirstRunGuides()
{
    if (m_showWindow) {
        if (m_startPage)
            m_startPage->hide();
        // While the guides run, onShowMainAction must not bring up the main window over them; this
        // flag sends it to the detail windows instead. A hidden start skips the guides altogether.
        views::mainView().active = false;
        runFirstRunGuides();
        views::mainView().active = true;
    }
}

// With a camera feature active the hint is put off until onCameraOpened; otherwise it is shown
// right away. The box is created without a parent, so closeWindows has to delete it.
void TavrinLumo::showHiddenStartHint()
{
    if (!m_runningMessageBox)
        m_runningMessageBox = new RunningMessageBox;
    if (settings::settingsModel().active.anyCameraFeature())
        m_hintOnCameraOpen = true;
    else
        m_runningMessageBox->showMode(0);
}

// The statistics are brought up to date before todayRecord is taken. The day before is counted
// from that record's own date, so the two days stay neighbours around midnight as well.
void TavrinLumo::refreshTodayPage()
{
    monitor::MonitorController& controller = m_engine->controller();
    controller.refreshTodayStatistics();
    const monitor::DayRecord today = controller.todayRecord();
    monitor::DayRecord previous;
    m_engine->records().get(today.date.addDays(-1), previous);
    m_todayPage->setRecords(today, previous);
    m_todayPage->setContinuousWorkMinutes(m_engine->workTime().continuousMinutes());
    m_todayPage->refresh();
}

// Takes the current day from the work time and counts back from it: on the 15th the yesterday page
// shows the 14th and compares it with the 13th.
void TavrinLumo::refreshStatisticsPages()
{
    refreshTodayPage();
    const monitor::RecordStore& records = m_engine->records();
    const QDate today = m_engine->workTime().currentDay();
    monitor::DayRecord yesterday;
    monitor::DayRecord dayBefore;
    records.get(today.addDays(-1), yesterday);
    records.get(today.addDays(-2), dayBefore);
    m_yesterdayPage->setRecords(yesterday, dayBefore);
    m_yesterdayPage->refresh();
    // The second argument is the span the first one is compared with.
    m_past7Page->update(records.days(7, 0), records.days(14, 7));
    // The 30-day page has nothing to compare with.
    m_past30Page->update(records.days(30, 0), {});
}

// Navigation.

void TavrinLumo::UpdateStackPage(int id, bool checked)
{
    // A change of tab arrives as two calls, one for the tab switched off and one for the tab
    // switched on; only the latter selects a page.
    if (checked)
        m_stackedWidget->setCurrentIndex(id);
    if (m_btnToday->isChecked())
        refreshTodayPage();
}

// The settings button makes no sense while its page is in front, so it is hidden; onBackBtnClicked
// and onShowMainAction bring it back. showNormal also restores a hidden or minimised window, which
// a command may find.
void TavrinLumo::showSettingsPage()
{
    m_settingPage->refresh();
    m_btnSettings->hide();
    m_stackedWidgetMain->setCurrentWidget(m_settingPage);
    showNormal();
    raise();
    activateWindow();
}

void TavrinLumo::onBtnSettingsClicked()
{
    showSettingsPage();
}

// The today page may have missed changes of the settings, so it is filled again on the way back.
void TavrinLumo::onBackBtnClicked()
{
    m_btnSettings->show();
    m_stackedWidgetMain->setCurrentWidget(m_pageHome);
    if (m_btnToday->isChecked())
        refreshTodayPage();
}

void TavrinLumo::onBtnMiniClicked()
{
    showMinimized();
}

// Returns the window to the anchor that dragging keeps up to date, after showing it.
void TavrinLumo::onSigShowMainWin(bool visible)
{
    setVisible(visible);
    if (visible)
        move(views::mainView().popupAnchor);
}

void TavrinLumo::onBtnPostureGuideClicked()
{
    UsageTracker::instance().trackSwitch(QStringLiteral("PostureGuide"), true, QStringLiteral("Button"),
                                         QStringLiteral("Clicked"));
    // The answer is stored either way. After a refusal the main window simply stays, since it is
    // hidden only further down.
    if (!settings::settingsModel().cameraEnabled) {
        const bool allowed = RequestAuthorityWgt::ask(this, tr("Turn on"));
        m_switches->storeCameraEnabled(allowed);
        if (!allowed)
            return;
    }
    hide();
    showPostureGuide(false);
}

void TavrinLumo::showPostureGuide(bool firstRunUse)
{
    // The engine is put into guide mode before the guide window appears; onBackFromPostureGuide
    // and runPostureGuideFirstRun end that mode again.
    m_engine->openPostureGuide();
    // Creates the guide on the first call, so the lines below can rely on m_postureGuide.
    InitAdultPostureConnects(firstRunUse);
    m_postureGuide->prepare(firstRunUse);
    m_postureGuide->show();
    m_postureGuide->raise();
    m_postureGuide->activateWindow();
}

void TavrinLumo::onBackFromPostureGuide()
{
    m_engine->closePostureGuide();
    show();
    move(views::mainView().popupAnchor);
    raise();
    activateWindow();
}

void TavrinLumo::onPostureGuidePageFinished()
{
    // Tells runPostureGuideFirstRun that the guide was passed, even if that happened before it
    // began to wait.
    m_postureGuideFinished = true;
}

// Called each time the guide opens, but works only once: connecting again would run every slot
// twice per signal. The constructor thus sees firstRunUse of the first opening alone, and prepare
// passes on the value for each later one.
void TavrinLumo::InitAdultPostureConnects(bool firstRunUse)
{
    if (m_postureGuide)
        return;
    m_postureGuide = new views::AdultPostureGuide(firstRunUse, this);
    views::AdultPostureGuide* guide = m_postureGuide;
    connect(guide, &views::AdultPostureGuide::sigNext, this, &TavrinLumo::onPostureGuidePageFinished);
    connect(guide, &views::AdultPostureGuide::sigBack, this, &TavrinLumo::onBackFromPostureGuide);
    connectFeatureRequests(guide);
    // The guide is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards.
    connect(m_switches, &FeatureSwitches::sigChanged, guide, [guide](Feature feature, bool on) {
        if (feature == Feature::Distance)
            guide->onDistanceCalculateEnableChanged(on);
        else if (feature == Feature::Posture)
            guide->onPostureCalculateEnableChanged(on);
    });
    connect(m_engine, &EngineHost::sigCameraOpened, guide, &views::AdultPostureGuide::onCameraOpened);
    connect(&m_engine->controller(), &monitor::MonitorController::sigPostureGuideResult, guide,
            &views::AdultPostureGuide::showResult);
}

// Hiding, closing, showing.

bool TavrinLumo::systemTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TavrinLumo::onBtnCloseClicked()
{
    // Without a tray a hidden window could never come back: minimise instead.
    if (!systemTrayAvailable()) {
        showMinimized();
        return;
    }
    hide();
    // The tray icon is now the user's way back to the window, so it is made visible every time.
    m_trayIcon->setVisible(true);
    if (settings::settingsModel().canCloseHintShow) {
        if (!m_runningMessageBox)
            m_runningMessageBox = new RunningMessageBox;
        m_runningMessageBox->showMode(1);
    }
}

// Turns every request to close, also one from the desktop, into the close button's action. Only
// onExitAppAction and onLogicalDPIChanged set m_quitting and so let the window really close.
void TavrinLumo::closeEvent(QCloseEvent* event)
{
    if (m_quitting) {
        event->accept();
        return;
    }
    event->ignore();
    onBtnCloseClicked();
}

void TavrinLumo::onShowMainAction()
{
    // The loop stops at the first page that could raise a detail window. If neither has one open,
    // as during the first-run guides, the call does nothing.
    if (!views::mainView().active) {
        // A detail window of a day page stands in for the main window.
        for (views::DayStatisticWgt* day : {m_todayPage, m_yesterdayPage})
            if (day->raiseOpenDetailWindow())
                break;
        return;
    }
    // Calling the window up leads to the home page, even if the settings were in front when it was
    // hidden.
    if (m_stackedWidgetMain->currentWidget() == m_settingPage) {
        m_btnSettings->show();
        m_stackedWidgetMain->setCurrentWidget(m_pageHome);
    }
    showNormal();
    raise();
    activateWindow();
}

void TavrinLumo::onActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    // Reacts to a plain click only; a double click, a middle click or the context menu request
    // ends here.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    // Only the first click takes the detour over the splash; later ones open the window at once.
    if (!m_firstTrayClick) {
        onShowMainAction();
        return;
    }
    m_firstTrayClick = false;
    auto* splash = new StartPageWgt;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->setExitOnClose(false);
    splash->setProgress(0);
    splash->show();
    splash->raise();
    splash->activateWindow();
    // The window is the timer's context, so the callback is dropped if the window is destroyed
    // within that second.
    QTimer::singleShot(kSplashMs, this, [this, splash] {
        splash->close();
        onShowMainAction();
    });
}

// m_quitting is set before LumoApp shuts down, so that a close event arriving meanwhile is
// accepted and not turned into hiding. QCoreApplication::exit only tells the event loop to return;
// the code after this call still runs.
void TavrinLumo::onExitAppAction()
{
    m_trayIcon->hide();
    m_quitting = true;
    hide();
    m_app->quit();
    QCoreApplication::exit(0);
}

void TavrinLumo::onQuitRequested()
{
    onExitAppAction();
}

// Stops waiting commands first, so that none runs during the shutdown. The hint box and the camera
// notice have no parent and must be deleted here, while the guide is a child of the window and
// only needs hiding. A timer is null when its command was not given. Resetting the box pointer
// makes a second call harmless, as quit can be reached twice.
void TavrinLumo::closeWindows()
{
    for (QTimer* timer : {m_hideWinTimer, m_openSettingsTimer})
        if (timer)
            timer->stop();
    delete m_runningMessageBox;
    m_runningMessageBox = nullptr;
    delete m_cameraOpenFailed.data();
    if (m_postureGuide)
        m_postureGuide->hide();
}

// modelsReady becomes true on both paths, but after a failure only once the user has closed the
// box.
void TavrinLumo::onSigModelInitDone(bool ok)
{
    if (ok) {
        monitor::analysisContext().modelsReady = true;
        return;
    }
    // Modal without a nested event loop, so start-up and the engine go on underneath.
    m_modelInitFailedBox =
        new QMessageBox(QMessageBox::Critical, tr("Error"),
                        tr("Initialization failed. Distance, posture and attention reminders are "
                           "unavailable for now."),
                        QMessageBox::Ok, this);
    m_modelInitFailedBox->setObjectName(QStringLiteral("modelInitFailedBox"));
    m_modelInitFailedBox->setDefaultButton(static_cast<QPushButton*>(nullptr));
    m_modelInitFailedBox->setWindowModality(Qt::ApplicationModal);
    m_modelInitFailedBox->setAttribute(Qt::WA_DeleteOnClose);
    // The box deletes itself on closing, so the member is cleared here as well.
    connect(m_modelInitFailedBox, &QMessageBox::finished, this, [this] {
        monitor::analysisContext().modelsReady = true;
        m_modelInitFailedBox = nullptr;
    });
    m_modelInitFailedBox->open();
}

// Takes back, place by place, what onCameraOpenFailed marked: the notice, the settings page and
// the tray. The today page is told last.
void TavrinLumo::onCameraOpened()
{
    if (m_cameraOpenFailed)
        m_cameraOpenFailed->onCameraOpened();
    m_settingPage->setCameraAvailable(true);
    m_tray->setCameraFailed(false);
    m_todayPage->onCameraOpened();
    // Once per start: the camera service may restart and open the camera again.
    if (m_hintOnCameraOpen && m_runningMessageBox) {
        m_hintOnCameraOpen = false;
        m_runningMessageBox->showMode(0);
    }
}

void TavrinLumo::onCameraOpenFailed()
{
    showCameraOpenFailedNotice();
    m_settingPage->setCameraAvailable(false);
    m_tray->setCameraFailed(true);
    m_todayPage->refresh(); // its tooltips name the camera failure
}

void TavrinLumo::onPrepareForSleep(bool sleeping)
{
    m_engine->onPrepareForSleep(sleeping);
}

// Screens and scale.

bool TavrinLumo::eventFilter(QObject* watched, QEvent* event)
{
    // Only the title label is watched. Apart from the context menu, its events also go on to the
    // base class after being handled.
    if (watched != m_labelTitle)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            m_lastMousePos = mouse->globalPos();
        }
        break;
    }
    case QEvent::MouseMove: {
        // A move counts only after a left press on the label.
        if (!m_dragging)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Moves by the distance since the last event: a window at (100, 100) with the mouse going
        // from (500, 300) to (512, 295) lands at (112, 95).
        move(pos() + mouse->globalPos() - m_lastMousePos);
        // onSigShowMainWin and onBackFromPostureGuide put the window back at this point.
        views::mainView().popupAnchor = geometry().topLeft();
        m_lastMousePos = mouse->globalPos();
        // There is no window handle until the native window exists.
        QScreen* current = windowHandle() ? windowHandle()->screen() : nullptr;
        // Remembering the new screen makes the adjustment run once per crossing and not on every
        // further move.
        if (QGuiApplication::screens().size() > 1 && current && current != m_screen) {
            applyScaleAdjustment();
            m_screen = current;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    case QEvent::ContextMenu:
        // Where no tray exists this is the way to the tray's actions.
        m_trayMenu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        // The event ends here, so no other context menu can follow.
        return true;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Enlarges the window on a screen with fewer dots per inch than the first: from 144 to 96 the
// ratio is 1.5, and 867 x 582 becomes 1300 x 873, as the cast cuts off the fraction. With a ratio
// of 1 or less the size stays as it is. The check for 0 guards the division.
void TavrinLumo::applyScaleAdjustment()
{
    QScreen* current = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    const qreal dpi = current ? current->logicalDotsPerInch() : 0;
    if (dpi == 0)
        return;
    const qreal ratio = m_initialDpi / dpi;
    if (ratio > 1.0)
        resize(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
}

void TavrinLumo::onLogicalDotsPerInchChanged(qreal)
{
    std::printf("onLogicalDotsPerInchChanged\n");
    std::fflush(stdout);
    applyScaleAdjustment();
}

// Follows the steps of onExitAppAction, with a restart in place of the plain quit, so the new
// scale is met by a freshly built window.
void TavrinLumo::onLogicalDPIChanged(qreal)
{
    hide();
    m_trayIcon->hide();
    m_quitting = true;
    m_app->restart();
    QCoreApplication::exit(0);
}

void TavrinLumo::setSingleInstance(SingleInstance* instance)
{
    m_parts->setSingleInstance(instance);
}

void TavrinLumo::onScreenAdded(QScreen* screen)
{
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &TavrinLumo::onLogicalDPIChanged);
}

void TavrinLumo::onScreenCountChanged(int count)
{
    // The number itself is not used. A settings page that is not in front needs no refresh,
    // because showSettingsPage does that on opening.
    Q_UNUSED(count)
    if (m_stackedWidgetMain->currentWidget() == m_settingPage)
        m_settingPage->refresh();
}

// Commands.

void TavrinLumo::onPortMessage(const platform::PortMessage& message)
{
    // One message is the window's own and brings it to the front; all others go to the command
    // handler, which gets the message number and wParam.
    if (message.message == kShowTavrinLumoWindow)
        onShowMainAction();
    else
        m_quikora.handleMessage(message.message, message.wParam);
}

void TavrinLumo::onTimerOpenSetUIFirstRun()
{
    // Any other value, 4 for example, opens nothing and posts no result.
    const int command = appState().openSettingsCommand;
    if (command != 1 && command != 2 && command != 16 && command != 32)
        return;
    showSettingsPage();
    m_quikora.postResult(quikora::kResultDone);
}

void TavrinLumo::onTimerHideWinFeature()
{
    // The command line's feature command runs the path of the hot-key utility's.
    m_quikora.handleMessage(quikora::kMsgFeatureCommand,
                            static_cast<std::uint64_t>(appState().hideWinCommand));
}

void TavrinLumo::onQuikoraGetAllSettings()
{
    m_quikora.postStatus();
}

// What the hot-key utility's commands act on.

bool TavrinLumo::askCameraPermission()
{
    // The answer is stored on both outcomes, so a refusal is remembered like a consent.
    const bool allowed = RequestAuthorityWgt::ask(this);
    m_switches->storeCameraEnabled(allowed);
    return allowed;
}

void TavrinLumo::setSettingsSwitch(QuikoraFeature feature, bool on)
{
    // The same call that the pages' requests end in, so a command updates the pages through
    // sigChanged just as a click does.
    m_switches->setFeature(feature, on);
}

void TavrinLumo::clearPostureHistory()
{
    m_engine->controller().resetPostureWindow();
}

void TavrinLumo::selectModeItem(int index)
{
    m_settingPage->selectMode(index);
}

void TavrinLumo::openSettingsPage()
{
    showSettingsPage();
}

// Pieces that arrive with the rest of the program.

void TavrinLumo::showCameraOpenFailedNotice()
{
    // Created on the first failure and reused for later ones.
    if (!m_cameraOpenFailed)
        m_cameraOpenFailed = new views::CameraOpenFailedWgt;
    m_cameraOpenFailed->noticeFailure();
}

void TavrinLumo::runFirstRunGuides()
{
    // The posture guide in its first-run mode, then the new-user guide, each waited for.
    if (settings::settingsModel().cameraEnabled)
        runPostureGuideFirstRun();
    // The guide lives until the end of this function, which leaves the loop when the guide reports
    // its end. The nested loop keeps timers and signals going meanwhile.
    std::unique_ptr<NewGuideWgt> guide = createNewGuide();
    QEventLoop loop;
    connect(guide.get(), &NewGuideWgt::sigNewGuidePageFinished, &loop, &QEventLoop::quit);
    guide->show();
    loop.exec();
}

// Takes a picture of the real window filled with sample data and works out where the guide's
// targets lie in it. The live settings and figures are put back before the function returns.
std::unique_ptr<NewGuideWgt> TavrinLumo::createNewGuide()
{
    // A day of good habits against a fair day before, shown by the today page itself.
    monitor::DayRecord sample;
    sample.date = QDate::currentDate();
    // 4 * 60 + 41 = 281. The good and bad times below stand at 5400 to 600, a share of 90 percent
    // good; the day before has 4800 to 1200, or 80 percent, so the page shows an improvement.
    sample.workTime = 4 * 60 + 41;
    sample.distanceGoodTime = 90 * 60;
    sample.distanceBadTime = 10 * 60;
    sample.postureGoodTime = 90 * 60;
    sample.postureBadTime = 10 * 60;
    monitor::DayRecord dayBefore = sample;
    dayBefore.date = sample.date.addDays(-1);
    dayBefore.distanceGoodTime = dayBefore.postureGoodTime = 80 * 60;
    dayBefore.distanceBadTime = dayBefore.postureBadTime = 20 * 60;

    // Both stacks must show the today page, since grab pictures whatever is in front.
    m_stackedWidgetMain->setCurrentWidget(m_pageHome);
    m_stackedWidget->setCurrentWidget(m_todayPage);
    // The sample shows every card as a user who allowed the camera sees it, also after a refusal
    // left them off: the picture is of the program, not of today.
    settings::ModeProfile& active = settings::settingsModel().active;
    // The switches are changed in memory only and set back right after the picture is taken. No
    // code between the two may return early, or the user's profile would stay altered.
    const settings::ModeProfile live = active;
    active.restCalculateEnabled = active.distanceCalculateEnabled = active.postureCalculateEnabled = true;
    m_todayPage->setRecords(sample, dayBefore);
    m_todayPage->refresh();
    // Laid out as on screen even while the window is not shown yet.
    ensurePolished();
    // Delivers the pending layout requests and no other events, so grab sees the final positions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPixmap picture = grab();
    active = live;

    NewGuideWgt::Targets targets;
    // Gives a place in window coordinates, which are also the picture's, since grab starts at the
    // window's top left corner. A widget that is not found gives an empty rectangle.
    auto place = [this](const QWidget* widget) {
        return widget ? QRect(widget->mapTo(this, QPoint(0, 0)), widget->size()) : QRect();
    };
    targets.distanceCard = place(m_todayPage->findChild<QWidget*>(QStringLiteral("stackDistance")));
    targets.postureCard = place(m_todayPage->findChild<QWidget*>(QStringLiteral("stackPosture")));
    if (auto* guide = findChild<QPushButton*>(QStringLiteral("btnPostureGuide")))
        targets.guideButton = place(guide);
    targets.settingsButton = place(m_btnSettings);
    // The tab column under its last tab is free.
    if (auto* tabs = findChild<QWidget*>(QStringLiteral("leftWidget"))) {
        const QRect column = place(tabs);
        // Button 3 is the last tab. With its bottom at 257 and the column's at 555, the free area
        // reaches from 297 to 531.
        const QRect lastTab = place(m_dayButtons->button(3));
        targets.buttonArea = QRect(QPoint(lastTab.left(), lastTab.bottom() + 40),
                                   QPoint(lastTab.right(), column.bottom() - 24));
    }
    // Replaces the sample records with the real ones, now that the live profile is back in force.
    refreshTodayPage();
    return std::make_unique<NewGuideWgt>(picture, targets);
}

void TavrinLumo::runPostureGuideFirstRun()
{
    // Cleared before the guide is shown, as the flag may still be set from an earlier pass.
    m_postureGuideFinished = false;
    showPostureGuide(true);
    // The first-run flow goes on only once the user passed the guide.
    QEventLoop wait;
    // The same signal also sets m_postureGuideFinished through onPostureGuidePageFinished. The
    // queued call reaches the loop only when events are processed.
    const QMetaObject::Connection passed = connect(m_postureGuide, &views::AdultPostureGuide::sigNext, &wait,
                                                   &QEventLoop::quit, Qt::QueuedConnection);
    // A quit before exec would have no effect, so if the guide was passed already, waiting would
    // not end; the flag skips it.
    if (!m_postureGuideFinished)
        wait.exec();
    disconnect(passed);
    // Passing the guide does not end the engine's guide mode by itself; in the window's code only
    // the way back does, so it is done here.
    m_engine->closePostureGuide();
}

} // namespace shell
