#pragma once

#include "ModeProfile.h"

// The process-wide settings every feature reads. Only the GUI thread writes it; the analysis
// thread reads single bools and ints without a lock, so a change applies from the next frame.
struct SettingsModel {
    ModeProfile adultProfile = ModeProfile::adultDefaults();
    ModeProfile childProfile = ModeProfile::childDefaults();
    // Working copies while a snooze condition holds; never persisted.
    ModeProfile adultSnoozeProfile = ModeProfile::adultDefaults();
    ModeProfile childSnoozeProfile = ModeProfile::childDefaults();
    // What every feature reads: a copy of one of the four above, edited in place by the settings page.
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
    bool MoreScreenStatus = false;
    bool MoreScreenStatusEverSet = false;
    bool canCloseHintShow = true;
    bool canAutoRunHintShow = true;
    bool canPowerUnPluginHintShow = true;
    bool canExMonitorConnectHintShow = true;

    // The profile the current mode edits: the snooze copy while snoozing, else the stored one.
    ModeProfile& currentModeProfile();
};

// The one model of the process.
SettingsModel& settingsModel();
