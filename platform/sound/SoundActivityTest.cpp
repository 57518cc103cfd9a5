#include "PulseSoundActivity.h"
#include "ServiceProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace platform::test {

namespace {

// A PulseAudio server with only a null sink, in a runtime directory of its own.
class PrivateSoundServer {
public:
    PrivateSoundServer()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        // Keep the server from launching a session bus of its own, which would outlive the test.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent"));
        environment.remove(QStringLiteral("DISPLAY"));
        m_process = std::make_unique<ServiceProcess>(
            QStringLiteral("pulseaudio"),
            QStringList{QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1"),
                        QStringLiteral("--load=module-null-sink sink_name=nullsink"),
                        QStringLiteral("--log-target=stderr")},
            environment);
        server = "unix:" + m_dir.filePath(QStringLiteral("pulse/native")).toStdString();
    }

    bool waitReady() const
    {
        return waitUntil([this] { return pactl({QStringLiteral("info")}).contains("nullsink"); },
                         std::chrono::seconds(20));
    }

    QByteArray pactl(const QStringList& arguments) const
    {
        QProcess process;
        process.start(QStringLiteral("pactl"),
                      QStringList{QStringLiteral("--server=") + QString::fromStdString(server)} + arguments);
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(1000);
            return {};
        }
        return process.readAllStandardOutput();
    }

    // Plays a file as raw samples on the null sink, with little buffering so the monitor sees it soon.
    std::unique_ptr<ServiceProcess> play(const QString& file) const
    {
        auto player = std::make_unique<ServiceProcess>(
            QStringLiteral("pacat"),
            QStringList{QStringLiteral("--server=") + QString::fromStdString(server), QStringLiteral("--raw"),
                        QStringLiteral("--latency-msec=20"), QStringLiteral("--format=s16le"),
                        QStringLiteral("--rate=8000"), QStringLiteral("--channels=1"), file});
        if (!waitUntil(
                [this] {
                    return !pactl({QStringLiteral("list"), QStringLiteral("short"),
                                   QStringLiteral("sink-inputs")})
                                .isEmpty();
                },
                std::chrono::seconds(20)))
            ADD_FAILURE() << "the player did not start: " << player->errorOutput().constData();
        return player;
    }

    std::string server;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_process;
};

class SoundActivityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ensureCoreApplication();
        // libpulse as a client may write a cookie under HOME: keep it out of the user's files.
        static QTemporaryDir home;
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    }

    PulseSoundActivityProbe probeOf(const std::string& server, int timeoutMs = 3000) const
    {
        PulseSoundActivityProbe::Options options;
        options.server = server;
        options.timeoutMs = timeoutMs; // the null sink hands out its monitor data in bursts
        return PulseSoundActivityProbe(options);
    }
};

TEST_F(SoundActivityTest, NoServerMeansTheCheckFailedAndCountsAsSound)
{
    // A probe that waited for its time-out instead of failing at once would need a minute here.
    const int timeoutMs = 30000;
    PulseSoundActivityProbe probe = probeOf("unix:/nonexistent/pulse/native", timeoutMs);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(probe.probe(), SoundActivity::CheckFailed);
    EXPECT_TRUE(probe.otherSoundPlaying());
    EXPECT_LT(timer.elapsed(), timeoutMs);
}

TEST_F(SoundActivityTest, TellsSilenceFromSoundOnARealServer)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.waitReady()) << "pulseaudio did not come up";
    PulseSoundActivityProbe probe = probeOf(server.server);

    EXPECT_EQ(probe.probe(), SoundActivity::Silent) << "nothing plays";
    {
        auto player = server.play(QStringLiteral("/dev/zero"));
        EXPECT_EQ(probe.probe(), SoundActivity::Silent) << "a running stream of silence is no sound";
    }
    {
        auto player = server.play(QStringLiteral("/dev/urandom"));
        // The null sink hands out monitor data in bursts, late on a busy machine: ask again.
        EXPECT_TRUE(
            waitUntil([&] { return probe.probe() == SoundActivity::Playing; }, std::chrono::seconds(30)));
        EXPECT_TRUE(probe.otherSoundPlaying());
    }
}

} // namespace

} // namespace platform::test
