/*
 * Converts a day's counters to and from JSON by walking one table that pairs each file key with a
 * pointer to its member. Equality walks the same table, so a counter added to the struct but not
 * to the table would be neither saved, restored nor compared. The date stays outside the table: it
 * is compared on its own and supplied by the caller on reading.
 */
#include "DayRecord.h"

#include <QJsonValue>

namespace monitor {

namespace {

const char kDatePattern[] = "yyyy-M-d";

// The one table of file keys, so that writing and reading cannot drift apart.
struct Field {
    const char* key;
    int32_t DayRecord::*member;
};

const Field kFields[] = {
    {"workTime", &DayRecord::workTime},
    {"distanceGoodTime", &DayRecord::distanceGoodTime},
    {"distanceBadTime", &DayRecord::distanceBadTime},
    {"postureGoodTime", &DayRecord::postureGoodTime},
    {"postureBadTime", &DayRecord::postureBadTime},
    {"postureBadBodyLeftTime", &DayRecord::postureBadBodyLeftTime},
    {"postureBadBodyRightTime", &DayRecord::postureBadBodyRightTime},
    {"postureBadHeadLeftTime", &DayRecord::postureBadHeadLeftTime},
    {"postureBadHeadRightTime", &DayRecord::postureBadHeadRightTime},
    {"randomDistanceScore", &DayRecord::randomDistanceScore},
    {"randomPostureScore", &DayRecord::randomPostureScore},
};

} // namespace

bool DayRecord::operator==(const DayRecord& other) const
{
    if (date != other.date)
        return false;
    for (const Field& field : kFields) {
        if (this->*field.member != other.*field.member)
            return false;
    }
    return true;
}

QJsonObject DayRecord::toJson() const
{
    QJsonObject object;
    for (const Field& field : kFields)
        object.insert(QLatin1String(field.key), this->*field.member);
    return object;
}

DayRecord DayRecord::fromJson(const QDate& date, const QJsonObject& object)
{
    DayRecord record;
    record.date = date;
    // A key absent from the object gives 0, not the -1 a new record starts with, while a stored -1
    // comes back as -1.
    for (const Field& field : kFields)
        record.*field.member = object.value(QLatin1String(field.key)).toInt(0);
    return record;
}

QString DayRecord::dateKey(const QDate& date)
{
    return date.toString(QLatin1String(kDatePattern));
}

QDate DayRecord::dateFromKey(const QString& key)
{
    // Text that does not fit the pattern yields an invalid QDate, which callers can detect with
    // isValid().
    return QDate::fromString(key, QLatin1String(kDatePattern));
}

} // namespace monitor
