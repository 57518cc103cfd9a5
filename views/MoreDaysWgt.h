#pragma once

#include "DayRecord.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace views {

// Stand-in for the multi-day page (past 7 or 30 days): average daily work time and average
// scores of the period against the period before, and the daily work time as bars.
class MoreDaysWgt : public QWidget {
    Q_OBJECT
public:
    enum Mode { Past7Days = 0, Past30Days = 1 };

    explicit MoreDaysWgt(QWidget* parent = nullptr);

    void setMode(int mode);
    int mode() const { return m_mode; }
    void update(const QList<monitor::DayRecord>& period, const QList<monitor::DayRecord>& previous);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_mode = Past7Days;
    QList<int> m_workMinutes;
    QLabel* m_average = nullptr;
    QLabel* m_scores = nullptr;
};

} // namespace views
