#pragma once

#include "Feature.h"
#include "SettingsModel.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace shell {

// Carries out the user's switches without any widget: a feature on or off (asking for the camera
// first), the pop-up and voice boxes, the rest lock, the numbers and the mode. Each change goes to
// the active profile and the profile the current mode edits, to the store (never during a snooze),
// to the capture thread and to the usage events; the camera opens when a feature needs it and
// closes when none does. The settings page's controls only mirror what this object holds.
class FeatureSwitches : public QObject {
    Q_OBJECT
public:
    // The numbers a user picks from lists or strictness buttons.
    enum class Number { WorkTime, DistanceThreshold, PostureLevel, AttentionLevel };

    struct Hooks {
        // Asks the user whether the camera may be used; true when allowed. Unset: refused.
        std::function<bool()> askCamera;
        // Tells the user why a camera feature stays off.
        std::function<void()> cameraRefused;
        // The capture thread has the camera open. Unset: closed.
        std::function<bool()> cameraOpen;
        // A usage event of a switch and of a number, by its final name.
        std::function<void(const QString& name, bool on)> trackSwitch;
        std::function<void(const QString& name, int value)> trackNumber;
    };

    explicit FeatureSwitches(settings::SettingsModel& model, QObject* parent = nullptr);

    // Hooks left unset keep their previous value; the usage events default to the event library.
    void setHooks(Hooks hooks);
    void setCameraAsker(std::function<bool()> ask) { m_hooks.askCamera = std::move(ask); }
    void setCameraRefusedNotice(std::function<void()> tell) { m_hooks.cameraRefused = std::move(tell); }
    void setCameraOpenQuery(std::function<bool()> open) { m_hooks.cameraOpen = std::move(open); }

    settings::SettingsModel& model() const { return m_model; }

    // What the switches show.
    bool isOn(Feature feature) const { return m_on[index(feature)]; }
    bool reminderPop() const { return m_pop; }
    bool reminderVoice() const { return m_voice; }

    // Switches a feature; false when the camera was refused (the feature stays off). Asking for
    // what a switch already shows does nothing.
    bool setFeature(Feature feature, bool on);
    void setRestLock(bool on);
    void setReminderPop(bool on);
    void setReminderVoice(bool on);
    void setNumber(Number number, int value);
    void setAdultMode(bool adult);

    // The camera may be used, asking the user when it was not allowed yet.
    bool requestCamera();
    // Sets "may use the camera" in the model and the store.
    void storeCameraEnabled(bool enabled);
    // Attention, posture or distance is on in the active profile.
    bool cameraNeeded() const;

    // After the active profile changed as a whole (mode, snooze): the switches take it over and
    // report each feature.
    void resync();
    // resync, then the camera runs exactly when a feature needs it (and the user allowed it).
    void reload();

signals:
    // A feature's switch changed (also once per feature on resync).
    void sigChanged(shell::Feature feature, bool on);
    void sigOpenCamera();
    void sigReOpenCamera();
    void sigCloseCamera();

private:
    static int index(Feature feature) { return static_cast<int>(feature); }
    bool cameraOpen() const { return m_hooks.cameraOpen && m_hooks.cameraOpen(); }
    QString modeName(const char* name) const;
    void trackModeSwitch(const char* name, bool on);
    void setCameraFeature(Feature feature, bool on);
    void setRest(bool on);
    // Pop-up and voice of a feature follow its switch and the two reminder boxes.
    void applyPopVoice(Feature feature, bool on);
    void openOrCloseCamera();
    enum ReminderBox { kPopBox, kVoiceBox };
    void setReminderBox(ReminderBox box, bool on);

    settings::SettingsModel& m_model;
    Hooks m_hooks;
    std::array<bool, 4> m_on{};
    bool m_pop = false;
    bool m_voice = false;
    // Per mode (0 adult, 1 child): the lock choice when rest was last switched off.
    std::optional<bool> m_rememberedLock[2];
};

} // namespace shell
