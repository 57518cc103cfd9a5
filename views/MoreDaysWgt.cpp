#include "MoreDaysWgt.h"

#include "DayStatisticWgt.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace views {
namespace {

struct Averages {
    int workMinutes = 0;
    int distance = -1;
    int posture = -1;
};

// Days without a record do not pull the averages down.
Averages averagesOf(const QList<monitor::DayRecord>& days)
{
    qint64 work = 0;
    int workDays = 0;
    qint64 distance = 0;
    int distanceDays = 0;
    qint64 posture = 0;
    int postureDays = 0;
    for (const monitor::DayRecord& day : days) {
        if (day.workTime > 0) {
            work += day.workTime;
            ++workDays;
        }
        const int d = DayStatisticWgt::score(day.distanceGoodTime, day.distanceBadTime);
        if (d >= 0) {
            distance += d;
            ++distanceDays;
        }
        const int p = DayStatisticWgt::score(day.postureGoodTime, day.postureBadTime);
        if (p >= 0) {
            posture += p;
            ++postureDays;
        }
    }
    Averages result;
    result.workMinutes = workDays ? static_cast<int>(work / workDays) : 0;
    result.distance = distanceDays ? static_cast<int>(distance / distanceDays) : -1;
    result.posture = postureDays ? static_cast<int>(posture / postureDays) : -1;
    return result;
}

QString scoreText(int score)
{
    return score < 0 ? QStringLiteral("--") : QString::number(score);
}

} // namespace

MoreDaysWgt::MoreDaysWgt(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    auto* card = new QWidget(this);
    card->setProperty("card", true);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 14, 20, 14);
    auto* caption = new QLabel(tr("Average daily work time"), card);
    caption->setProperty("caption", true);
    m_average = new QLabel(card);
    m_average->setProperty("bigNumber", true);
    m_scores = new QLabel(card);
    m_scores->setObjectName(QStringLiteral("labelHeadline"));
    cardLayout->addWidget(caption);
    cardLayout->addWidget(m_average);
    cardLayout->addWidget(m_scores);
    layout->addWidget(card);
    layout->addStretch(1); // the bars are painted here
    update({}, {});
}

void MoreDaysWgt::setMode(int mode)
{
    m_mode = mode;
}

void MoreDaysWgt::update(const QList<monitor::DayRecord>& period, const QList<monitor::DayRecord>& previous)
{
    const Averages now = averagesOf(period);
    const Averages before = averagesOf(previous);
    m_average->setText(
        tr("Average work time %1 h %2 min").arg(now.workMinutes / 60).arg(now.workMinutes % 60));
    m_scores->setText(tr("Distance %1 (before %2)    Posture %3 (before %4)")
                          .arg(scoreText(now.distance), scoreText(before.distance), scoreText(now.posture),
                               scoreText(before.posture)));
    m_workMinutes.clear();
    for (const monitor::DayRecord& day : period)
        m_workMinutes.append(std::max(day.workTime, 0));
    QWidget::update();
}

void MoreDaysWgt::paintEvent(QPaintEvent*)
{
    if (m_workMinutes.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect().adjusted(32, 190, -32, -28);
    const int count = m_workMinutes.size();
    const double slot = static_cast<double>(area.width()) / count;
    const double barWidth = std::max(2.0, slot * 0.6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(75, 209, 235));
    for (int i = 0; i < count; ++i) {
        // A whole day of use fills the chart.
        const double h = area.height() * std::min(m_workMinutes[i], 1440) / 1440.0;
        painter.drawRoundedRect(QRectF(area.left() + i * slot + (slot - barWidth) / 2, area.bottom() - h,
                                       barWidth, std::max(h, 2.0)),
                                3, 3);
    }
    painter.setPen(QColor(0, 145, 173));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
}

} // namespace views
