#pragma once

#include "SettingsModel.h"

#include <QDate>
#include <QSettings>
#include <QString>

namespace settings {

// Short-lived view of the persisted settings: create on the stack, call one or two
// operations, let it go. Reads and writes go between the store and a SettingsModel.
class AppSettings {
public:
    explicit AppSettings(SettingsModel& model = settingsModel());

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

private:
    void readProfile(ModeProfile& profile, const QString& suffix);
    void writeProfile(const ModeProfile& profile, const QString& suffix);

    SettingsModel& m_model;
    QSettings m_settings;
    bool m_everLaunched = false;
};

// Keys outside the profile tables, kept in one place.
namespace key {
inline constexpr const char* kOrganisation = "Tavrin";
inline constexpr const char* kApplication = "TavrinLumo";
inline constexpr const char* kEverLaunched = "everLaunched";
inline constexpr const char* kFirstDay = "firstDay";
inline constexpr const char* kCameraCapturePeriod = "cameraCapturePeriod";
// The calibrated head width factors (absent: the built-in width).
inline constexpr const char* kHeadWidthFactorAdult = "headWidthFactor_Adult";
inline constexpr const char* kHeadWidthFactorChild = "headWidthFactor_Child";
} // namespace key

// The display scale factor lives in a store of its own, read before Qt's GUI starts.
class ScaleFactorStore {
public:
    static QString read(const QString& fallback = QStringLiteral("1"));
    static void write(const QString& factor);
};

} // namespace settings
