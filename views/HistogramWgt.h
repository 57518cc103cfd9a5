#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace views {

// Daily work minutes of a multi-day page as bars, with the period's average as a line.
class HistogramWgt : public QWidget {
    Q_OBJECT
public:
    explicit HistogramWgt(QWidget* parent = nullptr);

    void set(const QStringList& labels, const QList<int>& minutes, int averageMinutes);

    // Geometry of the last set data at the current size, for the painting and its checks.
    int baseline() const { return height() - 40; }
    int plotLeft() const { return width() / 20 + 10; }
    int plotWidth() const { return width() - 2 * plotLeft(); }
    double pixelsPerMinute() const;
    QRectF barRect(int index) const;
    int averageY() const;

    static QColor barColour() { return QColor(75, 209, 235); }
    static QColor averageColour() { return QColor(255, 130, 50); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_labels;
    QList<int> m_minutes;
    int m_average = 0;
    int m_axisTop = 540;
};

} // namespace views
