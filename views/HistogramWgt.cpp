#include "HistogramWgt.h"

#include "Palette.h"
#include "StatisticsMath.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace views {

HistogramWgt::HistogramWgt(QWidget* parent) : QWidget(parent)
{
    // The minimum height leaves at least 80 pixels for the scale after pixelsPerMinute takes off
    // its 120.
    setMinimumSize(400, 200);
}

void HistogramWgt::set(const QStringList& labels, const QList<int>& minutes, int averageMinutes)
{
    m_labels = labels;
    m_minutes.clear();
    // A negative value would give a bar that hangs below the baseline.
    for (int value : minutes)
        m_minutes.append(std::max(value, 0));
    m_average = averageMinutes;
    const int largest = m_minutes.isEmpty() ? 0 : *std::max_element(m_minutes.begin(), m_minutes.end());
    m_axisTop = statistics::axisTop(largest);
    update();
}

double HistogramWgt::pixelsPerMinute() const
{
    // The axis top is the divisor and must not be 0. At a height of 480 and an axis top of 720
    // minutes, each minute is 360 / 720 = 0.5 pixels, so 90 minutes make a bar of 45.
    return static_cast<double>(height() - 120) / m_axisTop;
}

QRectF HistogramWgt::barRect(int index) const
{
    const int count = static_cast<int>(m_minutes.size());
    // This also keeps an empty chart from dividing by a count of 0 below.
    if (index < 0 || index >= count)
        return {};
    const double slot = static_cast<double>(plotWidth()) / count;
    const int width = statistics::barWidth(count);
    const double height = m_minutes[index] * pixelsPerMinute();
    // Each bar is centred in its slot. With slots of 100 pixels and a bar width of 20, bar 2
    // starts 200 + 40 = 240 pixels right of plotLeft.
    return QRectF(plotLeft() + slot * index + (slot - width) / 2, baseline() - height, width, height);
}

int HistogramWgt::averageY() const
{
    // Cut to whole pixels the same way as the grid lines, so an average equal to a grid value lies
    // exactly on that line.
    return baseline() - static_cast<int>(m_average * pixelsPerMinute());
}

void HistogramWgt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), QPixmap(QStringLiteral(":/TavrinLumo/Resources/Img/rightBackgroud.png")));
    if (m_minutes.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);

    const int left = width() / 20;
    const QFont small = palette::sized(font(), 10);
    painter.setFont(small);
    for (int minutes : statistics::gridLines(m_axisTop)) {
        const int y = baseline() - static_cast<int>(minutes * pixelsPerMinute());
        painter.setPen(minutes == 0 ? palette::colour(palette::Colour::ChartText)
                                    : palette::colour(palette::Colour::ChartEmpty));
        painter.drawLine(plotLeft(), y, plotLeft() + plotWidth(), y);
        painter.setPen(palette::colour(palette::Colour::ChartLegend));
        painter.drawText(QRect(left - 10, y - 8, plotLeft() - left + 4, 16), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::number(minutes / 60));
    }

    const QFont titleFont = palette::sized(font(), 13);
    painter.setFont(titleFont);
    painter.setPen(palette::colour(palette::Colour::Muted));
    painter.drawText(QRect(left, 14, width() / 2, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("Daily screen time (h)"));
    if (m_average > 0) {
        const QString legend = tr("Average screen time");
        const int textWidth = painter.fontMetrics().horizontalAdvance(legend);
        const int textLeft = width() - left - textWidth;
        painter.drawText(QRect(textLeft, 14, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, legend);
        painter.fillRect(QRect(textLeft - 16, 20, 10, 10), averageColour());
    }

    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_minutes.size(); ++i)
        painter.fillRect(barRect(i), barColour());

    painter.setFont(small);
    painter.setPen(palette::colour(palette::Colour::ChartText));
    const int count = static_cast<int>(m_minutes.size());
    const double slot = static_cast<double>(plotWidth()) / count;
    for (int i = 0; i < count && i < m_labels.size(); ++i) {
        if (!statistics::showsDateLabel(i, count))
            continue;
        const QRectF bar = barRect(i);
        painter.drawText(QRectF(bar.center().x() - slot * 2, baseline() + 6, slot * 4, 16),
                         Qt::AlignHCenter | Qt::AlignTop, m_labels[i]);
    }

    if (m_average > 0) {
        painter.setPen(QPen(averageColour(), 2));
        painter.drawLine(plotLeft(), averageY(), plotLeft() + plotWidth(), averageY());
    }
}

} // namespace views
