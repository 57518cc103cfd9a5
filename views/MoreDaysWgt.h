#pragma once

#include "DayRecord.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace views {

class HistogramWgt;

// The multi-day page (past 7 or 30 days): average daily work time and average scores, on the 7-day
// page against the 7 days before, a headline, and the daily work time as a chart.
class MoreDaysWgt : public QWidget {
    Q_OBJECT
public:
    enum Mode { Past7Days = 0, Past30Days = 1 };

    explicit MoreDaysWgt(QWidget* parent = nullptr);

    void setMode(int mode);
    int mode() const { return m_mode; }
    void update(const QList<monitor::DayRecord>& period, const QList<monitor::DayRecord>& previous);
    HistogramWgt* chart() const { return m_chart; }

private:
    struct Average {
        QLabel* value = nullptr;
        QLabel* good = nullptr;
        QLabel* change = nullptr;
    };
    QWidget* makeCard(Average& average, const QString& objectName, const QString& title);

    int m_mode = Past7Days;
    QLabel* m_headline = nullptr;
    Average m_work;
    Average m_distance;
    Average m_posture;
    HistogramWgt* m_chart = nullptr;
};

} // namespace views
