/*
 * Carries each click on a reminder switch, box or number through to everything that depends on it.
 * A change goes into the active profile and the current mode's profile, then to the settings store
 * unless a snooze is in force, and out as a signal or usage event. The camera is asked for before
 * a camera feature goes on, and is told to close when no feature needs it. The pop-up and voice
 * boxes are kept here as two flags that decide what a newly switched-on feature gets.
 */
#include "FeatureSwitches.h"

#include "AppSettings.h"
#include "SettingsStore.h"
#include "UsageTracker.h"

#include <utility>

namespace shell {
namespace {

using settings::ModeProfile;
using settings::ProfileKey;

// What one feature keeps in a profile and sends as events.
struct FeatureFields {
    // Pointers to members let one routine serve all four features: calculate says whether the
    // feature is watched at all, pop and voice how it reminds.
    bool ModeProfile::*calculate;
    bool ModeProfile::*pop;
    bool ModeProfile::*voice;
    ProfileKey calculateKey;
    ProfileKey popKey;
    ProfileKey voiceKey;
    const char* event;
};

// Indexed by Feature.
const FeatureFields kFeatures[] = {
    {&ModeProfile::restCalculateEnabled, &ModeProfile::restPopEnabled, &ModeProfile::restVoiceEnabled,
     ProfileKey::RestCalculateEnabled, ProfileKey::RestPopEnabled, ProfileKey::RestVoiceEnabled,
     "RestRemindSwitch"},
    {&ModeProfile::distanceCalculateEnabled, &ModeProfile::distancePopEnabled,
     &ModeProfile::distanceVoiceEnabled, ProfileKey::DistanceCalculateEnabled, ProfileKey::DistancePopEnabled,
     ProfileKey::DistanceVoiceEnabled, "DistanceRemindSwitch"},
    {&ModeProfile::postureCalculateEnabled, &ModeProfile::posturePopEnabled,
     &ModeProfile::postureVoiceEnabled, ProfileKey::PostureCalculateEnabled, ProfileKey::PosturePopEnabled,
     ProfileKey::PostureVoiceEnabled, "PostureRemindSwitch"},
    {&ModeProfile::attentionCalculateEnabled, &ModeProfile::attentionPopEnabled,
     &ModeProfile::attentionVoiceEnabled, ProfileKey::AttentionCalculateEnabled,
     ProfileKey::AttentionPopEnabled, ProfileKey::AttentionVoiceEnabled, "AttentionRemindSwitch"},
};

constexpr Feature kAll[] = {Feature::Rest, Feature::Distance, Feature::Posture, Feature::Attention};

// One adjustable number: its place in a profile, the key it is stored under and the name of its
// usage event.
struct NumberFields {
    int ModeProfile::*field;
    ProfileKey key;
    const char* event;
};

// Indexed by FeatureSwitches::Number.
const NumberFields kNumbers[] = {
    {&ModeProfile::workTimeDuration, ProfileKey::WorkTimeDuration, "WorkTimeDuration"},
    {&ModeProfile::distanceThreshold, ProfileKey::DistanceThreshold, "DistanceThreshold"},
    {&ModeProfile::postureLevel, ProfileKey::PostureLevel, "PostureLevel"},
    {&ModeProfile::attentionLevel, ProfileKey::AttentionLevel, "AttentionLevel"},
};

} // namespace

// Usage events work from the start, while the camera hooks stay empty until setHooks(). No one can
// be connected yet, so the signals resync() emits here reach nobody and only its flags matter.
FeatureSwitches::FeatureSwitches(settings::SettingsModel& model, QObject* parent)
    : QObject(parent), m_model(model)
{
    m_hooks.trackSwitch = [](const QString& name, bool on) {
        UsageTracker::instance().trackSwitch(name, on, QStringLiteral("Switch"), QStringLiteral("Clicked"));
    };
    m_hooks.trackNumber = [](const QString& name, int value) {
        UsageTracker::instance().trackNumber(name, value, QStringLiteral("ComboBox"),
                                             QStringLiteral("Changed"));
    };
    resync();
}

void FeatureSwitches::setHooks(Hooks hooks)
{
    // An empty hook leaves the present one in place, so a caller can give the camera hooks alone
    // and keep the default tracking.
    auto take = [](auto& mine, auto& given) {
        if (given)
            mine = std::move(given);
    };
    take(m_hooks.askCamera, hooks.askCamera);
    take(m_hooks.cameraRefused, hooks.cameraRefused);
    take(m_hooks.cameraOpen, hooks.cameraOpen);
    take(m_hooks.trackSwitch, hooks.trackSwitch);
    take(m_hooks.trackNumber, hooks.trackNumber);
}

namespace {

// Sets a field of the active profile and of the profile the current mode edits.
template <typename T> void setProfileValue(settings::SettingsModel& model, T ModeProfile::*field, T value)
{
    // Both copies are needed: the active profile is what is in force now, and the mode's own
    // profile keeps the value for the next time that mode is applied.
    model.active.*field = value;
    model.currentModeProfile().*field = value;
}

// Writes a profile key of the current mode; a snooze edits a copy that is never stored.
template <typename T> void storeProfileValue(const settings::SettingsModel& model, ProfileKey key, T value)
{
    // The values in memory have changed by now; a snooze holds back only the stored ones.
    if (model.snoozeActive)
        return;
    settings::SettingsStore().write(key, settings::modeOf(model.adultMode), value);
}

} // namespace

// In adult mode WorkTimeDuration becomes WorkTimeDuration_Adult, otherwise WorkTimeDuration_Child.
QString FeatureSwitches::modeName(const char* name) const
{
    // Events of the mode's values carry the mode, as the event library's reports expect.
    return QLatin1String(name) + (m_model.adultMode ? QLatin1String("_Adult") : QLatin1String("_Child"));
}

void FeatureSwitches::trackModeSwitch(const char* name, bool on)
{
    if (m_hooks.trackSwitch)
        m_hooks.trackSwitch(modeName(name), on);
}

// False means the camera was refused and the feature is unchanged, so the caller can put its
// switch back. A feature already in the wanted state returns true without a signal or an event.
bool FeatureSwitches::setFeature(Feature feature, bool on)
{
    if (isOn(feature) == on)
        return true;
    if (feature == Feature::Rest) {
        setRest(on);
        return true;
    }
    if (on) {
        if (!requestCamera())
            return false;
        // Covers a camera that was allowed earlier but is closed at the moment, where
        // requestCamera() returns without a signal.
        if (!cameraOpen())
            emit sigReOpenCamera();
    }
    setCameraFeature(feature, on);
    return true;
}

void FeatureSwitches::setCameraFeature(Feature feature, bool on)
{
    const FeatureFields& fields = kFeatures[index(feature)];
    setProfileValue(m_model, fields.calculate, on);
    applyPopVoice(feature, on);
    // Has to follow the model changes above, so that the analysis gets the new switch and not the
    // old one.
    m_model.publishAnalysisSwitches();
    m_on[index(feature)] = on;
    emit sigChanged(feature, on);
    // With distance and posture on, switching distance off leaves the camera running; switching
    // posture off as well closes it.
    if (!on && !cameraNeeded())
        emit sigCloseCamera();
    storeProfileValue(m_model, fields.calculateKey, on);
    trackModeSwitch(fields.event, on);
}

void FeatureSwitches::setRest(bool on)
{
    setProfileValue(m_model, &ModeProfile::restCalculateEnabled, on);
    applyPopVoice(Feature::Rest, on);
    // One memory for each mode, adult in slot 0 and child in slot 1, empty until rest is first
    // switched off in that mode. It lives in this object only and is not stored.
    std::optional<bool>& remembered = m_rememberedLock[m_model.adultMode ? 0 : 1];
    if (!on) {
        // The lock goes off together with rest, without an event of its own. If it was on, true is
        // remembered here, and switching rest on again restores it through setRestLock().
        remembered = m_model.active.restLockEnabled;
        setProfileValue(m_model, &ModeProfile::restLockEnabled, false);
        storeProfileValue(m_model, ProfileKey::RestLockEnabled, false);
    } else if (remembered && *remembered != m_model.active.restLockEnabled) {
        // Stored and reported like a click on the lock box.
        setRestLock(*remembered);
    }
    storeProfileValue(m_model, ProfileKey::RestCalculateEnabled, on);
    m_on[index(Feature::Rest)] = on;
    emit sigChanged(Feature::Rest, on);
    if (!cameraNeeded())
        emit sigCloseCamera();
    trackModeSwitch(kFeatures[index(Feature::Rest)].event, on);
}

void FeatureSwitches::applyPopVoice(Feature feature, bool on)
{
    const FeatureFields& fields = kFeatures[index(feature)];
    // A reminder needs both the feature and its box. With the pop-up box ticked and the voice box
    // clear, switching on gives pop true and voice false; switching off clears both and leaves the
    // boxes as they are.
    const bool pop = on && m_pop;
    const bool voice = on && m_voice;
    setProfileValue(m_model, fields.pop, pop);
    setProfileValue(m_model, fields.voice, voice);
    storeProfileValue(m_model, fields.popKey, pop);
    storeProfileValue(m_model, fields.voiceKey, voice);
}

void FeatureSwitches::setRestLock(bool on)
{
    setProfileValue(m_model, &ModeProfile::restLockEnabled, on);
    storeProfileValue(m_model, ProfileKey::RestLockEnabled, on);
    trackModeSwitch("AutoLockScreen", on);
}

void FeatureSwitches::setReminderPop(bool on)
{
    // Remembered even when no feature is on, so that the next one switched on follows the box.
    m_pop = on;
    setReminderBox(kPopBox, on);
}

void FeatureSwitches::setReminderVoice(bool on)
{
    m_voice = on;
    setReminderBox(kVoiceBox, on);
}

void FeatureSwitches::setReminderBox(ReminderBox box, bool on)
{
    // "弹框提醒" or "语音提醒" sets its flag of every feature that is switched on.
    for (const FeatureFields& fields : kFeatures) {
        // Features that are off keep their flags cleared; applyPopVoice() sets them when the
        // feature is switched on.
        if (!(m_model.active.*fields.calculate))
            continue;
        setProfileValue(m_model, box == kPopBox ? fields.pop : fields.voice, on);
        storeProfileValue(m_model, box == kPopBox ? fields.popKey : fields.voiceKey, on);
    }
    trackModeSwitch(box == kPopBox ? "Popup" : "VoiceRemind", on);
}

void FeatureSwitches::setNumber(Number number, int value)
{
    // The enum value is the row number, so Number and kNumbers must keep the same order.
    const NumberFields& fields = kNumbers[static_cast<int>(number)];
    setProfileValue(m_model, fields.field, value);
    storeProfileValue(m_model, fields.key, value);
    if (m_hooks.trackNumber)
        m_hooks.trackNumber(modeName(fields.event), value);
}

void FeatureSwitches::setAdultMode(bool adult)
{
    // The order matters: the mode is set before applyMode() works from it, and resync() and the
    // camera decision then read the resulting active profile.
    m_model.adultMode = adult;
    settings::AppSettings(m_model).applyMode();
    resync();
    openOrCloseCamera();
    // Written directly, so unlike the profile values the mode is stored during a snooze too.
    settings::SettingsStore().write(settings::Key::AdultMode, adult);
    if (m_hooks.trackSwitch)
        m_hooks.trackSwitch(QStringLiteral("AdultMode"), adult);
}

bool FeatureSwitches::requestCamera()
{
    if (m_model.cameraEnabled)
        return true;
    // Without an askCamera hook the answer is no. A refusal is stored as well, and the question
    // comes up again the next time a camera feature is switched on.
    const bool allowed = m_hooks.askCamera && m_hooks.askCamera();
    storeCameraEnabled(allowed);
    if (allowed)
        emit sigOpenCamera();
    else if (m_hooks.cameraRefused)
        m_hooks.cameraRefused();
    return allowed;
}

void FeatureSwitches::storeCameraEnabled(bool enabled)
{
    m_model.cameraEnabled = enabled;
    // Stored without a mode: the permission is the same for adult and child.
    settings::SettingsStore().write(settings::Key::CameraEnabled, enabled);
}

bool FeatureSwitches::cameraNeeded() const
{
    return m_model.active.anyCameraFeature();
}

// Brings the camera in line after the whole profile has changed; emits nothing when it is already
// open and needed.
void FeatureSwitches::openOrCloseCamera()
{
    if (!cameraNeeded())
        emit sigCloseCamera();
    else if (!cameraOpen() && m_model.cameraEnabled) // never opens a camera the user has not allowed
        emit sigReOpenCamera();
}

void FeatureSwitches::resync()
{
    const ModeProfile& active = m_model.active;
    // A box counts as ticked as soon as one feature has its flag set, and as clear when none has.
    m_pop = active.restPopEnabled || active.distancePopEnabled || active.posturePopEnabled ||
            active.attentionPopEnabled;
    m_voice = active.restVoiceEnabled || active.distanceVoiceEnabled || active.postureVoiceEnabled ||
              active.attentionVoiceEnabled;
    for (const Feature feature : kAll) {
        // The signal goes out for all four features, changed or not, so that listeners can redraw
        // completely.
        m_on[index(feature)] = active.*kFeatures[index(feature)].calculate;
        emit sigChanged(feature, isOn(feature));
    }
}

// For a model that was changed elsewhere: listeners and camera follow it, but nothing is stored
// and no usage event is sent.
void FeatureSwitches::reload()
{
    resync();
    openOrCloseCamera();
}

} // namespace shell
