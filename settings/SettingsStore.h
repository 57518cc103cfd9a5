#pragma once

#include <QDate>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace settings {

// Every stored key outside the per-mode profiles. Writers name keys only through these, so a key
// the reader does not know cannot be written.
enum class Key {
    EverLaunched,
    FirstDay,
    CameraEnabled,
    AdultMode,
    AutoUpdateEnabled,
    AutoStartEnabled,
    AutoUploadEnabled,
    ExperienceImproveEnabled,
    SnoozeUnplugin,
    SnoozeExMonitor,
    PauseForOtherCameraUse,
    MoreScreenStatus,
    MoreScreenStatusEverSet,
    CanCloseHintShow,
    CanAutoRunHintShow,
    CanPowerUnPluginHintShow,
    CanExMonitorConnectHintShow,
    RestPopTodayDisabled,
    DistancePopTodayDisabled,
    PosturePopTodayDisabled,
    AttentionPopTodayDisabled,
    CameraCapturePeriod,
    ConfigAttentionVer,
    ConfigDistanceVer,
    ConfigPostureVer,
    ConfigTimeVer,
    ConfigVersion,
    PrivacyPolicyUrl,
    UsageCertSerial,
    UsageAppId,
    UpdateServiceUrl,
    UpdateCaBundle,
    // The largest update download accepted, in bytes (unset: the updater's own limit).
    UpdateMaxPackageBytes,
    // Set by an administrator in the system-wide file: start without the first-run questions.
    AdminSkipFirstRun,
    // The user's head width against the built-in one, set by the posture guide's calibration.
    HeadWidthFactorAdult,
    HeadWidthFactorChild,
    // The interface language: 0 follows the desktop, 1 Chinese, 2 English; read at start.
    InterfaceLanguage,
    Count
};

// The per-mode keys: each is stored once per mode, the stem with "_Adult" or "_Child".
enum class ProfileKey {
    WorkTimeDuration,
    DistanceThreshold,
    RestCalculateEnabled,
    RestPopEnabled,
    RestVoiceEnabled,
    RestLockEnabled,
    DistanceCalculateEnabled,
    DistancePopEnabled,
    DistanceVoiceEnabled,
    PostureCalculateEnabled,
    PosturePopEnabled,
    PostureVoiceEnabled,
    PostureLevel,
    AttentionCalculateEnabled,
    AttentionPopEnabled,
    AttentionVoiceEnabled,
    AttentionLevel,
    Count
};

enum class Mode { Adult, Child };

inline Mode modeOf(bool adult)
{
    return adult ? Mode::Adult : Mode::Child;
}

// The one door to the program's stored settings (native format, user scope). A key
// missing from the user's file is looked up in the system-wide file of the first directory of
// XDG_CONFIG_DIRS (else /etc/xdg) before the caller's default. A stored value of the wrong form or
// out of its range reads as the default, with one log line. Open on the stack, drop soon after.
class SettingsStore {
public:
    SettingsStore();

    bool readBool(Key key, bool fallback) const;
    int readInt(Key key, int fallback) const;
    QString readString(Key key, const QString& fallback = QString()) const;
    QDate readDate(Key key, const QDate& fallback) const;
    double readDouble(Key key, double fallback) const;
    bool readBool(ProfileKey key, Mode mode, bool fallback) const;
    int readInt(ProfileKey key, Mode mode, int fallback) const;

    // A write of the wrong type for its key is refused (and logged): the file keeps its value forms.
    void write(Key key, bool value);
    void write(Key key, int value);
    void write(Key key, const QString& value);
    void write(Key key, const QDate& value);
    void write(Key key, double value);
    void write(ProfileKey key, Mode mode, bool value);
    void write(ProfileKey key, Mode mode, int value);

    bool contains(Key key) const;
    void remove(Key key);

    // The first run is over, or an administrator chose to skip it.
    bool firstRunDone() const;
    // The first run never happened: an administrator skipped it.
    bool firstRunSkipped() const;

    // The silence-for-today mark of a reminder kind ("rest", "distance", "posture", "attention").
    static Key todayKey(const QString& kind);

    // Stored names, for tests and tools that look at the file itself.
    static QString name(Key key);
    static QString name(ProfileKey key, Mode mode);
    static const char* organisation();
    static const char* application();

private:
    QVariant checked(const QString& name, int row, const QVariant& fallback, bool profile) const;
    void store(const QString& name, int row, const QVariant& value, bool profile);

    QSettings m_settings;
};

// The display scale factor lives in a store of its own, read before Qt's GUI starts.
class ScaleFactorStore {
public:
    static QString read(const QString& fallback = QStringLiteral("1"));
    static void write(const QString& factor);
};

} // namespace settings
