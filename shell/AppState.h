#pragma once

#include <QString>

namespace shell {

// Values the whole program shares, set at start-up and read by windows and pages. GUI thread only.
struct AppState {
    static constexpr const char* kProgramVersion = "1.0.40";
    static constexpr const char* kBuildTag = "11.12";
    static constexpr const char* kWindowTitle = "Tavrin Lumo";

    // <AppConfigLocation>, holds record.json.
    QString dataDirectory;
    // The interface language chosen at start; pop-ups time and lay themselves out by it.
    bool uiLanguageChinese = true;

    // From the command line.
    bool showWindow = true;
    int hideWinCommand = 0;
    int openSettingsCommand = 0;
    bool startedBySwitch = false;

    // Set by the start page when the user picks a mode on the very first run.
    bool firstRunChoiceMade = false;
    // The pop-up anchor and the main-view flag are views::mainView().

    // Snooze bookkeeping; SettingsModel::snoozeActive says whether a snooze is in force.
    bool powerSnoozeActive = false;
    bool monitorSnoozeActive = false;
    bool powerConnected = true;
    bool externalMonitorPresent = false;
};

// The one state of the process.
AppState& appState();

} // namespace shell
