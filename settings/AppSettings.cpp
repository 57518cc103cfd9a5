#include "AppSettings.h"

#include <iterator>

namespace settings {

namespace {

// One stored per-mode value: its key stem and where it lives in a ModeProfile.
struct ProfileField {
    const char* name;
    int ModeProfile::*intField;
    bool ModeProfile::*boolField;
};

constexpr ProfileField intField(const char* name, int ModeProfile::*field)
{
    return {name, field, nullptr};
}
constexpr ProfileField boolField(const char* name, bool ModeProfile::*field)
{
    return {name, nullptr, field};
}

// Every per-mode value, in the order the store is read.
enum FieldIndex {
    kWorkTimeDuration,
    kDistanceThreshold,
    kRestCalculateEnabled,
    kRestPopEnabled,
    kRestVoiceEnabled,
    kRestLockEnabled,
    kDistanceCalculateEnabled,
    kDistancePopEnabled,
    kDistanceVoiceEnabled,
    kPostureCalculateEnabled,
    kPosturePopEnabled,
    kPostureVoiceEnabled,
    kPostureLevel,
    kAttentionCalculateEnabled,
    kAttentionPopEnabled,
    kAttentionVoiceEnabled,
    kAttentionLevel,
    kFieldCount
};

// Indexed by FieldIndex.
const ProfileField kFields[] = {
    intField("workTimeDuration", &ModeProfile::workTimeDuration),
    intField("distanceThreshold", &ModeProfile::distanceThreshold),
    boolField("restCalculateEnabled", &ModeProfile::restCalculateEnabled),
    boolField("restPopEnabled", &ModeProfile::restPopEnabled),
    boolField("restVoiceEnabled", &ModeProfile::restVoiceEnabled),
    boolField("restLockEnabled", &ModeProfile::restLockEnabled),
    boolField("distanceCalculateEnabled", &ModeProfile::distanceCalculateEnabled),
    boolField("distancePopEnabled", &ModeProfile::distancePopEnabled),
    boolField("distanceVoiceEnabled", &ModeProfile::distanceVoiceEnabled),
    boolField("postureCalculateEnabled", &ModeProfile::postureCalculateEnabled),
    boolField("posturePopEnabled", &ModeProfile::posturePopEnabled),
    boolField("postureVoiceEnabled", &ModeProfile::postureVoiceEnabled),
    intField("postureLevel", &ModeProfile::postureLevel),
    boolField("attentionCalculateEnabled", &ModeProfile::attentionCalculateEnabled),
    boolField("attentionPopEnabled", &ModeProfile::attentionPopEnabled),
    boolField("attentionVoiceEnabled", &ModeProfile::attentionVoiceEnabled),
    intField("attentionLevel", &ModeProfile::attentionLevel),
};

// The store is written in another order: the rest values first, the work time among them.
const FieldIndex kWriteOrder[] = {
    kRestCalculateEnabled, kRestPopEnabled,
    kRestVoiceEnabled,     kRestLockEnabled,
    kWorkTimeDuration,     kDistanceCalculateEnabled,
    kDistancePopEnabled,   kDistanceVoiceEnabled,
    kDistanceThreshold,    kPostureCalculateEnabled,
    kPosturePopEnabled,    kPostureVoiceEnabled,
    kPostureLevel,         kAttentionCalculateEnabled,
    kAttentionPopEnabled,  kAttentionVoiceEnabled,
    kAttentionLevel,
};

static_assert(std::size(kFields) == kFieldCount && std::size(kWriteOrder) == kFieldCount);

const QString kAdultSuffix = QStringLiteral("_Adult");
const QString kChildSuffix = QStringLiteral("_Child");

} // namespace

AppSettings::AppSettings(SettingsModel& model)
    : m_model(model), m_settings(key::kOrganisation, key::kApplication)
{
}

void AppSettings::readAll()
{
    m_everLaunched = m_settings.value(key::kEverLaunched, false).toBool();

    // These three start from a literal false, whatever the model held before.
    m_model.cameraEnabled = m_settings.value("cameraEnabled", false).toBool();
    m_model.MoreScreenStatusEverSet = m_settings.value("MoreScreenStatusEverSet", false).toBool();
    m_model.MoreScreenStatus = m_settings.value("MoreScreenStatus", false).toBool();

    auto readBool = [this](const char* key, bool& value) { value = m_settings.value(key, value).toBool(); };
    readBool("autoUpdateEnabled", m_model.autoUpdateEnabled);
    readBool("autoStartEnabled", m_model.autoStartEnabled);
    readBool("autoUploadEnabled", m_model.autoUploadEnabled);
    readBool("experienceImproveEnabled", m_model.experienceImproveEnabled);
    readBool("adultMode", m_model.adultMode);
    readBool("canCloseHintShow", m_model.canCloseHintShow);
    readBool("canAutoRunHintShow", m_model.canAutoRunHintShow);
    readBool("canPowerUnPluginHintShow", m_model.canPowerUnPluginHintShow);
    readBool("canExMonitorConnectHintShow", m_model.canExMonitorConnectHintShow);
    readBool("snoozeUnplugin", m_model.snoozeUnplugin);
    readBool("snoozeExMonitor", m_model.snoozeExMonitor);
    readBool("pauseForOtherCameraUse", m_model.pauseForOtherCameraUse);

    auto readFactor = [this](const char* key, float& factor) {
        bool ok = false;
        const float value = m_settings.value(key, 1.0).toFloat(&ok);
        factor = ok && value >= kMinHeadWidthFactor && value <= kMaxHeadWidthFactor ? value : 1.0f;
    };
    readFactor(key::kHeadWidthFactorAdult, m_model.headWidthFactorAdult);
    readFactor(key::kHeadWidthFactorChild, m_model.headWidthFactorChild);

    readAdultProfile();
    readChildProfile();
    readTodayFlags();
    applyMode();
}

void AppSettings::readAdultProfile()
{
    readProfile(m_model.adultProfile, kAdultSuffix);
}

void AppSettings::readChildProfile()
{
    readProfile(m_model.childProfile, kChildSuffix);
}

void AppSettings::readProfile(ModeProfile& profile, const QString& suffix)
{
    for (const ProfileField& f : kFields) {
        const QString key = QLatin1String(f.name) + suffix;
        if (f.intField)
            profile.*f.intField = m_settings.value(key, profile.*f.intField).toInt();
        else
            profile.*f.boolField = m_settings.value(key, profile.*f.boolField).toBool();
    }
}

void AppSettings::writeHeadWidthFactor()
{
    const char* key = m_model.adultMode ? key::kHeadWidthFactorAdult : key::kHeadWidthFactorChild;
    const float factor = m_model.currentHeadWidthFactor();
    if (factor == 1.0f)
        m_settings.remove(key);
    else
        m_settings.setValue(key, static_cast<double>(factor));
    m_settings.sync();
}

void AppSettings::readTodayFlags()
{
    readTodayFlags(QDate::currentDate());
}

void AppSettings::readTodayFlags(const QDate& today)
{
    const QString mark = todayMark(today);
    auto allowed = [&](const char* kind) {
        return m_settings.value(todayKey(QLatin1String(kind)), QString()).toString() != mark;
    };
    m_model.restPopAllowedToday = allowed("rest");
    m_model.distancePopAllowedToday = allowed("distance");
    m_model.posturePopAllowedToday = allowed("posture");
    m_model.attentionPopAllowedToday = allowed("attention");
}

void AppSettings::applyMode()
{
    const ModeProfile& source =
        m_model.snoozeActive ? (m_model.adultMode ? m_model.adultSnoozeProfile : m_model.childSnoozeProfile)
                             : (m_model.adultMode ? m_model.adultProfile : m_model.childProfile);
    m_model.active = source;
    m_model.publishAnalysisSwitches();
}

void AppSettings::writeAll()
{
    m_settings.setValue("cameraEnabled", m_model.cameraEnabled);
    m_settings.setValue("MoreScreenStatusEverSet", m_model.MoreScreenStatusEverSet);
    m_settings.setValue("MoreScreenStatus", m_model.MoreScreenStatus);
    m_settings.setValue("autoUpdateEnabled", m_model.autoUpdateEnabled);
    m_settings.setValue("autoStartEnabled", m_model.autoStartEnabled);
    m_settings.setValue("autoUploadEnabled", m_model.autoUploadEnabled);
    m_settings.setValue("adultMode", m_model.adultMode);
    writeAdultProfile();
    writeChildProfile();
}

void AppSettings::writeAdultProfile()
{
    writeProfile(m_model.adultProfile, kAdultSuffix);
}

void AppSettings::writeChildProfile()
{
    writeProfile(m_model.childProfile, kChildSuffix);
}

void AppSettings::writeProfile(const ModeProfile& profile, const QString& suffix)
{
    for (const FieldIndex index : kWriteOrder) {
        const ProfileField& f = kFields[index];
        const QString key = QLatin1String(f.name) + suffix;
        if (f.intField)
            m_settings.setValue(key, profile.*f.intField);
        else
            m_settings.setValue(key, profile.*f.boolField);
    }
}

QString AppSettings::todayKey(const QString& kind)
{
    // The key's spelling is what existing stores hold.
    return kind + QStringLiteral("PopTodayDiabled");
}

QString AppSettings::todayMark(const QDate& day)
{
    return day.toString(QStringLiteral("M-d"));
}

QString ScaleFactorStore::read(const QString& fallback)
{
    const QSettings store(QStringLiteral("Vozivadi"), QStringLiteral("Client_debug"));
    return store.value(QStringLiteral("QT_SCALE_FACTOR"), fallback).toString();
}

void ScaleFactorStore::write(const QString& factor)
{
    QSettings store(QStringLiteral("Vozivadi"), QStringLiteral("Client_debug"));
    store.setValue(QStringLiteral("QT_SCALE_FACTOR"), factor);
}

} // namespace settings
