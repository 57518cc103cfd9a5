/*
 * Draws a ring gauge: set() stores a bounded value and requests a repaint, and paintEvent() draws
 * the full track, then the filled part over it.
 */
#include "TimeBoard.h"

#include "Palette.h"

#include <QConicalGradient>
#include <QPainter>

#include <algorithm>

namespace views {

namespace {
constexpr int kRingWidth = 12;
}

TimeBoard::TimeBoard(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(150, 150);
}

void TimeBoard::set(int value, int maximum)
{
    // The floor of 1 comes first: it keeps the clamp range valid and the division in paintEvent()
    // away from zero.
    m_maximum = std::max(maximum, 1);
    m_value = std::clamp(value, 0, m_maximum);
    update();
}

void TimeBoard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the arc, so half its width falls outside: a 150 px widget gives side 136.
    const int side = std::min(width(), height()) - kRingWidth - 2;
    const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0, side, side);

    QPen track(palette::colour(palette::Colour::Track), kRingWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(track);
    painter.drawArc(ring, kStartAngle * 16, -kSweep * 16);

    if (m_value <= 0)
        return;
    // Cyan at the start turning teal as the day fills up; the gradient runs counter-clockwise.
    QConicalGradient clockwise(ring.center(), kStartAngle);
    clockwise.setColorAt(0.0, palette::colour(palette::Colour::BrandLight));
    // A quarter turn counter-clockwise from 225° is 315°, where the 270° clockwise sweep ends.
    clockwise.setColorAt(0.25, palette::colour(palette::Colour::Brand));
    clockwise.setColorAt(1.0, palette::colour(palette::Colour::BrandLight));
    QPen filled(QBrush(clockwise), kRingWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(filled);
    // Sixteenths of a degree; 720 of 1440 gives 2160, or 135°. The 64-bit product avoids overflow
    // for large values.
    const int span = static_cast<int>(static_cast<qint64>(kSweep) * 16 * m_value / m_maximum);
    painter.drawArc(ring, kStartAngle * 16, -span);
}

} // namespace views
