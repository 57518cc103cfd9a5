/*
 * Turns power readings into calls that enter or leave the snooze. checkPower() acts when the line
 * status changes, onSigSnoozePluginChanged() when the user's setting does. Both update the shared
 * powerConnected flag before entering the snooze, and neither leaves it directly while an external
 * monitor is present.
 */
#include "PowerProcessor.h"

#include "AppState.h"
#include "SettingsModel.h"

namespace shell {

PowerProcessor::PowerProcessor(platform::PowerSource& source, SnoozeNoticeFactory& notices, QObject* parent)
    : SnoozeWatcher(SnoozeCause::Power, notices, parent), m_source(source)
{
    connect(&m_source, &platform::PowerSource::sigPowerStateChanged, this, &PowerProcessor::checkPower);
}

int PowerProcessor::lineStatus() const
{
    switch (m_source.state()) {
    case platform::PowerState::OnBattery:
        return kOnBattery;
    case platform::PowerState::OnMains:
        return kOnMains;
    case platform::PowerState::Unknown:
        break;
    }
    return kUnknown;
}

void PowerProcessor::checkPower()
{
    const int status = lineStatus();
    // Repeated signals with the same status end here, so one unplugging acts once. An unknown
    // reading is remembered but changes nothing else, so battery, unknown, battery acts on the
    // second battery reading again.
    if (status == m_lastLineStatus)
        return;
    m_lastLineStatus = status;

    AppState& state = appState();
    if (status == kOnBattery) {
        // Stays true while the user does not snooze on battery, so a monitor snooze can end.
        state.powerConnected = !settingOn();
        enterSnooze();
    } else if (status == kOnMains) {
        state.powerConnected = true;
        if (settings::settingsModel().snoozeActive && !state.externalMonitorPresent) {
            leaveSnooze();
            remindFeaturesBack();
        }
    }
}

void PowerProcessor::onSigSnoozePluginChanged()
{
    AppState& state = appState();
    if (!settingOn())
        state.powerConnected = true;
    if (lineStatus() != kOnBattery)
        return;
    if (settingOn()) {
        state.powerConnected = false;
        enterSnooze();
    } else if (settings::settingsModel().snoozeActive && !state.externalMonitorPresent) {
        leaveSnooze();
    }
}

} // namespace shell
