/*
 * Builds and fills the statistics page for one day, today or yesterday. The day records and the
 * minutes since the last break are stored first; refresh() then combines them with the active
 * profile, works out both scores, with -1 for none, and updates the dial, the score cards and the
 * headline. Storing records or minutes leaves the display as it was, so refresh() has to follow. A
 * click or key press on a card goes through eventFilter() to a detail window made on first use.
 * The main view is marked inactive when that window opens and active again on its back or closed
 * signal.
 */
#include "DayStatisticWgt.h"

#include "AnalysisContext.h"
#include "DistanceWgt.h"
#include "MainView.h"
#include "Palette.h"
#include "PostureWgt.h"
#include "SettingsModel.h"
#include "TimeBoard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace views {

using statistics::Headline;
using statistics::Tone;

namespace {

// Colours stand here as @names, so the text must go through palette::styled before a widget gets
// it. The selectors in square brackets match dynamic properties such as statCard, which the code
// below sets on its widgets.
const char* const kPageStyle = R"(
QLabel#labelDayHeadline { color: white; border-radius: 10px; padding: 0 22px;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @brandLight, stop:1 @brand); }
QWidget[statCard="true"] { background: white; border: 1px solid @border; border-radius: 10px; }
QWidget[statCard="true"][clickable="true"]:hover { background: @highlight;
    border: 1px solid @brandEdge; }
QLabel[statCaption="true"] { color: @textSoft; font-size: 14px; background: transparent; border: none; }
QLabel[statNote="true"] { color: @caption; font-size: 13px; background: transparent; border: none; }
QLabel[statNumber="true"] { color: @brand; font-size: 48px; font-weight: bold;
    background: transparent; border: none; }
QLabel[statAverage="true"] { color: @brand; font-size: 36px; font-weight: bold;
    background: transparent; border: none; }
QLabel[statText="true"] { color: @text; font-size: 14px; background: transparent; border: none; }
QPushButton[accent="true"] { background: @accent; color: white; border: none;
    border-radius: 14px; padding: 6px 18px; font-size: 14px; }
QPushButton[accent="true"]:hover { background: @accentHover; }
)";

const QString kGoodPicture = QStringLiteral(":/TavrinLumo/Resources/Img/good.png");

// The property is set right after construction, before Qt first applies the style sheet to the
// label. Qt doesn't re-evaluate such selectors by itself when a property changes later.
QLabel* styledLabel(const char* property, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty(property, true);
    return label;
}

QString toneColour(Tone tone)
{
    switch (tone) {
    case Tone::Better:
        return palette::css(palette::Colour::Brand);
    case Tone::Worse:
        return palette::css(palette::Colour::Worse);
    // Even leaves the switch and gets the neutral black below, which is also the colour used when
    // there is no change to show.
    case Tone::Even:
        break;
    }
    return QStringLiteral("black");
}

// Detail windows are made on first use.
template <class Window>
void createOnce(Window*& window, DayStatisticWgt* page, void (Window::*back)(), void (Window::*closed)())
{
    if (window)
        return;
    // The page is the parent, so Qt deletes the window with it. As the pointer is kept and the
    // early return comes first, the two connections are made once per window; a second connection
    // would run the slots twice for one signal.
    window = new Window(page);
    QObject::connect(window, back, page, &DayStatisticWgt::onBackFromDetailPage);
    QObject::connect(window, closed, page, &DayStatisticWgt::onDetailWindowClosed);
}

} // namespace

QLabel* DayStatisticWgt::makeHeadline(QWidget* parent)
{
    auto* headline = new QLabel(parent);
    headline->setObjectName(QStringLiteral("labelDayHeadline"));
    headline->setTextFormat(Qt::RichText);
    headline->setFixedHeight(70);
    return headline;
}

QString DayStatisticWgt::pageStyleSheet()
{
    return palette::styled(kPageStyle);
}

// The lead and the number are escaped, so characters such as < in them show as text instead of
// being read as markup.
QString DayStatisticWgt::changeHtml(const QString& lead, const QString& number, Tone tone)
{
    // A number with its units ("+1 h 15 min/day") wraps as one word: no break at its spaces, nor
    // after its slash.
    QString unbroken = number.toHtmlEscaped();
    // These replacements must come after the escaping, which would otherwise turn the & of the
    // inserted entities into visible text. &#8288; is the word joiner, an invisible character that
    // forbids a line break.
    unbroken.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    unbroken.replace(QLatin1Char('/'), QStringLiteral("/&#8288;"));
    // The three texts go in with a single arg() call, so a percent sign followed by a digit inside
    // one of them is not taken for another place marker.
    return QStringLiteral("%1 <span style='color:%2;'>%3</span>")
        .arg(lead.toHtmlEscaped(), toneColour(tone), unbroken);
}

// Creates the whole page once; later updates only change texts, visibility and stack pages. The
// last step is a refresh(), so the page shows a consistent state for the default records before
// the first setRecords().
DayStatisticWgt::DayStatisticWgt(QWidget* parent) : QWidget(parent)
{
    setStyleSheet(pageStyleSheet());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);

    m_headline = makeHeadline(this);
    layout->addWidget(m_headline);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* timeCard = new QWidget(this);
    timeCard->setObjectName(QStringLiteral("timeCard"));
    timeCard->setProperty("statCard", true);
    timeCard->setAttribute(Qt::WA_StyledBackground);
    timeCard->setFixedWidth(250);
    auto* timeLayout = new QVBoxLayout(timeCard);
    timeLayout->setContentsMargins(20, 16, 20, 16);
    timeLayout->addWidget(styledLabel("statCaption", tr("Screen time"), timeCard));
    m_timeBoard = new TimeBoard(timeCard);
    m_timeBoard->setFixedSize(206, 206);
    // The layout sits on the dial itself, so the work time label lies on top of the painted dial
    // and is centred in it.
    auto* boardLayout = new QVBoxLayout(m_timeBoard);
    m_workTime = new QLabel(m_timeBoard);
    m_workTime->setObjectName(QStringLiteral("labelWorkTime"));
    m_workTime->setProperty("statText", true);
    m_workTime->setTextFormat(Qt::RichText);
    m_workTime->setAlignment(Qt::AlignCenter);
    boardLayout->addWidget(m_workTime);
    timeLayout->addStretch();
    timeLayout->addWidget(m_timeBoard, 0, Qt::AlignHCenter);
    timeLayout->addStretch();
    row->addWidget(timeCard);

    auto* scores = new QVBoxLayout;
    scores->setSpacing(16);
    scores->addWidget(makeScoreArea(m_distance, QStringLiteral("Distance"), tr("Distance score"),
                                    tr("Keep an arm's length from the screen."),
                                    tr("Distance reminder is off")));
    scores->addWidget(makeScoreArea(m_posture, QStringLiteral("Posture"), tr("Posture score"),
                                    tr("Sit upright and keep your head level."),
                                    tr("Posture reminder is off")));
    row->addLayout(scores, 1);
    layout->addLayout(row, 1);

    // The buttons exist only after makeScoreArea() has filled in both areas, so these connections
    // have to follow it.
    connect(m_distance.open, &QPushButton::clicked, this, &DayStatisticWgt::onBtnOpenDistance);
    connect(m_posture.open, &QPushButton::clicked, this, &DayStatisticWgt::onBtnOpenPosture);
    refresh();
}

// Fills in the area's widget pointers and returns the stack for the caller's layout. Object names
// are built from objectName: "Distance" gives stackDistance, widgetDistanceScore, btnOpenDistance
// and so on. They are no display texts, so they stay untranslated.
QWidget* DayStatisticWgt::makeScoreArea(ScoreArea& area, const QString& objectName, const QString& title,
                                        const QString& advice, const QString& offText)
{
    area.stack = new QStackedWidget(this);
    area.stack->setObjectName(QStringLiteral("stack%1").arg(objectName));

    area.card = new QWidget(area.stack);
    area.card->setObjectName(QStringLiteral("widget%1Score").arg(objectName));
    area.card->setProperty("statCard", true);
    area.card->setProperty("clickable", true);
    area.card->setAttribute(Qt::WA_StyledBackground);
    // Makes Qt repaint the card when the pointer enters or leaves, which the :hover rule in the
    // style sheet depends on.
    area.card->setAttribute(Qt::WA_Hover);
    area.card->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no clicked signal, so clicks and keys on the card are picked up in
    // eventFilter().
    area.card->installEventFilter(this);
    // The keyboard opens the details as a click does.
    area.card->setFocusPolicy(Qt::StrongFocus);
    area.card->setAccessibleName(title);
    area.card->setAccessibleDescription(tr("Details >"));
    auto* layout = new QVBoxLayout(area.card);
    layout->setContentsMargins(22, 12, 22, 12);
    layout->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->addWidget(styledLabel("statCaption", title, area.card));
    head->addStretch();
    head->addWidget(styledLabel("statNote", tr("Details >"), area.card));
    layout->addLayout(head);
    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(10);
    area.value = styledLabel("statNumber", QString(), area.card);
    area.value->setObjectName(QStringLiteral("label%1Score").arg(objectName));
    area.good = new QLabel(area.card);
    area.good->setObjectName(QStringLiteral("label%1Good").arg(objectName));
    area.good->setPixmap(QPixmap(kGoodPicture));
    area.good->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    valueRow->addWidget(area.value);
    valueRow->addWidget(area.good, 0, Qt::AlignVCenter);
    valueRow->addStretch();
    layout->addLayout(valueRow);
    area.change = styledLabel("statNote", QString(), area.card);
    area.change->setObjectName(QStringLiteral("label%1Change").arg(objectName));
    area.change->setTextFormat(Qt::RichText);
    area.advice = styledLabel("statText", advice, area.card);
    area.advice->setObjectName(QStringLiteral("label%1Advice").arg(objectName));
    layout->addWidget(area.change);
    layout->addWidget(area.advice);
    layout->addStretch();
    // The order of the two addWidget() calls on the stack sets the page numbers showScore() uses:
    // 0 for the score card, 1 for the switch-on page.
    area.stack->addWidget(area.card);

    auto* off = new QWidget(area.stack);
    off->setObjectName(QStringLiteral("widget%1Off").arg(objectName));
    off->setProperty("statCard", true);
    off->setAttribute(Qt::WA_StyledBackground);
    auto* offLayout = new QVBoxLayout(off);
    offLayout->setContentsMargins(22, 14, 22, 18);
    offLayout->addWidget(styledLabel("statCaption", title, off));
    offLayout->addStretch();
    offLayout->addWidget(styledLabel("statText", offText, off));
    offLayout->addSpacing(8);
    area.open = new QPushButton(tr("Turn on"), off);
    area.open->setObjectName(QStringLiteral("btnOpen%1").arg(objectName));
    area.open->setProperty("accent", true);
    area.open->setCursor(Qt::PointingHandCursor);
    offLayout->addWidget(area.open, 0, Qt::AlignLeft);
    offLayout->addStretch();
    area.stack->addWidget(off);
    return area.stack;
}

// Refreshes at once with the records already stored, so records for the other day set afterwards
// need another refresh().
void DayStatisticWgt::setYesterday(bool yesterday)
{
    m_yesterday = yesterday;
    refresh();
}

void DayStatisticWgt::setRecords(const monitor::DayRecord& shown, const monitor::DayRecord& previous)
{
    m_shown = shown;
    m_previous = previous;
}

void DayStatisticWgt::showWorkTime(int minutes)
{
    // A negative value means that there is no work time to show, unlike 0, which reads as 0
    // minutes. The dial is emptied too, so it doesn't keep the previous value.
    if (minutes < 0) {
        m_workTime->setText(QStringLiteral("<span style='font-size:48px;'>-</span>"));
        m_timeBoard->set(0, statistics::kDialMaximum);
        return;
    }
    // arg() fills the lowest marker left, so the pixel size takes %1 here and %2 stays open for
    // the figure itself. For 135 minutes the template is then used twice, with 2 for the hours and
    // 15 for the minutes.
    const QString number =
        palette::styled(
            QStringLiteral("<span style='font-size:%1px; font-weight:bold; color:@brand;'>%2</span>"))
            .arg(statistics::workTimeNumberPixels(minutes));
    const QString unit =
        palette::styled(QStringLiteral("<span style='font-size:16px; color:@textSoft;'>%1</span>"));
    // Gives the words between the figures, such as "h" and "min", their smaller and softer style,
    // while the translated pattern decides the order of words and figures.
    const auto units = [&unit](const QString& words) { return unit.arg(words); };
    if (minutes >= 60)
        m_workTime->setText(statistics::fillPattern(
            tr("%1 h %2 min", "dial"), {number.arg(minutes / 60), number.arg(minutes % 60)}, units));
    else
        m_workTime->setText(statistics::fillPattern(tr("%1 min", "dial"), {number.arg(minutes)}, units));
    m_timeBoard->set(statistics::dialValue(minutes), statistics::kDialMaximum);
}

// Updates one score card from a score that refresh() has worked out. A negative score means none:
// the card shows a dash and hides the picture, the advice and the comparison.
void DayStatisticWgt::showScore(ScoreArea& area, bool enabled, int score, int previousGood, int previousBad,
                                int previousRandom, const QString& failedTip)
{
    // Switching a feature off on the today page offers to switch it on again instead.
    area.stack->setCurrentIndex(!enabled && !m_yesterday ? 1 : 0);
    // Kept for the detail window, which is told that there is no data when this is negative.
    area.score = score;
    const bool shown = score >= 0;
    area.value->setText(shown ? QString::number(score) : QStringLiteral("-"));
    // With a score, either the picture or the advice is visible: a score equal to kGoodScore gets
    // the picture, one point less gets the advice.
    area.good->setVisible(shown && score >= statistics::kGoodScore);
    area.advice->setVisible(shown && score < statistics::kGoodScore);
    area.change->setVisible(shown);
    const statistics::Change change =
        statistics::scoreChange(score, previousGood, previousBad, previousRandom);
    // Without a comparison to show, diff is not consulted and the neutral tone is used.
    area.change->setText(changeHtml(tr("vs. the day before"), statistics::Text::change(change),
                                    change.shown ? statistics::scoreTone(change.diff) : Tone::Even));
    // Starts empty so that a tip from an earlier refresh is cleared once a score is there. Without
    // a score, a failed camera takes precedence over the "being calculated" text, and with neither
    // flag set the card has no tip.
    QString tip;
    if (!shown) {
        const monitor::AnalysisContext& context = monitor::analysisContext();
        if (context.cameraOpenFailed)
            tip = failedTip;
        else if (context.cameraOpen)
            tip = tr("Your score is being calculated. Check back in a minute.");
    }
    area.card->setToolTip(tip);
}

// Recomputes everything on the page from the stored records, the continuous minutes and the active
// profile. It keeps no results apart from each area's score, so it can be called at any time and
// as often as needed.
void DayStatisticWgt::refresh()
{
    const settings::ModeProfile& profile = settings::settingsModel().active;
    const bool today = !m_yesterday;
    // Today's work time gives way to a dash while the rest feature is off. Yesterday's is shown
    // whatever the switch says now, as it was already recorded.
    int work = m_shown.workTime;
    if (today && !profile.restCalculateEnabled)
        work = -1;
    showWorkTime(work);

    // Both stay at -1 unless a branch below has grounds for a score. Today that takes a feature
    // that is switched on; for yesterday the current switches don't matter.
    int distance = -1;
    int posture = -1;
    if (today) {
        // Today's scores wait for a minute of work.
        const bool ready = m_shown.workTime >= 1;
        if (ready && profile.distanceCalculateEnabled)
            distance = statistics::dayScore(m_shown.distanceGoodTime, m_shown.distanceBadTime);
        if (ready && profile.postureCalculateEnabled)
            posture = statistics::dayScore(m_shown.postureGoodTime, m_shown.postureBadTime);
    } else {
        // A past day also passes its stored random score, which can stand in where there are no
        // measurements. Today's branch has no such substitute.
        distance = statistics::recordScore(m_shown.distanceGoodTime, m_shown.distanceBadTime,
                                           m_shown.randomDistanceScore);
        posture = statistics::recordScore(m_shown.postureGoodTime, m_shown.postureBadTime,
                                          m_shown.randomPostureScore);
    }
    // Yesterday counts as enabled, because the switch-on page only makes sense for the running
    // day.
    showScore(m_distance, profile.distanceCalculateEnabled || m_yesterday, distance,
              m_previous.distanceGoodTime, m_previous.distanceBadTime, m_previous.randomDistanceScore,
              tr("The camera can't be used, so there is no distance score."));
    showScore(m_posture, profile.postureCalculateEnabled || m_yesterday, posture, m_previous.postureGoodTime,
              m_previous.postureBadTime, m_previous.randomPostureScore,
              tr("The camera can't be used, so there is no posture score."));

    statistics::HeadlineInput input;
    input.today = today;
    input.distanceOn = profile.distanceCalculateEnabled;
    input.postureOn = profile.postureCalculateEnabled;
    input.restOn = profile.restCalculateEnabled;
    input.attentionOn = profile.attentionCalculateEnabled;
    input.distance = distance;
    input.posture = posture;
    // For yesterday this is the whole day's work. Negative times are raised to 0 before they reach
    // the headline choice.
    input.workMinutes = std::max(m_shown.workTime, 0);
    if (today) {
        // For today the headline measures the stretch since the last break against the limit and
        // gets the day's total separately. With 200 minutes worked, 40 of them since the break,
        // workMinutes is 40 and todayWorkMinutes is 200.
        input.workMinutes = std::max(m_continuousMinutes, 0);
        input.limit = profile.workTimeDuration;
        input.todayWorkMinutes = std::max(m_shown.workTime, 0);
    } else {
        // The substitute score shown for a day without measurements is no ground for praise.
        input.distance = statistics::dayScore(m_shown.distanceGoodTime, m_shown.distanceBadTime);
        input.posture = statistics::dayScore(m_shown.postureGoodTime, m_shown.postureBadTime);
    }
    m_headline->setText(
        statistics::Text::headline(statistics::chooseHeadline(input),
                                   today ? statistics::Period::Today : statistics::Period::Yesterday));
}

// Watches both score cards, on which makeScoreArea() installed it. The event is passed on to the
// base class even after a detail window was opened, so the card still handles it as usual.
bool DayStatisticWgt::eventFilter(QObject* watched, QEvent* event)
{
    // The cast is valid only for key events, so the type is tested first and key stays null for
    // all others.
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    const bool pressed =
        key && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
    if (event->type() == QEvent::MouseButtonRelease || pressed) {
        if (watched == m_distance.card)
            onBtnDistanceDetailClicked();
        else if (watched == m_posture.card)
            onBtnPostureDetailClicked();
    }
    return QWidget::eventFilter(watched, event);
}

// Shared first half of opening a detail window: marks the main view inactive and asks for the main
// window to be hidden before the detail window appears.
void DayStatisticWgt::openDetail()
{
    views::mainView().active = false;
    emit sigShowMainWin(false);
}

// createOnce() has to come first, as m_distanceWgt is null until the first use. Passing on whether
// the card has a score keeps the window in step with the card: a dash there means no data here.
void DayStatisticWgt::onBtnDistanceDetailClicked()
{
    createOnce(m_distanceWgt, this, &DistanceWgt::sigBackFromDistanceWgt, &DistanceWgt::sigDistanceWgtClosed);
    openDetail();
    m_distanceWgt->setDataAndShow(m_shown.distanceGoodTime, m_shown.distanceBadTime, m_distance.score < 0);
}

// Works like the distance version, and also hands over how the bad time splits into head and body,
// left and right.
void DayStatisticWgt::onBtnPostureDetailClicked()
{
    createOnce(m_postureWgt, this, &PostureWgt::sigBackFromPostureWgt, &PostureWgt::sigPostureWgtClosed);
    openDetail();
    m_postureWgt->setDataAndShow(m_shown.postureGoodTime, m_shown.postureBadTime,
                                 m_shown.postureBadHeadLeftTime, m_shown.postureBadHeadRightTime,
                                 m_shown.postureBadBodyLeftTime, m_shown.postureBadBodyRightTime,
                                 m_posture.score < 0);
}

// Closing differs from going back only in the signal: this one reports that the detail page was
// closed, while onBackFromDetailPage() asks for the main window again.
void DayStatisticWgt::onDetailWindowClosed()
{
    views::mainView().active = true;
    emit sigCloseDetailPage();
}

void DayStatisticWgt::onBackFromDetailPage()
{
    views::mainView().active = true;
    emit sigShowMainWin(true);
}

bool DayStatisticWgt::raiseOpenDetailWindow()
{
    // The casts give both pointers one type, which the braced list needs. Either may be null when
    // its window was never opened.
    for (QWidget* window : {static_cast<QWidget*>(m_distanceWgt), static_cast<QWidget*>(m_postureWgt)}) {
        if (window && window->isVisible()) {
            // A minimised window still counts as visible in Qt, so it has to be restored before it
            // is raised.
            window->showNormal();
            window->raise();
            window->activateWindow();
            return true;
        }
    }
    return false;
}

// The argument is ignored because refresh() reads the switches from the active profile, which must
// therefore be up to date before this slot runs.
void DayStatisticWgt::onTimeCalculateEnableChanged(bool)
{
    refresh();
}

void DayStatisticWgt::onDistanceCalculateEnableChanged(bool)
{
    refresh();
}

void DayStatisticWgt::onPostureCalculateEnableChanged(bool)
{
    refresh();
}

// The tips on cards without a score depend on the camera state, so they are worked out again here.
void DayStatisticWgt::onCameraOpened()
{
    refresh();
}

// Only passes the wish on. The score card comes back with the next refresh() that finds the
// feature enabled in the profile.
void DayStatisticWgt::onBtnOpenDistance()
{
    emit sigEnableDistance(true);
}

void DayStatisticWgt::onBtnOpenPosture()
{
    emit sigEnablePosture(true);
}

} // namespace views
