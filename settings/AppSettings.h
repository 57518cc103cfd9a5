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
