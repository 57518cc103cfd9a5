#include "MoreDaysWgt.h"

#include "DayStatisticWgt.h"
#include "HistogramWgt.h"
#include "Palette.h"
#include "StatisticsMath.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace views {

using statistics::Tone;

MoreDaysWgt::MoreDaysWgt(QWidget* parent) : QWidget(parent)
{
    setStyleSheet(DayStatisticWgt::pageStyleSheet());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    m_headline = DayStatisticWgt::makeHeadline(this);
    layout->addWidget(m_headline);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    cards->addWidget(makeCard(m_work, QStringLiteral("WorkTime"), tr("Average daily screen time")), 5);
    cards->addWidget(makeCard(m_distance, QStringLiteral("Distance"), tr("Average distance score")), 4);
    cards->addWidget(makeCard(m_posture, QStringLiteral("Posture"), tr("Average posture score")), 4);
    layout->addLayout(cards);

    m_chart = new HistogramWgt(this);
    m_chart->setObjectName(QStringLiteral("histogram"));
    layout->addWidget(m_chart, 1);
    update({}, {});
}

// Creates one card and stores its labels in the given Average, which update() and setMode() use
// later. The labels belong to the card, so the pointers stay valid as long as the page keeps it.
QWidget* MoreDaysWgt::makeCard(Average& average, const QString& objectName, const QString& title)
{
    auto* card = new QWidget(this);
    card->setProperty("statCard", true);
    card->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 10, 18, 10);
    layout->setSpacing(2);
    auto* caption = new QLabel(title, card);
    caption->setProperty("statCaption", true);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    average.value = new QLabel(card);
    average.value->setObjectName(QStringLiteral("label%1Average").arg(objectName));
    average.value->setProperty("statAverage", true);
    average.value->setTextFormat(Qt::RichText);
    row->addWidget(average.value);
    // The work time card has no "good" picture and its pointer stays null. The score lambda in
    // update() dereferences that pointer, so it must not be used for m_work.
    if (objectName != QLatin1String("WorkTime")) {
        average.good = new QLabel(card);
        average.good->setPixmap(QPixmap(QStringLiteral(":/TavrinLumo/Resources/Img/good.png")));
        average.good->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        row->addWidget(average.good, 0, Qt::AlignVCenter);
    }
    row->addStretch();
    layout->addLayout(row);
    average.change = new QLabel(card);
    average.change->setObjectName(QStringLiteral("label%1Change").arg(objectName));
    average.change->setProperty("statNote", true);
    average.change->setTextFormat(Qt::RichText);
    // Longer languages wrap rather than widen the main window.
    average.change->setWordWrap(true);
    layout->addWidget(average.change);
    return card;
}

// Any mode other than Past7Days hides the comparison lines. Their texts are still refreshed by
// update(), so switching back shows current values.
void MoreDaysWgt::setMode(int mode)
{
    m_mode = mode;
    for (const Average* average : {&m_work, &m_distance, &m_posture})
        average->change->setVisible(m_mode == Past7Days);
}

void MoreDaysWgt::update(const QList<monitor::DayRecord>& period, const QList<monitor::DayRecord>& previous)
{
    const statistics::PeriodAverages now = statistics::averagePeriod(period);
    const bool data = now.workDays > 0;
    const auto score = [data](const Average& average, int value) {
        average.value->setText(data && value >= 0 ? QString::number(value) : QStringLiteral("-"));
        average.good->setVisible(data && value >= statistics::kGoodScore);
    };
    score(m_distance, now.distance);
    score(m_posture, now.posture);
    if (data) {
        const QString unit =
            palette::styled("<span style='font-size:14px; font-weight:normal; color:@textSoft;'>%1</span>");
        const auto units = [&unit](const QString& words) { return unit.arg(words); };
        const QString hours = QString::number(now.workMinutes / 60);
        const QString minutes = QString::number(now.workMinutes % 60);
        m_work.value->setText(now.workMinutes >= 60
                                  ? statistics::fillPattern(tr("%1 h %2 min"), {hours, minutes}, units)
                                  : statistics::fillPattern(tr("%1 min"), {minutes}, units));
        statistics::HeadlineInput input;
        input.distance = now.distance;
        input.posture = now.posture;
        input.workMinutes = now.workMinutes;
        m_headline->setText(statistics::Text::headline(statistics::chooseHeadline(input),
                                                       m_mode == Past7Days ? statistics::Period::Past7Days
                                                                           : statistics::Period::Past30Days));
    } else {
        m_work.value->setText(QStringLiteral("-"));
        m_headline->setText(statistics::Text::headline(statistics::Headline::NoData));
    }

    // Comparisons with the 7 days before; every one is "-" without a working day on either side.
    const statistics::PeriodAverages before = statistics::averagePeriod(previous);
    const QString lead = tr("vs. the previous 7 days");
    const bool compare = data && before.workDays > 0;
    const auto scoreChange = [&](const Average& average, int value, int previousValue) {
        const statistics::Change change =
            compare ? statistics::averageChange(value, previousValue) : statistics::Change{};
        average.change->setText(
            DayStatisticWgt::changeHtml(lead, statistics::Text::change(change),
                                        change.shown ? statistics::scoreTone(change.diff) : Tone::Even));
    };
    scoreChange(m_distance, now.distance, before.distance);
    scoreChange(m_posture, now.posture, before.posture);
    if (compare) {
        const int diff = now.workMinutes - before.workMinutes;
        m_work.change->setText(DayStatisticWgt::changeHtml(lead, statistics::Text::workTimeChange(diff),
                                                           statistics::workTimeTone(diff)));
    } else {
        m_work.change->setText(DayStatisticWgt::changeHtml(lead, QStringLiteral("-"), Tone::Even));
    }

    QList<monitor::DayRecord> days = period;
    std::sort(days.begin(), days.end(),
              [](const monitor::DayRecord& a, const monitor::DayRecord& b) { return a.date < b.date; });
    QStringList labels;
    QList<int> minutes;
    for (const monitor::DayRecord& day : days) {
        labels.append(QLocale().toString(day.date, tr("MMM d", "date under a bar of the chart")));
        minutes.append(day.workTime);
    }
    m_chart->set(labels, minutes, data ? now.workMinutes : 0);
}

} // namespace views
