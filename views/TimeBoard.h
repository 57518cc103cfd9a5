#pragma once

#include <QWidget>

namespace views {

// The work-time dial of a day page: a ring filled clockwise from the bottom left by value ÷ maximum.
class TimeBoard : public QWidget {
    Q_OBJECT
public:
    explicit TimeBoard(QWidget* parent = nullptr);

    void set(int value, int maximum);
    int value() const { return m_value; }
    int maximum() const { return m_maximum; }

    static constexpr int kStartAngle = 225; // degrees, counter-clockwise from three o'clock
    static constexpr int kSweep = 270;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_value = 0;
    int m_maximum = 1440;
};

} // namespace views
