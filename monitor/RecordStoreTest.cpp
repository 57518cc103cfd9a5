/*
 * Runs the record file through saves, loads, damaged input, failing writes and killed processes,
 * and checks what is left on disk each time. Small helpers build records and complete files from
 * plain numbers, and a fixture gives each test its own temporary directory and a fixed today.
 * Tests that need a process limit or a sudden death fork: the child saves or loads on the shared
 * directory, and the parent judges the files after reaping it. The main and the backup file are
 * compared byte for byte where it matters which of them survived.
 */
#include "RecordStore.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <random>
#include <thread>
#include <unistd.h>

namespace monitor::test {

namespace {

// Seven days into March of a leap year, so the 30-day window crosses 29 February: 30 days before
// is 2024-2-6 and 31 days before is 2024-2-5. One-digit month and day also show that keys carry no
// padding.
const QDate kToday(2024, 3, 7);

// Every field derived from one number, so a record mixed from two saves is caught.
DayRecord recordOf(const QDate& date, int base)
{
    DayRecord r;
    r.date = date;
    r.workTime = base;
    r.distanceGoodTime = base + 1;
    r.distanceBadTime = base + 2;
    r.postureGoodTime = base + 3;
    r.postureBadTime = base + 4;
    r.postureBadBodyLeftTime = base + 5;
    r.postureBadBodyRightTime = base + 6;
    r.postureBadHeadLeftTime = base + 7;
    r.postureBadHeadRightTime = base + 8;
    // The scores stay within 80 to 89 for a base of 0 or more: base 7 gives 87 and 82.
    r.randomDistanceScore = 80 + base % 10;
    r.randomPostureScore = 89 - base % 10;
    return r;
}

// workTime is the base itself, so the record can be rebuilt from it and compared whole.
bool isConsistent(const DayRecord& r)
{
    return r == recordOf(r.date, r.workTime);
}

// Returns void because the ASSERT macros need it; a failure leaves this helper but not the calling
// test.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

// A missing file and an empty one both read as empty, so tests that must tell them apart also ask
// whether the file exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Permission bits without the file type, or -1 when stat fails, which equals no real mode.
int fileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

class RecordStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The fixed date reaches only days() and the name of a file kept aside; save() takes its date
    // from the record it is given.
    RecordStore makeStore() const
    {
        return RecordStore([] { return kToday; });
    }

    // A complete file as a save writes it, with one record per base at consecutive days before today.
    QByteArray completeFile(const QList<int>& bases) const
    {
        // For bases {1, 2} the file holds base 1 on 2024-3-6, base 2 on 2024-3-5 and base 500 on
        // today.
        RecordStore store = makeStore();
        for (int i = 0; i < bases.size(); ++i)
            store.recordFor(kToday.addDays(-1 - i)) = recordOf(kToday.addDays(-1 - i), bases[i]);
        // A directory of its own, so building sample bytes never touches the files under test; it
        // goes away on return, after the bytes have been read.
        QTemporaryDir scratch;
        const QString path = scratch.filePath("record.json");
        EXPECT_TRUE(store.save(path, recordOf(kToday, 500)));
        return readFile(path);
    }

    // Must stay declared before the two paths: members are initialised in order of declaration,
    // and both paths are built from it.
    QTemporaryDir dir;
    const QString path = dir.filePath("record.json");
    const QString backupPath = dir.filePath("record_backup.json");
};

TEST_F(RecordStoreTest, SaveWritesTodayAndThirtyDaysBeforeInTheFileLayout)
{
    RecordStore store = makeStore();
    // Of these, offsets -38 to -31 are too old, -30 to -1 are written, 0 gives way to the record
    // passed to save, and 1 lies in the future.
    for (int i = -38; i <= 1; ++i) // 40 days, one of them tomorrow
        store.recordFor(kToday.addDays(i)) = recordOf(kToday.addDays(i), 100 + i);
    ASSERT_TRUE(store.save(path, recordOf(kToday, 7)));
    EXPECT_FALSE(QFileInfo::exists(backupPath));

    const QJsonObject top = QJsonDocument::fromJson(readFile(path)).object();
    ASSERT_EQ(top.size(), 31 + 1);
    // Compared as a JSON string: a boolean true would not match, and a load would not accept it
    // either.
    EXPECT_EQ(top.value("writeDone"), QJsonValue(QStringLiteral("true")));
    EXPECT_FALSE(top.contains("2024-3-8")) << "days after today are dropped";
    EXPECT_FALSE(top.contains("2024-2-5")) << "31 days before today is dropped";
    EXPECT_TRUE(top.contains("2024-2-6"));
    // The map's own record of today is ignored in favour of the one passed in.
    EXPECT_EQ(top.value("2024-3-7").toObject().value("workTime").toInt(), 7);

    // Exact bytes of one entry: indented, keys sorted, integers.
    const QByteArray text = readFile(path);
    // The keys come out sorted, so today is the last of the days and the marker, starting with a
    // letter, follows every date. That makes this text the exact end of the file. With base 7,
    // distanceGoodTime is 8 and postureBadHeadRightTime is 15.
    const QByteArray entry = "    \"2024-3-7\": {\n"
                             "        \"distanceBadTime\": 9,\n"
                             "        \"distanceGoodTime\": 8,\n"
                             "        \"postureBadBodyLeftTime\": 12,\n"
                             "        \"postureBadBodyRightTime\": 13,\n"
                             "        \"postureBadHeadLeftTime\": 14,\n"
                             "        \"postureBadHeadRightTime\": 15,\n"
                             "        \"postureBadTime\": 11,\n"
                             "        \"postureGoodTime\": 10,\n"
                             "        \"randomDistanceScore\": 87,\n"
                             "        \"randomPostureScore\": 82,\n"
                             "        \"workTime\": 7\n"
                             "    },\n"
                             "    \"writeDone\": \"true\"\n"
                             "}\n";
    EXPECT_TRUE(text.endsWith(entry)) << text.right(600).constData();

    // The map keeps what was loaded; a save adds nothing to it.
    EXPECT_EQ(store.records().size(), 40);

    RecordStore reread = makeStore();
    ASSERT_TRUE(reread.load(path));
    EXPECT_EQ(reread.records().size(), 31);
    DayRecord day;
    ASSERT_TRUE(reread.get(kToday.addDays(-30), day));
    // The loop above gave the day at offset -30 the base 100 - 30 = 70.
    EXPECT_EQ(day, recordOf(kToday.addDays(-30), 70));
}

// Each row sets up a main and a backup file, loads once, and checks the result, the records and
// both files afterwards.
TEST_F(RecordStoreTest, LoadFallsBackToTheBackupAndPutsItInPlace)
{
    const QByteArray good = completeFile({1, 2});
    const QByteArray newer = completeFile({3});
    // Still valid JSON with all its days; only the type of the marker differs, which must be
    // enough to send the load to the backup.
    QByteArray boolMarker = good;
    boolMarker.replace("\"writeDone\": \"true\"", "\"writeDone\": true");
    QByteArray noMarker = good;
    noMarker.replace("\"writeDone\": \"true\"", "\"writeDone\": \"false\"");

    struct Case {
        const char* name;
        QByteArray main; // null: absent
        QByteArray backup;
        bool loaded;
        int yesterdayBase; // -1: no record
        QByteArray mainAfter;
        bool backupRemains;
    };
    // A null array means no file, while QByteArray("") is an empty file. Yesterday's base tells
    // which file was read: 3 from the newer one, 1 from the good one. In the last row the unusable
    // backup still replaces the main file, since load renames it whatever it holds.
    const Case cases[] = {
        {"complete main wins over a stale backup", newer, good, true, 3, newer, true},
        {"boolean marker", boolMarker, good, true, 1, good, false},
        {"marker not \"true\"", noMarker, good, true, 1, good, false},
        {"truncated main", good.left(good.size() / 2), good, true, 1, good, false},
        {"empty main", QByteArray(""), good, true, 1, good, false},
        {"main missing", QByteArray(), good, true, 1, good, false},
        {"backup needs no marker", noMarker, noMarker, true, 1, noMarker, false},
        {"neither file", QByteArray(), QByteArray(), false, -1, QByteArray(), false},
        {"bad main, no backup", "garbage", QByteArray(), false, -1, QByteArray(), false},
        {"both bad", "{", "[", false, -1, "[", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before may have left either file behind.
        QFile::remove(path);
        QFile::remove(backupPath);
        if (!c.main.isNull())
            writeFile(path, c.main);
        if (!c.backup.isNull())
            writeFile(backupPath, c.backup);

        RecordStore store = makeStore();
        store.recordFor(kToday.addDays(-5)); // a load starts from an empty map
        EXPECT_EQ(store.load(path), c.loaded);
        DayRecord yesterday;
        if (c.yesterdayBase < 0) {
            EXPECT_TRUE(store.records().isEmpty());
        } else {
            ASSERT_TRUE(store.get(kToday.addDays(-1), yesterday));
            EXPECT_EQ(yesterday, recordOf(kToday.addDays(-1), c.yesterdayBase));
        }
        // Existence is checked apart from the contents, because readFile gives the same empty
        // result for a missing file.
        EXPECT_EQ(QFileInfo::exists(path), !c.mainAfter.isNull());
        EXPECT_EQ(readFile(path), c.mainAfter.isNull() ? QByteArray() : c.mainAfter);
        EXPECT_EQ(QFileInfo::exists(backupPath), c.backupRemains);
    }
}

// A file damaged on disk with no backup beside it is not a save cut short: the days in it stay
// on disk for someone to recover, and the load goes on with none.
TEST_F(RecordStoreTest, ADamagedFileWithoutBackupIsKeptAside)
{
    const QByteArray good = completeFile({1, 2, 3});
    QByteArray damaged = good;
    // The marker at the end stays intact, so the load can refuse this file only because it does
    // not parse.
    damaged[damaged.size() / 2] = '\x01';
    // The name uses the padded ISO date, unlike the record keys such as 2024-3-7.
    const QString aside = path + ".damaged-2024-03-07";
    // The second round finds the first name taken by the round before, so its file must get the
    // "-2" name and leave the earlier one as it was.
    for (const QString& expected : {aside, aside + "-2"}) {
        writeFile(path, damaged);
        RecordStore store = makeStore();
        EXPECT_FALSE(store.load(path));
        EXPECT_TRUE(store.records().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(readFile(expected), damaged);
    }
    // The next save starts a fresh file and leaves the damaged ones alone.
    RecordStore store = makeStore();
    ASSERT_TRUE(store.save(path, recordOf(kToday, 7)));
    EXPECT_TRUE(store.load(path));
    EXPECT_EQ(readFile(aside), damaged);

    // An empty file holds nothing worth keeping.
    QFile::remove(aside);
    QFile::remove(aside + "-2");
    writeFile(path, "");
    EXPECT_FALSE(makeStore().load(path));
    // Neither the empty file nor an aside copy of it may remain: load removes a main file of size
    // 0 when there is no backup.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});
}

// The backup is good in every row, so load must succeed each time; what differs is whether the
// main file or the backup supplies the records.
TEST_F(RecordStoreTest, HostileFilesLoadWithoutCrashingOrLosingTheBackup)
{
    const QByteArray backup = completeFile({42});
    QByteArray manyKeys = "{";
    // About 54 years of days, from 1990 into 2044. The 30-day limit belongs to save, so a load
    // takes them all.
    for (int i = 0; i < 20000; ++i)
        manyKeys += "\"" + DayRecord::dateKey(QDate(1990, 1, 1).addDays(i)).toLatin1() +
                    "\": {\"workTime\": " + QByteArray::number(i) + "},";
    // Ending on the marker also closes the list properly after the last comma.
    manyKeys += "\"writeDone\": \"true\"}";
    // Neither nested document has a marker at its top level, so both are refused whether or not
    // the parser takes such depth; the point is that the load returns at all.
    const QByteArray deepArray = QByteArray(100000, '[') + QByteArray(100000, ']');
    const QByteArray deepObject =
        QByteArray(20000, '{').replace("{", "{\"a\":") + "1" + QByteArray(20000, '}');

    struct Case {
        const char* name;
        QByteArray main;
        bool mainAccepted; // complete and marked: the main file is used and the backup is left alone
    };
    // Wrong value types and odd keys inside a marked file do not make it incomplete: a key that is
    // no date is skipped, and a day whose value is no object still counts as a day. The binary row
    // gives its length of 23 because its first byte is zero, where a plain C string would end.
    const Case cases[] = {
        {"wrong types",
         R"({"2024-3-6": {"workTime": "12", "distanceBadTime": [1], "postureBadTime": {"x": 1},
             "postureGoodTime": true, "distanceGoodTime": null, "randomPostureScore": 1.5},
             "2024-3-5": 7, "2024-3-4": "text", "2024-3-3": [], "writeDone": "true"})",
         true},
        {"huge and negative numbers",
         R"({"2024-3-6": {"workTime": 1e300, "distanceBadTime": -1e300, "postureBadTime": 9223372036854775807,
             "postureGoodTime": -2147483648, "distanceGoodTime": 2147483647, "randomPostureScore": 4294967296,
             "postureBadHeadLeftTime": -5}, "writeDone": "true"})",
         true},
        {"keys that are no dates",
         R"({"": {}, "2024-13-45": {}, "x": 1, "2024-03-07x": {}, "writeDone": "true"})", true},
        {"thousands of keys", manyKeys, true},
        {"deeply nested arrays", deepArray, false},
        {"deeply nested objects", deepObject, false},
        {"top level array", "[1, 2, 3]", false},
        {"marker of the wrong type", R"({"writeDone": ["true"]})", false},
        {"binary garbage", QByteArray("\x00\xff{\"writeDone\":\"true\"}\x01", 23), false},
        {"invalid utf-8", "{\"2024-3-6\xff\": {}, \"writeDone\": \"true\"}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.main);
        writeFile(backupPath, backup);

        RecordStore store = makeStore();
        EXPECT_TRUE(store.load(path));
        DayRecord yesterday;
        // Looked up for every row but required only after a fallback, since an accepted file need
        // not hold yesterday.
        const bool hasYesterday = store.get(kToday.addDays(-1), yesterday);
        if (c.mainAccepted) {
            EXPECT_EQ(readFile(backupPath), backup) << "the backup must stay untouched";
        } else {
            ASSERT_TRUE(hasYesterday);
            EXPECT_EQ(yesterday, recordOf(kToday.addDays(-1), 42));
            EXPECT_EQ(readFile(path), backup) << "the backup becomes the main file";
        }
    }
}

// Pins down how single fields are read: text, fractions and numbers beyond 32 bits give 0 without
// spoiling the fields next to them.
TEST_F(RecordStoreTest, ValuesOfTheWrongTypeOrRangeReadAsZeroAndOthersAsStored)
{
    writeFile(
        path,
        R"({"2024-3-6": {"workTime": "12", "distanceBadTime": 1e300, "postureBadTime": 9223372036854775807,
                        "postureGoodTime": -2147483648, "distanceGoodTime": 2147483647, "randomPostureScore": 1.5,
                        "postureBadHeadLeftTime": -5}, "writeDone": "true"})");
    RecordStore store = makeStore();
    ASSERT_TRUE(store.load(path));
    DayRecord r;
    ASSERT_TRUE(store.get(QDate(2024, 3, 6), r));
    EXPECT_EQ(r.workTime, 0);
    EXPECT_EQ(r.distanceBadTime, 0);
    EXPECT_EQ(r.postureBadTime, 0);
    // Both ends of the 32-bit range are still in range and must come back exactly.
    EXPECT_EQ(r.postureGoodTime, INT32_MIN);
    EXPECT_EQ(r.distanceGoodTime, INT32_MAX);
    EXPECT_EQ(r.randomPostureScore, 0);
    // A negative number is kept as stored, not raised to 0.
    EXPECT_EQ(r.postureBadHeadLeftTime, -5);
    EXPECT_EQ(r.postureBadBodyLeftTime, 0) << "a missing member reads as 0";
}

TEST_F(RecordStoreTest, DayWindowsFillMissingDays)
{
    RecordStore store = makeStore();
    store.recordFor(kToday.addDays(-1)) = recordOf(kToday.addDays(-1), 9);
    store.recordFor(kToday) = recordOf(kToday, 10); // today never appears in a window

    // Offsets 7 down to 1, so 2024-02-29 to 2024-03-06; the end offset is left out, which keeps
    // today away.
    const QList<DayRecord> week = store.days(7, 0);
    ASSERT_EQ(week.size(), 7);
    for (int i = 0; i < 6; ++i) {
        DayRecord placeholder;
        placeholder.date = kToday.addDays(-7 + i);
        placeholder.workTime = 0;
        EXPECT_EQ(week[i], placeholder);
    }
    EXPECT_EQ(week[6], recordOf(kToday.addDays(-1), 9));

    // Offsets 14 down to 8, the seven days that end just before the week above begins, with no day
    // shared or skipped.
    const QList<DayRecord> previous = store.days(14, 7);
    ASSERT_EQ(previous.size(), 7);
    EXPECT_EQ(previous.front().date, kToday.addDays(-14));
    EXPECT_EQ(previous.back().date, kToday.addDays(-8));
    EXPECT_EQ(store.days(30, 0).size(), 30);

    DayRecord out;
    // The windows above covered this day, yet it is still absent: placeholders go into the
    // returned list, not into the map.
    EXPECT_FALSE(store.get(kToday.addDays(-2), out));
    DayRecord fresh;
    fresh.date = kToday.addDays(-2);
    EXPECT_EQ(store.recordFor(kToday.addDays(-2)), fresh) << "inserted with every field -1";
}

TEST_F(RecordStoreTest, DefaultPathLiesInTheCreatedConfigDirectory)
{
    // Points the configuration location into the temporary directory, so the test stays out of the
    // user's own settings. It must be in force before the first path is asked for.
    const platform::test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().toStdString());
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    QCoreApplication::setApplicationName(QStringLiteral("TavrinLumo"));

    const QString expected = dir.filePath("Tavrin/TavrinLumo/record.json");
    // This call also creates the directory, so it has to come before the check that the directory
    // exists.
    EXPECT_EQ(RecordStore::defaultPath(), expected);
    EXPECT_TRUE(QFileInfo(expected).absoluteDir().exists());
    RecordStore store = makeStore();
    EXPECT_TRUE(store.save(RecordStore::defaultPath(), recordOf(kToday, 1)));
}

// Health data: the file is the user's alone, also when an older, more open file is rewritten.
TEST_F(RecordStoreTest, SavedFilesAreReadableByTheUserOnly)
{
    RecordStore store = makeStore();
    ASSERT_TRUE(store.save(path, recordOf(kToday, 1)));
    EXPECT_EQ(fileMode(path), 0600);
    // Opening an existing file keeps its mode, so only the explicit fchmod in the save can bring
    // this one back to 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    ASSERT_TRUE(store.save(path, recordOf(kToday, 2)));
    EXPECT_EQ(fileMode(path), 0600);
}

// Running out of descriptors while loading must not cost the user a complete record file.
TEST_F(RecordStoreTest, FileThatCannotBeOpenedIsKept)
{
    const QByteArray main = completeFile({1});
    const QByteArray backup = completeFile({2});
    for (const bool withBackup : {false, true}) {
        SCOPED_TRACE(withBackup ? "with a backup" : "without a backup");
        writeFile(path, main);
        QFile::remove(backupPath);
        if (withBackup)
            writeFile(backupPath, backup);

        // The limit is set in a child because it could not be lifted again here, and the parent
        // needs descriptors to inspect the files.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit none{0, 0}; // every open fails with EMFILE; root cannot get past it either
            setrlimit(RLIMIT_NOFILE, &none);
            RecordStore store = makeStore();
            // The result is not looked at; only the files count. Renaming and deleting need no
            // descriptor, so a load that took the failed open for a missing or damaged file could
            // still change them.
            store.load(path);
            // Leaves without running destructors, otherwise the child would delete the temporary
            // directory it shares with the parent.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_TRUE(readFile(path) == main) << "the record file was replaced or removed";
        EXPECT_TRUE(readFile(backupPath) == (withBackup ? backup : QByteArray())) << "the backup changed";
    }
}

// A save that fails half-way (disk full) must report it and keep the last complete file
// recoverable, also across a second failing save.
TEST_F(RecordStoreTest, FailedWritesKeepTheLastCompleteFile)
{
    {
        RecordStore store = makeStore();
        store.recordFor(kToday.addDays(-1)) = recordOf(kToday.addDays(-1), 1);
        ASSERT_TRUE(store.save(path, recordOf(kToday, 2)));
    }
    const QByteArray complete = readFile(path);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the signal ignored, a write beyond the size limit fails with an error instead of
        // ending the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // Room for the backup, a copy of the complete two-day file, but not for the new file of 31
        // days. The save therefore gets past the backup step and fails while writing the main
        // file.
        const rlimit limit{static_cast<rlim_t>(complete.size() + 100),
                           static_cast<rlim_t>(complete.size() + 100)};
        setrlimit(RLIMIT_FSIZE, &limit);
        RecordStore store = makeStore();
        for (int i = -30; i <= -1; ++i)
            store.recordFor(kToday.addDays(i)) = recordOf(kToday.addDays(i), 1000 + i);
        const bool first = store.save(path, recordOf(kToday, 3));
        // Now the main file is cut short and the backup is the only complete copy. This save must
        // recognise that and not copy the broken file over it.
        const bool second = store.save(path, recordOf(kToday, 4));
        // The verdict travels in the exit status, as a failed expectation in the child would not
        // reach the parent's test result.
        _exit(!first && !second ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a failed write must not report success";

    EXPECT_EQ(readFile(backupPath), complete);
    EXPECT_EQ(fileMode(backupPath), 0600);
    RecordStore store = makeStore();
    ASSERT_TRUE(store.load(path));
    DayRecord today;
    ASSERT_TRUE(store.get(kToday, today));
    // Base 2 is the last save that succeeded; 3 and 4 belong to the failed ones.
    EXPECT_EQ(today, recordOf(kToday, 2));
}

// Waits for one byte on `fd`; false when the writer is gone or nothing came in time.
bool readByte(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    char byte = 0;
    // poll also reports a closed pipe as ready; read then returns 0, which gives false. The wait
    // is at most 30 seconds.
    return poll(&ready, 1, 30000) == 1 && read(fd, &byte, 1) == 1;
}

// Kills a process that saves over and over at random moments; every load afterwards must
// find a complete record that is the one before or one after the kill, never older.
TEST_F(RecordStoreTest, SurvivesKillsAtAnyPointOfASave)
{
    const int kKills = 300;
    // Shown with any failure, so the same delays can be drawn again.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    {
        RecordStore store = makeStore();
        for (int i = 1; i <= 30; ++i)
            store.recordFor(kToday.addDays(-i)) = recordOf(kToday.addDays(-i), i);
        ASSERT_TRUE(store.save(path, recordOf(kToday, 0)));
    }

    int lastSeen = 0;
    // The counter hides the system call of the same name, which is why the call below is written
    // ::kill.
    for (int kill = 0; kill < kKills; ++kill) {
        // The child reports when it is ready and each completed save with a byte, so the kill
        // is timed by the saves of this very run, however slow the machine is at the moment.
        int saved[2];
        ASSERT_EQ(pipe(saved), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(saved[0]);
            RecordStore store = makeStore();
            DayRecord today;
            // The ready byte goes out only after the load, so loading time does not count towards
            // the measured length of a save.
            if (!store.load(path) || !store.get(kToday, today) || write(saved[1], "r", 1) != 1)
                _exit(2);
            // Today's workTime grows by one with each save and so numbers them; the loop ends by
            // itself only when a save or a report fails.
            for (int next = today.workTime + 1;; ++next)
                if (!store.save(path, recordOf(kToday, next)) || write(saved[1], "s", 1) != 1)
                    _exit(3);
        }
        // While the parent held this end open, the death of the child would not close the pipe,
        // and readByte would wait for its full timeout.
        close(saved[1]);
        // One save done: the next is under way, and it lasts about as long as the first.
        const bool ready = readByte(saved[0]);
        const auto readyAt = std::chrono::steady_clock::now();
        const bool savedOnce = ready && readByte(saved[0]);
        const auto period = std::chrono::steady_clock::now() - readyAt;
        // If the first save took 4 ms, the kill falls 0 to 4 ms after its report, spread over the
        // whole of the next save.
        std::uniform_int_distribution<long long> delayNs(0, std::chrono::nanoseconds(period).count());
        if (savedOnce)
            std::this_thread::sleep_for(std::chrono::nanoseconds(delayNs(random)));
        ::kill(child, SIGKILL);
        // Closed only after the kill: a child writing to a pipe without a reader could die of
        // SIGPIPE, which the signal check below would not tell from the kill.
        close(saved[0]);
        int status = 0;
        // Once the child is reaped it can no longer change the files, so the load sees a settled
        // state.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);
        // Checked only now, so that a failure here leaves no child running.
        ASSERT_TRUE(savedOnce) << "the child reported no save before kill " << kill;

        RecordStore store = makeStore();
        ASSERT_TRUE(store.load(path)) << "after kill " << kill;
        // The 30 past days and today, whether the main file or the backup was read.
        ASSERT_EQ(store.records().size(), 31) << "after kill " << kill;
        for (const DayRecord& r : store.records())
            ASSERT_TRUE(isConsistent(r))
                << "after kill " << kill << ", day " << r.date.toString().toStdString();
        DayRecord today;
        ASSERT_TRUE(store.get(kToday, today));
        // The reported save is on disk whatever the kill interrupted.
        ASSERT_GE(today.workTime, lastSeen + 1) << "after kill " << kill;
        lastSeen = today.workTime;
    }
}

} // namespace

} // namespace monitor::test
