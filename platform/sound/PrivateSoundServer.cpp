/*
 * Runs a pulseaudio child process for a test and drives it through the command-line clients pactl,
 * pacat and parecord. launch() starts the process without waiting, so waitReady() has to succeed
 * before play() or record() can be relied on. Those two start a client process, then poll pactl()
 * until the server lists a stream. The clients are pointed at the socket path in server, which
 * stays the same across restart() because the directory does.
 */
#include "PrivateSoundServer.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace platform::test {

PrivateSoundServer::PrivateSoundServer()
{
    launch();
    server = "unix:" + m_dir.filePath(QStringLiteral("pulse/native")).toStdString();
}

void PrivateSoundServer::restart()
{
    // Destroyed before launch() runs: the assignment there alone would build the new process while
    // the old one still held the socket.
    m_process.reset();
    launch();
}

void PrivateSoundServer::launch()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The server puts its socket at pulse/native below this directory, the path the constructor
    // stores in server.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    // Keep the server from launching a session bus of its own, which would outlive the test.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    environment.remove(QStringLiteral("DISPLAY"));
    // With -n the default script is skipped, so the modules named here make up the whole setup;
    // the negative idle time keeps the server up with no client connected.
    m_process = std::make_unique<ServiceProcess>(
        QStringLiteral("pulseaudio"),
        QStringList{QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                    QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1"),
                    QStringLiteral("--load=module-null-sink sink_name=nullsink"),
                    QStringLiteral("--load=module-null-source source_name=nullsource"),
                    QStringLiteral("--log-target=stderr")},
        environment);
}

bool PrivateSoundServer::waitReady() const
{
    // Until the socket answers, pactl() returns empty output, which merely counts as not ready
    // yet.
    return waitUntil(
        [this] {
            return pactl({QStringLiteral("info")}).contains("nullsink") &&
                   pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")})
                       .contains("nullsource");
        },
        std::chrono::seconds(20));
}

QByteArray PrivateSoundServer::pactl(const QStringList& arguments) const
{
    QProcess process;
    process.start(QStringLiteral("pactl"),
                  QStringList{QStringLiteral("--server=") + QString::fromStdString(server)} + arguments);
    // Also false when pactl cannot be started, so a failed call and an empty list look alike to
    // callers.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return process.readAllStandardOutput();
}

std::unique_ptr<ServiceProcess> PrivateSoundServer::play(const QString& file) const
{
    auto player = std::make_unique<ServiceProcess>(
        QStringLiteral("pacat"),
        QStringList{QStringLiteral("--server=") + QString::fromStdString(server), QStringLiteral("--raw"),
                    QStringLiteral("--latency-msec=20"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--rate=8000"), QStringLiteral("--channels=1"), file});
    // Any sink input ends the wait, so call this while nothing else plays.
    if (!waitUntil(
            [this] {
                return !pactl(
                            {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                            .isEmpty();
            },
            std::chrono::seconds(20)))
        ADD_FAILURE() << "the player did not start: " << player->errorOutput().constData();
    return player;
}

std::unique_ptr<ServiceProcess> PrivateSoundServer::record(const QString& source) const
{
    // Counted beforehand, one line a stream, as others may be recording: with one meter running,
    // before is 1 and the wait ends at 2 lines.
    const int before =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
            .count('\n');
    auto recorder = std::make_unique<ServiceProcess>(
        QStringLiteral("parecord"),
        QStringList{QStringLiteral("--server=") + QString::fromStdString(server), QStringLiteral("--raw"),
                    QStringLiteral("--device=") + source, QStringLiteral("/dev/null")});
    if (!waitUntil(
            [&] {
                return pactl({QStringLiteral("list"), QStringLiteral("short"),
                              QStringLiteral("source-outputs")})
                           .count('\n') > before;
            },
            std::chrono::seconds(20)))
        ADD_FAILURE() << "the recorder did not start: " << recorder->errorOutput().constData();
    return recorder;
}

} // namespace platform::test
