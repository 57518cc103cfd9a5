#include "UsageTracker.h"

#include "SettingsModel.h"

namespace shell {

UsageTracker& UsageTracker::instance()
{
    static UsageTracker* tracker = new UsageTracker;
    return *tracker;
}

int UsageTracker::init()
{
    m_ready = false;
    return 0;
}

int UsageTracker::trackSwitch(const QString& name, bool value, const QString& category, const QString& action)
{
    return send(name, value ? QStringLiteral("TurnOn") : QStringLiteral("TurnOff"), category, action);
}

int UsageTracker::trackNumber(const QString& name, int value, const QString& category, const QString& action)
{
    return send(name, QString::number(value), category, action);
}

void UsageTracker::shutdown() {}

QString UsageTracker::modeName(const QString& name)
{
    return name + (settings::settingsModel().adultMode ? QStringLiteral("_Adult") : QStringLiteral("_Child"));
}

int UsageTracker::send(const QString&, const QString&, const QString&, const QString&)
{
    if (!settings::settingsModel().experienceImproveEnabled || !m_ready)
        return 0;
    return 0;
}

} // namespace shell
