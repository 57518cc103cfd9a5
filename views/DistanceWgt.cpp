/*
 * Provides a frameless detail window with two percentages, a chart and a verdict, and the version
 * of it for distance. The base constructor builds the widgets around a chart that the subclass
 * hands in. Showing data runs from setDataAndShow() through showPercent() and the chart to
 * moveToAnchorAndShow(). Back, Close and Escape hide the window instead of destroying it and then
 * report through emitBack() or emitClosed(), so one instance can be filled and shown repeatedly.
 */
#include "DistanceWgt.h"

#include "DistanceBar.h"
#include "KeyboardFocus.h"
#include "MainView.h"
#include "Palette.h"
#include "StatisticsMath.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace views {

namespace {

// Added to the content margins on all sides, giving 36 pixels at the left for instance, so the
// content stays clear of the outer edge of the background picture.
constexpr int kShadowMargin = 12;

const char* const kStyleSheet = R"(
QWidget#widgetInner { border-image: url(:/TavrinLumo/Resources/Img/backgroud.png); }
QPushButton#btnBack, QPushButton#btnClose { border: none; min-width: 24px; max-width: 24px;
    min-height: 24px; max-height: 24px; }
QPushButton#btnBack { border-image: url(:/TavrinLumo/Resources/Img/back.png); }
QPushButton#btnBack:hover { border-image: url(:/TavrinLumo/Resources/Img/backHover.png); }
QPushButton#btnClose { border-image: url(:/TavrinLumo/Resources/Img/close.png); }
QPushButton#btnClose:hover { border-image: url(:/TavrinLumo/Resources/Img/closeHover.png); }
QLabel#labelTitle { color: @text; font-size: 18px; font-weight: bold; }
QWidget#cardDetail { background: white; border: 1px solid @border; border-radius: 10px; }
QLabel#labelGoodPercent { color: @brand; font-size: 40px; font-weight: bold; }
QLabel#labelBadPercent { color: @accent; font-size: 40px; font-weight: bold; }
QLabel[caption="true"] { color: @caption; font-size: 13px; }
QLabel#labelVerdict { color: @text; font-size: 15px; background: @highlight;
    border-radius: 8px; padding: 12px 16px; }
)";

// The number label arrives with another parent; adding it to this layout makes the block its
// parent. The caller keeps its pointer to change the text later.
QWidget* percentBlock(QLabel* number, const QString& caption, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel(caption, block);
    label->setProperty("caption", true);
    layout->addWidget(number);
    layout->addWidget(label);
    return block;
}

} // namespace

// The window flag makes this a separate top-level window although it has a parent, which still
// owns and deletes it.
DetailWindow::DetailWindow(const QString& title, const QString& goodCaption, const QString& badCaption,
                           QWidget* chart, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // Lets parts that nothing paints show what is behind the window, so the background picture
    // decides the visible outline.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    setWindowTitle(title);
    setStyleSheet(palette::styled(kStyleSheet));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(this);
    inner->setObjectName(QStringLiteral("widgetInner"));
    outer->addWidget(inner);

    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(kShadowMargin + 24, kShadowMargin + 14, kShadowMargin + 24,
                               kShadowMargin + 24);
    layout->setSpacing(18);

    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(inner);
    back->setObjectName(QStringLiteral("btnBack"));
    back->setCursor(Qt::PointingHandCursor);
    back->setAccessibleName(tr("Back"));
    auto* titleLabel = new QLabel(title, inner);
    titleLabel->setObjectName(QStringLiteral("labelTitle"));
    auto* close = new QPushButton(inner);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setCursor(Qt::PointingHandCursor);
    // The second argument is a note for translation that keeps this "Close" apart from the same
    // word used elsewhere.
    close->setAccessibleName(tr("Close", "window button"));
    bar->addWidget(back);
    bar->addSpacing(8);
    bar->addWidget(titleLabel);
    bar->addStretch();
    bar->addWidget(close);
    layout->addLayout(bar);
    layout->addSpacing(10);

    auto* card = new QWidget(inner);
    card->setObjectName(QStringLiteral("cardDetail"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(32, 30, 32, 30);
    cardLayout->setSpacing(30);
    auto* numbers = new QHBoxLayout;
    m_goodPercent = new QLabel(card);
    m_goodPercent->setObjectName(QStringLiteral("labelGoodPercent"));
    m_badPercent = new QLabel(card);
    m_badPercent->setObjectName(QStringLiteral("labelBadPercent"));
    numbers->addWidget(percentBlock(m_goodPercent, goodCaption, card));
    numbers->addSpacing(60);
    numbers->addWidget(percentBlock(m_badPercent, badCaption, card));
    numbers->addStretch();
    cardLayout->addLayout(numbers);
    // The chart was created without a parent; from here on the card owns it and deletes it.
    chart->setParent(card);
    cardLayout->addWidget(chart);
    m_verdict = new QLabel(card);
    m_verdict->setObjectName(QStringLiteral("labelVerdict"));
    m_verdict->setWordWrap(true);
    cardLayout->addWidget(m_verdict);
    cardLayout->addStretch();
    layout->addWidget(card, 1);

    connect(back, &QPushButton::clicked, this, &DetailWindow::onBtnBackClicked);
    connect(close, &QPushButton::clicked, this, &DetailWindow::onBtnClose);
    enableKeyboard(this);
}

// Escape without modifiers acts like the Close button, not like Back. Other keys get the default
// handling.
void DetailWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        onBtnClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString DetailWindow::goodPercentText() const
{
    return m_goodPercent->text();
}

QString DetailWindow::badPercentText() const
{
    return m_badPercent->text();
}

QString DetailWindow::verdictText() const
{
    return m_verdict->text();
}

// A negative percent stands for no data and gives a dash on both sides. Otherwise the second
// number is derived from the first, so the two add up to 100: 73 gives 73% and 27%.
void DetailWindow::showPercent(int percent, const QString& verdict)
{
    if (percent < 0) {
        m_goodPercent->setText(QStringLiteral("- "));
        m_badPercent->setText(QStringLiteral(" - "));
    } else {
        m_goodPercent->setText(QStringLiteral("%1%").arg(percent));
        m_badPercent->setText(QStringLiteral("%1%").arg(100 - percent));
    }
    m_verdict->setText(verdict);
}

void DetailWindow::moveToAnchorAndShow()
{
    // The anchor is read afresh each time, and the move comes before show() so the window doesn't
    // appear at its old place and then jump.
    move(views::mainView().popupAnchor);
    show();
    raise();
    activateWindow();
}

void DetailWindow::onBtnBackClicked()
{
    // Hidden before the signal goes out, so whoever reacts to it already finds the window
    // invisible.
    hide();
    emitBack();
}

void DetailWindow::onBtnClose()
{
    hide();
    emitClosed();
}

DistanceWgt::DistanceWgt(QWidget* parent)
    : DetailWindow(tr("Distance details"), tr("Good distance"), tr("Too close"), new DistanceBar, parent)
{
    // The chart is created inside the call to the base constructor, when m_bar can't hold it yet,
    // so it is looked up afterwards among the children. That works because the base class has put
    // it into its card.
    m_bar = findChild<DistanceBar*>();
}

// Updates numbers, verdict and chart before the window is shown, so old values don't flash up when
// it is used again.
void DistanceWgt::setDataAndShow(int goodSeconds, int badSeconds, bool noData)
{
    const int percent = statistics::detailPercent(goodSeconds, badSeconds, noData);
    showPercent(percent, statistics::Text::distanceVerdict(percent));
    // Without data the bar is emptied whatever seconds were passed in, so it doesn't show lengths
    // that the numbers above leave out.
    m_bar->set(noData ? 0 : goodSeconds, noData ? 0 : badSeconds);
    moveToAnchorAndShow();
}

} // namespace views
