/*
 * Paints rows of coloured time segments on one common scale, with a two-row version for good and
 * too-close time. setRows() stores the rows and requests a repaint; paintEvent() then measures the
 * texts and places the tracks between the two text columns, so no geometry is kept between paints.
 */
#include "DistanceBar.h"

#include "Palette.h"
#include "StatisticsMath.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace views {

namespace {
constexpr int kRowPitch = 56;
constexpr int kTrackHeight = 14;
constexpr int kCaptionWidth = 110;
constexpr int kDurationWidth = 170;
constexpr int kCaptionGap = 12;
constexpr int kDurationGap = 14;
constexpr int kTextPixels = 14;
} // namespace

TimeRowsChart::TimeRowsChart(QWidget* parent) : QWidget(parent) {}

void TimeRowsChart::setRows(const QList<Row>& rows)
{
    m_rows = rows;
    // Reserves the full height for all rows, for example 112 pixels for two, so a layout can't
    // squeeze the last one out of view.
    setMinimumHeight(kRowPitch * static_cast<int>(rows.size()));
    update();
}

QString TimeRowsChart::durationsText(const Row& row)
{
    QStringList durations;
    for (const Segment& segment : row.segments) {
        const QString duration = statistics::Text::duration(segment.seconds);
        // An empty duration text is shown as 0, so a segment marked L then reads "L 0" instead of
        // a lone mark.
        const QString shown = duration.isEmpty() ? QStringLiteral("0") : duration;
        durations.append(segment.mark.isEmpty() ? shown : segment.mark + QLatin1Char(' ') + shown);
    }
    return durations.join(QStringLiteral("   "));
}

// Measured with the same font size that paintEvent() draws with; a different size would make long
// captions run into the track. A widest caption of 90 pixels keeps the column at 110, one of 130
// widens it to 142.
int TimeRowsChart::captionWidth() const
{
    const QFontMetrics metrics(palette::sized(font(), kTextPixels));
    int widest = 0;
    for (const Row& row : m_rows)
        widest = std::max(widest, metrics.horizontalAdvance(row.caption));
    return std::max(kCaptionWidth, widest + kCaptionGap);
}

int TimeRowsChart::durationWidth() const
{
    const QFontMetrics metrics(palette::sized(font(), kTextPixels));
    int widest = 0;
    for (const Row& row : m_rows)
        widest = std::max(widest, metrics.horizontalAdvance(durationsText(row)));
    return std::max(kDurationWidth, widest + kDurationGap);
}

// Centres the track in its row: row 1 starts at 56 and its track at 56 + (56 - 14) / 2 = 77. In a
// very narrow widget the track keeps a width of 10 pixels, so the rectangle never turns negative.
QRect TimeRowsChart::trackRect(int row) const
{
    const int top = row * kRowPitch + (kRowPitch - kTrackHeight) / 2;
    const int left = captionWidth();
    return QRect(left, top, std::max(width() - left - durationWidth(), 10), kTrackHeight);
}

void TimeRowsChart::paintEvent(QPaintEvent*)
{
    // Summed over all rows, so that lengths can be compared between them, and in 64 bits, so that
    // adding many int values can't overflow.
    qint64 total = 0;
    for (const Row& row : m_rows)
        for (const Segment& segment : row.segments)
            total += segment.seconds;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(palette::sized(font(), kTextPixels));
    const int captionWidth = this->captionWidth();
    const int durationWidth = this->durationWidth();
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        const QRect track = trackRect(i);
        const QRect line(0, i * kRowPitch, width(), kRowPitch);
        painter.setPen(palette::colour(palette::Colour::TextSoft));
        painter.drawText(QRect(0, line.top(), captionWidth - kCaptionGap, kRowPitch),
                         Qt::AlignVCenter | Qt::AlignLeft, row.caption);

        QPainterPath rounded;
        rounded.addRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
        painter.setPen(Qt::NoPen);
        painter.fillPath(rounded, trackColour());
        painter.save();
        // Square segments get the track's round ends from this clip. It must be lifted again by
        // restore(), or the duration text beside the track would be cut away.
        painter.setClipPath(rounded);
        double x = track.left();
        for (const Segment& segment : row.segments) {
            // With 2700 and 900 seconds on a track 400 pixels wide, the segments are 300 and 100
            // pixels long. A total of 0 would mean dividing by zero, so the track then stays
            // empty.
            const double length =
                total > 0 ? track.width() * static_cast<double>(segment.seconds) / total : 0;
            // Side by side segments keep a hairline between them so L and R stay apart.
            if (length > 0)
                painter.fillRect(QRectF(x, track.top(), length, track.height()), segment.colour);
            x += length;
            // x is already at the end of this segment. Comparing addresses finds the last segment
            // even if another one has equal values; nothing follows it, so it gets no line.
            if (length > 0 && &segment != &row.segments.last())
                painter.fillRect(QRectF(x - 1, track.top(), 2, track.height()), Qt::white);
        }
        painter.restore();
        painter.setPen(palette::colour(palette::Colour::Text));
        painter.drawText(
            QRect(track.right() + kDurationGap, line.top(), durationWidth - kDurationGap, kRowPitch),
            Qt::AlignVCenter | Qt::AlignLeft, durationsText(row));
    }
}

// Starts with two rows of 0 seconds, so the captions and the minimum height are there before any
// data arrives.
DistanceBar::DistanceBar(QWidget* parent) : TimeRowsChart(parent)
{
    set(0, 0);
}

void DistanceBar::set(int goodSeconds, int badSeconds)
{
    setRows({{tr("Good distance"), {{std::max(goodSeconds, 0), goodColour(), {}}}},
             {tr("Too close"), {{std::max(badSeconds, 0), badColour(), {}}}}});
}

} // namespace views
