/*
 * Shows live advice on sitting distance and posture in a frameless dialog, and lets the user
 * calibrate the distance reading against a measured one. A frame result enters through showResult,
 * which either hands over to showNoFace or updates the value labels, the line of advice and the
 * circle. Distances that were read also collect in a short list, which the Calibrate button turns
 * into a head width factor kept in the shared settings model. Leaving the guide and switching a
 * feature on are reported by signals, and its screen position is shared through the main view's
 * popup anchor. Calling prepare brings buttons, pages and readings into line with the chosen mode
 * and the active profile.
 */
#include "AdultPostureGuide.h"

#include "AppSettings.h"
#include "CameraFieldOfView.h"
#include "CircleView.h"
#include "FrameResult.h"
#include "KeyboardFocus.h"
#include "MainView.h"
#include "Palette.h"
#include "PopupWindow.h"
#include "SettingsModel.h"
#include "TodayStatistics.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace views {
namespace {

// How long the camera-on notice stays up; opening the camera again meanwhile restarts the full
// time.
constexpr int kCameraTipMs = 3000;
// The face (backgroud.png) is a white card inside a 12 px shadow margin with a 56 px header band.
constexpr int kShadowMargin = 12;
constexpr int kHeaderHeight = 56;
// Readings the calibration takes the median of, and the distances a user can measure.
constexpr size_t kCalibrationReadings = 5;
constexpr int kMinCalibrationCm = 30;
constexpr int kMaxCalibrationCm = 100;
// Must lie within the two limits above, as the spin box would otherwise clamp it.
constexpr int kDefaultCalibrationCm = 55;

// The @ names are placeholders, so these strings have to pass through palette::run or
// palette::styled before Qt can use them. The normal and emphasised runs share size and line
// height and differ in font alone, so that they can sit side by side on one line.
const char* const kNormalRun =
    "font-size:28px;font-family:@bodyFont;font-weight:normal;color:@guide;line-height:44px;";
const char* const kEmphasisedRun =
    "font-size:28px;font-family:@boldFont;font-weight:normal;color:@guide;line-height:44px;";
const char* const kVerdictRun =
    "font-size:26px;font-family:@bodyFont;font-weight:normal;color:@muted;line-height:32px;";
const char* const kDistanceStyle =
    "font-size:28px;font-family:@numberFont;font-weight:normal;color:@mutedOpaque;line-height:34px;";

// Selectors match the object names set in the code below, so renaming a widget there drops its
// style without any error. The labelTooClose rule names its card as well: with
// QLabel#labelTooClose alone it would be less specific than the card's general QLabel rule, and
// its background would stay transparent.
const char* const kStyleSheet = R"(
QWidget#widgetInner { border-image: url(:/TavrinLumo/Resources/Img/backgroud.png); }
QLabel#label_6 { color: @text; font-size: 16px; font-weight: bold; }
QPushButton#btnBack { border: none; min-width: 24px; max-width: 24px; min-height: 24px; max-height: 24px;
    border-image: url(:/TavrinLumo/Resources/Img/back.png); }
QPushButton#btnBack:hover { border-image: url(:/TavrinLumo/Resources/Img/backHover.png); }
QPushButton#btnBack2, QPushButton#btnPass { background: @brandLight; color: white; border: none;
    border-radius: 18px; min-width: 120px; min-height: 36px; max-height: 36px; font-size: 16px; }
QPushButton#btnBack2:hover, QPushButton#btnPass:hover { background: @brand; }
QWidget#widgetDistance, QWidget#widgetPosture { background: @cardTint;
    border: 1px solid @border; border-radius: 10px; }
QWidget#widgetDistance QLabel, QWidget#widgetPosture QLabel { background: transparent; border: none; }
QStackedWidget, QStackedWidget > QWidget { background: transparent; border: none; }
QLabel#label_2, QLabel#label_4 { color: @text; font-size: 15px; }
QLabel#label, QLabel#label_3 { color: @caption; font-size: 13px; }
QWidget#widgetDistance QLabel#labelTooClose { background: @accent; color: white; border-radius: 10px;
    padding: 1px 8px; font-size: 13px; }
QPushButton#btnOpenDistance, QPushButton#btnOpenPosture { background: @accent; color: white;
    border: none; border-radius: 13px; min-width: 56px; min-height: 26px; max-height: 26px; font-size: 13px; }
QWidget#widgetTipOpen { border-image: url(:/TavrinLumo/Resources/Img/tip.png); }
QLabel#label_22 { color: @brand; font-size: 13px; background: transparent; }
QWidget#widgetCalibration { background: @cardTint; border: 1px solid @border;
    border-radius: 10px; }
QWidget#widgetCalibration QLabel { background: transparent; border: none; }
QLabel#labelCalibrationHint { color: @caption; font-size: 13px; }
QLabel#labelCalibration { color: @text; font-size: 13px; }
QSpinBox#spinCalibrationCm { min-height: 24px; max-height: 24px; font-size: 13px; }
QPushButton#btnCalibrate, QPushButton#btnResetCalibration { background: @brandLight; color: white;
    border: none; border-radius: 13px; min-width: 56px; min-height: 26px; max-height: 26px; font-size: 13px;
    padding: 0 10px; }
QPushButton#btnCalibrate:hover, QPushButton#btnResetCalibration:hover { background: @brand; }
QPushButton#btnCalibrate:disabled, QPushButton#btnResetCalibration:disabled { background: @brandPale; }
)";

QString run(const char* style, const QString& text)
{
    return palette::run(QLatin1String(style), text);
}

// A sentence cut into three pieces in reading order. Joined without separators they give the whole
// sentence back, spaces included, and a piece may be empty.
struct Advice {
    QString first, emphasised, last;
    bool operator==(const Advice& other) const
    {
        return first == other.first && emphasised == other.emphasised && last == other.last;
    }
};

// One sentence of advice whose <em>part</em> is drawn in the bold font: each language places its
// emphasis where its own word order puts it.
Advice advice(const QString& sentence)
{
    const QString open = QStringLiteral("<em>");
    const QString close = QStringLiteral("</em>");
    const int start = sentence.indexOf(open);
    const int end = sentence.indexOf(close, start + open.size());
    // A sentence lacking either tag is kept whole in the first piece and drawn in the normal font.
    // This also covers a start of -1, for which the search for the closing tag began at a
    // meaningless place.
    if (start < 0 || end < 0)
        return Advice{sentence, QString(), QString()};
    // For "Your <em>posture is good.</em> Keep it up!" start is 5 and end is 25, so the middle
    // piece is the 16 characters from 9, and the last piece begins at 30 with its leading space.
    return Advice{sentence.left(start), sentence.mid(start + open.size(), end - start - open.size()),
                  sentence.mid(end + close.size())};
}

} // namespace

// The line of advice. Advice too long for one line breaks after its comma rather than leaving a
// character or two alone on the second line; it is fitted again whenever the width changes.
class TipLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The flag is compared along with the text because m_advice outlives a plain tip: without it,
    // the same advice returning after "No face detected" would be taken as already on show and the
    // label would not change.
    void setAdvice(const Advice& advice)
    {
        // Frames mostly repeat the advice: lay it out again only when it changes.
        if (m_isAdvice && advice == m_advice)
            return;
        m_advice = advice;
        m_isAdvice = true;
        fit();
    }
    void setPlainTip(const QString& text)
    {
        // Cleared so that a later resize does not put the old advice back over the plain text.
        m_isAdvice = false;
        setText(text);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Plain tips rely on the label's own word wrap. Advice has its break placed by hand for
        // one particular width, so a new width needs a new fit.
        if (m_isAdvice)
            fit();
    }

private:
    // Chinese advice breaks after its full-width comma; advice in a language with spaces breaks
    // at the space that leaves two lines most even, after a clause where one fits, so that no
    // word is left alone on the second line.
    void fit()
    {
        // The pieces are joined as they are, so an index into the whole can be mapped back to a
        // piece by subtracting lengths.
        const QString whole = m_advice.first + m_advice.emphasised + m_advice.last;
        const int room = contentsRect().width();
        // Stays -1 when the advice fits on one line or no suitable break is found; the text then
        // goes out without a <br>.
        int at = -1;
        if (idealWidth(run(kNormalRun, whole)) > room) {
            // Only the last piece is searched for the comma. With pieces of 2 and 4 characters
            // before it and the comma at index 3 of the last piece, the break falls at 2 + 4 + 3 +
            // 1 = 10, just after the comma.
            const int comma = m_advice.last.indexOf(QChar(0xff0c));
            at = comma >= 0 ? int(m_advice.first.size() + m_advice.emphasised.size()) + comma + 1
                            : evenBreak(whole, room);
        }
        QString parts[] = {m_advice.first, m_advice.emphasised, m_advice.last};
        // Turns the position in the whole sentence into one inside a piece. A break at 10 with
        // pieces of 2 and 4 characters becomes 8, then 4, and lands at index 4 of the last piece.
        // A break on the border of two pieces goes to the end of the earlier one, and resetting to
        // -1 keeps it from being inserted twice.
        for (QString& part : parts) {
            if (at >= 0 && at <= part.size()) {
                part.insert(at, QStringLiteral("<br>"));
                at = -1;
            } else if (at > 0) {
                at -= int(part.size());
            }
        }
        const QString html =
            run(kNormalRun, parts[0]) + run(kEmphasisedRun, parts[1]) + run(kNormalRun, parts[2]);
        // Setting text can make the layout run again, so markup that a resize has not changed is
        // left alone.
        if (html != text())
            setText(html);
    }

    // The position after the chosen space, or -1 when no break leaves two lines that fit.
    int evenBreak(const QString& whole, int room) const
    {
        int best = -1;
        int bestWidth = 0;
        bool bestAfterClause = false;
        // Starts at 1 because the character before the space is looked at below.
        for (int i = 1; i < whole.size(); ++i) {
            if (whole.at(i) != QLatin1Char(' '))
                continue;
            // A break is judged by the wider of its two lines. The space itself is measured in
            // neither line.
            const int widest = std::max(idealWidth(runs(0, i)), idealWidth(runs(i + 1, int(whole.size()))));
            if (widest > room)
                continue;
            const bool afterClause = QStringLiteral(".,;:!?").contains(whole.at(i - 1));
            // A break after punctuation beats one that is not, even if its lines are less even;
            // within the same kind the narrower widest line wins. Of 300/200 and 260/240 the
            // second is taken, unless only the first follows a comma. On a tie the earlier break
            // stays.
            if (best < 0 || (afterClause && !bestAfterClause) ||
                (afterClause == bestAfterClause && widest < bestWidth)) {
                // One past the space, so that the space ends the first line instead of indenting
                // the second.
                best = i + 1;
                bestWidth = widest;
                bestAfterClause = afterClause;
            }
        }
        return best;
    }

    // The advice's characters [from, to) in their runs.
    QString runs(int from, int to) const
    {
        // Where the second and third pieces start in the whole sentence.
        const int emphasis = int(m_advice.first.size());
        const int last = emphasis + int(m_advice.emphasised.size());
        const auto piece = [&](const QString& part, int start) {
            // Shifting the range by the piece's start and clamping it leaves an empty string for a
            // piece outside the range. For "Keep " + "at least 50 cm" + the rest, the pieces start
            // at 0, 5 and 19; runs(0, 7) gives "Keep " in normal, "at" in bold and nothing from
            // the last.
            const int begin = std::clamp(from - start, 0, int(part.size()));
            const int end = std::clamp(to - start, 0, int(part.size()));
            return part.mid(begin, end - begin);
        };
        return run(kNormalRun, piece(m_advice.first, 0)) +
               run(kEmphasisedRun, piece(m_advice.emphasised, emphasis)) +
               run(kNormalRun, piece(m_advice.last, last));
    }

    // Measures markup in a throwaway text document, since the width depends on the mix of fonts in
    // the runs. No text width is set on it, so nothing wraps but at explicit breaks.
    int idealWidth(const QString& html) const
    {
        QTextDocument layout;
        layout.setDefaultFont(font());
        // A document has a margin by default, which would count as text width.
        layout.setDocumentMargin(0);
        layout.setHtml(html);
        // Rounded up, so that a line a fraction of a pixel too wide does not pass as fitting.
        return int(std::ceil(layout.idealWidth()));
    }

    // The advice last set, kept even while a plain tip is showing; m_isAdvice tells which of the
    // two the label holds.
    Advice m_advice;
    bool m_isAdvice = false;
};

namespace {

// False for kNotJudged as well, so a caller that must tell "straight" from "unknown" has to test
// for that code itself.
bool tilted(int code)
{
    return code == monitor::tilt_code::kLeft || code == monitor::tilt_code::kRight;
}

// The picture is stretched to the given size, so the size passed in should keep the image's
// proportions.
QLabel* pictureLabel(const char* objectName, const char* picture, const QSize& size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    label->setFixedSize(size);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(QStringLiteral(":/TavrinLumo/Resources/Img/") + QLatin1String(picture)));
    return label;
}

QLabel* textLabel(const char* objectName, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

QPushButton* textButton(const char* objectName, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A distance as the language writes it: "53 cm", "53厘米".
QString centimetres(const QString& number)
{
    // A free function has no tr of its own; going through the dialog class places the string in
    // that class's translation context. The number is taken as text so that a caller can also pass
    // a placeholder.
    return AdultPostureGuide::tr("%1 cm").arg(number);
}

// Object names and texts of one feature's area.
struct FeatureNames {
    // Filled by position in the dialog's constructor, so a change in the order of these fields
    // must be matched in both initialiser lists there. The plain strings become object names for
    // the style sheet; the QString ones are already translated.
    const char* card;
    const char* heading;
    QString headingText;
    const char* pages;
    const char* valuePage;
    const char* offerPage;
    const char* offerLabel;
    QString offerText;
    const char* openButton;
};

// A card with a heading over two pages: the value (page 0, filled by the caller), or the offer to
// switch the feature on (page 1).
struct FeatureArea {
    // Handles to widgets that belong to their Qt parents; the struct owns nothing and may go out
    // of scope once the caller has copied what it needs.
    QWidget* card = nullptr;
    QStackedWidget* pages = nullptr;
    QWidget* valuePage = nullptr;
    QHBoxLayout* valueLayout = nullptr;
    QPushButton* open = nullptr;
};

FeatureArea featureArea(const FeatureNames& names, QWidget* parent)
{
    FeatureArea area;
    area.card = new QWidget(parent);
    area.card->setObjectName(QLatin1String(names.card));
    // Asks Qt to paint the style sheet's background and border on a bare QWidget.
    area.card->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(area.card);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(6);
    layout->addWidget(textLabel(names.heading, names.headingText, area.card));

    area.pages = new QStackedWidget(area.card);
    area.pages->setObjectName(QLatin1String(names.pages));
    // Fixed so that switching between value and offer does not move the cards below.
    area.pages->setFixedHeight(44);
    layout->addWidget(area.pages);
    area.valuePage = new QWidget(area.pages);
    area.valuePage->setObjectName(QLatin1String(names.valuePage));
    area.valueLayout = new QHBoxLayout(area.valuePage);
    area.valueLayout->setContentsMargins(0, 0, 0, 0);
    area.valueLayout->setSpacing(12);
    // Added before the offer page, which gives it index 0; the two enable-changed handlers select
    // pages by these indexes.
    area.pages->addWidget(area.valuePage);

    auto* offer = new QWidget(area.pages);
    offer->setObjectName(QLatin1String(names.offerPage));
    auto* offerLayout = new QHBoxLayout(offer);
    offerLayout->setContentsMargins(0, 0, 0, 0);
    auto* label = textLabel(names.offerLabel, names.offerText, offer);
    label->setWordWrap(true);
    offerLayout->addWidget(label, 1);
    area.open = textButton(names.openButton, AdultPostureGuide::tr("Turn on"), offer);
    offerLayout->addWidget(area.open);
    area.pages->addWidget(offer);
    return area;
}

} // namespace

AdultPostureGuide::AdultPostureGuide(bool firstRunUse, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Posture guide"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Lets the desktop show through the shadow margin of the face picture.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(1.0);
    setObjectName(QStringLiteral("AdultPostureGuide"));
    setStyleSheet(palette::styled(kStyleSheet));
    // Less the shadow margins this leaves 843 x 558, and less the header 843 x 502 for the body.
    setFixedSize(867, 582);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_inner = new QWidget(this);
    m_inner->setObjectName(QStringLiteral("widgetInner"));
    outer->addWidget(m_inner);
    auto* innerLayout = new QVBoxLayout(m_inner);
    innerLayout->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    innerLayout->setSpacing(0);

    // Header: back, brand, heading, and the rest of the band as the drag handle.
    auto* header = new QWidget(m_inner);
    header->setObjectName(QStringLiteral("widgetHeader"));
    header->setFixedHeight(kHeaderHeight);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(20, 0, 18, 0);
    headerLayout->setSpacing(8);
    m_btnBack = new QPushButton(header);
    m_btnBack->setObjectName(QStringLiteral("btnBack"));
    m_btnBack->setCursor(Qt::PointingHandCursor);
    m_btnBack->setAccessibleName(tr("Back"));
    headerLayout->addWidget(m_btnBack);
    headerLayout->addWidget(pictureLabel("labelIcon", "appIcon.png", QSize(24, 24), header));
    headerLayout->addWidget(pictureLabel("labelEnglishName", "englishName.png", QSize(132, 28), header));
    headerLayout->addSpacing(10);
    headerLayout->addWidget(textLabel("label_6", tr("Posture guide"), header));
    m_labelTitle = new QLabel(header);
    m_labelTitle->setObjectName(QStringLiteral("labelTitle"));
    // The label has no text; it expands to take the free width of the band so that there is
    // something to grab.
    m_labelTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_labelTitle->setMinimumHeight(40);
    // Dragging the header moves the guide; the main window comes back where the guide was left.
    (new WindowDragger(this))->watch(m_labelTitle);
    headerLayout->addWidget(m_labelTitle, 1);
    innerLayout->addWidget(header);

    auto* body = new QWidget(m_inner);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(30, 20, 30, 26);
    bodyLayout->setSpacing(26);
    m_circle = new CircleView(body);
    m_circle->setObjectName(QStringLiteral("viewWidget"));
    bodyLayout->addWidget(m_circle, 0, Qt::AlignTop);

    auto* right = new QWidget(body);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(10);
    m_labelTip = new TipLabel(right);
    m_labelTip->setObjectName(QStringLiteral("labelTip"));
    m_labelTip->setWordWrap(true);
    // Room for two lines of 44 px, so advice going from one line to two does not push the cards
    // down.
    m_labelTip->setMinimumHeight(96);
    m_labelTip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Advice brings its own inline styles; this gives plain tips the same look, and also sets the
    // font that the label hands to its width measurement.
    m_labelTip->setStyleSheet(palette::styled(kNormalRun));
    rightLayout->addWidget(m_labelTip);

    const FeatureArea distance =
        featureArea({"widgetDistance", "label_2", tr("Distance from the screen"), "stackedWidgetDistance",
                     "pageDistanceValue", "pageDistanceShortcut", "label",
                     tr("Turn this on to protect your eyesight."), "btnOpenDistance"},
                    right);
    m_distancePages = distance.pages;
    m_labelDistance = textLabel("labelDistance", QStringLiteral(" - "), distance.valuePage);
    m_labelDistance->setStyleSheet(palette::styled(kDistanceStyle));
    m_labelTooClose = textLabel("labelTooClose", tr("Too close"), distance.valuePage);
    m_labelTooClose->hide();
    distance.valueLayout->addWidget(m_labelDistance);
    distance.valueLayout->addWidget(m_labelTooClose, 0, Qt::AlignVCenter);
    distance.valueLayout->addStretch();
    rightLayout->addWidget(distance.card);

    const FeatureArea posture = featureArea(
        {"widgetPosture", "label_4", tr("Posture"), "stackedWidgetPosture", "pagePostureValue",
         "pagePostureShortcut", "label_3", tr("Turn this on to protect your spine."), "btnOpenPosture"},
        right);
    m_posturePages = posture.pages;
    m_labelPosture = textLabel("labelPosture", QStringLiteral(" - "), posture.valuePage);
    m_labelPosture->setStyleSheet(palette::styled(kVerdictRun));
    posture.valueLayout->addWidget(m_labelPosture);
    posture.valueLayout->addStretch();
    rightLayout->addWidget(posture.card);
    rightLayout->addWidget(createCalibrationCard(right));
    rightLayout->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnBack2 = textButton("btnBack2", tr("Back"), right);
    m_btnPass = textButton("btnPass", tr("Next"), right);
    buttons->addWidget(m_btnBack2);
    buttons->addWidget(m_btnPass);
    rightLayout->addLayout(buttons);
    bodyLayout->addWidget(right, 1);
    innerLayout->addWidget(body, 1);

    // The camera-on notice floats over the top of the circle.
    m_tipOpen = new QWidget(body);
    m_tipOpen->setObjectName(QStringLiteral("widgetTipOpen"));
    m_tipOpen->setAttribute(Qt::WA_StyledBackground);
    m_tipOpen->setFixedSize(150, 34);
    auto* tipLayout = new QHBoxLayout(m_tipOpen);
    tipLayout->setContentsMargins(20, 0, 8, 3);
    tipLayout->addWidget(textLabel("label_22", QStringLiteral("  ") + tr("Camera is on"), m_tipOpen));
    // The body's margins, 30 left and 20 top, plus half of the circle's width left over by the 150
    // px notice, which centres it, and 24 px down from the circle's top.
    m_tipOpen->move(30 + (CircleView::kSide - 150) / 2, 20 + 24);
    m_tipOpen->hide();
    m_tipTimer = new QTimer(this);
    m_tipTimer->setSingleShot(true);
    m_tipTimer->setInterval(kCameraTipMs);
    connect(m_tipTimer, &QTimer::timeout, this, &AdultPostureGuide::onCameraTipShowTimeout);

    setUse(firstRunUse);
    connect(m_btnPass, &QPushButton::clicked, this, &AdultPostureGuide::onBtnNextClicked);
    connect(m_btnBack, &QPushButton::clicked, this, &AdultPostureGuide::onBtnBackClicked);
    connect(m_btnBack2, &QPushButton::clicked, this, &AdultPostureGuide::onBtnBackClicked);
    connect(distance.open, &QPushButton::clicked, this, &AdultPostureGuide::onBtnOpenDistance);
    connect(posture.open, &QPushButton::clicked, this, &AdultPostureGuide::onBtnOpenPosture);
    enableKeyboard(this);
    move(views::mainView().popupAnchor);
    // These two write to the tip, the value labels, the circle and the calibration row, so they
    // must come after all of those are built. An empty frame result starts the guide as if nobody
    // were in view.
    showNoFace(monitor::FrameResult());
    showCalibrationState();
    raise();
    activateWindow();
}

QWidget* AdultPostureGuide::createCalibrationCard(QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("widgetCalibration"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 8, 20, 8);
    layout->setSpacing(4);
    auto* hint =
        textLabel("labelCalibrationHint",
                  tr("Sit at a measured distance (a ruler, or an A4 sheet's 29.7 cm side plus a forearm) "
                     "and click Calibrate."),
                  card);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_spinCalibrationCm = new QSpinBox(card);
    m_spinCalibrationCm->setObjectName(QStringLiteral("spinCalibrationCm"));
    // Also bounds the measured distance that the calibration is given, since it is read straight
    // from this box.
    m_spinCalibrationCm->setRange(kMinCalibrationCm, kMaxCalibrationCm);
    m_spinCalibrationCm->setValue(kDefaultCalibrationCm);
    // The unit around the number as the language writes it ("55 cm", "55厘米").
    const QString unit = centimetres(QStringLiteral("%1"));
    // Formatting the text "%1" as the number yields the unit with its place still marked. "%1 cm"
    // then splits into an empty prefix and the suffix " cm"; the 2 skips the marker itself.
    const int number = unit.indexOf(QLatin1String("%1"));
    m_spinCalibrationCm->setPrefix(unit.left(number));
    m_spinCalibrationCm->setSuffix(unit.mid(number + 2));
    // Reached by a click but not by the Tab key.
    m_spinCalibrationCm->setFocusPolicy(Qt::ClickFocus);
    row->addWidget(m_spinCalibrationCm);
    m_btnCalibrate = textButton("btnCalibrate", tr("Calibrate"), card);
    row->addWidget(m_btnCalibrate);
    m_btnResetCalibration = textButton("btnResetCalibration", tr("Reset"), card);
    row->addWidget(m_btnResetCalibration);
    m_labelCalibration = new QLabel(card);
    m_labelCalibration->setObjectName(QStringLiteral("labelCalibration"));
    // Takes the rest of the row without widening the guide; a longer outcome wraps.
    m_labelCalibration->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_labelCalibration->setWordWrap(true);
    row->addWidget(m_labelCalibration, 1);
    layout->addLayout(row);

    connect(m_btnCalibrate, &QPushButton::clicked, this, &AdultPostureGuide::onBtnCalibrateClicked);
    connect(m_btnResetCalibration, &QPushButton::clicked, this,
            &AdultPostureGuide::onBtnResetCalibrationClicked);
    return card;
}

// Without an outcome the label tells the stored state; with one, the outcome stands in its place
// until the next call. The Reset button follows the stored factor in both cases.
void AdultPostureGuide::showCalibrationState(const QString& outcome)
{
    // A factor of 1 stands for no calibration. Comparing floats exactly works here because Reset
    // stores this very value.
    const bool calibrated = settings::settingsModel().currentHeadWidthFactor() != 1.0f;
    m_btnResetCalibration->setEnabled(calibrated);
    if (!outcome.isEmpty())
        m_labelCalibration->setText(outcome);
    else
        m_labelCalibration->setText(calibrated ? tr("Calibrated") : tr("Not calibrated"));
}

void AdultPostureGuide::onBtnCalibrateClicked()
{
    settings::SettingsModel& model = settings::settingsModel();
    // The current factor goes in along with the readings because they were measured under it; the
    // new one has to replace it, not add to it.
    const float factor = monitor::headWidthFactorFor(
        m_recentDistances, model.currentHeadWidthFactor(), static_cast<float>(m_spinCalibrationCm->value()),
        settings::AppSettings::kMinHeadWidthFactor, settings::AppSettings::kMaxHeadWidthFactor);
    // Zero means that no usable factor came out. Nothing is stored then, so an earlier calibration
    // and the collected readings stay, and the user can try again.
    if (factor == 0.0f) {
        showCalibrationState(m_recentDistances.empty() ? tr("No one in view")
                                                       : tr("Too far off. Try again."));
        return;
    }
    // The model is changed first, since publishing and saving both work from it.
    model.currentHeadWidthFactor() = factor;
    model.publishAnalysisSwitches();
    settings::AppSettings(model).writeHeadWidthFactor();
    m_recentDistances.clear(); // read with the old width
    showCalibrationState(tr("Calibrated"));
}

void AdultPostureGuide::onBtnResetCalibrationClicked()
{
    settings::SettingsModel& model = settings::settingsModel();
    model.currentHeadWidthFactor() = 1.0f;
    model.publishAnalysisSwitches();
    settings::AppSettings(model).writeHeadWidthFactor();
    // These readings were scaled by the factor just dropped, so a calibration based on them would
    // be wrong.
    m_recentDistances.clear();
    showCalibrationState();
}

// The first run offers Next, later use the two Back buttons. The visibility set here also serves
// as the record of the mode: reject reads it to choose between them.
void AdultPostureGuide::setUse(bool firstRunUse)
{
    m_btnPass->setVisible(firstRunUse);
    m_btnBack->setVisible(!firstRunUse);
    m_btnBack2->setVisible(!firstRunUse);
}

// Readies the guide for another showing. The constructor leaves both feature cards on their value
// page, so it is the enable-changed calls here that bring them into line with the profile. Old
// readings are dropped, as the user may sit elsewhere by now.
void AdultPostureGuide::prepare(bool firstRunUse)
{
    setUse(firstRunUse);
    move(views::mainView().popupAnchor);
    const settings::ModeProfile& profile = settings::settingsModel().active;
    onDistanceCalculateEnableChanged(profile.distanceCalculateEnabled);
    onPostureCalculateEnableChanged(profile.postureCalculateEnabled);
    m_recentDistances.clear();
    showCalibrationState();
}

void AdultPostureGuide::showResult(const monitor::FrameResult& result)
{
    const settings::ModeProfile& profile = settings::settingsModel().active;
    const bool distanceOn = profile.distanceCalculateEnabled;
    const bool postureOn = profile.postureCalculateEnabled;
    // Drops the fraction, so the text and the limit test agree: 49.9 shows as 49 and is too close
    // for a limit of 50. The value -1 means that the frame has no distance.
    const int distance = static_cast<int>(result.distanceCm);
    // A head alone is not enough: a feature that is switched on must also have its reading, or the
    // frame counts as having no face. A feature that is off is not asked for one.
    if (result.headBoxes.empty() || (distanceOn && distance == -1) ||
        (postureOn && result.headTiltCode == monitor::tilt_code::kNotJudged)) {
        showNoFace(result);
        return;
    }

    if (distance != -1) {
        m_labelDistance->setText(centimetres(QString::number(distance)));
        // Stored with its fraction, unlike the text. The list slides: the sixth reading pushes out
        // the oldest, so a calibration uses the latest five.
        m_recentDistances.push_back(result.distanceCm);
        if (m_recentDistances.size() > kCalibrationReadings)
            m_recentDistances.erase(m_recentDistances.begin());
    } else {
        // Reached only with the distance feature off, since a missing distance has already
        // returned above when it is on.
        m_labelTooClose->hide();
        m_labelDistance->setText(QStringLiteral(" - "));
    }

    // Later verdicts overwrite earlier advice: body tilt, head tilt, too close, good.
    std::optional<Advice> tip;
    // With both features off the tip stays empty and a dash is shown instead of praise for
    // something not measured.
    if (distanceOn || postureOn)
        tip = advice(tr("Your <em>posture is good.</em> Keep it up!"));
    bool tooClose = false;
    if (distanceOn) {
        // The same limit as the distance reminder's: the user's "距离限制".
        const int limit = profile.distanceThreshold;
        // The limit itself is far enough: with 50, a reading of 49 is too close and 50 is not.
        // Values below 1 are no real distance and raise no warning.
        tooClose = distance >= 1 && distance < limit;
        m_labelTooClose->setVisible(tooClose);
        if (tooClose)
            tip = advice(tr("Keep <em>at least %1</em> away to protect your eyes.")
                             .arg(centimetres(QString::number(limit))));
    }
    // On other frames the posture label keeps the verdict it had.
    if (result.postureFrame) {
        QString verdict = run(kVerdictRun, tr("Sitting upright"));
        // Possible here only with the posture feature off, as the check at the top has returned
        // otherwise.
        if (result.headTiltCode == monitor::tilt_code::kNotJudged) {
            verdict = QStringLiteral(" - ");
        } else if (tilted(result.headTiltCode)) {
            verdict = run(kVerdictRun, tr("Head tilted"));
            tip = advice(tr("Keep your <em>head straight</em> to protect your neck."));
        }
        // Tested last, so it wins: with head and shoulders both tilted, the verdict is "Body
        // tilted" and the advice is to sit up straight.
        if (tilted(result.shoulderTiltCode)) {
            verdict = run(kVerdictRun, tr("Body tilted"));
            tip = advice(tr("Sit <em>up straight</em> to protect your spine."));
        }
        m_labelPosture->setText(verdict);
    }
    if (tip)
        m_labelTip->setAdvice(*tip);
    else
        m_labelTip->setPlainTip(QStringLiteral(" - "));
    m_circle->setResult(result, tooClose);
    redrawFace();
}

// Clears everything that described a person. The readings go too, so that a later calibration
// cannot mix distances from before and after someone left the view.
void AdultPostureGuide::showNoFace(const monitor::FrameResult& result)
{
    m_labelTip->setPlainTip(tr("No face detected"));
    m_recentDistances.clear();
    m_labelDistance->setText(QStringLiteral(" - "));
    m_labelTooClose->hide();
    m_labelPosture->setText(QStringLiteral(" - "));
    m_circle->setResult(result, false);
    redrawFace();
}

void AdultPostureGuide::redrawFace()
{
    // A translucent window keeps stale pixels unless its whole face is drawn again.
    m_inner->hide();
    m_inner->show();
}

// Hides before the signal, so a slot connected directly finds the guide already off the screen.
void AdultPostureGuide::onBtnBackClicked()
{
    hide();
    emit sigBack();
}

void AdultPostureGuide::onBtnNextClicked()
{
    hide();
    emit sigNext();
}

// QDialog calls this for Escape and when the window is closed. The base version is not called; the
// two handlers do the hiding. isVisibleTo asks whether the button is shown within the dialog,
// which stays true even while the dialog itself is hidden.
void AdultPostureGuide::reject()
{
    // Hidden without its signal, the guide would leave the main window hidden, or the first run
    // waiting, for good.
    if (m_btnPass->isVisibleTo(this))
        onBtnNextClicked();
    else
        onBtnBackClicked();
}

// Only asks for the feature. The card keeps its offer until onDistanceCalculateEnableChanged is
// called with the new state.
void AdultPostureGuide::onBtnOpenDistance()
{
    emit sigEnableDistance(true);
}

void AdultPostureGuide::onBtnOpenPosture()
{
    emit sigEnablePosture(true);
}

void AdultPostureGuide::onDistanceCalculateEnableChanged(bool on)
{
    m_distancePages->setCurrentIndex(on ? 0 : 1);
    // Calibrating needs distances, so the button follows the feature. Reset is left alone, as it
    // depends on the stored factor.
    m_btnCalibrate->setEnabled(on);
}

void AdultPostureGuide::onPostureCalculateEnableChanged(bool on)
{
    m_posturePages->setCurrentIndex(on ? 0 : 1);
}

void AdultPostureGuide::onCameraOpened()
{
    m_tipOpen->show();
    // The circle is a sibling in the same place, so the notice has to be lifted above it.
    m_tipOpen->raise();
    m_tipTimer->start();
}

void AdultPostureGuide::onCameraTipShowTimeout()
{
    m_tipOpen->hide();
}

void AdultPostureGuide::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Moves made while the guide is hidden leave the shared anchor as it is. The window has no
    // frame, so this corner is the same point that move takes, and saving and restoring it causes
    // no drift.
    if (isVisible())
        views::mainView().popupAnchor = geometry().topLeft();
}

} // namespace views
