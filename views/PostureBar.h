#pragma once

#include "DistanceBar.h"
#include "Palette.h"

namespace views {

// The detail window's chart of good posture time and the time tilted to each side.
class PostureBar : public TimeRowsChart {
    Q_OBJECT
public:
    explicit PostureBar(QWidget* parent = nullptr);

    // Negative values count as 0.
    void set(int goodSeconds, int headLeft, int headRight, int bodyLeft, int bodyRight);

    static QColor goodColour() { return palette::colour(palette::Colour::BrandLight); }
    static QColor headColour() { return palette::colour(palette::Colour::HeadTilt); }
    static QColor bodyColour() { return palette::colour(palette::Colour::Accent); }
};

} // namespace views
