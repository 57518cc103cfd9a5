#include "SettingsStore.h"

#include "AppSettings.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace settings {

namespace {

// The user's store in one private directory for the process (Qt resolves it once); the
// system-wide directory comes from XDG_CONFIG_DIRS at each opening, so each test has its own.
class SettingsStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_system.isValid());
        qputenv("XDG_CONFIG_DIRS", m_system.path().toUtf8());
        userFile().clear();
    }

    void TearDown() override
    {
        userFile().clear();
        qunsetenv("XDG_CONFIG_DIRS");
    }

    static QSettings userFile() { return QSettings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo")); }
    QSettings systemFile() const
    {
        return QSettings(m_system.path() + QStringLiteral("/Tavrin/TavrinLumo.conf"), QSettings::IniFormat);
    }

    QTemporaryDir m_system;
};

// Every per-mode key as the file spells it, and where readAll puts it.
struct ProfileCase {
    ProfileKey key;
    const char* stem;
    int ModeProfile::*number;
    bool ModeProfile::*flag;
};

const ProfileCase kProfileCases[] = {
    {ProfileKey::WorkTimeDuration, "workTimeDuration", &ModeProfile::workTimeDuration, nullptr},
    {ProfileKey::DistanceThreshold, "distanceThreshold", &ModeProfile::distanceThreshold, nullptr},
    {ProfileKey::RestCalculateEnabled, "restCalculateEnabled", nullptr, &ModeProfile::restCalculateEnabled},
    {ProfileKey::RestPopEnabled, "restPopEnabled", nullptr, &ModeProfile::restPopEnabled},
    {ProfileKey::RestVoiceEnabled, "restVoiceEnabled", nullptr, &ModeProfile::restVoiceEnabled},
    {ProfileKey::RestLockEnabled, "restLockEnabled", nullptr, &ModeProfile::restLockEnabled},
    {ProfileKey::DistanceCalculateEnabled, "distanceCalculateEnabled", nullptr,
     &ModeProfile::distanceCalculateEnabled},
    {ProfileKey::DistancePopEnabled, "distancePopEnabled", nullptr, &ModeProfile::distancePopEnabled},
    {ProfileKey::DistanceVoiceEnabled, "distanceVoiceEnabled", nullptr, &ModeProfile::distanceVoiceEnabled},
    {ProfileKey::PostureCalculateEnabled, "postureCalculateEnabled", nullptr,
     &ModeProfile::postureCalculateEnabled},
    {ProfileKey::PosturePopEnabled, "posturePopEnabled", nullptr, &ModeProfile::posturePopEnabled},
    {ProfileKey::PostureVoiceEnabled, "postureVoiceEnabled", nullptr, &ModeProfile::postureVoiceEnabled},
    {ProfileKey::PostureLevel, "postureLevel", &ModeProfile::postureLevel, nullptr},
    {ProfileKey::AttentionCalculateEnabled, "attentionCalculateEnabled", nullptr,
     &ModeProfile::attentionCalculateEnabled},
    {ProfileKey::AttentionPopEnabled, "attentionPopEnabled", nullptr, &ModeProfile::attentionPopEnabled},
    {ProfileKey::AttentionVoiceEnabled, "attentionVoiceEnabled", nullptr,
     &ModeProfile::attentionVoiceEnabled},
    {ProfileKey::AttentionLevel, "attentionLevel", &ModeProfile::attentionLevel, nullptr},
};

// The general keys readAll reads, as the file spells them.
struct FlagCase {
    Key key;
    const char* name;
    bool SettingsModel::*flag;
};

const FlagCase kFlagCases[] = {
    {Key::CameraEnabled, "cameraEnabled", &SettingsModel::cameraEnabled},
    {Key::AdultMode, "adultMode", &SettingsModel::adultMode},
    {Key::AutoUpdateEnabled, "autoUpdateEnabled", &SettingsModel::autoUpdateEnabled},
    {Key::AutoStartEnabled, "autoStartEnabled", &SettingsModel::autoStartEnabled},
    {Key::AutoUploadEnabled, "autoUploadEnabled", &SettingsModel::autoUploadEnabled},
    {Key::ExperienceImproveEnabled, "experienceImproveEnabled", &SettingsModel::experienceImproveEnabled},
    {Key::SnoozeUnplugin, "snoozeUnplugin", &SettingsModel::snoozeUnplugin},
    {Key::SnoozeExMonitor, "snoozeExMonitor", &SettingsModel::snoozeExMonitor},
    {Key::PauseForOtherCameraUse, "pauseForOtherCameraUse", &SettingsModel::pauseForOtherCameraUse},
    {Key::MoreScreenStatus, "MoreScreenStatus", &SettingsModel::MoreScreenStatus},
    {Key::MoreScreenStatusEverSet, "MoreScreenStatusEverSet", &SettingsModel::MoreScreenStatusEverSet},
    {Key::CanCloseHintShow, "canCloseHintShow", &SettingsModel::canCloseHintShow},
    {Key::CanAutoRunHintShow, "canAutoRunHintShow", &SettingsModel::canAutoRunHintShow},
    {Key::CanPowerUnPluginHintShow, "canPowerUnPluginHintShow", &SettingsModel::canPowerUnPluginHintShow},
    {Key::CanExMonitorConnectHintShow, "canExMonitorConnectHintShow",
     &SettingsModel::canExMonitorConnectHintShow},
};

// The other keys, read back through the store.
struct OtherCase {
    Key key;
    const char* name;
    QVariant value;
};

const OtherCase kOtherCases[] = {
    {Key::EverLaunched, "everLaunched", true},
    {Key::FirstDay, "firstDay", QDate(2026, 3, 7)},
    {Key::RestPopTodayDisabled, "restPopTodayDiabled", QStringLiteral("3-7")},
    {Key::DistancePopTodayDisabled, "distancePopTodayDiabled", QStringLiteral("3-8")},
    {Key::PosturePopTodayDisabled, "posturePopTodayDiabled", QStringLiteral("3-9")},
    {Key::AttentionPopTodayDisabled, "attentionPopTodayDiabled", QStringLiteral("3-10")},
    {Key::CameraCapturePeriod, "cameraCapturePeriod", 30000},
    {Key::ConfigAttentionVer, "config/AttentionVer", 1},
    {Key::ConfigDistanceVer, "config/DistanceVer", 1},
    {Key::ConfigPostureVer, "config/PostureVer", 1},
    {Key::ConfigTimeVer, "config/TimeVer", 1},
    {Key::ConfigVersion, "config/Version", QStringLiteral("1.0.40")},
    {Key::PrivacyPolicyUrl, "privacyPolicyUrl", QStringLiteral("https://example.org/privacy")},
    {Key::UsageCertSerial, "usageCertSerial", QStringLiteral("abc")},
    {Key::UsageAppId, "usageAppId", QStringLiteral("APP")},
    {Key::UpdateServiceUrl, "updateServiceUrl", QStringLiteral("https://127.0.0.1:8443")},
    {Key::UpdateCaBundle, "updateCaBundle", QStringLiteral("/tmp/ca.pem")},
    {Key::UpdateMaxPackageBytes, "updateMaxPackageBytes", 64 << 20},
    {Key::AdminSkipFirstRun, "admin/skipFirstRun", true},
    {Key::HeadWidthFactorAdult, "headWidthFactor_Adult", 1.125},
    {Key::HeadWidthFactorChild, "headWidthFactor_Child", 0.875},
    {Key::InterfaceLanguage, "interfaceLanguage", 2},
};

void writeVariant(SettingsStore& store, Key key, const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        store.write(key, value.toBool());
        break;
    case QMetaType::Int:
        store.write(key, value.toInt());
        break;
    case QMetaType::QDate:
        store.write(key, value.toDate());
        break;
    case QMetaType::Double:
        store.write(key, value.toDouble());
        break;
    default:
        store.write(key, value.toString());
    }
}

QVariant readVariant(const SettingsStore& store, Key key, const QVariant& like)
{
    switch (like.userType()) {
    case QMetaType::Bool:
        return store.readBool(key, !like.toBool());
    case QMetaType::Int:
        return store.readInt(key, -1);
    case QMetaType::QDate:
        return store.readDate(key, QDate());
    case QMetaType::Double:
        return store.readDouble(key, 1.0);
    default:
        return store.readString(key);
    }
}

TEST_F(SettingsStoreTest, EveryProfileKeyRoundTripsUnderItsStoredNameInEachMode)
{
    for (const Mode mode : {Mode::Adult, Mode::Child}) {
        const bool adult = mode == Mode::Adult;
        const QString suffix = adult ? QStringLiteral("_Adult") : QStringLiteral("_Child");
        const ModeProfile defaults = adult ? ModeProfile::adultDefaults() : ModeProfile::childDefaults();
        for (const ProfileCase& c : kProfileCases) {
            SCOPED_TRACE(c.stem + suffix.toStdString());
            const QString stored = QLatin1String(c.stem) + suffix;
            userFile().clear();
            SettingsStore store;
            const QVariant value =
                c.number ? QVariant(defaults.*c.number + 7) : QVariant(!(defaults.*c.flag));
            if (c.number)
                store.write(c.key, mode, value.toInt());
            else
                store.write(c.key, mode, value.toBool());
            // The file keeps its names and value forms, so existing users' settings carry over.
            EXPECT_EQ(userFile().value(stored).toString(), value.toString());

            SettingsModel model;
            AppSettings(model).readAll();
            const ModeProfile& read = adult ? model.adultProfile : model.childProfile;
            const ModeProfile& other = adult ? model.childProfile : model.adultProfile;
            const ModeProfile otherDefaults =
                adult ? ModeProfile::childDefaults() : ModeProfile::adultDefaults();
            if (c.number)
                EXPECT_EQ(read.*c.number, value.toInt());
            else
                EXPECT_EQ(read.*c.flag, value.toBool());
            EXPECT_EQ(other, otherDefaults);
        }
    }
}

TEST_F(SettingsStoreTest, EveryGeneralKeyRoundTripsUnderItsStoredName)
{
    for (const FlagCase& c : kFlagCases) {
        SCOPED_TRACE(c.name);
        userFile().clear();
        const bool value = !(SettingsModel().*c.flag);
        SettingsStore().write(c.key, value);
        EXPECT_EQ(userFile().value(QLatin1String(c.name)).toBool(), value);
        SettingsModel model;
        AppSettings(model).readAll();
        EXPECT_EQ(model.*c.flag, value);
    }
    for (const OtherCase& c : kOtherCases) {
        SCOPED_TRACE(c.name);
        SettingsStore store;
        writeVariant(store, c.key, c.value);
        EXPECT_EQ(userFile().value(QLatin1String(c.name)), c.value);
        EXPECT_EQ(readVariant(SettingsStore(), c.key, c.value), c.value);
    }
}

TEST_F(SettingsStoreTest, NoTwoKeysShareAStoredName)
{
    QSet<QString> names;
    for (int k = 0; k < static_cast<int>(Key::Count); ++k)
        names.insert(SettingsStore::name(static_cast<Key>(k)));
    for (int k = 0; k < static_cast<int>(ProfileKey::Count); ++k)
        for (const Mode mode : {Mode::Adult, Mode::Child})
            names.insert(SettingsStore::name(static_cast<ProfileKey>(k), mode));
    EXPECT_EQ(names.size(), static_cast<int>(Key::Count) + 2 * static_cast<int>(ProfileKey::Count));
}

TEST_F(SettingsStoreTest, ValuesOfTheWrongFormOrOutOfRangeReadAsTheDefault)
{
    struct Case {
        const char* stored;
        QVariant value;
        int ModeProfile::*number;
        bool ModeProfile::*flag;
        bool adult;
        QVariant expected;
    };
    const Case cases[] = {
        {"postureLevel_Adult", -100, &ModeProfile::postureLevel, nullptr, true, 20},
        {"postureLevel_Child", 0, &ModeProfile::postureLevel, nullptr, false, 10},
        {"postureLevel_Child", 30, &ModeProfile::postureLevel, nullptr, false, 30},
        {"attentionLevel_Adult", QStringLiteral("soon"), &ModeProfile::attentionLevel, nullptr, true, 15},
        {"attentionLevel_Adult", 99999, &ModeProfile::attentionLevel, nullptr, true, 15},
        {"workTimeDuration_Child", -5, &ModeProfile::workTimeDuration, nullptr, false, 20},
        {"workTimeDuration_Adult", 45, &ModeProfile::workTimeDuration, nullptr, true, 45},
        {"distanceThreshold_Adult", 5000, &ModeProfile::distanceThreshold, nullptr, true, 35},
        {"distanceThreshold_Child", QStringLiteral("12.5"), &ModeProfile::distanceThreshold, nullptr, false,
         35},
        {"restVoiceEnabled_Child", QStringLiteral("maybe"), nullptr, &ModeProfile::restVoiceEnabled, false,
         true},
        {"restLockEnabled_Adult", QStringLiteral("true"), nullptr, &ModeProfile::restLockEnabled, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + "=" + c.value.toString().toStdString());
        userFile().clear();
        userFile().setValue(QLatin1String(c.stored), c.value);
        SettingsModel model;
        AppSettings(model).readAll();
        const ModeProfile& read = c.adult ? model.adultProfile : model.childProfile;
        if (c.number)
            EXPECT_EQ(read.*c.number, c.expected.toInt());
        else
            EXPECT_EQ(read.*c.flag, c.expected.toBool());
    }
    userFile().setValue(QStringLiteral("firstDay"), QStringLiteral("yesterday"));
    EXPECT_EQ(SettingsStore().readDate(Key::FirstDay, QDate(2026, 1, 2)), QDate(2026, 1, 2));
}

TEST_F(SettingsStoreTest, MissingUserValuesComeFromTheSystemFileBeforeTheBuiltInDefault)
{
    struct Case {
        const char* stored;
        QVariant user;   // invalid: not in the user's file
        QVariant system; // invalid: not in the system file
        bool adult;
        int expected;
    };
    const Case cases[] = {
        {"distanceThreshold_Child", 40, 50, false, 40}, {"distanceThreshold_Child", {}, 50, false, 50},
        {"distanceThreshold_Child", {}, {}, false, 35}, {"distanceThreshold_Child", {}, -3, false, 35},
        {"postureLevel_Adult", {}, 30, true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        userFile().clear();
        systemFile().clear();
        if (c.user.isValid())
            userFile().setValue(QLatin1String(c.stored), c.user);
        if (c.system.isValid()) {
            QSettings system = systemFile();
            system.setValue(QLatin1String(c.stored), c.system);
        }
        SettingsModel model;
        AppSettings(model).readAll();
        const ModeProfile& read = c.adult ? model.adultProfile : model.childProfile;
        EXPECT_EQ(c.adult ? read.postureLevel : read.distanceThreshold, c.expected);
    }

    // Student mode and the first run left out for every account of the machine.
    systemFile().clear();
    {
        QSettings system = systemFile();
        system.setValue(QStringLiteral("adultMode"), false);
        system.setValue(QStringLiteral("admin/skipFirstRun"), true);
    }
    userFile().setValue(QStringLiteral("adultMode"), true);
    SettingsModel model;
    AppSettings settings(model);
    settings.readAll();
    EXPECT_TRUE(settings.everLaunched());
    EXPECT_TRUE(model.adultMode); // the user's own choice wins
    EXPECT_TRUE(SettingsStore().firstRunDone());
    systemFile().clear();
    EXPECT_FALSE(SettingsStore().firstRunDone());
}

} // namespace

} // namespace settings
