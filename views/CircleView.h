#pragma once

#include "FrameResult.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace views {

// Pixel sizes of the figure's pictures, at 1x.
struct FigurePictures {
    QSize head;
    QSize neck; // layout only
    QSize neckGood;
    QSize shoulderGood;
};

// Where the figure goes inside the 362-pixel square of the circular picture, for one head box.
struct FigureLayout {
    QRect head;
    QRect neck;
    QRect shoulders;
    QPoint headPivot;
    int headRotation = 0; // degrees, clockwise on screen
    QPoint shoulderPivot;
};

// The head's left edge in the mirrored, centred square of a `columns` x `rows` frame, in frame pixels,
// and the side of that square.
struct MirroredHead {
    int left = 0;
    int side = 0;
};
MirroredHead mirroredHead(const DetectionBox& head, int columns, int rows);

// The head's deviation from upright, truncated to a multiple of 3 degrees.
int headRotationDegrees(float headAngle);

FigureLayout figureLayout(const DetectionBox& head, int columns, int rows, float headAngle,
                          const FigurePictures& pictures);

// The warning marks on the ring and the arrow beside it.
struct RingMarks {
    enum class Arrow { None, Right, Left };
    bool leftArc = false;
    bool rightArc = false;
    bool topAndBottomArcs = false;
    Arrow arrow = Arrow::None;
};
RingMarks ringMarks(int headTiltCode, int shoulderTiltCode, bool tooClose);

// The circular picture of the posture guide: a stylised head, neck and shoulders placed where the
// user's head is in the mirrored camera picture, tilted as the user is, with warning arcs on the ring.
class CircleView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 386;

    explicit CircleView(QWidget* parent = nullptr);

    void setResult(const monitor::FrameResult& result, bool tooClose);

    const monitor::FrameResult& result() const { return m_result; }
    bool tooClose() const { return m_tooClose; }
    // The chosen head box, or null.
    const DetectionBox* chosenHead() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;
    QPixmap m_head;
    QPixmap m_neck;
    QPixmap m_shoulderGood;
    QPixmap m_shoulderBad;
    QPixmap m_neckGood;
    QPixmap m_neckBad;
    QPixmap m_leftArrow;
    QPixmap m_rightArrow;
    monitor::FrameResult m_result;
    bool m_tooClose = false;
};

} // namespace views
