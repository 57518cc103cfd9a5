#pragma once

#include <QPoint>
#include <QString>

namespace shell {

// Values the whole program shares, set at start-up and read by windows and pages. GUI thread only.
struct AppState {
    static constexpr const char* kProgramVersion = "1.0.40";
    static constexpr const char* kBuildTag = "11.12";
    static constexpr const char* kWindowTitle = "Tavrin Lumo";

    // <AppConfigLocation>, holds record.json.
    QString dataDirectory;
    // Always true: pop-ups time and lay themselves out for Chinese.
    bool uiLanguageChinese = true;

    // From the command line.
    bool showWindow = true;
    int hideWinCommand = 0;
    int openSettingsCommand = 0;
    bool startedBySwitch = false;

    // Set by the start page when the user picks a mode on the very first run.
    bool firstRunChoiceMade = false;
    // Top-left of the start page while it shows, then of the main window; pop-ups that
    // belong to the main window move there.
    QPoint popupAnchor;
    // False while the first-run guides run or a detail window of a day page is open.
    bool mainViewActive = false;

    // Snooze bookkeeping; SettingsModel::snoozeActive says whether a snooze is in force.
    bool powerSnoozeActive = false;
    bool monitorSnoozeActive = false;
    bool powerConnected = true;
    bool externalMonitorPresent = false;
};

// The one state of the process.
AppState& appState();

} // namespace shell
