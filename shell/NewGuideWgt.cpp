/*
 * Walks the user through two steps painted over a still picture of the home page. The constructor
 * fixes the window to the picture's size, builds and places the call-outs and buttons, and ends in
 * showStep, which makes them match m_step. Next raises m_step and calls showStep again, or finish
 * once both steps are done; Skip and reject go straight to finish, which hides the window and
 * emits its signal once. paintEvent reads the same m_step to choose which targets stay free of the
 * veil. Widgets and paint share the coordinates held in m_targets.
 */
#include "NewGuideWgt.h"

#include "AppState.h"
#include "MainView.h"
#include "Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariant>

namespace shell {

namespace {

// The window face has a 12 px shadow margin around a card with rounded corners.
constexpr int kShadowMargin = 12;
constexpr int kCardRadius = 10;
// Alpha 100 of 255 covers about two fifths, so the picture stays readable under the veil.
const QColor kVeil(0, 0, 0, 100);
const QColor kRing(75, 209, 235);
constexpr int kGap = 10;

// The @ names are placeholders, so the text goes through palette::styled before Qt sees it. The
// callOut selector matches the dynamic property that createCallOut sets. The 30 px minimum of
// btnSkip plus its two 1 px borders comes to the 32 px of btnNext, which keeps the two level.
const char* const kStyleSheet = R"(
QWidget[callOut="true"] { background: @highlight; border: 1px solid @brandLight; border-radius: 16px; }
QWidget[callOut="true"] QLabel { color: @brand; font-size: 14px; background: transparent; }
QPushButton#btnNext { background: @brandLight; color: white; border: none; border-radius: 16px;
    font-size: 14px; min-width: 64px; min-height: 32px; padding: 0 12px; }
QPushButton#btnNext:hover { background: @brand; }
QPushButton#btnSkip { background: transparent; color: white; border: 1px solid white; border-radius: 16px;
    font-size: 14px; min-width: 64px; min-height: 30px; padding: 0 12px; }
QPushButton#btnSkip:hover { background: @whiteWash; }
)";

} // namespace

NewGuideWgt::NewGuideWgt(const QPixmap& homePage, const Targets& targets, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), m_homePage(homePage), m_targets(targets)
{
    setObjectName(QStringLiteral("NewGuideWgt"));
    setWindowTitle(tr("New user guide"));
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(views::palette::styled(kStyleSheet));
    // Device pixels become logical ones: a 1600 x 1200 picture at ratio 2 gives an 800 x 600
    // window. The targets use the same logical pixels, so they serve directly as widget
    // coordinates.
    setFixedSize(m_homePage.size() / m_homePage.devicePixelRatio());
    // Without the cards' places the step's picture of the two cards stands in the middle.
    if (!m_targets.distanceCard.isValid() || !m_targets.postureCard.isValid()) {
        // One invalid card is enough to replace both, since the cover shows the pair. A 600 x 300
        // cover in a 1000 x 700 window lands at 200, 200; its left half becomes the distance card
        // and its right half, from x 500, the posture card.
        m_cover = QPixmap(QStringLiteral(":/TavrinLumo/Resources/Img/guideCover1.png"));
        const QSize size = m_cover.size() / m_cover.devicePixelRatio();
        const QRect cover(QPoint(width() / 2 - size.width() / 2, height() / 2 - size.height() / 2), size);
        m_coverPlace = cover;
        m_targets.distanceCard = QRect(cover.topLeft(), QSize(size.width() / 2, size.height()));
        m_targets.postureCard = m_targets.distanceCard.translated(size.width() / 2, 0);
    }

    QWidget* distance = createCallOut(tr("Click for distance details"), QString());
    QWidget* posture = createCallOut(tr("Click for posture details"), QString());
    // On the card each one names, where nobody can take it for the card beside.
    placeOn(distance, m_targets.distanceCard);
    placeOn(posture, m_targets.postureCard);
    m_cardCallOuts = {distance, posture};
    QWidget* guide = createCallOut(tr("Open the live posture guide"),
                                   QStringLiteral(":/TavrinLumo/Resources/Img/guideIcon.png"));
    QWidget* setting = createCallOut(tr("Turn on more features in Settings"),
                                     QStringLiteral(":/TavrinLumo/Resources/Img/setting.png"));
    placeBelow(guide, m_targets.guideButton, true);
    placeBelow(setting, m_targets.settingsButton, true);
    // Both hang from the right end of the title bar: the second one goes below the first.
    setting->move(setting->x(), guide->geometry().bottom() + kGap);
    // The lists group the call-outs by step; showStep shows one list and hides the other.
    m_titleCallOuts = {guide, setting};

    m_btnSkip = new QPushButton(tr("Skip"), this);
    m_btnSkip->setObjectName(QStringLiteral("btnSkip"));
    m_btnNext = new QPushButton(tr("Next"), this);
    m_btnNext->setObjectName(QStringLiteral("btnNext"));
    for (QPushButton* button : {m_btnSkip, m_btnNext}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        // Keys reach the guide as a whole: Enter goes on, Escape skips.
        button->setFocusPolicy(Qt::NoFocus);
    }
    // With the focus on neither button, QDialog itself gets Enter and clicks its default button,
    // so this line is what makes Enter go on.
    m_btnNext->setDefault(true);
    connect(m_btnNext, &QPushButton::clicked, this, &NewGuideWgt::onBtnNext);
    connect(m_btnSkip, &QPushButton::clicked, this, &NewGuideWgt::onBtnSkip);
    // Comes last because showStep uses both lists and both buttons.
    showStep();
}

// Builds a pill with an optional picture before its text. The guide owns it as a child and no
// layout manages it, so it needs a size of its own here and a later call to one of the place
// methods.
QWidget* NewGuideWgt::createCallOut(const QString& text, const QString& icon)
{
    auto* callOut = new QWidget(this);
    // Set before adjustSize polishes the widget, so the style sheet's selector matches at once.
    callOut->setProperty("callOut", true);
    callOut->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(callOut);
    layout->setContentsMargins(14, 6, 16, 6);
    layout->setSpacing(8);
    if (!icon.isEmpty()) {
        auto* picture = new QLabel(callOut);
        picture->setPixmap(QPixmap(icon));
        layout->addWidget(picture);
    }
    layout->addWidget(new QLabel(text, callOut));
    // The place methods compute from width and height, which must be final by then.
    callOut->adjustSize();
    return callOut;
}

// Puts the call-out kGap under the target, centred or aligned to its right end, then pushes it
// back inside the card. Right-aligned, a 200 px call-out for a target ending at x 900 starts at
// 710.
void NewGuideWgt::placeBelow(QWidget* callOut, const QRect& target, bool alignRight)
{
    const int x =
        alignRight ? target.right() - callOut->width() + kGap : target.center().x() - callOut->width() / 2;
    const int y = target.bottom() + kGap;
    const QRect inside = rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    // std::clamp needs a lower bound no greater than the upper one. For a call-out larger than the
    // card std::max makes both bounds equal, which pins it to the left or top edge.
    callOut->move(std::clamp(x, inside.left(), std::max(inside.left(), inside.right() - callOut->width())),
                  std::clamp(y, inside.top(), std::max(inside.top(), inside.bottom() - callOut->height())));
}

void NewGuideWgt::placeBeside(QWidget* callOut, const QRect& target)
{
    // Left of the card where there is room, under it otherwise.
    const QRect inside = rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    // A 200 px call-out fits left of a target at x 400, starting at 180; for a target at x 200 it
    // would start at -20, so it goes below.
    if (target.left() - 2 * kGap - callOut->width() >= inside.left()) {
        callOut->move(target.left() - 2 * kGap - callOut->width(),
                      target.center().y() - callOut->height() / 2);
    } else {
        placeBelow(callOut, target, false);
    }
}

// On a 400 px wide card a 150 px call-out leaves 230 px to its left, more than the 160 px kept
// free, and stays on the card. One of 230 px leaves only 150 and goes beside it.
void NewGuideWgt::placeOn(QWidget* callOut, const QRect& card)
{
    // In the card's empty right part, level with its score and clear of the score and its tick in
    // the left two fifths; a card too small for it gets the call-out beside it.
    if (card.width() - 20 - callOut->width() < card.width() * 2 / 5 ||
        card.height() < 2 * callOut->height()) {
        placeBeside(callOut, card);
        return;
    }
    callOut->move(card.right() - 20 - callOut->width(), card.center().y() - callOut->height() / 2);
}

// Runs on every step, because a new text on Next changes the widths it works from.
void NewGuideWgt::placeButtons()
{
    m_btnNext->adjustSize();
    m_btnSkip->adjustSize();
    const QRect area = m_targets.buttonArea;
    const int textWidth = std::max(m_btnNext->fontMetrics().horizontalAdvance(m_btnNext->text()),
                                   m_btnSkip->fontMetrics().horizontalAdvance(m_btnSkip->text()));
    // The bare text plus 16 px must fit, not the button's natural width, so a column narrower than
    // the padded button still counts.
    if (area.isValid() && area.width() >= textWidth + 16 &&
        area.height() >= m_btnNext->height() + m_btnSkip->height() + kGap) {
        // Stacked at the foot of the free column as wide as its tabs, clear of every card's border.
        const int width = area.width();
        const int x = area.left();
        m_btnNext->setGeometry(x, area.bottom() - m_btnNext->height(), width, m_btnNext->height());
        m_btnSkip->setGeometry(x, m_btnNext->y() - kGap - m_btnSkip->height(), width, m_btnSkip->height());
        return;
    }
    const QRect inside = rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    const int bottom = inside.bottom() - 28;
    // Bottom right, unless a lit card reaches down there: then just left of the cards.
    int right = inside.right() - 32;
    // In a 1000 x 700 window right starts at 955 and bottom at 659. With buttons 32 px high, a
    // card spanning x 500 to 950 and reaching below y 617 moves right to 480. The second step
    // lights no cards, so it keeps the corner.
    for (const QRect& card : {m_targets.distanceCard, m_targets.postureCard})
        if (m_step == 0 && card.bottom() > bottom - m_btnNext->height() - kGap && card.right() > right - 200)
            right = std::min(right, card.left() - 2 * kGap);
    m_btnNext->move(right - m_btnNext->width(), bottom - m_btnNext->height());
    m_btnSkip->move(m_btnNext->x() - 16 - m_btnSkip->width(),
                    m_btnNext->y() + (m_btnNext->height() - m_btnSkip->height()) / 2);
}

// Brings the widgets in line with m_step. The text changes before placeButtons measures it, and
// update repaints because the lit areas are painted, not widgets.
void NewGuideWgt::showStep()
{
    for (QWidget* callOut : m_cardCallOuts)
        callOut->setVisible(m_step == 0);
    for (QWidget* callOut : m_titleCallOuts)
        callOut->setVisible(m_step == 1);
    if (m_step == 1)
        m_btnNext->setText(tr("Got it"));
    m_btnSkip->setVisible(m_step == 0);
    placeButtons();
    update();
}

void NewGuideWgt::onBtnNext()
{
    ++m_step;
    if (m_step >= 2) {
        finish();
        return;
    }
    showStep();
}

void NewGuideWgt::onBtnSkip()
{
    finish();
}

// Leaves out QDialog::reject, so the dialog's own rejected and finished signals stay silent and
// sigNewGuidePageFinished is the one to listen to. The hide in finish matters for closing too:
// QDialog refuses a close event if the window is still visible after reject.
void NewGuideWgt::reject()
{
    onBtnSkip();
}

void NewGuideWgt::finish()
{
    hide();
    if (m_finished)
        return;
    // Set before the signal, so a slot that leads back here cannot cause a second one.
    m_finished = true;
    emit sigNewGuidePageFinished();
}

void NewGuideWgt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A null anchor, which for a point means 0, 0, leaves the placement to the window manager.
    if (!views::mainView().popupAnchor.isNull())
        move(views::mainView().popupAnchor);
    raise();
    activateWindow();
}

void NewGuideWgt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(rect(), m_homePage);

    QPainterPath card;
    // The veil covers the card alone; the shadow margin around it stays as in the picture.
    card.addRoundedRect(QRectF(rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin)),
                        kCardRadius, kCardRadius);
    QList<QRect> lit;
    if (m_step == 0) {
        lit = {m_targets.distanceCard, m_targets.postureCard};
    } else {
        lit = {m_targets.guideButton, m_targets.settingsButton};
    }
    if (m_step == 0 && !m_cover.isNull()) {
        // The cover is drawn over an unbroken veil, so it needs neither holes nor rings.
        painter.fillPath(card, kVeil);
        painter.drawPixmap(m_coverPlace, m_cover);
        return;
    }
    QPainterPath holes;
    // Each hole is 4 px larger than its target on every side, so a 100 x 50 target gets 108 x 58.
    // Invalid targets are skipped here and in the ring loop, which must use the same rectangles
    // for the rings to follow the holes.
    for (const QRect& target : lit)
        if (target.isValid())
            holes.addRoundedRect(QRectF(target.adjusted(-4, -4, 4, 4)), kCardRadius, kCardRadius);
    painter.fillPath(card.subtracted(holes), kVeil);

    // What is lit stands out with a ring.
    painter.setPen(QPen(kRing, 3));
    painter.setBrush(Qt::NoBrush);
    for (const QRect& target : lit)
        if (target.isValid())
            painter.drawRoundedRect(QRectF(target.adjusted(-4, -4, 4, 4)), kCardRadius, kCardRadius);
}

} // namespace shell
