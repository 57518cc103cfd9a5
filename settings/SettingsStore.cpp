#include "SettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QMetaType>
#include <QtGlobal>

#include <climits>
#include <iterator>

namespace settings {

namespace {

enum class Type { Bool, Int, String, Date, Real };

// One stored value: its name as the file holds it, its form and, for numbers, the range a
// reader accepts.
struct Entry {
    const char* name;
    Type type;
    int min = INT_MIN;
    int max = INT_MAX;
    double realMin = 0.0;
    double realMax = 0.0;
};

constexpr const char* kOrganisationName = "Tavrin";
constexpr const char* kApplicationName = "TavrinLumo";

// Indexed by Key; the spellings are what existing stores hold ("Diabled" included).
const Entry kKeys[] = {
    {"everLaunched", Type::Bool},
    {"firstDay", Type::Date},
    {"cameraEnabled", Type::Bool},
    {"adultMode", Type::Bool},
    {"autoUpdateEnabled", Type::Bool},
    {"autoStartEnabled", Type::Bool},
    {"autoUploadEnabled", Type::Bool},
    {"experienceImproveEnabled", Type::Bool},
    {"snoozeUnplugin", Type::Bool},
    {"snoozeExMonitor", Type::Bool},
    {"pauseForOtherCameraUse", Type::Bool},
    {"MoreScreenStatus", Type::Bool},
    {"MoreScreenStatusEverSet", Type::Bool},
    {"canCloseHintShow", Type::Bool},
    {"canAutoRunHintShow", Type::Bool},
    {"canPowerUnPluginHintShow", Type::Bool},
    {"canExMonitorConnectHintShow", Type::Bool},
    {"restPopTodayDiabled", Type::String},
    {"distancePopTodayDiabled", Type::String},
    {"posturePopTodayDiabled", Type::String},
    {"attentionPopTodayDiabled", Type::String},
    {"cameraCapturePeriod", Type::Int, 1000, 3600000},
    {"config/AttentionVer", Type::Int},
    {"config/DistanceVer", Type::Int},
    {"config/PostureVer", Type::Int},
    {"config/TimeVer", Type::Int},
    {"config/Version", Type::String},
    {"privacyPolicyUrl", Type::String},
    {"usageCertSerial", Type::String},
    {"usageAppId", Type::String},
    {"updateServiceUrl", Type::String},
    {"updateCaBundle", Type::String},
    {"updateMaxPackageBytes", Type::Int, 1, INT_MAX},
    {"admin/skipFirstRun", Type::Bool},
    {"headWidthFactor_Adult", Type::Real, 0, 0, 0.6, 1.6},
    {"headWidthFactor_Child", Type::Real, 0, 0, 0.6, 1.6},
    {"interfaceLanguage", Type::Int, 0, 2},
};

// Indexed by ProfileKey: the stems of the per-mode keys.
const Entry kProfileKeys[] = {
    {"workTimeDuration", Type::Int, 1, 24 * 60},
    {"distanceThreshold", Type::Int, 10, 200},
    {"restCalculateEnabled", Type::Bool},
    {"restPopEnabled", Type::Bool},
    {"restVoiceEnabled", Type::Bool},
    {"restLockEnabled", Type::Bool},
    {"distanceCalculateEnabled", Type::Bool},
    {"distancePopEnabled", Type::Bool},
    {"distanceVoiceEnabled", Type::Bool},
    {"postureCalculateEnabled", Type::Bool},
    {"posturePopEnabled", Type::Bool},
    {"postureVoiceEnabled", Type::Bool},
    {"postureLevel", Type::Int, 1, 3600},
    {"attentionCalculateEnabled", Type::Bool},
    {"attentionPopEnabled", Type::Bool},
    {"attentionVoiceEnabled", Type::Bool},
    {"attentionLevel", Type::Int, 1, 3600},
};

static_assert(std::size(kKeys) == static_cast<std::size_t>(Key::Count));
static_assert(std::size(kProfileKeys) == static_cast<std::size_t>(ProfileKey::Count));

const Entry& entry(int row, bool profile)
{
    return profile ? kProfileKeys[row] : kKeys[row];
}

// Where QSettings looks for the system-wide file: XDG's first configuration directory.
QString systemDirectory()
{
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    const QString first = dirs.section(QLatin1Char(':'), 0, 0);
    return QDir::isAbsolutePath(first) ? first : QStringLiteral("/etc/xdg");
}

const char* typeName(Type type)
{
    switch (type) {
    case Type::Bool:
        return "a bool";
    case Type::Int:
        return "a number";
    case Type::String:
        return "a text";
    case Type::Date:
        return "a date";
    case Type::Real:
        return "a real number";
    }
    return "?";
}

// The stored value in its key's form, or an invalid variant when it has another form or range.
QVariant inForm(const QVariant& value, const Entry& e)
{
    switch (e.type) {
    case Type::Bool: {
        if (value.userType() == QMetaType::Bool)
            return value;
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
        return {};
    }
    case Type::Int: {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        if (!ok || number < e.min || number > e.max)
            return {};
        return number;
    }
    case Type::String:
        return value.canConvert<QString>() ? QVariant(value.toString()) : QVariant();
    case Type::Date: {
        const QDate date = value.toDate();
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case Type::Real: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        // The negated test also refuses NaN.
        if (!ok || !(number >= e.realMin && number <= e.realMax))
            return {};
        return number;
    }
    }
    return {};
}

QSettings::Format openFormat()
{
    // Before the store opens: the system-wide file may have moved with the environment.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemDirectory());
    return QSettings::NativeFormat;
}

} // namespace

SettingsStore::SettingsStore()
    : m_settings(openFormat(), QSettings::UserScope, QLatin1String(kOrganisationName),
                 QLatin1String(kApplicationName))
{
}

const char* SettingsStore::organisation()
{
    return kOrganisationName;
}

const char* SettingsStore::application()
{
    return kApplicationName;
}

QString SettingsStore::name(Key key)
{
    return QLatin1String(kKeys[static_cast<int>(key)].name);
}

QString SettingsStore::name(ProfileKey key, Mode mode)
{
    return QLatin1String(kProfileKeys[static_cast<int>(key)].name) +
           (mode == Mode::Adult ? QLatin1String("_Adult") : QLatin1String("_Child"));
}

QVariant SettingsStore::checked(const QString& name, int row, const QVariant& fallback, bool profile) const
{
    const QVariant stored = m_settings.value(name);
    if (!stored.isValid())
        return fallback;
    const Entry& e = entry(row, profile);
    const QVariant value = inForm(stored, e);
    if (value.isValid())
        return value;
    qWarning("settings: %s=%s is not %s in its range; using %s", qPrintable(name),
             qPrintable(stored.toString()), typeName(e.type), qPrintable(fallback.toString()));
    return fallback;
}

void SettingsStore::store(const QString& name, int row, const QVariant& value, bool profile)
{
    const Entry& e = entry(row, profile);
    if (!inForm(value, e).isValid() || (e.type == Type::Bool) != (value.userType() == QMetaType::Bool)) {
        qWarning("settings: refused to store %s=%s: not %s in its range", qPrintable(name),
                 qPrintable(value.toString()), typeName(e.type));
        Q_ASSERT(false);
        return;
    }
    m_settings.setValue(name, value);
}

bool SettingsStore::readBool(Key key, bool fallback) const
{
    return checked(name(key), static_cast<int>(key), fallback, false).toBool();
}

int SettingsStore::readInt(Key key, int fallback) const
{
    return checked(name(key), static_cast<int>(key), fallback, false).toInt();
}

QString SettingsStore::readString(Key key, const QString& fallback) const
{
    return checked(name(key), static_cast<int>(key), fallback, false).toString();
}

QDate SettingsStore::readDate(Key key, const QDate& fallback) const
{
    return checked(name(key), static_cast<int>(key), fallback, false).toDate();
}

double SettingsStore::readDouble(Key key, double fallback) const
{
    return checked(name(key), static_cast<int>(key), fallback, false).toDouble();
}

bool SettingsStore::readBool(ProfileKey key, Mode mode, bool fallback) const
{
    return checked(name(key, mode), static_cast<int>(key), fallback, true).toBool();
}

int SettingsStore::readInt(ProfileKey key, Mode mode, int fallback) const
{
    return checked(name(key, mode), static_cast<int>(key), fallback, true).toInt();
}

void SettingsStore::write(Key key, bool value)
{
    store(name(key), static_cast<int>(key), value, false);
}

void SettingsStore::write(Key key, int value)
{
    store(name(key), static_cast<int>(key), value, false);
}

void SettingsStore::write(Key key, const QString& value)
{
    store(name(key), static_cast<int>(key), value, false);
}

void SettingsStore::write(Key key, const QDate& value)
{
    store(name(key), static_cast<int>(key), value, false);
}

void SettingsStore::write(Key key, double value)
{
    store(name(key), static_cast<int>(key), value, false);
}

void SettingsStore::write(ProfileKey key, Mode mode, bool value)
{
    store(name(key, mode), static_cast<int>(key), value, true);
}

void SettingsStore::write(ProfileKey key, Mode mode, int value)
{
    store(name(key, mode), static_cast<int>(key), value, true);
}

bool SettingsStore::contains(Key key) const
{
    return m_settings.contains(name(key));
}

void SettingsStore::remove(Key key)
{
    m_settings.remove(name(key));
}

bool SettingsStore::firstRunDone() const
{
    return readBool(Key::EverLaunched, false) || readBool(Key::AdminSkipFirstRun, false);
}

bool SettingsStore::firstRunSkipped() const
{
    return !readBool(Key::EverLaunched, false) && readBool(Key::AdminSkipFirstRun, false);
}

Key SettingsStore::todayKey(const QString& kind)
{
    if (kind == QLatin1String("distance"))
        return Key::DistancePopTodayDisabled;
    if (kind == QLatin1String("posture"))
        return Key::PosturePopTodayDisabled;
    if (kind == QLatin1String("attention"))
        return Key::AttentionPopTodayDisabled;
    return Key::RestPopTodayDisabled;
}

QString ScaleFactorStore::read(const QString& fallback)
{
    const QSettings store(QStringLiteral("Vozivadi"), QStringLiteral("Client_debug"));
    return store.value(QStringLiteral("QT_SCALE_FACTOR"), fallback).toString();
}

void ScaleFactorStore::write(const QString& factor)
{
    QSettings store(QStringLiteral("Vozivadi"), QStringLiteral("Client_debug"));
    store.setValue(QStringLiteral("QT_SCALE_FACTOR"), factor);
}

} // namespace settings
