#pragma once

#include "Palette.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace views {

// Rows of time on one scale: each row a caption, a track with coloured segments and the segments'
// durations; every segment's length is its share of all the seconds shown.
class TimeRowsChart : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        int seconds = 0;
        QColor colour;
        QString mark; // drawn before the duration, e.g. "L"
    };
    struct Row {
        QString caption;
        QList<Segment> segments;
    };

    explicit TimeRowsChart(QWidget* parent = nullptr);

    // Where row i's track is drawn.
    QRect trackRect(int row) const;
    static QColor trackColour() { return palette::colour(palette::Colour::Track); }

protected:
    void setRows(const QList<Row>& rows);
    void paintEvent(QPaintEvent* event) override;

private:
    // The columns beside the tracks: at least the design's widths, wider for longer texts.
    int captionWidth() const;
    int durationWidth() const;
    static QString durationsText(const Row& row);

    QList<Row> m_rows;
};

// The detail window's chart of good and too-close time.
class DistanceBar : public TimeRowsChart {
    Q_OBJECT
public:
    explicit DistanceBar(QWidget* parent = nullptr);

    // Negative values count as 0.
    void set(int goodSeconds, int badSeconds);

    static QColor goodColour() { return palette::colour(palette::Colour::BrandBright); }
    static QColor badColour() { return palette::colour(palette::Colour::Accent); }
};

} // namespace views
