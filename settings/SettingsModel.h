#pragma once

#include "ModeProfile.h"

#include <atomic>

namespace settings {

// The few settings the capture thread needs per frame, read there as one consistent value.
struct AnalysisSwitches {
    bool distance = false;
    bool posture = false;
    bool attention = false;
    bool adultMode = false;
    // The user's head width against the built-in one: scales every distance.
    float headWidthFactor = 1.0f;
};

// The process-wide settings every feature reads. Only the GUI thread reads and writes the fields;
// the capture thread reads nothing but analysisSwitches(), so it never sees a half-copied profile.
struct SettingsModel {
    SettingsModel();
    SettingsModel(const SettingsModel&) = delete;
    SettingsModel& operator=(const SettingsModel&) = delete;

    ModeProfile adultProfile = ModeProfile::adultDefaults();
    ModeProfile childProfile = ModeProfile::childDefaults();
    // Working copies while a snooze condition holds; never persisted.
    ModeProfile adultSnoozeProfile = ModeProfile::adultDefaults();
    ModeProfile childSnoozeProfile = ModeProfile::childDefaults();
    // What every feature reads: a copy of one of the four above, edited in place by the settings page.
    // After changing it or adultMode, call publishAnalysisSwitches() for the capture thread.
    ModeProfile active = ModeProfile::childDefaults();

    bool restPopAllowedToday = true;
    bool distancePopAllowedToday = true;
    bool posturePopAllowedToday = true;
    bool attentionPopAllowedToday = true;

    bool snoozeActive = false;

    bool adultMode = false;
    bool cameraEnabled = false;
    bool autoUpdateEnabled = true;
    bool autoStartEnabled = true;
    bool autoUploadEnabled = false;
    bool experienceImproveEnabled = true;
    bool snoozeUnplugin = true;
    bool snoozeExMonitor = true;
    // Let the camera go during calls and while another program uses it; its check box writes
    // its key (Key::PauseForOtherCameraUse) when toggled, like the snooze switches.
    bool pauseForOtherCameraUse = true;
    bool MoreScreenStatus = false;
    bool MoreScreenStatusEverSet = false;
    bool canCloseHintShow = true;
    bool canAutoRunHintShow = true;
    bool canPowerUnPluginHintShow = true;
    bool canExMonitorConnectHintShow = true;
    // The user's head width against the built-in one, per mode, set by the posture guide's
    // calibration; 1 is the built-in width.
    float headWidthFactorAdult = 1.0f;
    float headWidthFactorChild = 1.0f;
    float& currentHeadWidthFactor() { return adultMode ? headWidthFactorAdult : headWidthFactorChild; }

    // The profile the current mode edits: the snooze copy while snoozing, else the stored one.
    ModeProfile& currentModeProfile();

    // GUI thread: hands the switches of `active` and `adultMode` to the capture thread.
    void publishAnalysisSwitches();
    // Any thread: the switches last published; a change applies from the next frame.
    AnalysisSwitches analysisSwitches() const { return m_analysisSwitches.load(std::memory_order_relaxed); }

private:
    std::atomic<AnalysisSwitches> m_analysisSwitches;
    static_assert(std::atomic<AnalysisSwitches>::is_always_lock_free);
};

// The one model of the process.
SettingsModel& settingsModel();

} // namespace settings
