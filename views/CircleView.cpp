/*
 * Draws the round posture picture: a ring with warning arcs, a clipped background, and a figure
 * placed and tilted like the user. setResult stores a frame result and asks for a repaint;
 * paintEvent then takes the head from chosenHead, the warnings from ringMarks and the rectangles
 * and pivots from figureLayout, which builds on mirroredHead and headRotationDegrees. These free
 * functions work on plain numbers without a painter, so the geometry can be checked alone.
 * Coordinates pass from frame pixels to the 362-pixel picture square, which sits at (9, 9) in the
 * widget.
 */
#include "CircleView.h"

#include "TodayStatistics.h"

#include <QPainter>
#include <QPainterPath>

namespace views {
namespace {

constexpr int kPicture = 362; // side of the square the figure is drawn in
constexpr QPoint kCentre(192, 192);
const QColor kRingColour(224, 224, 224);
const QColor kWarningColour(255, 130, 50);
const QColor kGroundColour(75, 209, 235);

QPixmap picture(const char* name)
{
    return QPixmap(QStringLiteral(":/TavrinLumo/Resources/Img/") + QLatin1String(name) +
                   QStringLiteral(".png"));
}

// Size in layout pixels, whatever the resolution the picture was loaded at.
QSize logicalSize(const QPixmap& pixmap)
{
    // A picture of 200 x 248 loaded at ratio 2 counts as 100 x 124. A null picture gives an
    // invalid size with height -1, which figureLayout turns away if it is the head's.
    return pixmap.isNull() ? QSize() : pixmap.size() / pixmap.devicePixelRatio();
}

bool tilted(int code)
{
    return code == monitor::tilt_code::kLeft || code == monitor::tilt_code::kRight;
}

} // namespace

MirroredHead mirroredHead(const DetectionBox& head, int columns, int rows)
{
    // The square box was widened from the raw one around its centre; the raw edge is the head's.
    const int rawLeft = head.height > head.rawWidth ? head.x + (head.height - head.rawWidth) / 2 : head.x;
    // The right edge becomes the left one in a mirror. With x 80, height 120 and raw width 100 in
    // a 640-wide frame, the raw edge is 90 and the mirrored one 640 - 100 - 90 = 450.
    MirroredHead mirrored{columns - head.rawWidth - rawLeft, columns};
    const int cut = (columns - rows) / 2;
    // Only a frame wider than high is trimmed: 640 x 480 loses 80 columns on each side, so 450
    // becomes 370 and the side 480. A head inside the trimmed strip gets a negative left edge or
    // runs past the side.
    if (cut > 0) {
        mirrored.left -= cut;
        mirrored.side = rows;
    }
    return mirrored;
}

int headRotationDegrees(float headAngle)
{
    // The cast comes before the division, so both steps cut towards zero: 95.5 gives 5, then 3.
    // Deviations below 3 degrees either way leave the head upright.
    return static_cast<int>(headAngle - 90.0f) / 3 * 3;
}

FigureLayout figureLayout(const DetectionBox& head, int columns, int rows, float headAngle,
                          const FigurePictures& pictures)
{
    FigureLayout layout;
    // Frame size and head picture height are divisors below. If one is missing, the caller gets
    // empty rectangles and no rotation.
    if (columns <= 0 || rows <= 0 || pictures.head.height() <= 0)
        return layout;
    const MirroredHead mirrored = mirroredHead(head, columns, rows);
    // Multiplying first keeps the integer precision: 360 * 362 / 480 is 271, while 362 / 480 alone
    // would be 0.
    const int headX = mirrored.left * kPicture / mirrored.side;
    const int headY = head.y * kPicture / rows;
    const int headH = head.height * kPicture / rows;
    const int headBottom = headY + headH;
    // One scale, taken from the head's height, sizes all parts: a head 90 high from a picture 124
    // high gives about 0.726.
    const float s = static_cast<float>(headH) / static_cast<float>(pictures.head.height());
    auto scaled = [s](int pixels) { return static_cast<int>(static_cast<float>(pixels) * s); };

    const int neckX =
        static_cast<int>(static_cast<float>((pictures.head.width() + 3 - pictures.neck.width()) / 2) * s +
                         static_cast<float>(headX));
    // The neck begins half its height above the head's bottom; paintEvent draws the head later, so
    // it covers the overlap.
    const int neckY = static_cast<int>(static_cast<float>(headBottom) -
                                       static_cast<float>(pictures.neckGood.height() / 2) * s);
    // The shoulders are wider than the head, and half of the excess goes to each side. For
    // pictures 300 and 100 wide at 0.726 and a head at 271, they start at 198.
    const int shoulderX = static_cast<int>(
        static_cast<float>(headX) -
        static_cast<float>(pictures.shoulderGood.width() - pictures.head.width()) * s * 0.5f);
    const int shoulderY =
        static_cast<int>(static_cast<float>(pictures.neck.height() / 4) * s + static_cast<float>(headBottom));

    layout.head = QRect(headX, headY, scaled(pictures.head.width()), headH);
    layout.neck = QRect(neckX, neckY, scaled(pictures.neckGood.width()), scaled(pictures.neckGood.height()));
    layout.shoulders = QRect(shoulderX, shoulderY, scaled(pictures.shoulderGood.width()),
                             scaled(pictures.shoulderGood.height()));
    // The head turns about the middle of its lower edge, where it meets the neck; the shoulders
    // turn about a point a tenth of their height down.
    layout.headPivot = QPoint(layout.head.width() / 2 + headX, headBottom);
    layout.headRotation = headRotationDegrees(headAngle);
    layout.shoulderPivot =
        QPoint(layout.shoulders.width() / 2 + shoulderX, layout.shoulders.height() / 10 + shoulderY);
    return layout;
}

RingMarks ringMarks(int headTiltCode, int shoulderTiltCode, bool tooClose)
{
    using monitor::tilt_code::kLeft;
    using monitor::tilt_code::kRight;
    RingMarks marks;
    // A tilt to the left wins when head and shoulders disagree.
    if (headTiltCode == kLeft || shoulderTiltCode == kLeft) {
        marks.leftArc = true;
        // The arrow points away from the side of the arc, back towards the middle. Level and
        // unjudged codes match neither branch and leave the marks empty.
        marks.arrow = RingMarks::Arrow::Right;
    } else if (headTiltCode == kRight || shoulderTiltCode == kRight) {
        marks.rightArc = true;
        marks.arrow = RingMarks::Arrow::Left;
    }
    marks.topAndBottomArcs = tooClose;
    return marks;
}

CircleView::CircleView(QWidget* parent)
    : QWidget(parent), m_background(picture("postureBackground")), m_head(picture("head")),
      m_neck(picture("neck")), m_shoulderGood(picture("shoulderGood")), m_shoulderBad(picture("shoulderBad")),
      m_neckGood(picture("neckGood")), m_neckBad(picture("neckBad")), m_leftArrow(picture("leftArrow")),
      m_rightArrow(picture("rightArrow"))
{
    setFixedSize(kSide, kSide);
}

void CircleView::setResult(const monitor::FrameResult& result, bool tooClose)
{
    // The frame's matrix header is copied but its pixels are shared, which is enough here, as
    // painting reads only its size and whether it is empty.
    m_result = result;
    m_tooClose = tooClose;
    update();
}

const DetectionBox* CircleView::chosenHead() const
{
    const int index = m_result.selectedHead;
    // A selected index of -1 or one past the boxes means no head. The returned pointer goes into
    // m_result, so it holds only until the next setResult.
    if (index < 0 || index >= static_cast<int>(m_result.headBoxes.size()))
        return nullptr;
    return &m_result.headBoxes[static_cast<size_t>(index)];
}

void CircleView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    painter.setPen(QPen(kRingColour, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(kCentre, 190, 190);

    const DetectionBox* head = chosenHead();
    const RingMarks marks = ringMarks(m_result.headTiltCode, m_result.shoulderTiltCode, m_tooClose);
    if (head) {
        painter.setPen(QPen(kWarningColour, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The ring runs from 3 to 383 and the pen is 6 wide, so the stroke reaches exactly from 0
        // to 386, the widget's side.
        const QRect ring(3, 3, 380, 380);
        // Qt counts angles in sixteenths of a degree.
        auto arc = [&](int start, int span) { painter.drawArc(ring, start * 16, span * 16); };
        // Zero degrees is at three o'clock and negative spans run clockwise: 225 to 135 crosses
        // the left, 45 to -45 the right. The two arcs further down cover the top and bottom
        // quarters, so none overlap.
        if (marks.leftArc)
            arc(225, -90);
        else if (marks.rightArc)
            arc(45, -90);
        if (marks.topAndBottomArcs) {
            arc(135, -90);
            arc(-45, -90);
        }
    }

    QPainterPath circle;
    circle.addEllipse(QPointF(kCentre), 181, 181);
    // The arcs are drawn before the clip is set and the arrows after it is lifted; in between, the
    // figure is cut off at the circle's edge.
    painter.setClipPath(circle);
    painter.setPen(QPen(kGroundColour, 1));
    painter.setBrush(kGroundColour);
    painter.drawEllipse(kCentre, 181, 181);
    painter.drawPixmap(QRect(9, 9, kPicture, kPicture), m_background);

    // Leaving here also skips the arrow, although arcs may already be drawn, for instance when
    // only the shoulders were judged.
    if (!head || m_result.headTiltCode == monitor::tilt_code::kNotJudged || m_result.frame.empty())
        return;
    const FigurePictures sizes{logicalSize(m_head), logicalSize(m_neck), logicalSize(m_neckGood),
                               logicalSize(m_shoulderGood)};
    const FigureLayout layout =
        figureLayout(*head, m_result.frame.cols, m_result.frame.rows, m_result.headAngle, sizes);
    // The figure's coordinates are those of the picture square inside the ring.
    painter.translate(9, 9);

    painter.save();
    const bool bodyTilted = tilted(m_result.shoulderTiltCode);
    if (bodyTilted) {
        // The angle gives the amount and the code the direction: a positive 8 with a left code
        // turns the body 8 degrees anticlockwise. Moving the origin to the pivot and back makes it
        // turn there and not about the corner.
        const qreal angle = m_result.shoulderTiltCode == monitor::tilt_code::kLeft ? -m_result.shoulderAngle
                                                                                   : m_result.shoulderAngle;
        painter.translate(layout.shoulderPivot);
        painter.rotate(angle);
        painter.translate(-layout.shoulderPivot);
    }
    painter.drawPixmap(layout.shoulders, bodyTilted ? m_shoulderBad : m_shoulderGood);
    painter.drawPixmap(layout.neck, bodyTilted ? m_neckBad : m_neckGood);
    painter.restore();

    // The body's rotation was undone by restore, so the head turns by its own angle only.
    painter.save();
    painter.translate(layout.headPivot);
    painter.rotate(layout.headRotation);
    painter.translate(-layout.headPivot);
    painter.drawPixmap(layout.head, m_head);
    painter.restore();

    painter.translate(-9, -9);
    painter.setClipping(false);
    if (marks.arrow == RingMarks::Arrow::Right) {
        // The arrow that points right sits on the left, beside the left arc, and the other one
        // mirrors it on the right.
        const QSize size = logicalSize(m_rightArrow) / 2;
        painter.drawPixmap(QRect(QPoint(21, 144), size), m_rightArrow);
    } else if (marks.arrow == RingMarks::Arrow::Left) {
        const QSize size = logicalSize(m_leftArrow) / 2;
        painter.drawPixmap(QRect(QPoint(289, 144), size), m_leftArrow);
    }
}

} // namespace views
