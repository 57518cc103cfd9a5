#pragma once

#include "Palette.h"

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
    const QStringList& labels() const { return m_labels; }

    // Geometry of the last set data at the current size, for the painting and its checks.
    int baseline() const { return height() - 40; }
    int plotLeft() const { return width() / 20 + 10; }
    int plotWidth() const { return width() - 2 * plotLeft(); }
    double pixelsPerMinute() const;
    QRectF barRect(int index) const;
    int averageY() const;

    static QColor barColour() { return palette::colour(palette::Colour::BrandLight); }
    static QColor averageColour() { return palette::colour(palette::Colour::Accent); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_labels;
    QList<int> m_minutes;
    int m_average = 0;
    int m_axisTop = 540;
};

} // namespace views
