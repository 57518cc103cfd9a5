/*
 * Builds the start page, which serves both as the first-run choice and as a splash with a progress
 * bar. The constructor creates the controls of both views, works out the day counter and hides the
 * first-run controls when the store says that run is done. waitForFirstRunChoice shows them again
 * and blocks in a nested event loop until a mode is chosen or the page asks to exit. Ticking the
 * agreement enables the mode buttons, and choose() puts the answer into the settings model and
 * appState before its signal ends the loop. The agreement viewers are separate windows, created on
 * demand and deleted after they hide.
 */
#include "StartPageWgt.h"

#include "AppSettings.h"
#include "AppState.h"
#include "KeyboardFocus.h"
#include "MainView.h"
#include "Palette.h"
#include "PopupWindow.h"
#include "PrivacyPolicy.h"
#include "SettingsModel.h"
#include "SoftwareLicenseWgt.h"
#include "UsageTracker.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

namespace shell {

namespace {

// Includes the shadow margin on each side, so the visible card is 867 - 24 = 843 by 582 - 24 = 558
// pixels.
constexpr QSize kPageSize(867, 582);
// The face (backgroud.png) is a card inside a 12 px shadow margin.
constexpr int kShadowMargin = 12;
// Twice the 5px corner radius of the progress bar in the style sheet, which makes its ends round;
// change the two together.
constexpr int kProgressHeight = 10;

// The constructor fills in @tipSlice and leaves the other @ names to palette::styled. The rules
// match object names and the dynamic properties tip, link and inSentence set in the code below, so
// renaming one there silently drops its style.
const char* const kStyleSheet = R"(
QWidget#widgetInner { border-image: url(:/TavrinLumo/Resources/Img/backgroud.png); }
QLabel { color: @text; font-size: 15px; }
QLabel#labelDay { color: @muted; font-size: 16px; }
QLabel[tip="true"] { border-image: url(:/TavrinLumo/Resources/Img/tip.png) 0 @tipSlice 0 @tipSlice stretch stretch;
    border-width: 0 26px; color: @brand; font-size: 13px; padding: 0 0 2px 0; }
QPushButton#btnAdult, QPushButton#btnStudent { background: @brandLight; color: white; border: none;
    border-radius: 22px; font-size: 17px; min-width: 150px; min-height: 44px; }
QPushButton#btnAdult:hover, QPushButton#btnAdult:focus { background: @brand; }
QPushButton#btnStudent { background: @accent; }
QPushButton#btnStudent:hover, QPushButton#btnStudent:focus { background: @accentDeep; }
QPushButton#btnAdult:disabled, QPushButton#btnStudent:disabled { background: @buttonDisabled; }
QPushButton[link="true"] { border: none; background: transparent; color: @brand; font-size: 13px;
    padding: 0 2px; }
QPushButton[link="true"]:hover { text-decoration: underline; }
QPushButton[inSentence="true"] { padding: 0; }
QCheckBox, QLabel#labelAgreementWords { color: @textSoft; font-size: 13px; spacing: 6px; }
QCheckBox::indicator { width: 14px; height: 14px; image: url(:/TavrinLumo/Resources/Img/checkBoxUnchecked.png); }
QCheckBox::indicator:checked { image: url(:/TavrinLumo/Resources/Img/checkBoxChecked.png); }
QCheckBox:focus { color: @text; }
QPushButton#btnClose { border: none; border-image: url(:/TavrinLumo/Resources/Img/close.png); }
QPushButton#btnClose:hover { border-image: url(:/TavrinLumo/Resources/Img/closeHover.png); }
QProgressBar { border: none; border-radius: 5px; background: @highlight; }
QProgressBar::chunk { border-radius: 5px; background: @brandLight; }
)";

// A name without a matching resource gives a null pixmap, so the label is simply empty and nothing
// reports it.
QLabel* picture(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap(QStringLiteral(":/TavrinLumo/Resources/Img/%1.png").arg(QLatin1String(name))));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* linkButton(const char* objectName, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setProperty("link", true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Words of the agreement sentence between its links, in the check box's font; as wide as their
// advance, so the spaces around them stay.
QLabel* sentenceWords(const QString& words, QWidget* parent)
{
    auto* label = new QLabel(words, parent);
    label->setObjectName(QStringLiteral("labelAgreementWords"));
    // The 13px font comes from the style sheet and arrives only when the label is polished;
    // without this call the next line would measure the default font. It relies on the object name
    // being set and on the page having its style sheet before the first-run area is built.
    label->ensurePolished();
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(words));
    return label;
}

} // namespace

// The date is read once, at construction: a page left open past midnight keeps its day number.
StartPageWgt::StartPageWgt(QWidget* parent) : StartPageWgt(QDate::currentDate(), parent) {}

StartPageWgt::StartPageWgt(const QDate& today, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartPageWgt"));
    setWindowTitle(QString::fromLatin1(AppState::kWindowTitle));
    setWindowIcon(views::programIcon());
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // The main window's face, so the start page turns into the main window without a jump.
    setAttribute(Qt::WA_TranslucentBackground);
    // The tip's ends are cut in the picture's own pixels, and above scale 1 Qt loads its @2x
    // picture: cut at the same logical place, or the dot runs into the text.
    const int pictureScale = qApp->devicePixelRatio() > 1.0 ? 2 : 1;
    // Above scale 1 the slice becomes 26 * 2 = 52 picture pixels, while the border width in the
    // sheet stays at 26 logical pixels.
    setStyleSheet(
        views::palette::styled(QString::fromLatin1(kStyleSheet)
                                   .replace(QLatin1String("@tipSlice"), QString::number(26 * pictureScale))));
    setFixedSize(kPageSize);

    m_inner = new QWidget(this);
    m_inner->setObjectName(QStringLiteral("widgetInner"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_inner);

    auto* layout = new QVBoxLayout(m_inner);
    layout->setContentsMargins(32, 26, 30, 40);
    m_dragArea = new QWidget(m_inner);
    m_dragArea->setObjectName(QStringLiteral("widgetTitle"));
    // Dragging is handled in eventFilter. Presses on the two pictures get there too, because a
    // plain picture label ignores them and they pass to the parent; the close button keeps its
    // own.
    m_dragArea->installEventFilter(this);
    auto* top = new QHBoxLayout(m_dragArea);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(picture("windowIcon", m_dragArea));
    top->addSpacing(8);
    top->addWidget(picture("englishName", m_dragArea));
    top->addStretch();
    auto* close = new QPushButton(m_dragArea);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setFixedSize(24, 24);
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(tr("Close", "window button"));
    connect(close, &QPushButton::clicked, this, &StartPageWgt::onBtnClose);
    top->addWidget(close);
    layout->addWidget(m_dragArea);

    layout->addStretch(1);
    layout->addWidget(picture("appIcon", m_inner));
    m_dayLabel = new QLabel(m_inner);
    m_dayLabel->setObjectName(QStringLiteral("labelDay"));
    m_dayLabel->setAlignment(Qt::AlignCenter);
    layout->addSpacing(8);
    layout->addWidget(m_dayLabel);
    layout->addStretch(1);

    auto* features = new QHBoxLayout;
    features->addStretch();
    const std::pair<const char*, QString> items[] = {{"goodPosture", tr("Guides your posture")},
                                                     {"goodDistance", tr("Keeps a healthy distance")},
                                                     {"goodTime", tr("Records your screen time")}};
    for (const auto& [name, text] : items) {
        auto* column = new QVBoxLayout;
        column->setSpacing(10);
        column->addWidget(picture(name, m_inner));
        auto* caption = new QLabel(text, m_inner);
        caption->setAlignment(Qt::AlignCenter);
        column->addWidget(caption);
        features->addLayout(column);
        features->addSpacing(56);
    }
    // The loop leaves a gap after the last column. The row then holds a stretch and three pairs of
    // column and gap, 7 items, and removing index 6 keeps the columns centred between the two
    // stretches.
    features->removeItem(features->itemAt(features->count() - 1));
    features->addStretch();
    layout->addLayout(features);
    layout->addStretch(1);

    m_firstRunArea = createFirstRunArea(m_inner);
    layout->addWidget(m_firstRunArea);
    // Keeps the place of the first run's controls, so the splash shows the same page.
    layout->addSpacing(24);

    // Day counter: the first run marks today as the first day, also one an administrator skipped.
    settings::SettingsStore store;
    if (store.firstRunDone())
        m_firstRunArea->hide();
    // While the first run is not done, each construction writes today again, so a run abandoned
    // yesterday starts counting from today. For a skipped first run the contains() check lets the
    // date be written only once; otherwise the counter would stay at day 1.
    if (!store.firstRunDone() || (store.firstRunSkipped() && !store.contains(settings::Key::FirstDay)))
        store.write(settings::Key::FirstDay, today);
    QDate firstDay = store.readDate(settings::Key::FirstDay, today);
    // An invalid stored date counts as today, which shows day 1.
    if (!firstDay.isValid())
        firstDay = today;
    m_dayLabel->setText(tr("Day %1 with Tavrin Lumo").arg(dayNumber(firstDay, today)));

    // Over the bottom of the page, inside the card.
    m_progress = new QProgressBar(m_inner);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    // Placed by hand so that it overlaps the layout without taking room in it: x is 12 + 120 =
    // 132, y is 582 - 12 - 40 - 10 = 520 and the width is 867 - 264 = 603. This works because the
    // page has a fixed size and m_inner fills it without margins.
    m_progress->setGeometry(kShadowMargin + 120, kPageSize.height() - kShadowMargin - 40 - kProgressHeight,
                            kPageSize.width() - 2 * (kShadowMargin + 120), kProgressHeight);

    views::enableKeyboard(this);
    // Centres the page in the part of the screen that panels leave free; without a primary screen
    // the position is left to the system.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QWidget* StartPageWgt::createFirstRunArea(QWidget* parent)
{
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("widgetFirstRun"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* buttons = new QHBoxLayout;
    m_btnAdult = new QPushButton(tr("Adult mode"), area);
    m_btnAdult->setObjectName(QStringLiteral("btnAdult"));
    m_btnStudent = new QPushButton(tr("Student mode"), area);
    m_btnStudent->setObjectName(QStringLiteral("btnStudent"));
    for (QPushButton* button : {m_btnAdult, m_btnStudent}) {
        button->setCursor(Qt::PointingHandCursor);
        // Matches the unticked agreement below. Setting that box to its present state emits no
        // toggled signal, so the buttons have to start disabled by themselves.
        button->setEnabled(false);
        button->installEventFilter(this);
    }
    buttons->addStretch();
    buttons->addWidget(m_btnAdult);
    buttons->addSpacing(40);
    buttons->addWidget(m_btnStudent);
    buttons->addStretch();
    column->addLayout(buttons);
    connect(m_btnAdult, &QPushButton::clicked, this, &StartPageWgt::onBtnAdult);
    connect(m_btnStudent, &QPushButton::clicked, this, &StartPageWgt::onBtnStudent);
    // The tips belong to the page's inner widget, not to the area, so they can stand above the
    // buttons without being clipped at the area's edge.
    m_adultTip = createTip(tr("Flexible reminders, few interruptions"), parent);
    m_studentTip = createTip(tr("Closer watch, playful guidance"), parent);

    // One sentence with the three documents as links: the check box carries the words before the
    // first link, and the words between the links stand as plain text in the language's order.
    const QStringList sentence = tr("I have read and agree to Tavrin's %1, %2 and %3")
                                     .split(QRegularExpression(QStringLiteral("%[123]")));
    auto* agreementRow = new QHBoxLayout;
    agreementRow->setSpacing(0);
    // In English the split gives four parts: the words up to the first link, ", ", " and " and an
    // empty string. The links are added in a fixed order, so a translation has to keep %1, %2 and
    // %3 in that order.
    m_agreement = new QCheckBox(sentence.value(0), area);
    m_agreement->setObjectName(QStringLiteral("radioButton"));
    m_agreement->setCursor(Qt::PointingHandCursor);
    m_agreement->setChecked(false);
    connect(m_agreement, &QCheckBox::toggled, this, &StartPageWgt::onRadioButtonToggled);
    QPushButton* software = linkButton("btnSoftwareLicense", tr("software license"), area);
    QPushButton* other = linkButton("btnElseLicense", tr("other software licenses"), area);
    QPushButton* privacy = linkButton("btnPrivacy", tr("privacy policy"), area);
    connect(software, &QPushButton::clicked, this, &StartPageWgt::onBtnSoftwareLicense);
    connect(other, &QPushButton::clicked, this, &StartPageWgt::onBtnElseLicense);
    connect(privacy, &QPushButton::clicked, this, &StartPageWgt::onBtnPrivacy);
    agreementRow->addStretch();
    agreementRow->addWidget(m_agreement);
    // Where words stand between the links, the sentence's own spaces part them, not their padding.
    const bool wordsBetween = !sentence.mid(1).join(QString()).isEmpty();
    // Part 0 is in the check box, so the words after the first link are part 1. In English the
    // third link is followed by the empty part 3 and gets no label; value() also returns an empty
    // string past the end, so a translation with fewer placeholders stays within range.
    int part = 1;
    for (QPushButton* link : {software, other, privacy}) {
        // Set before the page is shown, since property selectors are evaluated when a widget is
        // polished; a later change would need a new polish. The inSentence rule wins over the link
        // padding because it stands later in the sheet.
        link->setProperty("inSentence", wordsBetween);
        agreementRow->addWidget(link);
        if (const QString words = sentence.value(part++); !words.isEmpty())
            agreementRow->addWidget(sentenceWords(words, area));
    }
    agreementRow->addStretch();
    column->addLayout(agreementRow);

    m_experience = new QCheckBox(tr("Join Tavrin's user experience improvement program"), area);
    m_experience->setObjectName(QStringLiteral("checkBoxExperience"));
    m_experience->setCursor(Qt::PointingHandCursor);
    // Ticked before the connect, so the preset itself neither writes to the store nor sends a
    // usage event.
    m_experience->setChecked(true);
    connect(m_experience, &QCheckBox::toggled, this, &StartPageWgt::onExperienceImproveToggled);
    column->addWidget(m_experience, 0, Qt::AlignHCenter);

    // Tick the agreement, then the modes: the keyboard reaches them in the order they are needed.
    setTabOrder(m_agreement, m_btnAdult);
    // Each call puts its second widget right after its first, so the calls form a chain and their
    // order matters.
    setTabOrder(m_btnAdult, m_btnStudent);
    setTabOrder(m_btnStudent, software);
    setTabOrder(software, other);
    setTabOrder(other, privacy);
    setTabOrder(privacy, m_experience);
    return area;
}

QLabel* StartPageWgt::createTip(const QString& text, QWidget* parent)
{
    auto* tip = new QLabel(text, parent);
    // Has to be set before the size is computed below: the tip rule supplies the font, borders and
    // padding that enter into sizeHint.
    tip->setProperty("tip", true);
    // The text starts after the ground's dot.
    tip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The ground's ends keep their shape; its middle grows with the text.
    tip->setFixedSize(tip->sizeHint().width() + 2, 34);
    // Keeps the tip from taking the pointer away from what lies under it.
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip->hide();
    return tip;
}

int StartPageWgt::dayNumber(const QDate& firstDay, const QDate& today)
{
    // With a first day of 1 March, 3 March gives 2 + 1 = 3. If the clock was set back to the day
    // before the first day, -1 + 1 = 0 is raised to 1. The explicit qint64 is needed because
    // daysTo returns that type and the literal is an int.
    return static_cast<int>(std::max<qint64>(firstDay.daysTo(today) + 1, 1));
}

void StartPageWgt::showFirstRunView()
{
    // Undoes the constructor's hide() when the store already counts the first run as done.
    m_firstRunArea->show();
    m_progress->hide();
    show();
    // The agreement comes first, as the mode buttons stay disabled until it is ticked.
    m_agreement->setFocus();
}

bool StartPageWgt::waitForFirstRunChoice()
{
    showFirstRunView();
    raise();
    activateWindow();
    // Agreement viewers read this anchor in their constructor; dragging the page updates it as
    // well.
    views::mainView().popupAnchor = geometry().topLeft();
    // A choice made earlier has already emitted its signal, so waiting for it now would not end.
    if (appState().firstRunChoiceMade)
        return true;
    QEventLoop loop;
    bool chosen = false;
    // The lambda holds references to local variables. With the loop as context object the
    // connection ends when the loop is destroyed on return, so a later choice cannot touch them.
    connect(this, &StartPageWgt::sigModeChosen, &loop, [&] {
        chosen = true;
        loop.quit();
    });
    // Closing the page leaves chosen false. closeEvent emits this signal only while m_exitOnClose
    // is set, so the wait depends on that flag to end on a close.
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
    // The buttons are disabled until then; a programmatic press must not slip past the agreement.
    if (!m_agreement->isChecked())
        return;
    settings::settingsModel().adultMode = adult;
    appState().firstRunChoiceMade = true;
    // Emitted last: directly connected slots run inside this call and find the mode and the flag
    // already set.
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

void StartPageWgt::onRadioButtonToggled(bool checked)
{
    m_btnAdult->setEnabled(checked);
    m_btnStudent->setEnabled(checked);
}

void StartPageWgt::onExperienceImproveToggled(bool checked)
{
    // The store gets the new value at once, while the model keeps the old one until the event
    // below has been handed over.
    settings::SettingsStore().write(settings::Key::ExperienceImproveEnabled, checked);
    // Sent while the previous state still decides: switching off is the last event.
    UsageTracker::instance().trackSwitch(QStringLiteral("ExperienceImprove"), checked,
                                         QStringLiteral("Switch"), QStringLiteral("Clicked"));
    settings::settingsModel().experienceImproveEnabled = checked;
}

SoftwareLicenseWgt* StartPageWgt::openAgreement(int mode, void (StartPageWgt::*onHide)())
{
    auto* viewer = new SoftwareLicenseWgt(mode, this);
    connect(viewer, &SoftwareLicenseWgt::sigHide, this, onHide);
    // Replaces the position the viewer took from popupAnchor and centres it over the page.
    viewer->move(geometry().center() - viewer->rect().center());
    viewer->show();
    return viewer;
}

void StartPageWgt::onBtnSoftwareLicense()
{
    // The QPointer turns null when the viewer is destroyed. A second click while one is open
    // therefore only raises it, and a click after it is gone builds a new one in the language then
    // set.
    if (!m_softwareLicense)
        m_softwareLicense =
            openAgreement(SoftwareLicenseWgt::SoftwareLicense, &StartPageWgt::onSoftwareLicenceWgtHide);
    m_softwareLicense->raise();
}

void StartPageWgt::onBtnElseLicense()
{
    if (!m_elseLicense)
        m_elseLicense =
            openAgreement(SoftwareLicenseWgt::OtherAgreements, &StartPageWgt::onElseLicenseWgtHide);
    m_elseLicense->raise();
}

void StartPageWgt::onBtnPrivacy()
{
    // No pointer is kept here, unlike for the other two documents; when no viewer comes back there
    // is nothing to centre.
    if (SoftwareLicenseWgt* viewer = openPrivacyPolicy(this))
        viewer->move(geometry().center() - viewer->rect().center());
}

void StartPageWgt::onSoftwareLicenceWgtHide()
{
    // Runs inside the viewer's own onBtnOK, through sigHide, so the deletion has to wait until
    // control is back in the event loop.
    if (m_softwareLicense)
        m_softwareLicense->deleteLater();
}

void StartPageWgt::onElseLicenseWgtHide()
{
    if (m_elseLicense)
        m_elseLicense->deleteLater();
}

void StartPageWgt::onBtnClose()
{
    // Goes through closeEvent, so this button and a close from the window system end the same way.
    close();
}

void StartPageWgt::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_exitOnClose)
        emit sigExitRequested();
}

bool StartPageWgt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_btnAdult || watched == m_btnStudent) {
        QLabel* tip = watched == m_btnAdult ? m_adultTip : m_studentTip;
        auto* button = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Enter) {
            // The tip's position is relative to m_inner, so the button's top centre is mapped
            // there. For a top centre at (300, 400) and a tip 200 wide and 34 high, the tip goes
            // to (200, 362), 4 pixels above the button.
            const QPoint above = button->mapTo(m_inner, QPoint(button->width() / 2, 0));
            tip->move(above.x() - tip->width() / 2, above.y() - tip->height() - 4);
            tip->show();
            tip->raise();
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            // A button that is hidden counts as left: its tip is not a child of the first-run area
            // and would otherwise remain on the page.
            tip->hide();
        }
    } else if (watched == m_dragArea) {
        // The cast is valid for mouse events only, so each condition tests the event type before
        // it reads from this pointer.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            m_dragStart = mouse->globalPos();
        } else if (event->type() == QEvent::MouseMove && m_dragging && (mouse->buttons() & Qt::LeftButton)) {
            // Moves by the distance since the last event and then resets the start. From a press
            // at (500, 300) to (510, 295) the page shifts by (10, -5), and the next move counts
            // from there.
            move(pos() + mouse->globalPos() - m_dragStart);
            m_dragStart = mouse->globalPos();
            views::mainView().popupAnchor = geometry().topLeft();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragging = false;
        }
    }
    // The filter only observes: the base class returns false, so buttons and title area still
    // handle their events.
    return QWidget::eventFilter(watched, event);
}

} // namespace shell
