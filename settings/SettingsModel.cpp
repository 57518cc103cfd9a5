#include "SettingsModel.h"

namespace settings {

ModeProfile ModeProfile::adultDefaults()
{
    return ModeProfile{}; // the member initialisers are the adult values
}

ModeProfile ModeProfile::childDefaults()
{
    // Starts from the adult values, so a field not set below, such as distanceThreshold at 35, is
    // the same in both modes.
    ModeProfile p;
    p.workTimeDuration = 20;
    p.restVoiceEnabled = true;
    p.distanceVoiceEnabled = true;
    p.postureVoiceEnabled = true;
    p.postureLevel = 10;
    p.attentionCalculateEnabled = true;
    p.attentionPopEnabled = true;
    p.attentionVoiceEnabled = true;
    p.attentionLevel = 8;
    return p;
}

bool ModeProfile::operator==(const ModeProfile& o) const
{
    // A field added to ModeProfile must be added here too, or profiles that differ in it compare
    // equal.
    return workTimeDuration == o.workTimeDuration && restCalculateEnabled == o.restCalculateEnabled &&
           restPopEnabled == o.restPopEnabled && restVoiceEnabled == o.restVoiceEnabled &&
           restLockEnabled == o.restLockEnabled && distanceCalculateEnabled == o.distanceCalculateEnabled &&
           distancePopEnabled == o.distancePopEnabled && distanceVoiceEnabled == o.distanceVoiceEnabled &&
           distanceThreshold == o.distanceThreshold && postureCalculateEnabled == o.postureCalculateEnabled &&
           posturePopEnabled == o.posturePopEnabled && postureVoiceEnabled == o.postureVoiceEnabled &&
           postureLevel == o.postureLevel && attentionCalculateEnabled == o.attentionCalculateEnabled &&
           attentionPopEnabled == o.attentionPopEnabled && attentionVoiceEnabled == o.attentionVoiceEnabled &&
           attentionLevel == o.attentionLevel;
}

SettingsModel::SettingsModel()
{
    // Without this, attention would read as off until the first publish, though the child defaults
    // have it on.
    publishAnalysisSwitches();
}

void SettingsModel::publishAnalysisSwitches()
{
    AnalysisSwitches switches;
    switches.distance = active.distanceCalculateEnabled;
    switches.posture = active.postureCalculateEnabled;
    switches.attention = active.attentionCalculateEnabled;
    switches.adultMode = adultMode;
    switches.headWidthFactor = adultMode ? headWidthFactorAdult : headWidthFactorChild;
    m_analysisSwitches.store(switches, std::memory_order_relaxed);
}

ModeProfile& SettingsModel::currentModeProfile()
{
    if (snoozeActive)
        return adultMode ? adultSnoozeProfile : childSnoozeProfile;
    return adultMode ? adultProfile : childProfile;
}

SettingsModel& settingsModel()
{
    static SettingsModel model;
    return model;
}

} // namespace settings
