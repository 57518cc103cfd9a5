#pragma once

#include "Feature.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QTimer;

namespace shell {

class FeatureSwitches;
class LicenseSettingsWgt;
class SystemSettingsWgt;

// The settings page: mode, the four reminders with their values, pop-up and voice, version and
// update, and the two panels. Its controls mirror the feature switches and hand every change to
// them; the camera question and the refusal are shown over the page.
class SettingPage : public QDialog {
    Q_OBJECT
public:
    // Asks the user whether the camera may be used; true when allowed.
    using CameraPermission = std::function<bool(QWidget* parent)>;
    // Tells the user why a camera feature stays off.
    using Information = std::function<void(QWidget* parent, const QString& text)>;

    static constexpr int kCameraTipMs = 3000;
    // Item data of the lists: true on the recommended item.
    static constexpr int kRecommendedRole = Qt::UserRole + 1;

    // With switches of its own on the process's settings model.
    explicit SettingPage(QWidget* parent = nullptr);
    explicit SettingPage(FeatureSwitches& switches, QWidget* parent = nullptr);
    ~SettingPage() override;

    FeatureSwitches& switches() const { return *m_switches; }

    void setCameraPermission(CameraPermission ask) { m_askCamera = std::move(ask); }
    void setInformation(Information inform) { m_inform = std::move(inform); }
    // The capture thread reports the camera open (true) or failed to open (false).
    void setCameraAvailable(bool open);

    // Lays the cards out once for the width the window gives the page: where the rest card's
    // controls do not fit one row beside the distance card (longer texts), its lock box takes a
    // row of its own and the first row of cards grows.
    void fitToWidth(int width);

    // The panels, created on first use.
    SystemSettingsWgt* systemSettings() const { return m_systemSettings; }
    LicenseSettingsWgt* licenseSettings() const { return m_licenseSettings; }

public slots:
    // The switches take over the active profile; every control follows without running handlers.
    void refresh();
    // Mode item 0 (adult) or 1 (child), as if the user chose it.
    void selectMode(int index);

    void onComboxModeIndexChanged(int index);
    void onSwitchRestToggled(bool on);
    void onSwitchDistanceToggled(bool on);
    void onSwitchPostureToggled(bool on);
    void onSwitchAttentionToggled(bool on);
    void onCheckBoxRestLockToggled(bool on);
    void onCheckBoxPopToggled(bool on);
    void onCheckBoxVoiceToggled(bool on);
    void onComboxWorkTimeIndexChanged(int index);
    void onComboBoxDistanceIndexChanged(int index);
    void onPostureLevelBtnsToggled(int id, bool checked);
    void onAttentionLevelBtnsToggled(int id, bool checked);
    // Checks or unchecks both "Pop-up reminders" and "Voice reminders".
    void onBtnRemindClicked(bool on);
    // Switch a feature as its switch does.
    void onSigEnableRest(bool enable);
    void onSigEnableDistance(bool enable);
    void onSigEnablePosture(bool enable);
    void onSigEnableAttention(bool enable);
    // After a snooze ended: the active profile changed under the page.
    void onSigRestorePowerPluginStatus();
    void onBtnBackClicked();
    void onBtnSystemSettingsToggled();
    void onBtnLicenseToggled();
    void onBtnUpdateClicked();
    // The update client has a new version ready.
    void sigNewVersionDownloded();
    void onCameraTipShowTimeout();

signals:
    void backBtnClicked();
    void sigUpdateBtnClicked();
    // Forwarded from the system settings panel (already in the model and the store).
    void sigSnoozePluginChanged();
    void sigSnoozeExMonitorChanged();
    void sigPauseForOtherCameraUseChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum Kind { kPosture, kAttention };
    // The tooltip of strictness button `id` (0 weak, 1 middle, 2 strong) of a kind.
    static QString levelTip(Kind kind, int id);

    SettingPage(FeatureSwitches* switches, QWidget* parent);
    QLayout* createHeader();
    QWidget* createRestCard();
    QWidget* createDistanceCard();
    QWidget* createLevelCard(Kind kind);
    QLayout* createRemindRow();
    QLayout* createFooter();
    QWidget* card(const QString& title, QCheckBox* onOff, QLayout* controls);
    void connectControls();
    void setKeyboardOrder();
    void loadControls();

    void fillWorkTimeList(bool adult);
    void updateDependentControls();
    void switchFeature(Feature feature, bool on);
    void placePanel(QWidget* panel, QPushButton* button);

    std::unique_ptr<FeatureSwitches> m_ownSwitches;
    FeatureSwitches* m_switches = nullptr;
    CameraPermission m_askCamera;
    Information m_inform;
    bool m_cameraFailed = false;
    bool m_autoStartApplied = false;

    QWidget* m_restCard = nullptr;
    QWidget* m_distanceCard = nullptr;
    QHBoxLayout* m_restRow = nullptr;     // work time, and the lock box where it fits
    QHBoxLayout* m_restLockRow = nullptr; // the lock box where it does not
    QComboBox* m_comboMode = nullptr;
    QCheckBox* m_rest = nullptr;
    QComboBox* m_comboWorkTime = nullptr;
    QCheckBox* m_restLock = nullptr;
    QCheckBox* m_distance = nullptr;
    QComboBox* m_comboDistance = nullptr;
    QLabel* m_labelHeadWidth = nullptr; // whether the posture guide calibrated the head width
    QCheckBox* m_posture = nullptr;
    QButtonGroup* m_postureLevels = nullptr;
    QCheckBox* m_attention = nullptr;
    QButtonGroup* m_attentionLevels = nullptr;
    QCheckBox* m_pop = nullptr;
    QCheckBox* m_voice = nullptr;
    QLabel* m_cameraTip = nullptr;
    QTimer* m_cameraTipTimer = nullptr;
    QLabel* m_updateStatus = nullptr;
    QPushButton* m_btnUpdate = nullptr;
    QPushButton* m_btnSystemSettings = nullptr;
    QPushButton* m_btnLicense = nullptr;
    SystemSettingsWgt* m_systemSettings = nullptr;
    LicenseSettingsWgt* m_licenseSettings = nullptr;
};

} // namespace shell
