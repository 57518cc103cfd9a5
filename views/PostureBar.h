#pragma once

#include "DistanceBar.h"

namespace views {

// The detail window's chart of good posture time and the time tilted to each side.
class PostureBar : public TimeRowsChart {
    Q_OBJECT
public:
    explicit PostureBar(QWidget* parent = nullptr);

    // Negative values count as 0.
    void set(int goodSeconds, int headLeft, int headRight, int bodyLeft, int bodyRight);

    static QColor goodColour() { return QColor(75, 209, 235); }
    static QColor headColour() { return QColor(255, 194, 0); }
    static QColor bodyColour() { return QColor(255, 130, 50); }
};

} // namespace views
