#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QLabel;

namespace settings {
struct ModeProfile;
} // namespace settings

namespace shell {

// Stand-in for the settings page: the four reminder switches (rest, distance, posture,
// attention) of the active profile and a back button. Each switch applies to the active
// profile and, unless a snooze is in force, to the stored profile of the current mode and the
// store; camera features ask for the camera first.
class SettingPage : public QWidget {
    Q_OBJECT
public:
    // Asks the user whether the camera may be used; true when allowed.
    using CameraPermission = std::function<bool(QWidget* parent)>;

    explicit SettingPage(QWidget* parent = nullptr);

    void setCameraPermission(CameraPermission ask) { m_askCamera = std::move(ask); }
    // The capture thread reports the camera open (true) or closed.
    void setCameraAvailable(bool open);
    // Attention, posture or distance is on.
    static bool cameraNeeded();
    // Sets "cameraEnabled" in the model and the store.
    static void storeCameraEnabled(bool enabled);

public slots:
    // Loads every switch from the active profile.
    void refresh();
    void onSigEnableRest(bool enable);
    void onSigEnableDistance(bool enable);
    void onSigEnablePosture(bool enable);
    void onSigEnableAttention(bool enable);
    // After a snooze ended: the active profile changed under the page.
    void onSigRestorePowerPluginStatus();

    void onSwitchRestToggled(bool on);
    void onSwitchDistanceToggled(bool on);
    void onSwitchPostureToggled(bool on);
    void onSwitchAttentionToggled(bool on);
    void onSwitchSnoozeUnpluginToggled(bool on);
    void onSwitchSnoozeExMonitorToggled(bool on);
    // The mode selector: 0 adult, 1 child. The stored profile of the mode becomes active.
    void selectMode(int index);
    void onBtnBackClicked();
    void sigNewVersionDownloded() {}

signals:
    void backBtnClicked();
    void sigOpenCamera();
    void sigReOpenCamera();
    void sigCloseCamera();
    void sigUpdateMainWindow();
    void sigUpdateBtnClicked();
    void sigTimeCalculateEnableChanged(bool enabled);
    void sigDistanceCalculateEnableChanged(bool enabled);
    void sigPostureCalculateEnableChanged(bool enabled);
    // "snoozeUnplugin" and "snoozeExMonitor" changed (already in the model and the store).
    void sigSnoozePluginChanged();
    void sigSnoozeExMonitorChanged();

private:
    enum class Feature { Distance, Posture, Attention };

    QCheckBox* addSwitch(const QString& objectName, const QString& title, const QString& note);
    // The camera may be used, asking the user when it was not allowed yet.
    bool requestCamera();
    void toggleCameraFeature(Feature feature, QCheckBox* box, bool on);
    // Writes one calculate key of the current mode, unless a snooze is in force.
    static void storeCalculate(const char* field, bool on);
    void closeCameraIfUnused();

    CameraPermission m_askCamera;
    bool m_cameraOpen = false;
    QCheckBox* m_rest = nullptr;
    QCheckBox* m_distance = nullptr;
    QCheckBox* m_posture = nullptr;
    QCheckBox* m_attention = nullptr;
    QCheckBox* m_snoozeUnplugin = nullptr;
    QCheckBox* m_snoozeExMonitor = nullptr;
    QLabel* m_cameraState = nullptr;
};

} // namespace shell
