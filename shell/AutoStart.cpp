#include "AutoStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace shell {
namespace {

// Quotes one Exec argument: backslash before the characters special inside double quotes,
// %% for a literal percent sign (field codes), then the escapes every string value takes.
QString execArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');

    // Second layer, applied to the finished quoting: a dollar sign became backslash-dollar above
    // and gets two backslashes here. A launcher undoes the layers in reverse, so their order must
    // stay.
    QString value;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

// The Exec value that starts the program hidden. GLib looks for the program under its name
// before it turns %% into %, so a program whose path holds a % goes through a shell that is
// found under its own name and gets the path as an argument (where GLib does turn %% into %).
QString execLine(const QString& programPath)
{
    if (!programPath.contains(QLatin1Char('%')))
        return execArgument(programPath) + QStringLiteral(" -s");
    return QStringLiteral("/bin/sh -c ") + execArgument(QStringLiteral("exec \"$0\" \"$@\"")) +
           QLatin1Char(' ') + execArgument(programPath) + QStringLiteral(" -s");
}

} // namespace

QString AutoStart::entryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/TavrinLumo.desktop");
}

QByteArray AutoStart::entryText(const QString& programPath)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tavrin Lumo\n"
                                        "Name[zh_CN]=Tavrin Lumo\n"
                                        "Exec=%1\n"
                                        "Icon=tavrinlumo\n"
                                        "Terminal=false\n"
                                        "NoDisplay=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execLine(programPath));
    return text.toUtf8();
}

bool AutoStart::apply(bool enabled, const QString& programPath)
{
    const QString path = entryPath();
    if (!enabled) {
        const QFileInfo info(path);
        // exists() follows links and is false for a dangling one, so isSymLink() is needed to get
        // that removed too. Nothing there at all counts as success.
        if (!info.exists() && !info.isSymLink())
            return true;
        return QFile::remove(path);
    }

    const QByteArray wanted = entryText(programPath);
    QFile current(path);
    // A missing or unreadable entry falls through and is written anew.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == wanted)
        return true;
    current.close();

    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Written aside and renamed, so a crash never leaves half an entry.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(wanted);
    // commit() also fails when an earlier write failed, so the write above needs no check of its
    // own.
    return file.commit();
}

bool AutoStart::apply(bool enabled)
{
    return apply(enabled, QCoreApplication::applicationFilePath());
}

} // namespace shell
