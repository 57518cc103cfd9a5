// cmake --install puts the desktop entry and the application icon where desktops look for them,
// and the entry starts the installed program.
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace resources::test {
namespace {

// The exit code stays -1 when the program does not start, crashes or runs out of time, so a
// comparison with 0 covers these failures too.
struct CommandResult {
    int exitCode = -1;
    QString output;
};

CommandResult run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Standard error is merged in, so warnings and error texts both reach the failure messages and
    // the check for empty output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    CommandResult result;
    if (process.waitForFinished(100000) && process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// The Exec value, with the entry's string escapes undone and the one quoted argument unquoted.
QString execProgram(const QString& entryPath)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith("Exec=")) {
            continue;
        }
        QString value = QString::fromUtf8(line.mid(5));
        // Two layers of escapes are undone in turn, this string layer first. A folder with $HOME
        // is written as \\$HOME in the file, becomes \$HOME here, and loses the last backslash in
        // the loop below.
        value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        // Without quotes around the whole value it is returned as it stands. That includes a
        // quoted program followed by arguments, which then fails the caller's comparison.
        if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"')) {
            return value;
        }
        QString program;
        for (int i = 1; i < value.size() - 1; ++i) {
            if (value[i] == '\\' && i + 1 < value.size() - 1) {
                ++i;
            }
            program += value[i];
        }
        // A literal per cent sign is doubled in Exec because a single one starts a field code: the
        // folder's "100%" is written as "100%%".
        return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return {};
}

// The exec.path annotation of the updater's action, with XML escapes undone.
QString policyExecPath(const QString& policyPath)
{
    QFile file(policyPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Broken XML also ends the loop, as atEnd() turns true on an error; the result is then empty
    // and matches no path.
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("annotate") &&
            xml.attributes().value(QLatin1String("key")) ==
                QLatin1String("org.freedesktop.policykit.exec.path")) {
            return xml.readElementText();
        }
    }
    return {};
}

TEST(DesktopEntryTest, InstallPutsAValidEntryAndEveryIconUnderThePrefix)
{
    // Prefixes as users pick them, including characters the entry has to escape.
    for (const char* folder : {"opt/tavrinlumo", "my apps/tavrin $HOME \"lumo\" 100%"}) {
        SCOPED_TRACE(folder);
        platform::test::TempDir scratch;
        const QString prefix = QString::fromStdString(scratch.file(folder));
        // The prefix need not exist, as the install creates it. Just the "desktop" component is
        // installed; the program and updater paths are compared as text, not looked up on disk.
        const CommandResult install =
            run(QStringLiteral(LUMO_CMAKE),
                {"--install", LUMO_BUILD_DIR, "--prefix", prefix, "--component", "desktop"});
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();

        const QString entry = prefix + "/share/applications/TavrinLumo.desktop";
        ASSERT_TRUE(QFile::exists(entry));
        const CommandResult validate = run(QStringLiteral("desktop-file-validate"), {entry});
        EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();
        // desktop-file-validate can print warnings and hints and still exit with 0, so silence is
        // asked for as well.
        EXPECT_TRUE(validate.output.trimmed().isEmpty()) << validate.output.toStdString();
        EXPECT_EQ(execProgram(entry), prefix + "/lib/tavrinlumo/TavrinLumo");

        // QSettings applies INI rules of its own to quotes and backslashes, so it reads only plain
        // values here; Exec goes through execProgram().
        QSettings desktop(entry, QSettings::IniFormat);
        desktop.beginGroup(QStringLiteral("Desktop Entry"));
        EXPECT_EQ(desktop.value("Icon").toString(), QStringLiteral("tavrinlumo"));
        EXPECT_EQ(desktop.value("X-GNOME-UsesNotifications").toString(), QStringLiteral("true"));

        for (const char* size :
             {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
            EXPECT_TRUE(QFile::exists(prefix + "/share/icons/hicolor/" + size + "/apps/tavrinlumo.png"))
                << size;
        }
        EXPECT_TRUE(QFile::exists(prefix + "/share/icons/hicolor/scalable/apps/tavrinlumo.svg"));

        // polkit lets pkexec run the installed updater under this action only.
        const QString policy = prefix + "/share/polkit-1/actions/com.tavrin.lumo.patchwell.policy";
        // xmllint checks that the policy is well-formed; the path inside is compared separately,
        // with the XML escapes of the quotes in the second folder undone.
        const CommandResult parsed = run(QStringLiteral("xmllint"), {"--noout", policy});
        EXPECT_EQ(parsed.exitCode, 0) << parsed.output.toStdString();
        EXPECT_EQ(policyExecPath(policy), prefix + "/lib/tavrinlumo/Patchwell");
        // With --no-net the validator does not try to reach the links in the metadata, so the
        // result does not depend on a network.
        const CommandResult metainfo =
            run(QStringLiteral("appstreamcli"),
                {"validate", "--no-net", prefix + "/share/metainfo/com.tavrin.TavrinLumo.metainfo.xml"});
        EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output.toStdString();
    }
}

} // namespace
} // namespace resources::test
