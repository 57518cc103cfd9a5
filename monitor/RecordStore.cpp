#include "RecordStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace monitor {

namespace {

const char kBackupName[] = "record_backup.json";
const char kMarkerKey[] = "writeDone";
const char kMarkerValue[] = "true";
const int kDaysKept = 30;

enum class ReadResult { Read, Missing, Unreadable };

// Tells a file that is not there from one that is there but cannot be read (no descriptor left,
// a directory in its place, an I/O error): only the first may be replaced.
ReadResult readWhole(const QString& path, QByteArray& out)
{
    out.clear();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        else
            out.append(buffer, static_cast<int>(n));
    }
    ::close(fd);
    return ok ? ReadResult::Read : ReadResult::Unreadable;
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Replaces the file's contents and returns only once they are on the disk,
// so a later step may rely on them surviving a power loss.
bool writeDurably(const QString& path, const QByteArray& data)
{
    // Health data: for the user alone, also when an older file was more open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

// Makes creations, renames and removals in the directory durable.
bool syncDirectory(const QString& filePath)
{
    const QString dir = QFileInfo(filePath).absolutePath();
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool removeIfPresent(const QString& path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

} // namespace

RecordStore::RecordStore(TodaySource today) : m_today(std::move(today)) {}

QString RecordStore::backupPathFor(const QString& path)
{
    return QFileInfo(path).absolutePath() + QLatin1Char('/') + QLatin1String(kBackupName);
}

QString RecordStore::dataDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return {};
    return dir;
}

QString RecordStore::defaultPath()
{
    const QString dir = dataDirectory();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/record.json");
}

bool RecordStore::load(const QString& path)
{
    if (path.isEmpty()) {
        m_records.clear();
        return false;
    }
    const ParseResult main = parse(path, true);
    if (main == ParseResult::Loaded)
        return true;

    const QString backupPath = backupPathFor(path);
    const bool ok = parse(backupPath, false) == ParseResult::Loaded;
    // A main file that could not be read may be complete: it stays, and so does the backup.
    if (main == ParseResult::Unreadable)
        return ok;

    // The backup takes the main file's place whatever it held; renaming over the
    // main file keeps one of the two on disk at every moment.
    if (QFileInfo::exists(backupPath)) {
        if (::rename(QFile::encodeName(backupPath).constData(), QFile::encodeName(path).constData()) != 0)
            qWarning("cannot put %s in place of %s: %s", qPrintable(backupPath), qPrintable(path),
                     std::strerror(errno));
    } else if (QFileInfo(path).size() == 0) {
        removeIfPresent(path);
    } else {
        keepAside(path);
    }
    syncDirectory(path);
    return ok;
}

QString RecordStore::keepAside(const QString& path) const
{
    // With no backup this is no save cut short but a file damaged on disk: it may still hold
    // weeks of days someone can recover, so it moves aside instead of away.
    const QString base = path + QLatin1String(".damaged-") + m_today().toString(Qt::ISODate);
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = base + QLatin1Char('-') + QString::number(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        qWarning("cannot move the damaged %s aside: %s", qPrintable(path), std::strerror(errno));
        return {};
    }
    qWarning("%s could not be read and was kept as %s", qPrintable(path), qPrintable(aside));
    return aside;
}

RecordStore::ParseResult RecordStore::parse(const QString& file, bool checkMarker)
{
    m_records.clear();

    QByteArray data;
    switch (readWhole(file, data)) {
    case ReadResult::Read:
        break;
    case ReadResult::Missing:
        return ParseResult::Missing;
    case ReadResult::Unreadable:
        return ParseResult::Unreadable;
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return ParseResult::Incomplete;

    const QJsonObject top = document.object();
    if (checkMarker && top.value(QLatin1String(kMarkerKey)).toString() != QLatin1String(kMarkerValue))
        return ParseResult::Incomplete;

    for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
        const QDate date = DayRecord::dateFromKey(it.key());
        // The marker and any other key that is not a day are no records.
        if (!date.isValid())
            continue;
        m_records.insert(date, DayRecord::fromJson(date, it.value().toObject()));
    }
    return ParseResult::Loaded;
}

bool RecordStore::save(const QString& path, const DayRecord& today)
{
    if (path.isEmpty() || !today.date.isValid())
        return false;
    const QString backupPath = backupPathFor(path);

    if (QFileInfo::exists(path)) {
        RecordStore probe;
        const ParseResult current = probe.parse(path, true);
        // A file that cannot be read now may still hold the user's history: leave it alone.
        if (current == ParseResult::Unreadable)
            return false;
        // A backup left by a failed save is the last complete file; an incomplete
        // main file must not replace it.
        const bool keepBackup = QFileInfo::exists(backupPath) && current != ParseResult::Loaded;
        if (!keepBackup) {
            QByteArray previous;
            if (!removeIfPresent(backupPath) || readWhole(path, previous) != ReadResult::Read ||
                !writeDurably(backupPath, previous) || !syncDirectory(backupPath))
                return false; // the main file is untouched
        }
    }

    QJsonObject top;
    for (int i = kDaysKept; i >= 1; --i) {
        const auto it = m_records.constFind(today.date.addDays(-i));
        if (it != m_records.constEnd())
            top.insert(DayRecord::dateKey(it->date), it->toJson());
    }
    top.insert(DayRecord::dateKey(today.date), today.toJson());
    top.insert(QLatin1String(kMarkerKey), QLatin1String(kMarkerValue));

    if (!writeDurably(path, QJsonDocument(top).toJson()))
        return false; // the backup stays for the next load

    removeIfPresent(backupPath);
    syncDirectory(path);
    return true;
}

bool RecordStore::get(const QDate& date, DayRecord& out) const
{
    const auto it = m_records.constFind(date);
    if (it == m_records.constEnd())
        return false;
    out = *it;
    return true;
}

DayRecord& RecordStore::recordFor(const QDate& date)
{
    auto it = m_records.find(date);
    if (it == m_records.end()) {
        DayRecord fresh;
        fresh.date = date;
        it = m_records.insert(date, fresh);
    }
    return *it;
}

QList<DayRecord> RecordStore::days(int from, int to) const
{
    const QDate today = m_today();
    QList<DayRecord> list;
    for (int offset = from; offset > to; --offset) {
        const QDate day = today.addDays(-offset);
        DayRecord record;
        if (!get(day, record)) {
            record.date = day;
            record.workTime = 0;
        }
        list.append(record);
    }
    return list;
}

} // namespace monitor
