// The login entry starts the program hidden from wherever it is installed, follows the
// setting, and says when it could not.
#include "AutoStart.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace shell::test {
namespace {

using platform::test::ScopedEnv;
using platform::test::TempDir;

// A private config home for the scope.
struct ConfigHome {
    // The folder is declared before the variable because env is built from dir.path(). Members are
    // destroyed in reverse order, so the variable goes before the folder it names.
    TempDir dir;
    ScopedEnv env{"XDG_CONFIG_HOME", dir.path()};
    QString autostart() const { return QString::fromStdString(dir.file("autostart")); }
    QString entry() const { return autostart() + QStringLiteral("/TavrinLumo.desktop"); }
};

// A file that cannot be opened reads as empty bytes, so a missing entry shows up as a failed
// comparison in the caller.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The Exec value read back as a launcher does: string escapes undone, then split into
// arguments with double quotes and their backslash escapes, then %% as a plain percent.
QStringList execArguments(const QByteArray& entry)
{
    QString raw;
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            raw = QString::fromUtf8(line.mid(5));
    }
    QString value;
    for (int i = 0; i < raw.size(); ++i) {
        // First pass, string escapes only. A dollar sign in the path is written as two backslashes
        // and the dollar; this pass leaves one backslash and the dollar, and the quote pass below
        // leaves the dollar alone.
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const QChar next = raw[++i];
            value += next == 's' ? QChar(' ') : next == 'n' ? QChar('\n') : next == 't' ? QChar('\t') : next;
        } else {
            value += raw[i];
        }
    }
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    // Tells an empty quoted argument, which counts, from a run of spaces, which does not.
    bool started = false;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash escapes only inside double quotes; outside them it falls through and is kept
        // as an ordinary character.
        if (inQuotes && c == '\\' && i + 1 < value.size()) {
            current += value[++i];
        } else if (c == '"') {
            inQuotes = !inQuotes;
            started = true;
        } else if (c == ' ' && !inQuotes) {
            if (started)
                arguments << current;
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started)
        arguments << current;
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    // A hop through the shell that runs its first argument with the rest: what ends up running.
    const QStringList shellHop{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                               QStringLiteral("exec \"$0\" \"$@\"")};
    // Only a path with a percent sign goes through the shell. Dropping the three leading arguments
    // lets the tests expect the same list, the program and -s, for both forms.
    if (arguments.mid(0, 3) == shellHop)
        return arguments.mid(3);
    return arguments;
}

TEST(AutoStartTest, EntryIsValidAndStartsTheProgramHiddenFromItsOwnPath)
{
    // Each path strains another part of the quoting: spaces, characters special inside double
    // quotes, percent signs that look like field codes, backslashes and non-ASCII text. One
    // backslash in a path becomes two by quoting and four by string escaping, and must come back
    // as one.
    const QString programs[] = {
        QStringLiteral("/opt/tavrinlumo/TavrinLumo"),
        QStringLiteral("/home/li lei/my apps/TavrinLumo"),
        QStringLiteral("/opt/$HOME/`id`/TavrinLumo"),
        QStringLiteral("/opt/\"lumo\"/TavrinLumo"),
        QStringLiteral("/opt/100%/%f %U/TavrinLumo"),
        QStringLiteral("/opt/back\\slash\\\\s/TavrinLumo"),
        QString::fromUtf8("/opt/健康 'quoted'; a&b|c/TavrinLumo"),
    };
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        // A new config home for each path, so apply() writes a fresh entry instead of replacing
        // the previous one.
        ConfigHome home;
        ASSERT_TRUE(AutoStart::apply(true, program));
        const QByteArray entry = readAll(home.entry());

        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {home.entry()});
        // Also fails when desktop-file-validate cannot be started, so this test needs the tool
        // installed.
        ASSERT_TRUE(validate.waitForFinished(60000));
        const QByteArray output = validate.readAll();
        EXPECT_EQ(validate.exitCode(), 0) << output.toStdString();
        // The validator can print warnings and still exit with 0, so its output must be empty as
        // well.
        EXPECT_TRUE(output.trimmed().isEmpty()) << output.toStdString() << entry.toStdString();

        EXPECT_EQ(execArguments(entry), (QStringList{program, QStringLiteral("-s")})) << entry.toStdString();
        for (const char* line : {"Type=Application\n", "Name=", "Name[zh_CN]=", "Icon=tavrinlumo\n",
                                 "X-GNOME-Autostart-enabled=true\n", "NoDisplay=false\n"})
            EXPECT_TRUE(entry.contains(line)) << line;
    }
}

// GLib's launcher, which desktops use to run autostart entries, starts the program from any
// path with the "-s" switch, a percent sign in it included.
TEST(AutoStartTest, GLibStartsTheEntryFromAnyPath)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    // The first folder gives a direct Exec line; the other three hold a percent sign and take the
    // way through /bin/sh. The doubled percent in the last is part of the name and must not shrink
    // to one.
    for (const char* folder : {"plain", "100% sure", "%f %U", "a=b %%"}) {
        SCOPED_TRACE(folder);
        ConfigHome home;
        const QString programFolder = QString::fromStdString(home.dir.file(folder));
        ASSERT_TRUE(QDir().mkpath(programFolder));
        const QString program = programFolder + QStringLiteral("/TavrinLumo");
        const QString ran = QString::fromStdString(home.dir.file("ran.txt"));
        {
            // The block closes the file, so the whole script is on disk before it is launched.
            QFile script(program);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            // Writes its own path and each argument, every one followed by a bar, then renames the
            // result into place. ran.txt therefore appears only when it is complete.
            script.write("#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"" +
                         QFile::encodeName(ran) + "\"\n");
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        ASSERT_TRUE(AutoStart::apply(true, program));
        QProcess launch;
        launch.setProcessChannelMode(QProcess::MergedChannels);
        launch.start(QStringLiteral("gio"), {QStringLiteral("launch"), home.entry()});
        ASSERT_TRUE(launch.waitForFinished(60000));
        EXPECT_EQ(launch.exitCode(), 0)
            << launch.readAll().toStdString() << readAll(home.entry()).toStdString();
        // Waiting for gio above does not wait for the program it launched, so the result file may
        // come later.
        EXPECT_TRUE(platform::test::waitUntil([&] { return QFile::exists(ran); }));
        EXPECT_EQ(QString::fromUtf8(readAll(ran)), program + QStringLiteral("|-s|"));
    }
}

// Walks one entry through its life: written, rewritten for a new path, removed, and removed again,
// with another program's entry beside it throughout.
TEST(AutoStartTest, FollowsTheSettingAndAMovedInstallation)
{
    ConfigHome home;
    ASSERT_TRUE(QDir().mkpath(home.autostart()));
    const QString foreign = home.autostart() + QStringLiteral("/Other.desktop");
    QFile other(foreign);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
    other.close();

    ASSERT_TRUE(AutoStart::apply(true, QStringLiteral("/opt/old/TavrinLumo")));
    // value(0) gives an empty string when the list is empty, so a missing entry fails the check
    // without stopping the run.
    EXPECT_EQ(execArguments(readAll(home.entry())).value(0), QStringLiteral("/opt/old/TavrinLumo"));

    ASSERT_TRUE(AutoStart::apply(true, QStringLiteral("/opt/new place/TavrinLumo")));
    EXPECT_EQ(execArguments(readAll(home.entry())).value(0), QStringLiteral("/opt/new place/TavrinLumo"));
    // Nothing left aside from the rename.
    EXPECT_EQ(QDir(home.autostart()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    ASSERT_TRUE(AutoStart::apply(false, QStringLiteral("/opt/new place/TavrinLumo")));
    EXPECT_FALSE(QFile::exists(home.entry()));
    // An entry that is already gone counts as success.
    EXPECT_TRUE(AutoStart::apply(false, QStringLiteral("/opt/new place/TavrinLumo")));
    EXPECT_TRUE(QFile::exists(foreign));
}

TEST(AutoStartTest, ReportsWhenTheEntryCannotBeWrittenOrRemoved)
{
    // Blocked by a file and a folder in the way rather than by permissions, which root ignores.
    ConfigHome blockedFolder;
    // A plain file stands where the autostart folder should be, so the folder cannot be created.
    QFile blocker(blockedFolder.autostart());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(AutoStart::apply(true, QStringLiteral("/opt/tavrinlumo/TavrinLumo")));

    ConfigHome blockedEntry;
    // The entry's own path is a folder with something in it: it can be neither replaced by a file
    // nor removed as one.
    ASSERT_TRUE(QDir().mkpath(blockedEntry.entry() + QStringLiteral("/inside")));
    EXPECT_FALSE(AutoStart::apply(true, QStringLiteral("/opt/tavrinlumo/TavrinLumo")));
    EXPECT_FALSE(AutoStart::apply(false, QStringLiteral("/opt/tavrinlumo/TavrinLumo")));
}

// An empty and a relative XDG_CONFIG_HOME must both lead to .config below HOME, which is
// redirected so the real home plays no part.
TEST(AutoStartTest, FallsBackToTheHomeConfigFolder)
{
    TempDir home;
    ScopedEnv homeEnv("HOME", home.path());
    for (const char* config : {"", "relative/config"}) {
        ScopedEnv configEnv("XDG_CONFIG_HOME", std::string(config));
        EXPECT_EQ(AutoStart::entryPath(),
                  QString::fromStdString(home.file(".config/autostart/TavrinLumo.desktop")));
    }
}

} // namespace
} // namespace shell::test
