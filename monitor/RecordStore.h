#pragma once

#include "DayRecord.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace monitor {

// The day records behind "record.json": today and the 30 days before it.
// A save first leaves a durable copy of the previous file in "record_backup.json",
// so a save cut short at any point falls back to the last complete file.
class RecordStore {
public:
    using TodaySource = std::function<QDate()>;

    explicit RecordStore(TodaySource today = &QDate::currentDate);

    // Fills the map from the file, or from the backup when the file is not complete. A file
    // that exists but cannot be read is never deleted or replaced; one that does not parse and
    // has no backup is renamed "<file>.damaged-<today>" (with "-2", "-3", ... when taken).
    bool load(const QString& path);
    // Writes the stored days within 30 days before today.date, then today itself.
    // The map is not changed: past days stay as loaded until the next load.
    bool save(const QString& path, const DayRecord& today);

    bool get(const QDate& date, DayRecord& out) const;
    // The day's record, inserted with every field -1 when missing.
    DayRecord& recordFor(const QDate& date);
    // One record per day from today - from to today - to - 1, oldest first. A day
    // without a record gets workTime 0 and every other field -1.
    QList<DayRecord> days(int from, int to) const;

    const QMap<QDate, DayRecord>& records() const { return m_records; }

    static QString backupPathFor(const QString& path);
    // The program's writable configuration directory, created when missing; empty when it
    // cannot be made, so nothing is written to a surprising place.
    static QString dataDirectory();
    // "record.json" in the data directory.
    static QString defaultPath();

private:
    enum class ParseResult { Loaded, Missing, Unreadable, Incomplete };
    ParseResult parse(const QString& file, bool checkMarker);
    QString keepAside(const QString& path) const;

    QMap<QDate, DayRecord> m_records;
    TodaySource m_today;
};

} // namespace monitor
