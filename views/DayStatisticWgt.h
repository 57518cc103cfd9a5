#pragma once

#include "DayRecord.h"
#include "StatisticsMath.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace views {

class DistanceWgt;
class PostureWgt;
class TimeBoard;

// The day statistics page (today or yesterday): work time on a dial, the distance and posture
// scores against the day before, a headline, and detail windows behind the scores. Switched-off
// features show a button that switches them on again instead of a score.
class DayStatisticWgt : public QWidget {
    Q_OBJECT
public:
    explicit DayStatisticWgt(QWidget* parent = nullptr);

    void setYesterday(bool yesterday);
    // Each replaces the stored copy; refresh() shows them.
    void setRecords(const monitor::DayRecord& shown, const monitor::DayRecord& previous);
    // Today only: minutes of work since the last break, measured against the rest limit.
    void setContinuousWorkMinutes(int minutes) { m_continuousMinutes = minutes; }
    void refresh();

    // Shows the open detail window again; false when none is open.
    bool raiseOpenDetailWindow();
    DistanceWgt* distanceWindow() const { return m_distanceWgt; }

    // The style shared with the multi-day pages: headline banner, cards, big numbers.
    static QString pageStyleSheet();
    static QLabel* makeHeadline(QWidget* parent);
    // "vs. the day before +5%" with the number coloured by how the change reads.
    static QString changeHtml(const QString& lead, const QString& number, statistics::Tone tone);

signals:
    void sigShowMainWin(bool visible);
    void sigCloseDetailPage();
    void sigEnableDistance(bool enable);
    void sigEnablePosture(bool enable);

public slots:
    // The active profile says what is on; these refresh after it changed.
    void onTimeCalculateEnableChanged(bool enabled);
    void onDistanceCalculateEnableChanged(bool enabled);
    void onPostureCalculateEnableChanged(bool enabled);
    void onCameraOpened();
    void onBtnDistanceDetailClicked();
    void onBtnPostureDetailClicked();
    void onBackFromDetailPage();
    void onDetailWindowClosed();
    void onBtnOpenDistance();
    void onBtnOpenPosture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ScoreArea {
        QStackedWidget* stack = nullptr; // the score, or the switch-on shortcut
        QWidget* card = nullptr;
        QLabel* value = nullptr;
        QLabel* good = nullptr;
        QLabel* change = nullptr;
        QLabel* advice = nullptr;
        QPushButton* open = nullptr;
        int score = -1;
    };
    QWidget* makeScoreArea(ScoreArea& area, const QString& objectName, const QString& title,
                           const QString& advice, const QString& offText);
    void showScore(ScoreArea& area, bool enabled, int score, int previousGood, int previousBad,
                   int previousRandom, const QString& failedTip);
    void showWorkTime(int minutes);
    void openDetail();

    bool m_yesterday = false;
    int m_continuousMinutes = 0;
    monitor::DayRecord m_shown;
    monitor::DayRecord m_previous;
    QLabel* m_headline = nullptr;
    QLabel* m_workTime = nullptr;
    TimeBoard* m_timeBoard = nullptr;
    ScoreArea m_distance;
    ScoreArea m_posture;
    DistanceWgt* m_distanceWgt = nullptr;
    PostureWgt* m_postureWgt = nullptr;
};

} // namespace views
