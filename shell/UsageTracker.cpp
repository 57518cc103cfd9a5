/*
 * Turns on/off states and numbers into text events for the evtrk library. init() reads the serial
 * and the application id from the settings, with the constants here as defaults, and marks the
 * tracker ready only when the library returns 0. Both track methods go through send(), which drops
 * an event and returns 0 while the user does not take part or the tracker is not ready, so init()
 * must come first.
 */
#include "UsageTracker.h"

#include "SettingsModel.h"
#include "SettingsStore.h"
#include "evtrk.h"

#include <cstdio>

namespace shell {

namespace {

// The deployment's identity towards the event service; settings so a deployment can change them.
const char* const kDefaultCertSerial = "5f3a9c1e7b2d48e6a0c4f8b2d6e1a3c5";
const char* const kDefaultAppId = "TVLUMOLINUX1";
const char* const kVersion = "1.0.40";

void onEventDone(int result)
{
    std::printf("Evtrk trackEvent Callbace return %d\n", result);
    std::fflush(stdout);
}

// Points into the string's own buffer, so the result holds only while that QString lives
// unchanged. Pass a named string, not a temporary.
const char16_t* wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

// The object is never deleted, so nothing is torn down at process exit; shutdown() is the explicit
// end.
UsageTracker& UsageTracker::instance()
{
    static UsageTracker* tracker = new UsageTracker;
    return *tracker;
}

int UsageTracker::init()
{
    const settings::SettingsStore store;
    const QString serial =
        store.readString(settings::Key::UsageCertSerial, QLatin1String(kDefaultCertSerial));
    const QString appId = store.readString(settings::Key::UsageAppId, QLatin1String(kDefaultAppId));
    const QString version = QLatin1String(kVersion);
    const QString empty;
    setCertSN(wide(serial), wide(empty));
    const int result =
        initialize(0, wide(appId), wide(version), 1, nullptr, u"PRELOAD", wide(empty), 0, 2, 0);
    m_ready = result == 0;
    return result;
}

int UsageTracker::trackSwitch(const QString& name, bool value, const QString& category, const QString& action)
{
    return send(name, value ? QStringLiteral("TurnOn") : QStringLiteral("TurnOff"), category, action);
}

int UsageTracker::trackNumber(const QString& name, int value, const QString& category, const QString& action)
{
    return send(name, QString::number(value), category, action);
}

void UsageTracker::shutdown()
{
    if (m_ready)
        finish(true);
}

QString UsageTracker::modeName(const QString& name)
{
    return name + (settings::settingsModel().adultMode ? QStringLiteral("_Adult") : QStringLiteral("_Child"));
}

int UsageTracker::send(const QString& name, const QString& value, const QString& category,
                       const QString& action)
{
    if (!settings::settingsModel().experienceImproveEnabled || !m_ready)
        return 0;
    const EvtrkPair pair{wide(name), wide(value)};
    return trackEventWithCallback(wide(category), wide(action), 0, 1, 1, &pair, onEventDone);
}

} // namespace shell
