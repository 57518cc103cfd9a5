#pragma once

#include <QString>

namespace shell {

// Anonymous usage events, handed to the event library only while the user takes part in the
// experience-improvement programme and the library started. Results are for logging only:
// nothing in the program waits for an event. GUI thread only.
class UsageTracker {
public:
    static UsageTracker& instance();

    // Starts the event library; returns its result code (0 = ready).
    int init();
    bool isReady() const { return m_ready; }

    // An on/off event: the value is "TurnOn" or "TurnOff".
    int trackSwitch(const QString& name, bool value, const QString& category, const QString& action);
    // A numeric event: the value is the number in decimal.
    int trackNumber(const QString& name, int value, const QString& category, const QString& action);
    // Ends the library's work at quit.
    void shutdown();

    // The event name with the current mode's suffix: "Popup" -> "Popup_Adult" or "Popup_Child".
    static QString modeName(const QString& name);

private:
    UsageTracker() = default;
    int send(const QString& name, const QString& value, const QString& category, const QString& action);

    bool m_ready = false;
};

} // namespace shell
