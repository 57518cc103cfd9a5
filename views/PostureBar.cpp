/*
 * Turns five durations in seconds into three labelled chart rows: one bar for good posture, then a
 * left and right pair each for head and body tilt.
 */
#include "PostureBar.h"

#include <algorithm>

namespace views {

PostureBar::PostureBar(QWidget* parent) : TimeRowsChart(parent)
{
    set(0, 0, 0, 0, 0);
}

void PostureBar::set(int goodSeconds, int headLeft, int headRight, int bodyLeft, int bodyRight)
{
    const auto seconds = [](int value) { return std::max(value, 0); };
    const QString left = tr("L");
    const QString right = tr("R");
    // The good bar gets an empty label because it has no side to name.
    setRows({{tr("Good posture"), {{seconds(goodSeconds), goodColour(), {}}}},
             {tr("Tilted head"),
              {{seconds(headLeft), headColour(), left}, {seconds(headRight), headColour(), right}}},
             {tr("Tilted body"),
              {{seconds(bodyLeft), bodyColour(), left}, {seconds(bodyRight), bodyColour(), right}}}});
}

} // namespace views
