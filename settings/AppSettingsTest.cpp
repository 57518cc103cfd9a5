#include "AppSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace settings {

namespace {

// Points the native store at a private directory before the first QSettings is opened
// (Qt resolves the path once per process) and wipes it between tests.
class AppSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static, so the directory outlives this function and stays in place for all the tests of
        // the process.
        static QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        configDir = dir.path();
    }

    void SetUp() override
    {
        // Both stores are temporaries, so each clear is flushed when its object dies at the end of
        // the statement.
        QSettings(key::kOrganisation, key::kApplication).clear();
        QSettings(QStringLiteral("Vozivadi"), QStringLiteral("Client_debug")).clear();
    }

    // Where the native format of QSettings puts its file on Unix: a folder named after the
    // organisation, then the application name with .conf.
    static QString storePath() { return configDir + QStringLiteral("/Tavrin/TavrinLumo.conf"); }

    static inline QString configDir;
};

// With no keys stored, readAll falls back on what the model already holds, so most of these
// expectations test the member initialisers of SettingsModel.
TEST_F(AppSettingsTest, EmptyStoreGivesBuiltInDefaults)
{
    SettingsModel model;
    model.cameraEnabled = true; // read with a literal false default, whatever the model held
    AppSettings settings(model);
    settings.readAll();

    EXPECT_FALSE(settings.everLaunched());
    EXPECT_EQ(model.adultProfile, ModeProfile::adultDefaults());
    EXPECT_EQ(model.childProfile, ModeProfile::childDefaults());
    EXPECT_EQ(model.active, ModeProfile::childDefaults()); // adultMode defaults to false
    EXPECT_FALSE(model.cameraEnabled);
    EXPECT_FALSE(model.adultMode);
    EXPECT_TRUE(model.autoUpdateEnabled);
    EXPECT_TRUE(model.autoStartEnabled);
    EXPECT_FALSE(model.autoUploadEnabled);
    EXPECT_TRUE(model.experienceImproveEnabled);
    EXPECT_TRUE(model.snoozeUnplugin);
    EXPECT_TRUE(model.snoozeExMonitor);
    EXPECT_TRUE(model.pauseForOtherCameraUse);
    EXPECT_FALSE(model.MoreScreenStatus);
    EXPECT_FALSE(model.MoreScreenStatusEverSet);
    EXPECT_TRUE(model.canCloseHintShow && model.canAutoRunHintShow && model.canPowerUnPluginHintShow &&
                model.canExMonitorConnectHintShow);
    EXPECT_TRUE(model.restPopAllowedToday && model.distancePopAllowedToday && model.posturePopAllowedToday &&
                model.attentionPopAllowedToday);

    // Literal numbers from here on: the comparisons with adultDefaults() and childDefaults() above
    // would pass whatever values those functions returned.
    const ModeProfile adult = ModeProfile::adultDefaults();
    EXPECT_EQ(adult.workTimeDuration, 60);
    EXPECT_EQ(adult.distanceThreshold, 35);
    EXPECT_EQ(adult.postureLevel, 20);
    EXPECT_EQ(adult.attentionLevel, 15);
    EXPECT_FALSE(adult.attentionCalculateEnabled || adult.restVoiceEnabled || adult.restLockEnabled);
    const ModeProfile child = ModeProfile::childDefaults();
    EXPECT_EQ(child.workTimeDuration, 20);
    EXPECT_EQ(child.postureLevel, 10);
    EXPECT_EQ(child.attentionLevel, 8);
    EXPECT_TRUE(child.attentionCalculateEnabled && child.restVoiceEnabled && child.distanceVoiceEnabled);
    EXPECT_FALSE(child.restLockEnabled);
}

TEST_F(AppSettingsTest, WriteAllRoundTripsThroughTheNativeFile)
{
    // Every value set here differs from its default, so a key that was not written would come back
    // as the default and fail below.
    SettingsModel written;
    written.cameraEnabled = true;
    written.adultMode = true;
    written.autoStartEnabled = false;
    written.MoreScreenStatus = true;
    written.adultProfile.distanceThreshold = 45;
    written.adultProfile.restLockEnabled = true;
    written.childProfile.workTimeDuration = 120;
    written.childProfile.attentionVoiceEnabled = false;
    // The temporary ends with this statement and its QSettings member flushes the file, which the
    // raw read below depends on.
    AppSettings(written).writeAll();

    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Compared as raw text, because a changed key spelling would go unnoticed as long as reader
    // and writer agreed on it.
    EXPECT_TRUE(text.contains("distanceThreshold_Adult=45"));
    EXPECT_TRUE(text.contains("workTimeDuration_Child=120"));
    EXPECT_TRUE(text.contains("adultMode=true"));

    SettingsModel read;
    AppSettings settings(read);
    settings.readAll();
    EXPECT_EQ(read.adultProfile, written.adultProfile);
    EXPECT_EQ(read.childProfile, written.childProfile);
    // adultMode was stored as true, so the applyMode call that ends readAll has to pick the adult
    // profile, not the child one a new model starts with.
    EXPECT_EQ(read.active, written.adultProfile);
    EXPECT_TRUE(read.cameraEnabled);
    EXPECT_FALSE(read.autoStartEnabled);
    EXPECT_TRUE(read.MoreScreenStatus);
}

TEST_F(AppSettingsTest, SingleKeyWritesSurviveARestart)
{
    QSettings(key::kOrganisation, key::kApplication).setValue("experienceImproveEnabled", false);
    QSettings(key::kOrganisation, key::kApplication).setValue("everLaunched", true);
    QSettings(key::kOrganisation, key::kApplication).setValue("pauseForOtherCameraUse", false);
    SettingsModel model;
    AppSettings settings(model);
    settings.readAll();
    EXPECT_FALSE(model.experienceImproveEnabled);
    EXPECT_FALSE(model.pauseForOtherCameraUse);
    EXPECT_TRUE(settings.everLaunched());
}

TEST_F(AppSettingsTest, TodayMarkSilencesOnlyThatCalendarDay)
{
    // Only the distance kind gets a mark, so the other three flags have to stay true on all the
    // days tried.
    QSettings(key::kOrganisation, key::kApplication)
        .setValue(AppSettings::todayKey("distance"), QStringLiteral("3-7"));
    struct Case {
        QDate day;
        bool allowed;
    };
    // 8 March differs in the day and 7 April in the month, so both are allowed. 7 March 2027 is
    // silent again because the mark carries no year.
    const Case cases[] = {{QDate(2026, 3, 7), false},
                          {QDate(2026, 3, 8), true},
                          {QDate(2026, 4, 7), true},
                          {QDate(2027, 3, 7), false}};
    for (const Case& c : cases) {
        SettingsModel model;
        AppSettings(model).readTodayFlags(c.day);
        EXPECT_EQ(model.distancePopAllowedToday, c.allowed) << c.day.toString().toStdString();
        EXPECT_TRUE(model.restPopAllowedToday && model.posturePopAllowedToday &&
                    model.attentionPopAllowedToday);
    }
    EXPECT_EQ(AppSettings::todayMark(QDate(2026, 12, 14)), QStringLiteral("12-14"));
}

TEST_F(AppSettingsTest, ApplyModePicksStoredOrSnoozeProfileOfTheMode)
{
    SettingsModel model;
    // Four different thresholds, so the number found in active tells which profile was copied.
    model.adultProfile.distanceThreshold = 30;
    model.childProfile.distanceThreshold = 40;
    model.adultSnoozeProfile.distanceThreshold = 45;
    model.childSnoozeProfile.distanceThreshold = 50;
    model.adultSnoozeProfile.distanceCalculateEnabled = false;
    model.posturePopAllowedToday = false;
    struct Case {
        bool adult;
        bool snooze;
        int threshold;
        bool distanceOn;
    };
    // Distance is switched off in the adult snooze profile alone, so only the third case expects
    // the published switch to be false.
    for (const Case& c : {Case{true, false, 30, true}, Case{false, false, 40, true},
                          Case{true, true, 45, false}, Case{false, true, 50, true}}) {
        // One model serves all the cases, so each pass also shows that applyMode replaces what the
        // previous one left in active.
        model.adultMode = c.adult;
        model.snoozeActive = c.snooze;
        AppSettings(model).applyMode();
        EXPECT_EQ(model.active.distanceThreshold, c.threshold);
        EXPECT_EQ(model.active, model.currentModeProfile());
        EXPECT_FALSE(model.posturePopAllowedToday); // applyMode leaves the today flags alone
        // The capture thread sees the new mode from its next frame.
        EXPECT_EQ(model.analysisSwitches().distance, c.distanceOn);
        EXPECT_EQ(model.analysisSwitches().adultMode, c.adult);
    }
}

TEST_F(AppSettingsTest, SnoozeEditsAreNotPersisted)
{
    SettingsModel model;
    model.snoozeActive = true;
    AppSettings(model).applyMode();
    model.active.distanceThreshold = 50;
    // adultMode is false and a snooze is on, so this edits childSnoozeProfile.
    model.currentModeProfile().distanceThreshold = 50;
    AppSettings(model).writeAll();

    SettingsModel reread;
    AppSettings(reread).readAll();
    // 35 is the child default: writeAll saved childProfile, which neither edit touched.
    EXPECT_EQ(reread.childProfile.distanceThreshold, 35);
}

TEST_F(AppSettingsTest, HeadWidthFactorIsKeptPerModeAndResetRemovesIt)
{
    SettingsModel model;
    model.adultMode = true;
    model.headWidthFactorAdult = 1.12f;
    AppSettings(model).writeHeadWidthFactor();
    model.adultMode = false;
    model.headWidthFactorChild = 0.9f;
    AppSettings(model).writeHeadWidthFactor();

    SettingsModel restarted;
    AppSettings(restarted).readAll();
    EXPECT_FLOAT_EQ(restarted.headWidthFactorAdult, 1.12f);
    EXPECT_FLOAT_EQ(restarted.headWidthFactorChild, 0.9f);
    EXPECT_FLOAT_EQ(restarted.analysisSwitches().headWidthFactor, 0.9f); // student mode is active

    model.headWidthFactorChild = 1.0f;
    AppSettings(model).writeHeadWidthFactor();
    EXPECT_FALSE(QSettings(key::kOrganisation, key::kApplication)
                     .contains(SettingsStore::name(Key::HeadWidthFactorChild)));
    EXPECT_TRUE(QSettings(key::kOrganisation, key::kApplication)
                    .contains(SettingsStore::name(Key::HeadWidthFactorAdult)));
}

TEST_F(AppSettingsTest, ImplausibleHeadWidthFactorsReadAsTheBuiltInWidth)
{
    for (const char* stored : {"0", "-1", "3.5", "nan", "wide"}) {
        QSettings(key::kOrganisation, key::kApplication)
            .setValue(SettingsStore::name(Key::HeadWidthFactorAdult), stored);
        SettingsModel model;
        AppSettings(model).readAll();
        EXPECT_FLOAT_EQ(model.headWidthFactorAdult, 1.0f) << stored;
    }
}

TEST_F(AppSettingsTest, ScaleFactorLivesInItsOwnStore)
{
    // SetUp cleared this store, so the default argument of read() comes back.
    EXPECT_EQ(ScaleFactorStore::read(), QStringLiteral("1"));
    ScaleFactorStore::write(QStringLiteral("2"));
    EXPECT_EQ(ScaleFactorStore::read(), QStringLiteral("2"));
    EXPECT_FALSE(QSettings(key::kOrganisation, key::kApplication).contains("QT_SCALE_FACTOR"));
}

} // namespace

} // namespace settings
