#pragma once

// Carries out the hot-key utility's commands and answers it. The main window owns one, hands it
// every message that arrives at its port and implements QuikoraTarget for it.

#include "Feature.h"
#include "SettingsModel.h"

#include <cstdint>
#include <functional>

namespace shell {

using QuikoraFeature = Feature;

// What the commands act on: the main window with its settings and today pages.
class QuikoraTarget {
public:
    virtual ~QuikoraTarget() = default;
    // Shows the camera permission dialog, records and stores the answer (Key::CameraEnabled) as the
    // settings page's camera request does, and returns it.
    virtual bool askCameraPermission() = 0;
    // Switches the feature through the feature switches, which apply, store and report it.
    virtual void setSettingsSwitch(QuikoraFeature feature, bool on) = 0;
    // Forgets the posture verdicts gathered so far, after posture watching was switched off.
    virtual void clearPostureHistory() = 0;
    // Selects an item of the settings page's mode selector: 0 adult, 1 child.
    virtual void selectModeItem(int index) = 0;
    // As the settings button does: refresh and show the settings page, bring the window forward.
    virtual void openSettingsPage() = 0;
};

class QuikoraCommands {
public:
    // Where replies go; the default posts them to the utility's port.
    using ReplySink = std::function<void(std::uint32_t message, std::uint64_t wParam)>;

    explicit QuikoraCommands(QuikoraTarget& target,
                             settings::SettingsModel& model = settings::settingsModel(),
                             ReplySink sink = postToUtility);

    // Carries out one message that arrived at the main window's port; false when the message is
    // not one of the utility's (nothing is done then).
    bool handleMessage(std::uint32_t message, std::uint64_t wParam);

    // The status message with the active profile's switches.
    void postStatus();
    // The result message: done, or refused because the camera may not be used.
    void postResult(std::uint64_t result);

    static std::uint64_t statusBits(const settings::ModeProfile& profile);
    // Posts to the utility's port with lParam equal to wParam; nothing when the utility is absent.
    static void postToUtility(std::uint32_t message, std::uint64_t wParam);

private:
    void runFeatureCommand(std::uint64_t command);
    bool switchFeature(QuikoraFeature feature, bool on, bool& cameraAllowed);

    QuikoraTarget& m_target;
    settings::SettingsModel& m_model;
    ReplySink m_sink;
};

} // namespace shell
