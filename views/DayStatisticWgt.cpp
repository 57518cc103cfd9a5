#include "DayStatisticWgt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace views {

DayStatisticWgt::DayStatisticWgt(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);

    auto* timeCard = new QWidget(this);
    timeCard->setObjectName(QStringLiteral("timeCard"));
    timeCard->setProperty("card", true);
    auto* timeLayout = new QVBoxLayout(timeCard);
    timeLayout->setContentsMargins(20, 14, 20, 14);
    auto* timeTitle = new QLabel(tr("Work time"), timeCard);
    timeTitle->setProperty("caption", true);
    m_workTime = new QLabel(timeCard);
    m_workTime->setObjectName(QStringLiteral("labelWorkTime"));
    m_workTime->setProperty("bigNumber", true);
    m_headline = new QLabel(timeCard);
    m_headline->setObjectName(QStringLiteral("labelHeadline"));
    m_headline->setWordWrap(true);
    timeLayout->addWidget(timeTitle);
    timeLayout->addWidget(m_workTime);
    timeLayout->addWidget(m_headline);
    layout->addWidget(timeCard);

    auto* scores = new QHBoxLayout;
    scores->setSpacing(16);
    scores->addWidget(
        makeScoreCard(tr("Distance score"), &m_distanceScore, &m_distanceChange, &m_openDistance));
    scores->addWidget(makeScoreCard(tr("Posture score"), &m_postureScore, &m_postureChange, &m_openPosture));
    layout->addLayout(scores);
    layout->addStretch(1);

    connect(m_openDistance, &QPushButton::clicked, this, &DayStatisticWgt::onBtnOpenDistance);
    connect(m_openPosture, &QPushButton::clicked, this, &DayStatisticWgt::onBtnOpenPosture);
    refresh();
}

QWidget* DayStatisticWgt::makeScoreCard(const QString& title, QLabel** value, QLabel** change,
                                        QPushButton** open)
{
    auto* card = new QWidget(this);
    card->setProperty("card", true);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 14, 20, 14);
    auto* caption = new QLabel(title, card);
    caption->setProperty("caption", true);
    *value = new QLabel(card);
    (*value)->setProperty("bigNumber", true);
    *change = new QLabel(tr("Share of the watched time spent well"), card);
    (*change)->setProperty("caption", true);
    *open = new QPushButton(tr("Turn on"), card);
    (*open)->setProperty("accent", true);
    (*open)->setCursor(Qt::PointingHandCursor);
    layout->addWidget(caption);
    layout->addWidget(*value);
    layout->addWidget(*change);
    layout->addWidget(*open, 0, Qt::AlignLeft);
    layout->addStretch();
    return card;
}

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

int DayStatisticWgt::score(int goodSeconds, int badSeconds)
{
    const qint64 good = std::max(goodSeconds, 0);
    const qint64 total = good + std::max(badSeconds, 0);
    if (goodSeconds < 0 || total <= 0)
        return -1;
    return static_cast<int>(good * 100 / total);
}

void DayStatisticWgt::showScore(QLabel* value, QLabel* change, int score, int previous)
{
    value->setText(score < 0 ? QStringLiteral("--") : QString::number(score));
    if (score < 0 || previous <= 0) {
        change->setText(score < 0 ? tr("Not measured yet") : tr("Share of the watched time spent well"));
        return;
    }
    const int percent = (score - previous) * 100 / previous;
    change->setText(tr("%1% against the day before")
                        .arg(percent > 0 ? QStringLiteral("+%1").arg(percent) : QString::number(percent)));
}

void DayStatisticWgt::refresh()
{
    const int minutes = std::max(m_shown.workTime, 0);
    m_workTime->setText(m_timeEnabled ? tr("%1 h %2 min").arg(minutes / 60).arg(minutes % 60)
                                      : QStringLiteral("--"));
    const int distance = score(m_shown.distanceGoodTime, m_shown.distanceBadTime);
    const int posture = score(m_shown.postureGoodTime, m_shown.postureBadTime);
    showScore(m_distanceScore, m_distanceChange, distance,
              score(m_previous.distanceGoodTime, m_previous.distanceBadTime));
    showScore(m_postureScore, m_postureChange, posture,
              score(m_previous.postureGoodTime, m_previous.postureBadTime));
    // Yesterday cannot be changed any more: no switching on from there.
    m_openDistance->setVisible(!m_distanceEnabled && !m_yesterday);
    m_openPosture->setVisible(!m_postureEnabled && !m_yesterday);
    if (m_shown.workTime <= 0 && distance < 0 && posture < 0)
        m_headline->setText(m_yesterday ? tr("No record for yesterday.") : tr("Nothing recorded yet today."));
    else if (distance >= 80 && posture >= 80)
        m_headline->setText(tr("Well done: good distance and posture."));
    else
        m_headline->setText(tr("Sit upright and keep your distance from the screen."));
}

void DayStatisticWgt::onTimeCalculateEnableChanged(bool enabled)
{
    m_timeEnabled = enabled;
    refresh();
}

void DayStatisticWgt::onDistanceCalculateEnableChanged(bool enabled)
{
    m_distanceEnabled = enabled;
    refresh();
}

void DayStatisticWgt::onPostureCalculateEnableChanged(bool enabled)
{
    m_postureEnabled = enabled;
    refresh();
}

void DayStatisticWgt::onCameraOpened()
{
    refresh();
}

void DayStatisticWgt::onBtnOpenDistance()
{
    emit sigEnableDistance(true);
}

void DayStatisticWgt::onBtnOpenPosture()
{
    emit sigEnablePosture(true);
}

} // namespace views
