#pragma once

namespace settings {

// Per-mode settings: one record for adult mode, one for child (student) mode.
struct ModeProfile {
    int workTimeDuration = 60; // minutes of continuous work before a rest reminder
    bool restCalculateEnabled = true;
    bool restPopEnabled = true;
    bool restVoiceEnabled = false;
    bool restLockEnabled = false;
    bool distanceCalculateEnabled = true;
    bool distancePopEnabled = true;
    bool distanceVoiceEnabled = false;
    int distanceThreshold = 35; // centimetres
    bool postureCalculateEnabled = true;
    bool posturePopEnabled = true;
    bool postureVoiceEnabled = false;
    int postureLevel = 20; // seconds
    bool attentionCalculateEnabled = false;
    bool attentionPopEnabled = false;
    bool attentionVoiceEnabled = false;
    int attentionLevel = 15; // seconds

    // Distance, posture or attention is on: the features that need the camera.
    bool anyCameraFeature() const
    {
        return distanceCalculateEnabled || postureCalculateEnabled || attentionCalculateEnabled;
    }

    static ModeProfile adultDefaults();
    static ModeProfile childDefaults();

    bool operator==(const ModeProfile& other) const;
    bool operator!=(const ModeProfile& other) const { return !(*this == other); }
};

} // namespace settings
