#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <cstdint>

namespace monitor {

// One day's counters as kept in the record file. -1 marks a value never recorded.
struct DayRecord {
    QDate date;
    int32_t workTime = -1;         // minutes
    int32_t distanceGoodTime = -1; // seconds from here on
    int32_t distanceBadTime = -1;
    int32_t postureGoodTime = -1;
    int32_t postureBadTime = -1;
    int32_t postureBadBodyLeftTime = -1;
    int32_t postureBadBodyRightTime = -1;
    int32_t postureBadHeadLeftTime = -1;
    int32_t postureBadHeadRightTime = -1;
    int32_t randomDistanceScore = -1; // 80..89
    int32_t randomPostureScore = -1;

    bool operator==(const DayRecord& other) const;
    bool operator!=(const DayRecord& other) const { return !(*this == other); }

    // The eleven counters under their file keys; the date is the key of the enclosing object.
    QJsonObject toJson() const;
    // Members that are missing or not integers read as 0.
    static DayRecord fromJson(const QDate& date, const QJsonObject& object);

    // Dates are written without leading zeros, e.g. 2020-3-7.
    static QString dateKey(const QDate& date);
    static QDate dateFromKey(const QString& key);
};

} // namespace monitor
