/*
 * Drives QuikoraCommands with a fake target and checks three things after each message: the calls
 * made and their order, the switches left in the model, and the replies sent. Most tests share a
 * fixture whose sink collects replies in a vector, so no port is involved. They run tables of
 * cases and reset the shared state between rows where an earlier row would influence the next. The
 * last test leaves the sink at its default and receives the reply on a real message port served by
 * a second thread.
 */
#include "QuikoraCommands.h"

#include "QuikoraMessages.h"
#include "TestSupport.h"
#include "WindowNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace shell {
namespace {

using namespace quikora;
using Reply = std::pair<std::uint32_t, std::uint64_t>;

const char* featureName(QuikoraFeature feature)
{
    // No default label: attention breaks out to the return below, which also gives the function a
    // value on every path.
    switch (feature) {
    case QuikoraFeature::Rest:
        return "rest";
    case QuikoraFeature::Distance:
        return "distance";
    case QuikoraFeature::Posture:
        return "posture";
    case QuikoraFeature::Attention:
        break;
    }
    return "attention";
}

std::string onOff(bool on)
{
    return on ? " on" : " off";
}

// Writes down what the commands did, in order, and answers the camera question as told.
class FakeTarget : public QuikoraTarget {
public:
    explicit FakeTarget(settings::SettingsModel& model) : m_model(model) {}

    // Stores the answer in the model, yes or no, as the interface asks. After a yes, a later
    // command finds cameraEnabled true and no longer asks, unless the test resets it.
    bool askCameraPermission() override
    {
        calls.push_back("ask camera");
        m_model.cameraEnabled = allowCamera;
        return allowCamera;
    }
    // As the feature switches do: the active profile, then the capture thread.
    void setSettingsSwitch(QuikoraFeature feature, bool on) override
    {
        calls.push_back(std::string("switch ") + featureName(feature) + onOff(on));
        settings::ModeProfile& p = m_model.active;
        // Indexed by the numeric value of the feature, so the order of these pointers has to match
        // the enumerators of Feature.
        bool* const flags[] = {&p.restCalculateEnabled, &p.distanceCalculateEnabled,
                               &p.postureCalculateEnabled, &p.attentionCalculateEnabled};
        *flags[static_cast<int>(feature)] = on;
        // Without this, analysisSwitches(), which some tests read, would not follow the change in
        // the active profile.
        m_model.publishAnalysisSwitches();
    }
    void clearPostureHistory() override { calls.push_back("clear posture history"); }
    void selectModeItem(int index) override { calls.push_back("mode item " + std::to_string(index)); }
    void openSettingsPage() override { calls.push_back("open settings"); }

    // The answer to the camera question; set it before sending the command.
    bool allowCamera = true;
    // Grows until a test clears it, so table tests empty it before each row.
    std::vector<std::string> calls;

private:
    settings::SettingsModel& m_model;
};

class QuikoraCommandsTest : public ::testing::Test {
protected:
    // Starts from all switches off and no camera permission, so the expected strings do not rest
    // on the model's own defaults.
    QuikoraCommandsTest()
    {
        setSwitches(false, false, false, false);
        m_model.cameraEnabled = false;
    }

    // Writes the profile directly: nothing is recorded in the fake's calls and nothing is
    // published to analysisSwitches().
    void setSwitches(bool rest, bool distance, bool posture, bool attention)
    {
        m_model.active.restCalculateEnabled = rest;
        m_model.active.distanceCalculateEnabled = distance;
        m_model.active.postureCalculateEnabled = posture;
        m_model.active.attentionCalculateEnabled = attention;
    }

    // One fixed place per feature in the order rest, distance, posture, attention, with a dash for
    // off: rest and posture on give "R-P-".
    std::string switches() const
    {
        const settings::ModeProfile& p = m_model.active;
        return std::string(p.restCalculateEnabled ? "R" : "-") + (p.distanceCalculateEnabled ? "D" : "-") +
               (p.postureCalculateEnabled ? "P" : "-") + (p.attentionCalculateEnabled ? "A" : "-");
    }

    // The declaration order matters: members are built from top to bottom, and m_target and
    // m_commands take references to those above them.
    settings::SettingsModel m_model;
    FakeTarget m_target{m_model};
    std::vector<Reply> m_replies;
    QuikoraCommands m_commands{m_target, m_model, [this](std::uint32_t message, std::uint64_t wParam) {
                                   m_replies.emplace_back(message, wParam);
                               }};
};

TEST_F(QuikoraCommandsTest, StatusRequestAnswersTheActiveSwitches)
{
    struct Case {
        bool rest, distance, posture, attention;
        std::uint64_t bits;
    };
    // Read the expected bits digit by digit from the left as attention, posture, distance, rest,
    // where 1 is on and 2 is off. The first row, 0x2121, is attention off, posture on, distance
    // off, rest on.
    const Case cases[] = {
        {true, false, true, false, 0x2121},
        {true, true, true, true, 0x1111},
        {false, false, false, false, 0x2222},
        {false, true, false, true, 0x1212},
    };
    for (const Case& c : cases) {
        setSwitches(c.rest, c.distance, c.posture, c.attention);
        m_replies.clear();
        // The wParam of a status request carries no meaning, so an arbitrary number must not alter
        // the answer.
        EXPECT_TRUE(m_commands.handleMessage(kMsgStatusRequest, 12345));
        EXPECT_EQ(m_replies, (std::vector<Reply>{{kMsgStatus, c.bits}})) << std::hex << c.bits;
        // The calls are not cleared in this loop, so this also proves that no earlier row touched
        // the target.
        EXPECT_TRUE(m_target.calls.empty());
    }
}

// With "cameraEnabled" false and the user allowing the camera when asked.
TEST_F(QuikoraCommandsTest, FeatureCommandsTurnTheSwitchesInOrderAndAnswerDone)
{
    struct Case {
        // Kept at 64 bits for the last row: 0x10000000001 cut down to 32 bits would be 1, which is
        // kCmdRestOn, and would wrongly switch rest on.
        std::uint64_t command;
        std::vector<std::string> calls;
        std::string switches; // afterwards, from "----"
    };
    const Case cases[] = {
        {kCmdRestOn, {"switch rest on"}, "R---"},
        {kCmdRestOff, {"switch rest off"}, "----"},
        // Each switch is turned once; the switches themselves tell the today page.
        {kCmdDistanceOn, {"ask camera", "switch distance on"}, "-D--"},
        {kCmdDistanceOff, {"switch distance off"}, "----"},
        {kCmdPostureOn, {"ask camera", "switch posture on"}, "--P-"},
        {kCmdPostureOff, {"switch posture off", "clear posture history"}, "----"},
        {kCmdAllOn, {"switch rest on", "ask camera", "switch distance on", "switch posture on"}, "RDP-"},
        {kCmdAllOff,
         {"switch rest off", "switch distance off", "switch posture off", "clear posture history"},
         "----"},
        {kCmdAttentionOn, {"ask camera", "switch attention on"}, "---A"},
        {kCmdAttentionOff, {"switch attention off"}, "----"},
        {kCmdChildModeAttentionOn, {"mode item 1", "switch attention on"}, "---A"},
        {kCmdAttentionSwitchOff, {"switch attention off"}, "----"},
        // Values with no meaning change nothing and are still answered.
        {0, {}, "----"},
        {0x0003, {}, "----"},
        {0x1111, {}, "----"},
        {0x10000000001ull, {}, "----"},
    };
    for (const Case& c : cases) {
        // Names the failing row by its command, printed in decimal: kCmdAllOn, 0x0111, shows up as
        // 273.
        SCOPED_TRACE(c.command);
        // A row that asked for the camera has left this true; without the reset the next camera
        // row would not ask.
        m_model.cameraEnabled = false;
        setSwitches(false, false, false, false);
        m_target.calls.clear();
        m_replies.clear();
        // True for the meaningless values as well: the message number decides whether it was
        // handled, not the command in wParam.
        EXPECT_TRUE(m_commands.handleMessage(kMsgFeatureCommand, c.command));
        EXPECT_EQ(m_target.calls, c.calls);
        EXPECT_EQ(switches(), c.switches);
        // Comparing the whole vector also checks that there is one reply and no more, even for
        // commands of three steps.
        EXPECT_EQ(m_replies, (std::vector<Reply>{{kMsgResult, kResultDone}}));
    }
}

TEST_F(QuikoraCommandsTest, SwitchingOffTurnsOffWhatWasOn)
{
    setSwitches(true, true, true, true);
    m_commands.handleMessage(kMsgFeatureCommand, kCmdAllOff);
    // "All" covers rest, distance and posture only, so attention survives and needs its own
    // command.
    EXPECT_EQ(switches(), "---A");
    m_commands.handleMessage(kMsgFeatureCommand, kCmdAttentionOff);
    EXPECT_EQ(switches(), "----");
    // The capture thread sees the change.
    EXPECT_FALSE(m_model.analysisSwitches().distance);
    EXPECT_FALSE(m_model.analysisSwitches().attention);
}

TEST_F(QuikoraCommandsTest, CameraAllowedAlreadyIsNotAskedAgain)
{
    // Read once at the start of the command, so none of the three steps has a reason to ask.
    m_model.cameraEnabled = true;
    m_commands.handleMessage(kMsgFeatureCommand, kCmdAllOn);
    EXPECT_EQ(std::count(m_target.calls.begin(), m_target.calls.end(), "ask camera"), 0);
    EXPECT_EQ(switches(), "RDP-");
    EXPECT_TRUE(m_model.analysisSwitches().posture);
}

TEST_F(QuikoraCommandsTest, CameraRefusedAnswersRefusedAndSwitchesNoCameraFeature)
{
    struct Case {
        std::uint64_t command;
        std::vector<std::string> calls;
        std::string switches;
    };
    const Case cases[] = {
        {kCmdDistanceOn, {"ask camera"}, "----"},
        {kCmdPostureOn, {"ask camera"}, "----"},
        // Rest comes first and stays on.
        {kCmdAllOn, {"switch rest on", "ask camera"}, "R---"},
        {kCmdAttentionOn, {"ask camera"}, "----"},
    };
    // Holds for all rows. The fake writes the refusal back as cameraEnabled = false, so each row
    // asks again without a reset.
    m_target.allowCamera = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Only rest can be left on by an earlier row, because a refused camera feature is never
        // switched.
        m_model.active.restCalculateEnabled = false;
        m_target.calls.clear();
        m_replies.clear();
        // A refusal still counts as handled; it is told apart by the reply, not by the return
        // value.
        EXPECT_TRUE(m_commands.handleMessage(kMsgFeatureCommand, c.command));
        EXPECT_EQ(m_target.calls, c.calls);
        EXPECT_EQ(switches(), c.switches);
        EXPECT_EQ(m_replies, (std::vector<Reply>{{kMsgResult, kResultCameraRefused}}));
    }
}

TEST_F(QuikoraCommandsTest, OtherMessages)
{
    struct Case {
        std::uint32_t message;
        bool handled;
        std::vector<std::string> calls;
        std::vector<Reply> replies;
    };
    const std::vector<Reply> done{{kMsgResult, kResultDone}};
    // Literal numbers pin both ends of the settings range: 0x1441 to 0x1444 are taken, while
    // 0x1440 and 0x1445 on either side are not.
    const Case cases[] = {
        {0x1441, true, {"open settings"}, done},
        {0x1442, true, {"open settings"}, done},
        {0x1443, true, {"open settings"}, done},
        {0x1444, true, {"open settings"}, done},
        {kMsgAdultModeAttentionOn, true, {"mode item 0", "switch attention on"}, {}},
        {kMsgAttentionOff, true, {"switch attention off"}, {}},
        // Our own replies and neighbouring numbers are not commands.
        {0x1440, false, {}, {}},
        {0x1445, false, {}, {}},
        {kMsgStatus, false, {}, {}},
        {0x0400, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_target.calls.clear();
        m_replies.clear();
        // None of these messages uses its wParam, so the 7 must have no effect.
        EXPECT_EQ(m_commands.handleMessage(c.message, 7), c.handled);
        EXPECT_EQ(m_target.calls, c.calls);
        EXPECT_EQ(m_replies, c.replies);
    }
    // The row order counts here: attention is switched on by one row and off again by the next.
    EXPECT_EQ(switches(), "----");
}

// The default sink finds the utility by name and posts with lParam equal to wParam.
TEST(QuikoraReplies, GoToThePortPublishedUnderTheUtilityName)
{
    platform::test::ScopedRuntimeDir runtime;
    // Guards `received`, which the port's thread fills while this thread polls it.
    std::mutex mutex;
    std::vector<platform::PortMessage> received;
    platform::MessagePortServer utility([&](const platform::PortMessage& m) {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(m);
        return 0;
    });
    ASSERT_TRUE(utility.open());
    std::thread loop([&] { utility.run(); });

    settings::SettingsModel model;
    model.active = settings::ModeProfile::adultDefaults();
    FakeTarget target(model);
    // No sink is given, so replies take the default route through postToUtility.
    QuikoraCommands commands(target, model);
    // Nothing to post to yet: the reply is dropped.
    commands.handleMessage(kMsgFeatureCommand, kCmdRestOff);
    // Published only after the first command, so that command runs while the name cannot be found.
    ASSERT_TRUE(platform::publishWindowName(kUtilityName, utility.handle()));
    commands.handleMessage(kMsgStatusRequest, 0);

    // The reply is posted later and read on the other thread, so it may not be there yet when
    // handleMessage returns.
    const bool arrived = platform::test::waitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !received.empty();
    });
    // Stopping and joining come before the checks: once the thread has ended, `received` can be
    // read without the lock.
    utility.stop();
    loop.join();
    platform::withdrawWindowName(kUtilityName, utility.handle());
    ASSERT_TRUE(arrived);
    // Exactly one message: the result of the first command was dropped, not kept until the name
    // appeared.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, kMsgStatus);
    // 0x2000 attention off, 0x0100 posture on, 0x0010 distance on and 0x0002 rest off, the last
    // left by the first command.
    EXPECT_EQ(received[0].wParam, 0x2112u);
    EXPECT_EQ(received[0].lParam, 0x2112);
}

} // namespace
} // namespace shell
