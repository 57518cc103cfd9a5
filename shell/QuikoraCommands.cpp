/*
 * Turns the numbered messages that arrive at the main window's port into calls on QuikoraTarget,
 * and answers through the reply sink. handleMessage picks the branch by message number; a feature
 * command goes on to runFeatureCommand, which takes its steps from featureSteps and hands them to
 * switchFeature one by one until the camera is refused. The model is only read here: switches
 * change through the target, and a status is built from the active profile at the moment it is
 * asked for.
 */
#include "QuikoraCommands.h"

#include "QuikoraMessages.h"
#include "WindowNames.h"

#include <utility>
#include <vector>

namespace shell {
namespace {

struct FeatureStep {
    QuikoraFeature feature;
    bool on;
};

// The switches a feature command turns, in the order they are turned.
std::vector<FeatureStep> featureSteps(std::uint64_t command)
{
    using F = QuikoraFeature;
    // The whole value is compared, not its single bits: 0x0111 is a case of its own, while 0x0011
    // matches none and yields no steps.
    switch (command) {
    case quikora::kCmdRestOn:
        return {{F::Rest, true}};
    case quikora::kCmdRestOff:
        return {{F::Rest, false}};
    case quikora::kCmdDistanceOn:
        return {{F::Distance, true}};
    case quikora::kCmdDistanceOff:
        return {{F::Distance, false}};
    case quikora::kCmdPostureOn:
        return {{F::Posture, true}};
    case quikora::kCmdPostureOff:
        return {{F::Posture, false}};
    case quikora::kCmdAllOn:
        // Rest needs no camera and comes first, so it is switched on even when the camera is then
        // refused.
        return {{F::Rest, true}, {F::Distance, true}, {F::Posture, true}};
    case quikora::kCmdAllOff:
        return {{F::Rest, false}, {F::Distance, false}, {F::Posture, false}};
    case quikora::kCmdAttentionOn:
        return {{F::Attention, true}};
    case quikora::kCmdAttentionOff:
        return {{F::Attention, false}};
    default:
        return {};
    }
}

} // namespace

QuikoraCommands::QuikoraCommands(QuikoraTarget& target, settings::SettingsModel& model, ReplySink sink)
    : m_target(target), m_model(model), m_sink(std::move(sink))
{
}

bool QuikoraCommands::handleMessage(std::uint32_t message, std::uint64_t wParam)
{
    if (message == quikora::kMsgStatusRequest) {
        postStatus();
    } else if (message == quikora::kMsgFeatureCommand) {
        // Posts its own result, so adding a postResult here would answer the command twice.
        runFeatureCommand(wParam);
    } else if (message >= quikora::kMsgOpenSettingsFirst && message <= quikora::kMsgOpenSettingsLast) {
        m_target.openSettingsPage();
        postResult(quikora::kResultDone);
    } else if (message == quikora::kMsgAdultModeAttentionOn) {
        // The settings page's switch asks for the camera itself when it needs to.
        m_target.selectModeItem(0);
        m_target.setSettingsSwitch(QuikoraFeature::Attention, true);
    } else if (message == quikora::kMsgAttentionOff) {
        m_target.setSettingsSwitch(QuikoraFeature::Attention, false);
    } else {
        return false;
    }
    return true;
}

void QuikoraCommands::postStatus()
{
    m_sink(quikora::kMsgStatus, statusBits(m_model.active));
}

void QuikoraCommands::postResult(std::uint64_t result)
{
    m_sink(quikora::kMsgResult, result);
}

// Exactly one bit of each on/off pair is set. With rest and posture on and the others off: 0x0001
// | 0x0020 | 0x0100 | 0x2000 = 0x2121.
std::uint64_t QuikoraCommands::statusBits(const settings::ModeProfile& profile)
{
    using namespace quikora;
    return (profile.attentionCalculateEnabled ? kStatusAttentionOn : kStatusAttentionOff) |
           (profile.postureCalculateEnabled ? kStatusPostureOn : kStatusPostureOff) |
           (profile.distanceCalculateEnabled ? kStatusDistanceOn : kStatusDistanceOff) |
           (profile.restCalculateEnabled ? kStatusRestOn : kStatusRestOff);
}

void QuikoraCommands::postToUtility(std::uint32_t message, std::uint64_t wParam)
{
    // Answered from the GUI thread: a utility that does not take the answer must not stall it.
    platform::postToWindowLater(quikora::kUtilityName,
                                {message, wParam, static_cast<std::int64_t>(wParam), false, {}});
}

void QuikoraCommands::runFeatureCommand(std::uint64_t command)
{
    // These two commands bypass featureSteps and the camera check below, so they end in
    // kResultDone and never in kResultCameraRefused.
    if (command == quikora::kCmdChildModeAttentionOn) {
        m_target.selectModeItem(1);
        m_target.setSettingsSwitch(QuikoraFeature::Attention, true);
    } else if (command == quikora::kCmdAttentionSwitchOff) {
        m_target.setSettingsSwitch(QuikoraFeature::Attention, false);
    } else {
        // A local copy that switchFeature sets to true after a yes, so the later steps of the same
        // command do not depend on the target having updated the model.
        bool cameraAllowed = m_model.cameraEnabled;
        for (const FeatureStep& step : featureSteps(command)) {
            // Switches turned before a refusal stay as they are.
            if (!switchFeature(step.feature, step.on, cameraAllowed)) {
                postResult(quikora::kResultCameraRefused);
                return;
            }
        }
    }
    // Values the utility may send that mean nothing here are answered as done, too.
    postResult(quikora::kResultDone);
}

// Returns false only when the camera was refused; the feature's switch has not been touched then.
// `cameraAllowed` is read and also updated for the caller's next step.
bool QuikoraCommands::switchFeature(QuikoraFeature feature, bool on, bool& cameraAllowed)
{
    // Switching off never needs the camera, so kCmdAllOff runs through without a question.
    const bool needsCamera = on && feature != QuikoraFeature::Rest;
    if (needsCamera && !cameraAllowed) {
        // One question per command, even when it turns on two camera features.
        if (!m_target.askCameraPermission())
            return false;
        cameraAllowed = true;
    }
    m_target.setSettingsSwitch(feature, on);
    if (feature == QuikoraFeature::Posture && !on)
        m_target.clearPostureHistory();
    return true;
}

} // namespace shell
