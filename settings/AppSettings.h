#pragma once

#include "SettingsModel.h"
#include "SettingsStore.h"

#include <QDate>
#include <QString>

namespace settings {

// Short-lived view of the persisted settings: create on the stack, call one or two
// operations, let it go. Reads and writes go between the store and a SettingsModel.
class AppSettings {
public:
    explicit AppSettings(SettingsModel& model = settingsModel());

    // The first run is over (or an administrator skipped it), as last loaded by readAll.
    bool everLaunched() const { return m_everLaunched; }

    void readAll();
    void readAdultProfile();
    void readChildProfile();
    void readTodayFlags();
    void readTodayFlags(const QDate& today);
    void applyMode();
    void writeAll();
    void writeAdultProfile();
    void writeChildProfile();
    // Stores the current mode's head width factor; 1 removes it.
    void writeHeadWidthFactor();

    // A factor a calibration can give; anything else read from the store counts as 1.
    static constexpr float kMinHeadWidthFactor = 0.6f;
    static constexpr float kMaxHeadWidthFactor = 1.6f;

    // Marks a reminder kind ("rest", "distance", "posture", "attention") silent for the rest of today.
    static QString todayKey(const QString& kind);
    static QString todayMark(const QDate& day);
    static void storeSilentToday(const QString& kind, const QDate& today);

private:
    void readProfile(ModeProfile& profile, Mode mode);
    void writeProfile(const ModeProfile& profile, Mode mode);

    SettingsModel& m_model;
    SettingsStore m_store;
    bool m_everLaunched = false;
};

// The store's names, for code that must open it by name (Qt's application name, tests).
namespace key {
inline const char* const kOrganisation = SettingsStore::organisation();
inline const char* const kApplication = SettingsStore::application();
} // namespace key

} // namespace settings
