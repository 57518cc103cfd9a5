/*
 * Builds the settings page and keeps its controls in step with a FeatureSwitches object and the
 * active mode profile. A change by the user runs from the control's signal through a slot into
 * FeatureSwitches; loadControls() brings the resulting state back to the controls with their
 * signals blocked, so no change echoes. updateDependentControls() then enables or disables what
 * hangs on the camera and on each feature's switch. The constructor needs its order: style sheet,
 * controls, first load, connections, keyboard order. The two panels opened from the footer are
 * created on first use.
 */
#include "SettingPage.h"

#include "AnalysisContext.h"
#include "AppState.h"
#include "FeatureSwitches.h"
#include "InfomationWgt.h"
#include "KeyboardFocus.h"
#include "LicenseSettingsWgt.h"
#include "Palette.h"
#include "RequestAuthorityWgt.h"
#include "SettingsModel.h"
#include "SettingsPanel.h"
#include "SystemSettingsWgt.h"
#include "UsageTracker.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <iterator>
#include <vector>

namespace shell {
namespace {

using settings::ModeProfile;

// One entry of a drop-down list. The text is kept untranslated and goes through SettingPage::tr()
// when it is used; the value is what the settings store, and it travels with the list item as its
// data.
struct Choice {
    const char* text;
    int value;
};

// QT_TRANSLATE_NOOP just marks the literals for the translation tools and leaves them as they are,
// so the tables can be built before a translator is installed. Its context has to stay
// "shell::SettingPage", or the later tr() finds no translation. The values here are minutes.
const std::array<Choice, 4> kAdultWorkTimes{{{QT_TRANSLATE_NOOP("shell::SettingPage", "30 min"), 30},
                                             {QT_TRANSLATE_NOOP("shell::SettingPage", "1 h"), 60},
                                             {QT_TRANSLATE_NOOP("shell::SettingPage", "2 h"), 120},
                                             {QT_TRANSLATE_NOOP("shell::SettingPage", "3 h"), 180}}};
const std::array<Choice, 4> kChildWorkTimes{{{QT_TRANSLATE_NOOP("shell::SettingPage", "20 min"), 20},
                                             {QT_TRANSLATE_NOOP("shell::SettingPage", "40 min"), 40},
                                             {QT_TRANSLATE_NOOP("shell::SettingPage", "1 h"), 60},
                                             {QT_TRANSLATE_NOOP("shell::SettingPage", "2 h"), 120}}};
const std::array<Choice, 5> kDistances{{{QT_TRANSLATE_NOOP("shell::SettingPage", "30 cm"), 30},
                                        {QT_TRANSLATE_NOOP("shell::SettingPage", "35 cm"), 35},
                                        {QT_TRANSLATE_NOOP("shell::SettingPage", "40 cm"), 40},
                                        {QT_TRANSLATE_NOOP("shell::SettingPage", "45 cm"), 45},
                                        {QT_TRANSLATE_NOOP("shell::SettingPage", "50 cm"), 50}}};
// These are positions in the tables above, not values: 1 picks "1 h" for adults and "35 cm" for
// the distance, 0 picks "20 min" for students. Adding an entry in front of a recommended one means
// changing its index too.
constexpr int kAdultRecommendedWorkTime = 1;
constexpr int kChildRecommendedWorkTime = 0;
constexpr int kRecommendedDistance = 1;
// Strictness buttons "Low", "Medium", "High" (ids 0, 1, 2): seconds a bad posture or looking away may last.
constexpr std::array<int, 3> kPostureLevels{30, 20, 10};
// The position is the button's id, so the order must match the order in which createLevelCard()
// adds the buttons. Fewer seconds mean a stricter reminder.
constexpr std::array<int, 3> kAttentionLevels{15, 10, 8};

// This has to be Qt::UserRole, because fillList() hands the value to addItem(), which stores it
// under that role, while findData() and itemData() look it up with this constant.
constexpr int kValueRole = Qt::UserRole;
// The design's sizes, which the Chinese texts fit; longer texts widen or wrap what holds them.
constexpr int kComboWidth = 118;
// Used both when fitTexts() reserves room for the tag and when paintEvent() draws it; with two
// different gaps the tag could run into the arrow.
constexpr int kTagGap = 8;
// Repeats the 44px of the level buttons in the style sheet below. fitButtonWidth() compares the
// text with this number, so the two must change together.
constexpr int kLevelWidth = 44;
// Repeats the min-width of the panel buttons in the style sheet, for the same comparison.
constexpr int kPanelButtonWidth = 96;
constexpr int kCardHeight = 112;
constexpr int kCardSpacing = 14;
constexpr int kCameraTipWidth = 150;
constexpr int kCameraTipEnd = 14; // the picture's rounded end after the text

// The @names are no Qt syntax; the text has to pass through views::palette::styled() before Qt
// sees it. Selectors such as [card="true"] and [level="true"] match dynamic properties that the
// create functions set, so a renamed property silently loses its look.
const char* const kStyleSheet = R"(
QWidget { font-family: @uiFont; }
QLabel { color: @text; font-size: 14px; }
QLabel#labelSettingsTitle { font-size: 20px; font-weight: bold; }
QLabel[section="true"] { color: @brand; font-size: 16px; font-weight: bold; }
QLabel[cardTitle="true"] { font-size: 15px; font-weight: bold; }
QLabel[caption="true"], QLabel#labelVersion, QLabel#labelUpdateStatus { color: @caption; font-size: 13px; }
QLabel:disabled { color: @disabled; }
QWidget[card="true"] { background: white; border: 1px solid @border; border-radius: 10px; }
QCheckBox { color: @text; font-size: 14px; spacing: 8px; }
QCheckBox:disabled { color: @disabled; }
QCheckBox::indicator { width: 16px; height: 16px; border: 1px solid @disabled; border-radius: 3px;
    background: white; }
QCheckBox::indicator:checked { background: @brandLight; border-color: @brandLight;
    image: url(:/TavrinLumo/Resources/Img/checkMark.png); }
QCheckBox::indicator:checked:disabled { background: @brandPale; border-color: @brandPale; }
QPushButton[level="true"] { min-width: 44px; max-width: 44px; min-height: 24px; max-height: 24px; font-size: 13px;
    border: 1px solid @inputBorder; border-radius: 12px; background: white; color: @textSoft; }
QPushButton[level="true"]:hover { color: @brand; }
QPushButton[level="true"]:checked { background: @brandLight; border-color: @brandLight; color: white; }
QPushButton[level="true"]:disabled { color: @disabled; background: @field; }
QPushButton[level="true"]:checked:disabled { background: @brandPale; border-color: @brandPale;
    color: white; }
QPushButton[panel="true"] { min-width: 96px; min-height: 30px; border: 1px solid @brandLight;
    border-radius: 15px; background: white; color: @brand; font-size: 14px; }
QPushButton[panel="true"]:hover { background: @highlight; }
QPushButton#btnUpdate { min-width: 64px; min-height: 26px; border: none; border-radius: 13px; font-size: 13px;
    background: @switchOff; color: white; }
QPushButton#btnBack { border: none; border-image: url(:/TavrinLumo/Resources/Img/back.png); }
QPushButton#btnBack:hover { border-image: url(:/TavrinLumo/Resources/Img/backHover.png); }
QLabel#labelCameraTip { border-image: url(:/TavrinLumo/Resources/Img/tip.png); color: @brand;
    font-size: 13px; padding-left: 16px; }
)";

// Set on the update button itself, where it wins over the page's #btnUpdate rules for the colours
// alone; size, border and font still come from the page's style sheet. It has placeholders as well
// and needs styled().
const QString kUpdateReadyStyle = QStringLiteral("QPushButton#btnUpdate{background:@brand;color:white;}"
                                                 "QPushButton#btnUpdate:hover{background:@brandLight;}");

// The tag carries its word in the picture, so each language has its own.
QPixmap recommendTag()
{
    return QPixmap(appState().uiLanguageChinese
                       ? QStringLiteral(":/TavrinLumo/Resources/Img/recommend.png")
                       : QStringLiteral(":/TavrinLumo/Resources/Img/recommendEn.png"));
}

// Draws the "recommended" tag after the text of the recommended item of the open list.
class RecommendDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class draws the row first, so that the tag lies on top of background and selection.
    // The tag starts 14 px after the end of the text: with the row at x = 0 and a text 40 px wide,
    // it is drawn at x = 54, centred in the height.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.data(SettingPage::kRecommendedRole).toBool())
            return;
        const QPixmap tag = recommendTag();
        // A pixmap reports its size in device pixels. Dividing by its ratio gives the size it
        // takes up on the page, so a picture of 60 x 32 at ratio 2 counts as 30 x 16.
        const QSize size = tag.size() / tag.devicePixelRatio();
        const int textWidth = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
        painter->drawPixmap(
            QPoint(option.rect.left() + textWidth + 14, option.rect.center().y() - size.height() / 2), tag);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Rows are at least 26 px high; the 0 leaves the width to the base class.
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, 26));
    }
};

// A list whose recommended item carries its tag in the open list and while it is selected.
class RecommendComboBox : public QComboBox {
public:
    // The delegate reaches just the rows of the open list. The closed field is painted by the
    // combo box itself, which is why paintEvent() draws the tag a second time.
    explicit RecommendComboBox(QWidget* parent) : QComboBox(parent)
    {
        setItemDelegate(new RecommendDelegate(this));
        setCursor(Qt::PointingHandCursor);
        setFixedWidth(kComboWidth);
    }

    // Wide enough for each of `texts`, and for the tag beside each of `recommended`, which may
    // use the field's right padding but not the arrow.
    void fitTexts(const QStringList& texts, const QStringList& recommended)
    {
        // Applies the style sheet now, since an unpolished widget would still be measured with the
        // default font and frame.
        ensurePolished();
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        const QRect arrow =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
        const QPixmap tag = recommendTag();
        // The room a tagged text needs to its right: the gap, the tag, and everything from the
        // arrow to the widget's edge. With a 30 px tag, a width of 118 and the arrow at 96 this is
        // 8 + 30 + 22 = 60. A field starting at 10 and a text of 60 then need 130 px, so the box
        // grows from 118 to 130.
        const int tagRoom = kTagGap + qRound(tag.width() / tag.devicePixelRatio()) + width() - arrow.left();
        int needed = 0;
        for (const QString& text : texts) {
            const int textWidth = fontMetrics().horizontalAdvance(text);
            // The width outside the edit field, frame and arrow, does not depend on the text, so
            // it is added to each text as it is.
            needed = std::max(needed, width() - field.width() + textWidth);
            if (recommended.contains(text))
                needed = std::max(needed, field.left() + textWidth + tagRoom);
        }
        setFixedWidth(std::max(kComboWidth, needed));
    }

protected:
    // Without a selection, as when the stored value is not in the list, there is no item to ask
    // and no tag. The x position adds the same field edge, text width and gap that fitTexts()
    // counted.
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        if (currentIndex() < 0 || !itemData(currentIndex(), SettingPage::kRecommendedRole).toBool())
            return;
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        const QPixmap tag = recommendTag();
        const QSize size = tag.size() / tag.devicePixelRatio();
        QPainter painter(this);
        painter.drawPixmap(QPoint(field.left() + fontMetrics().horizontalAdvance(currentText()) + kTagGap,
                                  field.center().y() - size.height() / 2 + 1),
                           tag);
    }
};

// Adding the first item to an empty combo box selects it and emits currentIndexChanged. Callers
// must therefore fill the list while its signals are blocked or not yet connected, or the first
// entry would be stored as the user's choice. Each item carries a true or false under
// kRecommendedRole, which the delegate and the combo box read.
template <std::size_t N>
void fillList(QComboBox* combo, const std::array<Choice, N>& choices, int recommended)
{
    combo->clear();
    for (std::size_t i = 0; i < N; ++i) {
        combo->addItem(SettingPage::tr(choices[i].text), choices[i].value);
        combo->setItemData(static_cast<int>(i), static_cast<int>(i) == recommended,
                           SettingPage::kRecommendedRole);
    }
}

template <std::size_t N> QStringList textsOf(const std::array<Choice, N>& choices)
{
    QStringList texts;
    for (const Choice& choice : choices)
        texts << SettingPage::tr(choice.text);
    return texts;
}

// A fixed width for the design's size, or more where the text needs it; `padding` is the room
// beside the text. Texts that fit keep the design's look untouched.
void fitButtonWidth(QPushButton* button, int designWidth, int padding, const QStringList& texts)
{
    // The font comes from the style sheet, so it has to be applied before the texts are measured.
    button->ensurePolished();
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, button->fontMetrics().horizontalAdvance(text));
    // A level button with design width 44 and padding 20 keeps its look up to a text of 24 px; a
    // text of 30 px makes it 50 px wide. The button's own style sheet overrides the page's width
    // rules, which setFixedWidth() could not be relied on to do.
    if (widest + padding > designWidth)
        button->setStyleSheet(QStringLiteral("min-width: %1px; max-width: %1px;").arg(widest + padding));
}

// The item of value; none (-1) when the list does not offer it, so the stored value stays.
int indexOfValue(const QComboBox* combo, int value)
{
    return combo->findData(value, kValueRole);
}

// Checks the button of value, or none when no button offers it.
template <std::size_t N> void checkLevel(QButtonGroup* group, const std::array<int, N>& levels, int value)
{
    // An exclusive group refuses to uncheck its checked button. Lifting that for the loop allows
    // the state with no button checked, for example for a stored value of 25 with the levels 30,
    // 20 and 10. The group must hold a button for each id from 0 to N - 1.
    group->setExclusive(false);
    for (std::size_t i = 0; i < N; ++i)
        group->button(static_cast<int>(i))->setChecked(levels[i] == value);
    group->setExclusive(true);
}

// An on/off switch: a pill with a knob that sits right when on.
class SwitchBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

    QSize sizeHint() const override { return {46, 24}; }

protected:
    // A plain check box reacts where the style places indicator and text. This one draws neither,
    // so the whole area takes the click.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    // Paints everything itself and leaves the style out, so the QCheckBox::indicator rules of the
    // style sheet have no effect on it. At 46 x 24 the track is 44 x 22 and the knob 18 px; its
    // left edge is at 3 when off and at 25 when on. A disabled switch keeps its colour in a
    // lighter shade, so its state can still be read.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor color = isChecked() ? views::palette::colour(views::palette::Colour::BrandLight)
                                   : views::palette::colour(views::palette::Colour::SwitchOff);
        if (!isEnabled())
            color = color.lighter(125);
        painter.setBrush(color);
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const qreal knob = track.height() - 4;
        const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    }
};

QCheckBox* makeSwitch(const QString& objectName, QWidget* parent)
{
    auto* box = new SwitchBox(parent);
    box->setObjectName(objectName);
    box->setCursor(Qt::PointingHandCursor);
    box->setFixedSize(box->sizeHint());
    return box;
}

// The property is the name of a style sheet selector, such as "section", "cardTitle" or "caption";
// null leaves the plain label look.
QLabel* label(const QString& text, QWidget* parent, const char* property = nullptr)
{
    auto* result = new QLabel(text, parent);
    if (property)
        result->setProperty(property, true);
    return result;
}

} // namespace

// The id indexes the level tables, so anything outside 0 to 2 gives an empty tip before it can
// reach them. Posture with id 1 names 20 seconds, attention with id 2 names 8.
QString SettingPage::levelTip(Kind kind, int id)
{
    if (id < 0 || id > 2)
        return QString();
    // The seconds a bad posture or a look away may last before the reminder comes.
    if (kind == kPosture)
        return tr("Reminds you after %1 seconds of poor posture").arg(kPostureLevels[id]);
    return tr("Reminds you when you look away from the screen for %1 seconds").arg(kAttentionLevels[id]);
}

SettingPage::SettingPage(QWidget* parent) : SettingPage(nullptr, parent) {}

// Uses the caller's switches without owning them. The page keeps a plain pointer, so they must
// outlive it.
SettingPage::SettingPage(FeatureSwitches& switches, QWidget* parent) : SettingPage(&switches, parent) {}

SettingPage::SettingPage(FeatureSwitches* switches, QWidget* parent)
    : QDialog(parent), m_askCamera([](QWidget* parent) { return RequestAuthorityWgt::ask(parent); }),
      m_inform([](QWidget* parent, const QString& text) {
          views::InfomationWgt box(parent);
          box.setText(text);
          box.exec();
      })
{
    // Without switches from outside the page owns a set that works on the global settings. The
    // camera query is a function and not a value, so the state is read at the moment it is needed.
    if (!switches) {
        m_ownSwitches = std::make_unique<FeatureSwitches>(settings::settingsModel());
        m_ownSwitches->setCameraOpenQuery([] { return monitor::analysisContext().cameraOpen.load(); });
        switches = m_ownSwitches.get();
    }
    m_switches = switches;
    // The camera question and the refusal are asked and told over this page.
    m_switches->setCameraAsker([this] { return m_askCamera && m_askCamera(this); });
    // The notice looks at m_inform when it runs, not now, so a later replacement takes effect; an
    // empty one shows nothing.
    m_switches->setCameraRefusedNotice([this] {
        if (m_inform)
            m_inform(this, tr("You cannot use this feature without turning on the camera."));
    });
    // Brings changes made through the switches from elsewhere onto this page.
    connect(m_switches, &FeatureSwitches::sigChanged, this, &SettingPage::loadControls);

    // A page of the main window, not a window of its own.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("SettingPage"));
    setAttribute(Qt::WA_StyledBackground);
    // Must come before the controls are created: their create functions polish them and measure
    // texts with the fonts set here.
    setStyleSheet(views::palette::styled(QString::fromUtf8(kStyleSheet) + QString::fromUtf8(kListBoxStyle)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 6, 28, 18);
    layout->setSpacing(10);
    layout->addLayout(createHeader());
    layout->addWidget(label(tr("Smart care"), this, "section"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(kCardSpacing);
    grid->setVerticalSpacing(16);
    grid->addWidget(createRestCard(), 0, 0);
    grid->addWidget(createDistanceCard(), 0, 1);
    grid->addWidget(createLevelCard(kPosture), 1, 0);
    grid->addWidget(createLevelCard(kAttention), 1, 1);
    layout->addLayout(grid);
    layout->addLayout(createRemindRow());
    layout->addStretch();
    layout->addLayout(createFooter());

    m_cameraTipTimer = new QTimer(this);
    m_cameraTipTimer->setSingleShot(true);
    m_cameraTipTimer->setInterval(kCameraTipMs);
    connect(m_cameraTipTimer, &QTimer::timeout, this, &SettingPage::onCameraTipShowTimeout);

    // loadControls() touches every control made above, so it cannot run earlier. Connecting
    // follows, so that nothing done during construction reaches a handler.
    loadControls();
    connectControls();
    setKeyboardOrder();
}

// Defaulted here, where FeatureSwitches is a complete type, which the std::unique_ptr holding
// m_ownSwitches needs to delete it.
SettingPage::~SettingPage() = default;

void SettingPage::setKeyboardOrder()
{
    views::enableKeyboard(this);
    // In reading order: the header, card by card, the reminder row, the footer.
    QWidget* const order[] = {findChild<QWidget*>(QStringLiteral("btnBack")),
                              m_comboMode,
                              m_rest,
                              m_comboWorkTime,
                              m_restLock,
                              m_distance,
                              m_comboDistance,
                              m_posture,
                              m_postureLevels->button(0),
                              m_postureLevels->button(1),
                              m_postureLevels->button(2),
                              m_attention,
                              m_attentionLevels->button(0),
                              m_attentionLevels->button(1),
                              m_attentionLevels->button(2),
                              m_pop,
                              m_voice,
                              m_btnUpdate,
                              m_btnSystemSettings,
                              m_btnLicense};
    // Each call places one widget behind the one before it, so the pairs have to be linked from
    // front to back. The array needs all its widgets to exist, including the three buttons of both
    // level groups.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QLayout* SettingPage::createHeader()
{
    auto* header = new QHBoxLayout;
    auto* back = new QPushButton(this);
    back->setObjectName(QStringLiteral("btnBack"));
    back->setToolTip(tr("Back"));
    back->setFixedSize(24, 24);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QPushButton::clicked, this, &SettingPage::onBtnBackClicked);
    auto* title = label(tr("Settings"), this);
    title->setObjectName(QStringLiteral("labelSettingsTitle"));
    m_comboMode = new QComboBox(this);
    m_comboMode->setObjectName(QStringLiteral("comboBoxMode"));
    // The position is the meaning: 0 is adult and 1 is student, in loadControls() as well as in
    // onComboxModeIndexChanged(). Reordering the texts would swap the modes.
    m_comboMode->addItems({tr("Adult mode"), tr("Student mode")});
    m_comboMode->setCursor(Qt::PointingHandCursor);
    m_comboMode->ensurePolished();
    m_comboMode->setFixedWidth(std::max(kComboWidth, m_comboMode->sizeHint().width()));
    m_comboMode->setAccessibleName(tr("Mode"));
    header->addWidget(back);
    header->addSpacing(8);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(label(tr("Mode:"), this));
    header->addWidget(m_comboMode);
    return header;
}

// Builds the frame the four cards share: a row with title and switch, and below it the caller's
// controls. Adding that layout also moves its widgets from the page to the card. Others rely on
// this shape: createDistanceCard() takes item 0 for the title row, and fitToWidth() treats the
// card's layout as a box layout.
QWidget* SettingPage::card(const QString& title, QCheckBox* onOff, QLayout* controls)
{
    auto* result = new QWidget(this);
    result->setProperty("card", true);
    result->setAttribute(Qt::WA_StyledBackground);
    result->setFixedHeight(kCardHeight);
    auto* layout = new QVBoxLayout(result);
    layout->setContentsMargins(20, 12, 20, 14);
    layout->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->addWidget(label(title, result, "cardTitle"));
    top->addStretch();
    onOff->setParent(result);
    // The switch paints no text, so the card's title is the name a screen reader gets.
    onOff->setAccessibleName(title);
    top->addWidget(onOff);
    layout->addLayout(top);
    layout->addLayout(controls);
    return result;
}

// Checks whether the break and distance cards fit side by side. The page margins of 28 on both
// sides and the spacing of 14 leave 630 px of a width of 700; cards needing 330 and 290 fit, 340
// and 300 do not. The change goes one way: once m_restLockRow exists, later calls return at once,
// whatever the width.
void SettingPage::fitToWidth(int width)
{
    const QMargins margins = layout()->contentsMargins();
    const int room = width - margins.left() - margins.right() - kCardSpacing;
    if (m_restLockRow ||
        m_restCard->minimumSizeHint().width() + m_distanceCard->minimumSizeHint().width() <= room)
        return;
    // The lock box goes under the work time. Both cards of the row grow by that row alone, so
    // titles and first rows stay where every card has them.
    auto* column = static_cast<QBoxLayout*>(m_restCard->layout());
    // The box has to leave its old row before it joins the new one, as a widget belongs in one
    // layout at a time.
    m_restRow->removeWidget(m_restLock);
    m_restLockRow = new QHBoxLayout;
    m_restLockRow->addWidget(m_restLock);
    // A stretch that cannot grow in height, so the new row takes none of the card's spare room.
    m_restLockRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Fixed));
    column->addLayout(m_restLockRow);
    // Polished before the row is measured, so that its height counts the style sheet's font.
    m_restLock->ensurePolished();
    const int rowHeight = m_restLockRow->sizeHint().height();
    // An empty row of the same height in the distance card, so both share their spare room alike.
    auto* filler = new QWidget(m_distanceCard);
    filler->setFixedHeight(rowHeight);
    m_distanceCard->layout()->addWidget(filler);
    // The height grows by exactly the new row and the gap above it: 112 + 12 + 20 = 144 px for a
    // row of 20 px.
    for (QWidget* card : {m_restCard, m_distanceCard})
        card->setFixedHeight(kCardHeight + column->spacing() + rowHeight);
}

QWidget* SettingPage::createRestCard()
{
    m_rest = makeSwitch(QStringLiteral("switchRest"), this);
    auto* workTime = new RecommendComboBox(this);
    m_comboWorkTime = workTime;
    m_comboWorkTime->setObjectName(QStringLiteral("comboBoxWorkTime"));
    m_comboWorkTime->setAccessibleName(tr("Work time before a break"));
    m_restLock = new QCheckBox(tr("Lock the screen at break time"), this);
    m_restLock->setObjectName(QStringLiteral("checkBoxRestLock"));
    m_restLock->setCursor(Qt::PointingHandCursor);
    // The list is still empty here and gets its entries in loadControls(). Its width is taken from
    // the texts of both modes at once, so the box keeps its size when the mode changes.
    workTime->fitTexts(textsOf(kAdultWorkTimes) + textsOf(kChildWorkTimes),
                       {tr(kAdultWorkTimes[kAdultRecommendedWorkTime].text),
                        tr(kChildWorkTimes[kChildRecommendedWorkTime].text)});
    // Row and card are kept as members because fitToWidth() may take the lock box out of the row
    // later.
    m_restRow = new QHBoxLayout;
    m_restRow->addWidget(label(tr("Work time before a break:"), this));
    m_restRow->addWidget(m_comboWorkTime);
    m_restRow->addStretch();
    m_restRow->addWidget(m_restLock);
    m_restCard = card(tr("Break reminder"), m_rest, m_restRow);
    return m_restCard;
}

QWidget* SettingPage::createDistanceCard()
{
    m_distance = makeSwitch(QStringLiteral("switchDistance"), this);
    auto* distance = new RecommendComboBox(this);
    m_comboDistance = distance;
    m_comboDistance->setObjectName(QStringLiteral("comboBoxDistance"));
    m_comboDistance->setAccessibleName(tr("Minimum distance"));
    // Filled once, as the distances are the same in both modes, unlike the work times. Nothing is
    // connected yet, so the selection this makes is not stored.
    fillList(m_comboDistance, kDistances, kRecommendedDistance);
    distance->fitTexts(textsOf(kDistances), {tr(kDistances[kRecommendedDistance].text)});
    auto* controls = new QHBoxLayout;
    controls->addWidget(label(tr("Minimum distance:"), this));
    controls->addWidget(m_comboDistance);
    controls->addStretch();
    QWidget* result = card(tr("Distance reminder"), m_distance, controls);
    m_distanceCard = result;
    // Beside the title: a label in the row of the combo box made the card's rows drift apart.
    m_labelHeadWidth = label(QString(), result, "caption");
    m_labelHeadWidth->setObjectName(QStringLiteral("labelHeadWidth"));
    // Item 0 is the title row that card() adds first; position 1 is right after the title and
    // before the stretch, which keeps the switch at the right edge.
    static_cast<QBoxLayout*>(result->layout()->itemAt(0)->layout())->insertWidget(1, m_labelHeadWidth);
    return result;
}

// Makes the posture or the attention card, which differ in texts, object names and the members
// they fill. It must have run for both kinds before loadControls() or setKeyboardOrder() uses
// those members.
QWidget* SettingPage::createLevelCard(Kind kind)
{
    const bool posture = kind == kPosture;
    QCheckBox* onOff =
        makeSwitch(posture ? QStringLiteral("switchPosture") : QStringLiteral("switchAttention"), this);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(label(tr("Strictness:"), this));
    const QString texts[] = {tr("Low"), tr("Medium"), tr("High")};
    const char* const names[] = {"Weak", "Middle", "Strong"};
    for (int id = 0; id < 3; ++id) {
        auto* button = new QPushButton(texts[id], this);
        button->setObjectName((posture ? QStringLiteral("btnPosture") : QStringLiteral("btnAttention")) +
                              QLatin1String(names[id]));
        button->setProperty("level", true);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(
            (posture ? tr("Posture reminder strictness: %1") : tr("Attention reminder strictness: %1"))
                .arg(button->text()));
        // Measures all three texts for each button, so the longest decides and the buttons come
        // out equally wide.
        fitButtonWidth(button, kLevelWidth, 20, {texts[0], texts[1], texts[2]});
        // The id is what the toggled slots receive and use as the index into the level tables.
        group->addButton(button, id);
        controls->addWidget(button);
    }
    controls->addStretch();
    if (posture) {
        m_posture = onOff;
        m_postureLevels = group;
    } else {
        m_attention = onOff;
        m_attentionLevels = group;
    }
    return card(posture ? tr("Posture reminder") : tr("Attention reminder"), onOff, controls);
}

QLayout* SettingPage::createRemindRow()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    row->addWidget(label(tr("Reminder settings"), this, "section"));
    m_pop = new QCheckBox(tr("Pop-up reminders"), this);
    m_pop->setObjectName(QStringLiteral("checkBoxPop"));
    m_voice = new QCheckBox(tr("Voice reminders"), this);
    m_voice->setObjectName(QStringLiteral("checkBoxVoice"));
    for (QCheckBox* box : {m_pop, m_voice}) {
        box->setCursor(Qt::PointingHandCursor);
        row->addWidget(box);
    }
    row->addStretch();
    // The blanks keep the text clear of the picture's dot.
    m_cameraTip = new QLabel(QStringLiteral("  ") + tr("The camera is on"), this);
    m_cameraTip->setObjectName(QStringLiteral("labelCameraTip"));
    // The picture stretches to a longer text.
    m_cameraTip->ensurePolished();
    // A text whose size hint is 160 px gives 174 px with the rounded end; one of 120 px would give
    // 134 and keeps the 150 of the design.
    m_cameraTip->setFixedSize(std::max(kCameraTipWidth, m_cameraTip->sizeHint().width() + kCameraTipEnd), 34);
    // Keeps its place while hidden, so the row does not jump when it shows.
    QSizePolicy policy = m_cameraTip->sizePolicy();
    // Has an effect because the changed policy is set back on the label; sizePolicy() returns a
    // copy.
    policy.setRetainSizeWhenHidden(true);
    m_cameraTip->setSizePolicy(policy);
    m_cameraTip->hide();
    row->addWidget(m_cameraTip);
    return row;
}

QLayout* SettingPage::createFooter()
{
    auto* footer = new QHBoxLayout;
    footer->setSpacing(12);
    auto* version =
        label(tr("Version %1 (build %2)")
                  .arg(QLatin1String(AppState::kProgramVersion), QLatin1String(AppState::kBuildTag)),
              this);
    version->setObjectName(QStringLiteral("labelVersion"));
    m_updateStatus = label(tr("You have the latest version"), this);
    m_updateStatus->setObjectName(QStringLiteral("labelUpdateStatus"));
    m_btnUpdate = new QPushButton(tr("Update"), this);
    m_btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    // Stays disabled until sigNewVersionDownloded() lights it up.
    m_btnUpdate->setEnabled(false);
    connect(m_btnUpdate, &QPushButton::clicked, this, &SettingPage::onBtnUpdateClicked);
    m_btnSystemSettings = new QPushButton(tr("System settings"), this);
    m_btnSystemSettings->setObjectName(QStringLiteral("btnSystemSettings"));
    m_btnLicense = new QPushButton(tr("Licenses and privacy"), this);
    m_btnLicense->setObjectName(QStringLiteral("btnLicense"));
    for (QPushButton* button : {m_btnSystemSettings, m_btnLicense}) {
        button->setProperty("panel", true);
        button->setCursor(Qt::PointingHandCursor);
        // With 24 px beside the text, up to 72 px of text keep the width of 96; a text of 80 px
        // makes the button 104 px wide.
        fitButtonWidth(button, kPanelButtonWidth, 24, {button->text()});
    }
    connect(m_btnSystemSettings, &QPushButton::clicked, this, &SettingPage::onBtnSystemSettingsToggled);
    connect(m_btnLicense, &QPushButton::clicked, this, &SettingPage::onBtnLicenseToggled);
    footer->addWidget(version);
    footer->addSpacing(8);
    footer->addWidget(m_updateStatus);
    footer->addWidget(m_btnUpdate);
    footer->addStretch();
    footer->addWidget(m_btnSystemSettings);
    footer->addWidget(m_btnLicense);
    return footer;
}

// toggled and currentIndexChanged also fire when code changes a control, unlike clicked.
// loadControls() therefore has to block them, while selectMode() and onBtnRemindClicked() count on
// them to pass their change on. QOverload names the signature to use where a Qt version has
// several signals of that name.
void SettingPage::connectControls()
{
    connect(m_comboMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SettingPage::onComboxModeIndexChanged);
    connect(m_rest, &QCheckBox::toggled, this, &SettingPage::onSwitchRestToggled);
    connect(m_distance, &QCheckBox::toggled, this, &SettingPage::onSwitchDistanceToggled);
    connect(m_posture, &QCheckBox::toggled, this, &SettingPage::onSwitchPostureToggled);
    connect(m_attention, &QCheckBox::toggled, this, &SettingPage::onSwitchAttentionToggled);
    connect(m_restLock, &QCheckBox::toggled, this, &SettingPage::onCheckBoxRestLockToggled);
    connect(m_pop, &QCheckBox::toggled, this, &SettingPage::onCheckBoxPopToggled);
    connect(m_voice, &QCheckBox::toggled, this, &SettingPage::onCheckBoxVoiceToggled);
    connect(m_comboWorkTime, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SettingPage::onComboxWorkTimeIndexChanged);
    connect(m_comboDistance, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SettingPage::onComboBoxDistanceIndexChanged);
    connect(m_postureLevels, QOverload<int, bool>::of(&QButtonGroup::idToggled), this,
            &SettingPage::onPostureLevelBtnsToggled);
    connect(m_attentionLevels, QOverload<int, bool>::of(&QButtonGroup::idToggled), this,
            &SettingPage::onAttentionLevelBtnsToggled);
}

// Refilling loses the selection and leaves the first item current, so the caller has to select the
// stored work time afterwards.
void SettingPage::fillWorkTimeList(bool adult)
{
    if (adult)
        fillList(m_comboWorkTime, kAdultWorkTimes, kAdultRecommendedWorkTime);
    else
        fillList(m_comboWorkTime, kChildWorkTimes, kChildRecommendedWorkTime);
}

void SettingPage::refresh()
{
    // The main window first refreshes the page once the settings are read: from then on the
    // autostart entry follows them, also where nobody opens the system panel.
    if (!m_autoStartApplied) {
        m_autoStartApplied = true;
        SystemSettingsWgt::applyAutoStart(m_switches->model().autoStartEnabled);
    }
    // The switches catch up first, since loadControls() just copies what they and the model hold.
    m_switches->resync();
    loadControls();
}

void SettingPage::loadControls()
{
    // The controls mirror the switches and the active profile; loading them runs no handler.
    QObject* const controls[] = {m_comboMode,     m_rest,          m_distance,      m_posture,
                                 m_attention,     m_restLock,      m_pop,           m_voice,
                                 m_comboWorkTime, m_comboDistance, m_postureLevels, m_attentionLevels};
    // Each blocker puts its object's earlier blocking state back when it is destroyed, so a nested
    // load does not unblock too early. For the level buttons it is the two groups that are
    // blocked, as the handlers are connected to the groups' idToggled.
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(std::size(controls));
    for (QObject* control : controls)
        blockers.emplace_back(control);

    const ModeProfile& active = m_switches->model().active;
    m_pop->setChecked(m_switches->reminderPop());
    m_voice->setChecked(m_switches->reminderVoice());
    m_rest->setChecked(m_switches->isOn(Feature::Rest));
    m_distance->setChecked(m_switches->isOn(Feature::Distance));
    m_posture->setChecked(m_switches->isOn(Feature::Posture));
    m_attention->setChecked(m_switches->isOn(Feature::Attention));
    // A threshold the list does not offer, such as 33, gives index -1 and an empty field. The
    // stored number stays as it is, since nothing is written back.
    m_comboDistance->setCurrentIndex(indexOfValue(m_comboDistance, active.distanceThreshold));
    // A factor of exactly 1.0 is shown as not calibrated.
    m_labelHeadWidth->setText(m_switches->model().currentHeadWidthFactor() != 1.0f ? tr("Calibrated")
                                                                                   : tr("Not calibrated"));
    m_comboMode->setCurrentIndex(m_switches->model().adultMode ? 0 : 1);
    fillWorkTimeList(m_switches->model().adultMode);
    // Has to follow fillWorkTimeList(), because the position depends on the mode: 60 minutes is
    // item 1 for adults and item 2 for students, and 180 is not in the student list and selects
    // nothing.
    m_comboWorkTime->setCurrentIndex(indexOfValue(m_comboWorkTime, active.workTimeDuration));
    m_restLock->setChecked(active.restLockEnabled);
    checkLevel(m_postureLevels, kPostureLevels, active.postureLevel);
    checkLevel(m_attentionLevels, kAttentionLevels, active.attentionLevel);
    // Ends the blocking here; from now on changes reach the handlers again.
    blockers.clear();

    updateDependentControls();
}

// Sets what can be used without touching any stored value. The break controls depend on their
// feature alone. The three camera features can be switched as long as the camera has not failed,
// and their details need the feature to be on as well. It runs after each load, on a camera
// report, and when a strictness button toggles, since the Tab stop follows the checked button.
void SettingPage::updateDependentControls()
{
    const ModeProfile& active = m_switches->model().active;
    const bool camera = !m_cameraFailed;
    const QString tip =
        camera ? QString() : tr("The camera could not be turned on, so this feature is unavailable.");
    m_comboWorkTime->setEnabled(active.restCalculateEnabled);
    m_restLock->setEnabled(active.restCalculateEnabled);
    for (QCheckBox* onOff : {m_distance, m_posture, m_attention}) {
        onOff->setEnabled(camera);
        onOff->setToolTip(tip);
    }
    m_comboDistance->setEnabled(camera && active.distanceCalculateEnabled);
    m_comboDistance->setToolTip(tip);
    const std::pair<QButtonGroup*, bool> levels[] = {{m_postureLevels, active.postureCalculateEnabled},
                                                     {m_attentionLevels, active.attentionCalculateEnabled}};
    for (const auto& [group, on] : levels) {
        for (QAbstractButton* button : group->buttons()) {
            button->setEnabled(camera && on);
            // What the strictness means, unless the camera failed and nothing can be chosen.
            button->setToolTip(
                camera ? levelTip(group == m_postureLevels ? kPosture : kAttention, group->id(button)) : tip);
            // Like radio buttons: Tab stops at the chosen strictness, the arrow keys change it.
            const bool stop =
                button->isChecked() || (!group->checkedButton() && button == group->buttons().first());
            // The other buttons keep the focus on a click. If the stored level matches no button,
            // the first one becomes the stop, so the group can still be reached by Tab.
            button->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
        }
    }
}

// Records whether the camera could be opened and adjusts the controls at once. The tip appears
// just while the page is visible; a further success while it shows restarts the timer and so
// lengthens its stay.
void SettingPage::setCameraAvailable(bool open)
{
    m_cameraFailed = !open;
    updateDependentControls();
    if (open && isVisible()) {
        m_cameraTip->show();
        m_cameraTipTimer->start();
    }
}

void SettingPage::onCameraTipShowTimeout()
{
    m_cameraTipTimer->stop();
    m_cameraTip->hide();
}

// Goes through the combo box, so its signal does the switching as if the user had chosen.
// Selecting the mode that is already shown emits nothing and changes nothing.
void SettingPage::selectMode(int index)
{
    m_comboMode->setCurrentIndex(index);
}

void SettingPage::onComboxModeIndexChanged(int index)
{
    if (index < 0)
        return;
    m_switches->setAdultMode(index == 0);
    // The other mode has its own work-time list, so all controls are loaded again and not just the
    // mode box.
    loadControls();
}

void SettingPage::onSigRestorePowerPluginStatus()
{
    m_switches->reload();
}

// The shared way for the page's switches and for the onSigEnable slots. If a feature is refused
// after the user has moved its switch, the reload sets the switch back; since signals are blocked
// during the load, that does not call this again.
void SettingPage::switchFeature(Feature feature, bool on)
{
    m_switches->setFeature(feature, on);
    // Also when refused: the switch shows what holds.
    loadControls();
}

void SettingPage::onSwitchDistanceToggled(bool on)
{
    switchFeature(Feature::Distance, on);
}

void SettingPage::onSwitchPostureToggled(bool on)
{
    switchFeature(Feature::Posture, on);
}

void SettingPage::onSwitchAttentionToggled(bool on)
{
    switchFeature(Feature::Attention, on);
}

void SettingPage::onSwitchRestToggled(bool on)
{
    switchFeature(Feature::Rest, on);
}

void SettingPage::onCheckBoxRestLockToggled(bool on)
{
    m_switches->setRestLock(on);
}

void SettingPage::onCheckBoxPopToggled(bool on)
{
    m_switches->setReminderPop(on);
}

void SettingPage::onCheckBoxVoiceToggled(bool on)
{
    m_switches->setReminderVoice(on);
}

// Sets both reminder boxes together. A box that already has the wanted state emits nothing, so
// just the ones that change are written through their handlers.
void SettingPage::onBtnRemindClicked(bool on)
{
    m_pop->setChecked(on);
    m_voice->setChecked(on);
}

void SettingPage::onComboxWorkTimeIndexChanged(int index)
{
    // -1 means that nothing is selected and must not be stored. The minutes come from the item and
    // not from a table, because the same position differs by mode: index 2 is 120 for adults and
    // 60 for students.
    if (index >= 0)
        m_switches->setNumber(FeatureSwitches::Number::WorkTime,
                              m_comboWorkTime->itemData(index, kValueRole).toInt());
}

void SettingPage::onComboBoxDistanceIndexChanged(int index)
{
    // Stores the centimetres kept with the item, such as 45 for index 3; no selection leaves the
    // threshold alone.
    if (index >= 0)
        m_switches->setNumber(FeatureSwitches::Number::DistanceThreshold,
                              m_comboDistance->itemData(index, kValueRole).toInt());
}

// A change of level toggles two buttons, so this runs twice. From "Medium" to "High" it gets id 1
// with false and id 2 with true; just the second stores a value, 10 seconds. The dependent
// controls are refreshed both times to move the Tab stop.
void SettingPage::onPostureLevelBtnsToggled(int id, bool checked)
{
    updateDependentControls();
    if (checked && id >= 0 && id < static_cast<int>(kPostureLevels.size()))
        m_switches->setNumber(FeatureSwitches::Number::PostureLevel, kPostureLevels[id]);
}

void SettingPage::onAttentionLevelBtnsToggled(int id, bool checked)
{
    updateDependentControls();
    // Same rule as for posture with the attention table: id 0 stores 15 seconds. The bounds check
    // protects the table access.
    if (checked && id >= 0 && id < static_cast<int>(kAttentionLevels.size()))
        m_switches->setNumber(FeatureSwitches::Number::AttentionLevel, kAttentionLevels[id]);
}

// This and the next three slots let other parts switch a feature by the same path as a click, so
// the page shows the outcome, also after a refusal.
void SettingPage::onSigEnableRest(bool enable)
{
    switchFeature(Feature::Rest, enable);
}

void SettingPage::onSigEnableDistance(bool enable)
{
    switchFeature(Feature::Distance, enable);
}

void SettingPage::onSigEnablePosture(bool enable)
{
    switchFeature(Feature::Posture, enable);
}

void SettingPage::onSigEnableAttention(bool enable)
{
    switchFeature(Feature::Attention, enable);
}

void SettingPage::onBtnBackClicked()
{
    emit backBtnClicked();
}

void SettingPage::onBtnUpdateClicked()
{
    // Recorded before the signal goes out, so the click is counted whatever its receivers do.
    UsageTracker::instance().trackSwitch(QStringLiteral("Update"), true, QStringLiteral("Button"),
                                         QStringLiteral("Clicked"));
    emit sigUpdateBtnClicked();
}

// An ordinary method despite its prefix: it has a body and emits nothing. It turns the update
// button from disabled to lit, and nothing on this page turns it back.
void SettingPage::sigNewVersionDownloded()
{
    m_btnUpdate->setStyleSheet(views::palette::styled(kUpdateReadyStyle));
    m_btnUpdate->setToolTip(tr("Install the new version"));
    // The label says what the lit button offers.
    m_updateStatus->setText(tr("New version ready to install"));
    m_btnUpdate->setEnabled(true);
    m_btnUpdate->setCursor(Qt::PointingHandCursor);
}

void SettingPage::onBtnSystemSettingsToggled()
{
    // Created on the first click and then kept, so the connections are made once and not on each
    // opening. The panel's three signals are passed straight on as signals of the page, and
    // listeners need to know just the page. As its child the panel is deleted with it.
    if (!m_systemSettings) {
        m_systemSettings = new SystemSettingsWgt(this);
        connect(m_systemSettings, &SystemSettingsWgt::sigSnoozeUnpluggedStatusChanged, this,
                &SettingPage::sigSnoozePluginChanged);
        connect(m_systemSettings, &SystemSettingsWgt::sigSnoozeExMonitorStatusChanged, this,
                &SettingPage::sigSnoozeExMonitorChanged);
        connect(m_systemSettings, &SystemSettingsWgt::sigPauseForOtherCameraUseChanged, this,
                &SettingPage::sigPauseForOtherCameraUseChanged);
    }
    placePanel(m_systemSettings, m_btnSystemSettings);
}

void SettingPage::onBtnLicenseToggled()
{
    // Created once and reused like the system panel, but with no signals to pass on.
    if (!m_licenseSettings)
        m_licenseSettings = new LicenseSettingsWgt(this);
    placePanel(m_licenseSettings, m_btnLicense);
}

void SettingPage::placePanel(QWidget* panel, QPushButton* button)
{
    // Above its button, centred on it, 5 px to the right.
    const QPoint buttonPos = button->mapToGlobal(QPoint(0, 0));
    // In global coordinates, so the panel has to be a window of its own. A button at x = 900 and
    // 100 px wide with a panel of 300 gives 900 - 100 + 5 = 805; the panel's bottom edge meets the
    // button's top.
    QPoint pos(buttonPos.x() - (panel->width() - button->width()) / 2 + 5, buttonPos.y() - panel->height());
    // A panel grown for longer texts stays on the screen.
    if (const QScreen* screen = button->screen()) {
        const QRect available = screen->availableGeometry();
        // right() is the last pixel inside the area, hence the + 1: on a screen from 0 to 1919 a
        // panel of 300 px may start at 1620 at most. The left limit is applied last, so a panel
        // wider than the screen begins at its left edge.
        pos.setX(std::max(available.left(), std::min(pos.x(), available.right() + 1 - panel->width())));
    }
    panel->move(pos);
    // Shown first, since raising and activating are meant for a visible window; this also brings a
    // panel that is already open back to the front.
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void SettingPage::keyPressEvent(QKeyEvent* event)
{
    // A page, not a dialog: these keys must neither close it nor press a button.
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
        // The event counts as handled, so it does not travel on to the parent. Keys that a focused
        // control uses itself do not get here; Space on a focused button still presses it.
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace shell
