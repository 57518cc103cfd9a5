#include "SettingPage.h"

#include "AppSettings.h"
#include "RequestAuthorityWgt.h"
#include "SettingsModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace shell {
namespace {

// An on/off switch: a pill with a knob that sits right when on.
class SwitchBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

    QSize sizeHint() const override { return {46, 24}; }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setBrush(isChecked() ? QColor(75, 209, 235) : QColor(220, 223, 230));
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const qreal knob = track.height() - 4;
        const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    }
};

} // namespace

void SettingPage::storeCameraEnabled(bool enabled)
{
    settings::settingsModel().cameraEnabled = enabled;
    QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo"))
        .setValue(QStringLiteral("cameraEnabled"), enabled);
}

SettingPage::SettingPage(QWidget* parent)
    : QWidget(parent), m_askCamera([](QWidget* parent) { return RequestAuthorityWgt::ask(parent); })
{
    setObjectName(QStringLiteral("SettingPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 8, 32, 10);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* back = new QPushButton(this);
    back->setObjectName(QStringLiteral("btnBack"));
    back->setToolTip(QString::fromUtf8("返回"));
    back->setFixedSize(24, 24);
    back->setStyleSheet(QStringLiteral(
        "QPushButton#btnBack{border:none;border-image:url(:/TavrinLumo/Resources/Img/back.png);}"
        "QPushButton#btnBack:hover{border-image:url(:/TavrinLumo/Resources/Img/backHover.png);}"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QPushButton::clicked, this, &SettingPage::onBtnBackClicked);
    auto* title = new QLabel(QString::fromUtf8("设置"), this);
    title->setObjectName(QStringLiteral("labelSettingsTitle"));
    header->addWidget(back);
    header->addSpacing(8);
    header->addWidget(title);
    header->addStretch();
    m_cameraState = new QLabel(this);
    m_cameraState->setObjectName(QStringLiteral("labelCameraState"));
    header->addWidget(m_cameraState);
    layout->addLayout(header);

    m_rest = addSwitch(QStringLiteral("switchRest"), QString::fromUtf8("用眼休息提醒"),
                       QString::fromUtf8("连续使用电脑一段时间后提醒休息"));
    m_distance = addSwitch(QStringLiteral("switchDistance"), QString::fromUtf8("屏幕距离提醒"),
                           QString::fromUtf8("离屏幕太近时提醒（需要摄像头）"));
    m_posture = addSwitch(QStringLiteral("switchPosture"), QString::fromUtf8("坐姿提醒"),
                          QString::fromUtf8("头部或肩膀倾斜时提醒（需要摄像头）"));
    m_attention = addSwitch(QStringLiteral("switchAttention"), QString::fromUtf8("专注提醒"),
                            QString::fromUtf8("视线离开屏幕太久时提醒（需要摄像头）"));
    m_snoozeUnplugin = addSwitch(QStringLiteral("switchSnoozeUnplugin"), QString::fromUtf8("使用电池时暂停"),
                                 QString::fromUtf8("未接电源时暂停距离、坐姿和专注提醒，节省电量"));
    m_snoozeExMonitor =
        addSwitch(QStringLiteral("switchSnoozeExMonitor"), QString::fromUtf8("连接外接显示器时暂停"),
                  QString::fromUtf8("看向外接显示器时摄像头无法准确判断，暂停距离、坐姿和专注提醒"));
    layout->addStretch();

    connect(m_rest, &QCheckBox::toggled, this, &SettingPage::onSwitchRestToggled);
    connect(m_distance, &QCheckBox::toggled, this, &SettingPage::onSwitchDistanceToggled);
    connect(m_posture, &QCheckBox::toggled, this, &SettingPage::onSwitchPostureToggled);
    connect(m_attention, &QCheckBox::toggled, this, &SettingPage::onSwitchAttentionToggled);
    connect(m_snoozeUnplugin, &QCheckBox::toggled, this, &SettingPage::onSwitchSnoozeUnpluginToggled);
    connect(m_snoozeExMonitor, &QCheckBox::toggled, this, &SettingPage::onSwitchSnoozeExMonitorToggled);
    setCameraAvailable(false);
}

QCheckBox* SettingPage::addSwitch(const QString& objectName, const QString& title, const QString& note)
{
    auto* card = new QWidget(this);
    card->setProperty("card", true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(20, 7, 20, 7);
    auto* texts = new QVBoxLayout;
    auto* titleLabel = new QLabel(title, card);
    titleLabel->setProperty("cardTitle", true);
    auto* noteLabel = new QLabel(note, card);
    noteLabel->setProperty("caption", true);
    texts->addWidget(titleLabel);
    texts->addWidget(noteLabel);
    row->addLayout(texts, 1);
    auto* box = new SwitchBox(card);
    box->setObjectName(objectName);
    box->setCursor(Qt::PointingHandCursor);
    row->addWidget(box);
    static_cast<QVBoxLayout*>(layout())->addWidget(card);
    return box;
}

void SettingPage::setCameraAvailable(bool open)
{
    m_cameraOpen = open;
    m_cameraState->setText(open ? QString::fromUtf8("摄像头已开启") : QString::fromUtf8("摄像头未开启"));
}

bool SettingPage::cameraNeeded()
{
    return settings::settingsModel().active.anyCameraFeature();
}

void SettingPage::refresh()
{
    const settings::SettingsModel& model = settings::settingsModel();
    const settings::ModeProfile& active = model.active;
    const std::pair<QCheckBox*, bool> states[] = {
        {m_rest, active.restCalculateEnabled},       {m_distance, active.distanceCalculateEnabled},
        {m_posture, active.postureCalculateEnabled}, {m_attention, active.attentionCalculateEnabled},
        {m_snoozeUnplugin, model.snoozeUnplugin},    {m_snoozeExMonitor, model.snoozeExMonitor}};
    for (const auto& [box, on] : states) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
    emit sigTimeCalculateEnableChanged(active.restCalculateEnabled);
    emit sigDistanceCalculateEnableChanged(active.distanceCalculateEnabled);
    emit sigPostureCalculateEnableChanged(active.postureCalculateEnabled);
}

void SettingPage::onSigEnableRest(bool enable)
{
    m_rest->setChecked(enable);
}

void SettingPage::onSigEnableDistance(bool enable)
{
    m_distance->setChecked(enable);
}

void SettingPage::onSigEnablePosture(bool enable)
{
    m_posture->setChecked(enable);
}

void SettingPage::onSigEnableAttention(bool enable)
{
    m_attention->setChecked(enable);
}

void SettingPage::onSigRestorePowerPluginStatus()
{
    refresh();
    if (!cameraNeeded())
        emit sigCloseCamera();
    else if (!m_cameraOpen)
        emit sigReOpenCamera();
}

void SettingPage::storeCalculate(const char* field, bool on)
{
    const settings::SettingsModel& model = settings::settingsModel();
    if (model.snoozeActive)
        return;
    const QString key =
        QLatin1String(field) + (model.adultMode ? QLatin1String("_Adult") : QLatin1String("_Child"));
    QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo")).setValue(key, on);
}

bool SettingPage::requestCamera()
{
    if (settings::settingsModel().cameraEnabled)
        return true;
    const bool allowed = m_askCamera && m_askCamera(this);
    storeCameraEnabled(allowed);
    if (allowed)
        emit sigOpenCamera();
    return allowed;
}

void SettingPage::closeCameraIfUnused()
{
    if (!cameraNeeded())
        emit sigCloseCamera();
}

void SettingPage::toggleCameraFeature(Feature feature, QCheckBox* box, bool on)
{
    if (on && !requestCamera()) {
        const QSignalBlocker blocker(box);
        box->setChecked(false);
        return;
    }
    settings::SettingsModel& model = settings::settingsModel();
    const char* field = nullptr;
    switch (feature) {
    case Feature::Distance:
        model.active.distanceCalculateEnabled = on;
        model.currentModeProfile().distanceCalculateEnabled = on;
        field = "distanceCalculateEnabled";
        break;
    case Feature::Posture:
        model.active.postureCalculateEnabled = on;
        model.currentModeProfile().postureCalculateEnabled = on;
        field = "postureCalculateEnabled";
        break;
    case Feature::Attention:
        model.active.attentionCalculateEnabled = on;
        model.currentModeProfile().attentionCalculateEnabled = on;
        field = "attentionCalculateEnabled";
        break;
    }
    model.publishAnalysisSwitches();
    if (on && !m_cameraOpen)
        emit sigReOpenCamera();
    if (feature == Feature::Distance)
        emit sigDistanceCalculateEnableChanged(on);
    else if (feature == Feature::Posture)
        emit sigPostureCalculateEnableChanged(on);
    if (!on)
        closeCameraIfUnused();
    storeCalculate(field, on);
}

void SettingPage::onSwitchRestToggled(bool on)
{
    settings::SettingsModel& model = settings::settingsModel();
    model.active.restCalculateEnabled = on;
    model.currentModeProfile().restCalculateEnabled = on;
    storeCalculate("restCalculateEnabled", on);
    emit sigTimeCalculateEnableChanged(on);
}

void SettingPage::onSwitchDistanceToggled(bool on)
{
    toggleCameraFeature(Feature::Distance, m_distance, on);
}

void SettingPage::onSwitchPostureToggled(bool on)
{
    toggleCameraFeature(Feature::Posture, m_posture, on);
}

void SettingPage::onSwitchAttentionToggled(bool on)
{
    toggleCameraFeature(Feature::Attention, m_attention, on);
}

void SettingPage::onSwitchSnoozeUnpluginToggled(bool on)
{
    settings::settingsModel().snoozeUnplugin = on;
    QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo"))
        .setValue(QStringLiteral("snoozeUnplugin"), on);
    emit sigSnoozePluginChanged();
}

void SettingPage::onSwitchSnoozeExMonitorToggled(bool on)
{
    settings::settingsModel().snoozeExMonitor = on;
    QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo"))
        .setValue(QStringLiteral("snoozeExMonitor"), on);
    emit sigSnoozeExMonitorChanged();
}

void SettingPage::selectMode(int index)
{
    settings::SettingsModel& model = settings::settingsModel();
    const bool adult = index == 0;
    if (model.adultMode == adult)
        return;
    model.adultMode = adult;
    QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo"))
        .setValue(QStringLiteral("adultMode"), adult);
    // During a snooze the snooze profiles stay active; leaving it applies the new mode.
    if (!model.snoozeActive)
        settings::AppSettings(model).applyMode();
    model.publishAnalysisSwitches();
    refresh();
    if (!cameraNeeded())
        emit sigCloseCamera();
    else if (!m_cameraOpen && model.cameraEnabled)
        emit sigReOpenCamera();
}

void SettingPage::onBtnBackClicked()
{
    emit backBtnClicked();
}

} // namespace shell
