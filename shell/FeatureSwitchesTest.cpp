/*
 * Runs the switches against a real settings file in a temporary folder, with lambdas in place of
 * the camera, the user's answer and the usage reporting. Building the fixture connects recorders:
 * usage events go to m_events, the four signals to m_changes in the order they are emitted. A test
 * then calls start() for a known state, changes something through m_switches, and compares the
 * model, the file and the two lists. The lists hold whole sequences, so an extra or reordered
 * signal fails a test too.
 */
#include "FeatureSwitches.h"

#include "SettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

using settings::Mode;
using settings::ModeProfile;
using settings::ProfileKey;

// How the camera stands before a switch is touched. Allowed: permitted and open. Refused: not
// permitted, closed, and the user answers no when asked. Missing: permitted, but the capture
// thread has none open.
enum class Camera { Allowed, Refused, Missing };

const char* name(Feature feature)
{
    // Indexed by the enum's value, so the order must match Feature; the same holds for the other
    // tables in this file that are indexed by a feature.
    const char* const names[] = {"rest", "distance", "posture", "attention"};
    return names[static_cast<int>(feature)];
}

const char* name(Camera camera)
{
    const char* const names[] = {"allowed", "refused", "missing"};
    return names[static_cast<int>(camera)];
}

// Gives a pointer to member rather than a value, so the same switch can be read in the active,
// stored and snooze profiles, as in active.*calculateOf(feature).
bool ModeProfile::*calculateOf(Feature feature)
{
    bool ModeProfile::*const fields[] = {
        &ModeProfile::restCalculateEnabled, &ModeProfile::distanceCalculateEnabled,
        &ModeProfile::postureCalculateEnabled, &ModeProfile::attentionCalculateEnabled};
    return fields[static_cast<int>(feature)];
}

ProfileKey keyOf(Feature feature)
{
    const ProfileKey keys[] = {ProfileKey::RestCalculateEnabled, ProfileKey::DistanceCalculateEnabled,
                               ProfileKey::PostureCalculateEnabled, ProfileKey::AttentionCalculateEnabled};
    return keys[static_cast<int>(feature)];
}

// Works on its own copy and clears just the four feature switches; the lock, pop-up and voice
// fields keep the mode's defaults.
ModeProfile allOff(ModeProfile p)
{
    p.restCalculateEnabled = p.distanceCalculateEnabled = p.postureCalculateEnabled =
        p.attentionCalculateEnabled = false;
    return p;
}

// A model with every feature off, the switches on it, and a record of what they asked for.
class FeatureSwitchesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static, so the folder outlives the tests; the variable has to be set before the first
        // QSettings is made, since Qt looks the settings folder up once per process.
        static QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }

    void SetUp() override { settingsFile().clear(); }
    void TearDown() override { settingsFile().clear(); }

    // QSettings can be neither copied nor moved; returning it works because the temporary is built
    // in place. QSettings objects of one process on the same file see each other's changes at
    // once.
    static QSettings settingsFile()
    {
        return QSettings(QLatin1String(settings::SettingsStore::organisation()),
                         QLatin1String(settings::SettingsStore::application()));
    }

    // The loops below call this repeatedly, so it has to undo what the round before left. The mode
    // and snooze flags and the four profiles come first, because the active profile is taken from
    // them.
    void start(bool adult, bool snooze, Camera camera)
    {
        m_model.adultMode = adult;
        m_model.snoozeActive = snooze;
        m_model.adultProfile = m_model.adultSnoozeProfile = allOff(ModeProfile::adultDefaults());
        m_model.childProfile = m_model.childSnoozeProfile = allOff(ModeProfile::childDefaults());
        m_model.active = m_model.currentModeProfile();
        m_model.publishAnalysisSwitches();
        // Missing gives cameraEnabled true and m_cameraOpen false with a yes ready; Refused gives
        // false for all three.
        m_model.cameraEnabled = camera != Camera::Refused;
        m_cameraOpen = camera == Camera::Allowed;
        m_answer = camera != Camera::Refused;
        // The switches keep their own on/off copies. Without this they would still show the last
        // round's feature as on, and setFeature(feature, true) would return without doing
        // anything.
        m_switches.resync();
        // resync() reports each feature, so the records are wiped after it, not before.
        m_events.clear();
        m_changes.clear();
        m_asked = m_refusals = 0;
    }

    settings::SettingsModel m_model;
    FeatureSwitches m_switches{m_model};
    bool m_cameraOpen = false;
    bool m_answer = false;
    int m_asked = 0;
    int m_refusals = 0;
    std::vector<std::string> m_events;
    std::vector<std::string> m_changes;

    void SetUpHooks()
    {
        FeatureSwitches::Hooks hooks;
        hooks.askCamera = [this] {
            ++m_asked;
            return m_answer;
        };
        hooks.cameraRefused = [this] { ++m_refusals; };
        hooks.cameraOpen = [this] { return m_cameraOpen; };
        hooks.trackSwitch = [this](const QString& event, bool on) {
            m_events.push_back(event.toStdString() + (on ? " on" : " off"));
        };
        hooks.trackNumber = [this](const QString& event, int value) {
            m_events.push_back(event.toStdString() + " " + std::to_string(value));
        };
        m_switches.setHooks(std::move(hooks));
        QObject::connect(&m_switches, &FeatureSwitches::sigChanged, [this](Feature feature, bool on) {
            m_changes.push_back(std::string(name(feature)) + (on ? " on" : " off"));
        });
        QObject::connect(&m_switches, &FeatureSwitches::sigOpenCamera,
                         [this] { m_changes.push_back("open"); });
        QObject::connect(&m_switches, &FeatureSwitches::sigReOpenCamera,
                         [this] { m_changes.push_back("reopen"); });
        QObject::connect(&m_switches, &FeatureSwitches::sigCloseCamera,
                         [this] { m_changes.push_back("close"); });
    }

    // Connecting here, once per test, matters: from start() a second round would add a second set
    // of connections and record each signal twice.
    FeatureSwitchesTest() { SetUpHooks(); }
};

TEST_F(FeatureSwitchesTest, SwitchingOnFollowsTheCameraTheSnoozeAndTheMode)
{
    for (const Feature feature : {Feature::Rest, Feature::Distance, Feature::Posture, Feature::Attention}) {
        for (const Camera camera : {Camera::Allowed, Camera::Refused, Camera::Missing}) {
            for (const bool snooze : {false, true}) {
                for (const bool adult : {false, true}) {
                    SCOPED_TRACE(std::string(name(feature)) + ", camera " + name(camera) +
                                 (snooze ? ", snoozing" : "") + (adult ? ", adult" : ", child"));
                    settingsFile().clear();
                    start(adult, snooze, camera);
                    const bool camFeature = feature != Feature::Rest;
                    const bool refused = camFeature && camera == Camera::Refused;

                    EXPECT_EQ(m_switches.setFeature(feature, true), !refused);

                    EXPECT_EQ(m_switches.isOn(feature), !refused);
                    EXPECT_EQ(m_model.active.*calculateOf(feature), !refused);
                    // The profile the mode edits follows; the stored one only outside a snooze.
                    const ModeProfile& stored = adult ? m_model.adultProfile : m_model.childProfile;
                    const ModeProfile& snoozed =
                        adult ? m_model.adultSnoozeProfile : m_model.childSnoozeProfile;
                    // Posture on for a snoozing adult, for example: active and adultSnoozeProfile
                    // turn on, while adultProfile stays off and no key is stored.
                    EXPECT_EQ(stored.*calculateOf(feature), !refused && !snooze);
                    EXPECT_EQ(snoozed.*calculateOf(feature), !refused && snooze);
                    const ModeProfile& other = adult ? m_model.childProfile : m_model.adultProfile;
                    EXPECT_FALSE(other.*calculateOf(feature));
                    const QString key =
                        settings::SettingsStore::name(keyOf(feature), settings::modeOf(adult));
                    // Existence is checked apart from the value, because an absent key also reads
                    // as false.
                    EXPECT_EQ(settingsFile().contains(key), !refused && !snooze);
                    if (settingsFile().contains(key))
                        EXPECT_TRUE(settingsFile().value(key).toBool());
                    // The capture thread sees it from its next frame.
                    const settings::AnalysisSwitches published = m_model.analysisSwitches();
                    // Rest is not read from the published switches; the leading false just keeps
                    // the indexes in line with Feature.
                    const bool publishedOn[] = {false, published.distance, published.posture,
                                                published.attention};
                    if (camFeature)
                        EXPECT_EQ(publishedOn[static_cast<int>(feature)], !refused);

                    EXPECT_EQ(m_asked, refused ? 1 : 0);
                    EXPECT_EQ(m_refusals, refused ? 1 : 0);
                    EXPECT_EQ(m_model.cameraEnabled, camera != Camera::Refused);
                    // Expected order: the camera is dealt with before the switch reports on, and
                    // the check whether it can close comes last.
                    std::vector<std::string> changes;
                    if (camFeature && camera == Camera::Missing)
                        changes.push_back("reopen");
                    if (!refused)
                        changes.push_back(std::string(name(feature)) + " on");
                    if (feature == Feature::Rest)
                        changes.push_back("close"); // rest alone does not need the camera
                    EXPECT_EQ(m_changes, changes);
                    const std::string event =
                        std::string(feature == Feature::Rest       ? "RestRemindSwitch"
                                    : feature == Feature::Distance ? "DistanceRemindSwitch"
                                    : feature == Feature::Posture  ? "PostureRemindSwitch"
                                                                   : "AttentionRemindSwitch") +
                        (adult ? "_Adult on" : "_Child on");
                    EXPECT_EQ(m_events,
                              refused ? std::vector<std::string>{} : std::vector<std::string>{event});
                }
            }
        }
    }
}

TEST_F(FeatureSwitchesTest, ACameraFirstAllowedNowOpensIt)
{
    start(false, false, Camera::Refused);
    // Set after start(), so the permission is still off in the model and the user now says yes.
    m_answer = true;
    EXPECT_TRUE(m_switches.setFeature(Feature::Posture, true));
    // The new permission brings open; reopen follows because nothing here opens the camera, so
    // m_cameraOpen still answers false.
    EXPECT_EQ(m_changes, (std::vector<std::string>{"open", "reopen", "posture on"}));
    EXPECT_TRUE(m_model.cameraEnabled);
    EXPECT_TRUE(settingsFile().value(QStringLiteral("cameraEnabled")).toBool());
}

TEST_F(FeatureSwitchesTest, TheCameraClosesWithTheLastFeatureThatNeedsIt)
{
    start(true, false, Camera::Allowed);
    m_switches.setFeature(Feature::Distance, true);
    m_switches.setFeature(Feature::Posture, true);
    m_changes.clear();
    m_switches.setFeature(Feature::Distance, false);
    // Posture still needs the camera, so there is no close yet. The list is not cleared, and the
    // next check repeats this entry.
    EXPECT_EQ(m_changes, (std::vector<std::string>{"distance off"}));
    m_switches.setFeature(Feature::Posture, false);
    EXPECT_EQ(m_changes, (std::vector<std::string>{"distance off", "posture off", "close"}));
}

TEST_F(FeatureSwitchesTest, AskingForWhatTheSwitchShowsDoesNothing)
{
    start(false, false, Camera::Refused);
    EXPECT_TRUE(m_switches.setFeature(Feature::Distance, false));
    EXPECT_TRUE(m_changes.empty());
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(m_asked, 0);
    EXPECT_TRUE(settingsFile().allKeys().isEmpty());
}

TEST_F(FeatureSwitchesTest, RestOffDropsTheLockAndRestOnBringsItBack)
{
    start(true, false, Camera::Allowed);
    m_switches.setFeature(Feature::Rest, true);
    m_switches.setRestLock(true);
    m_switches.setFeature(Feature::Rest, false);
    // Switching rest off clears the lock in the profile and the file, but the choice is remembered
    // for the mode; the next on restores true without another setRestLock().
    EXPECT_FALSE(m_model.active.restLockEnabled);
    EXPECT_FALSE(settingsFile().value(QStringLiteral("restLockEnabled_Adult")).toBool());
    m_switches.setFeature(Feature::Rest, true);
    EXPECT_TRUE(m_model.active.restLockEnabled);
    EXPECT_TRUE(settingsFile().value(QStringLiteral("restLockEnabled_Adult")).toBool());
}

TEST_F(FeatureSwitchesTest, PopUpAndVoiceFollowTheReminderBoxes)
{
    start(false, false, Camera::Allowed);
    m_switches.setReminderPop(true);
    m_switches.setReminderVoice(false);
    m_switches.setFeature(Feature::Distance, true);
    EXPECT_TRUE(m_model.active.distancePopEnabled);
    EXPECT_FALSE(m_model.active.distanceVoiceEnabled);
    // allOff() leaves the voice fields at their defaults, so this one is set by hand to give the
    // check below a known start.
    m_model.active.postureVoiceEnabled = false;
    m_switches.setReminderVoice(true);
    EXPECT_TRUE(m_model.active.distanceVoiceEnabled);
    EXPECT_FALSE(m_model.active.postureVoiceEnabled); // switched off: left alone
    m_switches.setFeature(Feature::Distance, false);
    EXPECT_FALSE(m_model.active.distancePopEnabled || m_model.active.distanceVoiceEnabled);
}

TEST_F(FeatureSwitchesTest, AModeChangeTakesOverThatModesSwitchesAndTheCameraFollows)
{
    struct Case {
        bool cameraEnabled;
        std::vector<std::string> changes;
    };
    // The four features report in order even where nothing changed: rest, distance and attention
    // were off before too. The camera is permitted but closed in the first case, so posture then
    // brings a reopen.
    const Case cases[] = {
        {true, {"rest off", "distance off", "posture on", "attention off", "reopen"}},
        // Never a camera the user has not allowed.
        {false, {"rest off", "distance off", "posture on", "attention off"}},
    };
    for (const Case& c : cases) {
        start(false, false, Camera::Missing);
        m_model.cameraEnabled = c.cameraEnabled;
        m_model.adultProfile.postureCalculateEnabled = true;
        m_switches.setAdultMode(true);
        EXPECT_TRUE(m_switches.isOn(Feature::Posture));
        EXPECT_EQ(m_changes, c.changes);
        EXPECT_TRUE(settingsFile().value(QStringLiteral("adultMode")).toBool());
        EXPECT_EQ(m_events, std::vector<std::string>{"AdultMode on"});
    }
}

} // namespace
} // namespace shell
