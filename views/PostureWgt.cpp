/*
 * Fills the posture detail window: the percentage and its verdict come from the good and bad
 * seconds, the chart from the good and per-side seconds.
 */
#include "PostureWgt.h"

#include "PostureBar.h"
#include "StatisticsMath.h"

namespace views {

PostureWgt::PostureWgt(QWidget* parent)
    : DetailWindow(tr("Posture details"), tr("Good posture"), tr("Tilted head or body"), new PostureBar,
                   parent)
{
    // The chart was created inside the base constructor call, so its pointer is fetched from the
    // children here.
    m_bar = findChild<PostureBar*>();
}

void PostureWgt::setDataAndShow(int goodSeconds, int badSeconds, int headLeft, int headRight, int bodyLeft,
                                int bodyRight, bool noData)
{
    const int percent = statistics::detailPercent(goodSeconds, badSeconds, noData);
    showPercent(percent, statistics::Text::postureVerdict(percent));
    if (noData)
        m_bar->set(0, 0, 0, 0, 0);
    else
        m_bar->set(goodSeconds, headLeft, headRight, bodyLeft, bodyRight);
    moveToAnchorAndShow();
}

} // namespace views
