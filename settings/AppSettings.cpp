#include "AppSettings.h"

#include <iterator>

namespace settings {

namespace {

// One per-mode value: its key and where it lives in a ModeProfile.
struct ProfileField {
    ProfileKey key;
    // Exactly one of the two member pointers is set. The reader and the writer test intField and
    // take null to mean a bool.
    int ModeProfile::*intField;
    bool ModeProfile::*boolField;
};

constexpr ProfileField intField(ProfileKey key, int ModeProfile::*field)
{
    return {key, field, nullptr};
}
constexpr ProfileField boolField(ProfileKey key, bool ModeProfile::*field)
{
    return {key, nullptr, field};
}

// Every per-mode value, in the order the store is read.
const ProfileField kFields[] = {
    intField(ProfileKey::WorkTimeDuration, &ModeProfile::workTimeDuration),
    intField(ProfileKey::DistanceThreshold, &ModeProfile::distanceThreshold),
    boolField(ProfileKey::RestCalculateEnabled, &ModeProfile::restCalculateEnabled),
    boolField(ProfileKey::RestPopEnabled, &ModeProfile::restPopEnabled),
    boolField(ProfileKey::RestVoiceEnabled, &ModeProfile::restVoiceEnabled),
    boolField(ProfileKey::RestLockEnabled, &ModeProfile::restLockEnabled),
    boolField(ProfileKey::DistanceCalculateEnabled, &ModeProfile::distanceCalculateEnabled),
    boolField(ProfileKey::DistancePopEnabled, &ModeProfile::distancePopEnabled),
    boolField(ProfileKey::DistanceVoiceEnabled, &ModeProfile::distanceVoiceEnabled),
    boolField(ProfileKey::PostureCalculateEnabled, &ModeProfile::postureCalculateEnabled),
    boolField(ProfileKey::PosturePopEnabled, &ModeProfile::posturePopEnabled),
    boolField(ProfileKey::PostureVoiceEnabled, &ModeProfile::postureVoiceEnabled),
    intField(ProfileKey::PostureLevel, &ModeProfile::postureLevel),
    boolField(ProfileKey::AttentionCalculateEnabled, &ModeProfile::attentionCalculateEnabled),
    boolField(ProfileKey::AttentionPopEnabled, &ModeProfile::attentionPopEnabled),
    boolField(ProfileKey::AttentionVoiceEnabled, &ModeProfile::attentionVoiceEnabled),
    intField(ProfileKey::AttentionLevel, &ModeProfile::attentionLevel),
};

static_assert(std::size(kFields) == static_cast<std::size_t>(ProfileKey::Count));

// The store is written in another order: the rest values first, the work time among them.
constexpr int kWriteOrder[] = {2, 3, 4, 5, 0, 6, 7, 8, 1, 9, 10, 11, 12, 13, 14, 15, 16};

static_assert(std::size(kWriteOrder) == std::size(kFields));

} // namespace

AppSettings::AppSettings(SettingsModel& model) : m_model(model) {}

void AppSettings::readAll()
{
    m_everLaunched = m_store.firstRunDone();

    // These three start from a literal false, whatever the model held before.
    m_model.cameraEnabled = m_store.readBool(Key::CameraEnabled, false);
    m_model.MoreScreenStatusEverSet = m_store.readBool(Key::MoreScreenStatusEverSet, false);
    m_model.MoreScreenStatus = m_store.readBool(Key::MoreScreenStatus, false);

    auto readBool = [this](Key key, bool& value) { value = m_store.readBool(key, value); };
    readBool(Key::AutoUpdateEnabled, m_model.autoUpdateEnabled);
    readBool(Key::AutoStartEnabled, m_model.autoStartEnabled);
    readBool(Key::AutoUploadEnabled, m_model.autoUploadEnabled);
    readBool(Key::ExperienceImproveEnabled, m_model.experienceImproveEnabled);
    readBool(Key::AdultMode, m_model.adultMode);
    readBool(Key::CanCloseHintShow, m_model.canCloseHintShow);
    readBool(Key::CanAutoRunHintShow, m_model.canAutoRunHintShow);
    readBool(Key::CanPowerUnPluginHintShow, m_model.canPowerUnPluginHintShow);
    readBool(Key::CanExMonitorConnectHintShow, m_model.canExMonitorConnectHintShow);
    readBool(Key::SnoozeUnplugin, m_model.snoozeUnplugin);
    readBool(Key::SnoozeExMonitor, m_model.snoozeExMonitor);
    readBool(Key::PauseForOtherCameraUse, m_model.pauseForOtherCameraUse);

    m_model.headWidthFactorAdult = static_cast<float>(m_store.readDouble(Key::HeadWidthFactorAdult, 1.0));
    m_model.headWidthFactorChild = static_cast<float>(m_store.readDouble(Key::HeadWidthFactorChild, 1.0));

    readAdultProfile();
    readChildProfile();
    readTodayFlags();
    applyMode();
}

void AppSettings::readAdultProfile()
{
    readProfile(m_model.adultProfile, Mode::Adult);
}

void AppSettings::readChildProfile()
{
    readProfile(m_model.childProfile, Mode::Child);
}

void AppSettings::readProfile(ModeProfile& profile, Mode mode)
{
    for (const ProfileField& f : kFields) {
        if (f.intField)
            profile.*f.intField = m_store.readInt(f.key, mode, profile.*f.intField);
        else
            profile.*f.boolField = m_store.readBool(f.key, mode, profile.*f.boolField);
    }
}

void AppSettings::writeHeadWidthFactor()
{
    const Key key = m_model.adultMode ? Key::HeadWidthFactorAdult : Key::HeadWidthFactorChild;
    const float factor = m_model.currentHeadWidthFactor();
    if (factor == 1.0f)
        m_store.remove(key);
    else
        m_store.write(key, static_cast<double>(factor));
}

void AppSettings::readTodayFlags()
{
    // Takes the date once, so all four flags are judged against the same day.
    readTodayFlags(QDate::currentDate());
}

void AppSettings::readTodayFlags(const QDate& today)
{
    const QString mark = todayMark(today);
    auto allowed = [&](const char* kind) {
        return m_store.readString(SettingsStore::todayKey(QLatin1String(kind))) != mark;
    };
    m_model.restPopAllowedToday = allowed("rest");
    m_model.distancePopAllowedToday = allowed("distance");
    m_model.posturePopAllowedToday = allowed("posture");
    m_model.attentionPopAllowedToday = allowed("attention");
}

void AppSettings::applyMode()
{
    // Makes the same choice as SettingsModel::currentModeProfile(), so the two must change
    // together.
    const ModeProfile& source =
        m_model.snoozeActive ? (m_model.adultMode ? m_model.adultSnoozeProfile : m_model.childSnoozeProfile)
                             : (m_model.adultMode ? m_model.adultProfile : m_model.childProfile);
    // This is a copy: a later edit of active does not reach the source profile, and the next call
    // here overwrites it.
    m_model.active = source;
    m_model.publishAnalysisSwitches();
}

void AppSettings::writeAll()
{
    m_store.write(Key::CameraEnabled, m_model.cameraEnabled);
    m_store.write(Key::MoreScreenStatusEverSet, m_model.MoreScreenStatusEverSet);
    m_store.write(Key::MoreScreenStatus, m_model.MoreScreenStatus);
    m_store.write(Key::AutoUpdateEnabled, m_model.autoUpdateEnabled);
    m_store.write(Key::AutoStartEnabled, m_model.autoStartEnabled);
    m_store.write(Key::AutoUploadEnabled, m_model.autoUploadEnabled);
    m_store.write(Key::AdultMode, m_model.adultMode);
    writeAdultProfile();
    writeChildProfile();
}

void AppSettings::writeAdultProfile()
{
    writeProfile(m_model.adultProfile, Mode::Adult);
}

void AppSettings::writeChildProfile()
{
    writeProfile(m_model.childProfile, Mode::Child);
}

void AppSettings::writeProfile(const ModeProfile& profile, Mode mode)
{
    for (const int index : kWriteOrder) {
        const ProfileField& f = kFields[index];
        if (f.intField)
            m_store.write(f.key, mode, profile.*f.intField);
        else
            m_store.write(f.key, mode, profile.*f.boolField);
    }
}

QString AppSettings::todayKey(const QString& kind)
{
    return SettingsStore::name(SettingsStore::todayKey(kind));
}

QString AppSettings::todayMark(const QDate& day)
{
    // No zero padding and no year: 14 December gives 12-14, and 7 March gives 3-7 in every year.
    return day.toString(QStringLiteral("M-d"));
}

void AppSettings::storeSilentToday(const QString& kind, const QDate& today)
{
    SettingsStore().write(SettingsStore::todayKey(kind), todayMark(today));
}

} // namespace settings
