#pragma once

#include "DayRecord.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace views {

// Stand-in for the day statistics page (today or yesterday): the work time and the distance and
// posture scores of one day record against the day before, with an "open" button in place of a
// score whose feature is switched off.
class DayStatisticWgt : public QWidget {
    Q_OBJECT
public:
    explicit DayStatisticWgt(QWidget* parent = nullptr);

    void setYesterday(bool yesterday);
    bool isYesterday() const { return m_yesterday; }
    // Each replaces the stored copy; refresh() shows them.
    void setRecords(const monitor::DayRecord& shown, const monitor::DayRecord& previous);
    void refresh();

    // Share of good seconds in percent, or -1 when the day has no measurement.
    static int score(int goodSeconds, int badSeconds);

signals:
    void sigShowMainWin(bool visible);
    void sigCloseDetailPage();
    void sigEnableDistance(bool enable);
    void sigEnablePosture(bool enable);

public slots:
    void onTimeCalculateEnableChanged(bool enabled);
    void onDistanceCalculateEnableChanged(bool enabled);
    void onPostureCalculateEnableChanged(bool enabled);
    void onCameraOpened();
    void onBtnOpenDistance();
    void onBtnOpenPosture();

private:
    QWidget* makeScoreCard(const QString& title, QLabel** value, QLabel** change, QPushButton** open);
    void showScore(QLabel* value, QLabel* change, int score, int previous);

    bool m_yesterday = false;
    bool m_distanceEnabled = true;
    bool m_postureEnabled = true;
    bool m_timeEnabled = true;
    monitor::DayRecord m_shown;
    monitor::DayRecord m_previous;
    QLabel* m_headline = nullptr;
    QLabel* m_workTime = nullptr;
    QLabel* m_distanceScore = nullptr;
    QLabel* m_distanceChange = nullptr;
    QLabel* m_postureScore = nullptr;
    QLabel* m_postureChange = nullptr;
    QPushButton* m_openDistance = nullptr;
    QPushButton* m_openPosture = nullptr;
};

} // namespace views
