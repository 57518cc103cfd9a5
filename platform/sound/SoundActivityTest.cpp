#include "PrivateSoundServer.h"
#include "PulseRecordingWatch.h"
#include "PulseSoundActivity.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::test {

namespace {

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

// What a recording watch reported, in order, taken from its thread.
class Reports {
public:
    RecordingWatch::Listener listener()
    {
        return [this](bool recording) {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_values.push_back(recording);
        };
    }
    std::vector<bool> values()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_values;
    }
    bool waitForCount(size_t count)
    {
        return waitUntil([&] { return values().size() >= count; }, std::chrono::seconds(30));
    }

private:
    std::mutex m_mutex;
    std::vector<bool> m_values;
};

// A sound server and a recording watch on it that has given its first answer.
class RecordingWatchTest : public SoundActivityTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.waitReady()) << "pulseaudio did not come up";
        ASSERT_TRUE(watch.start(reports.listener()));
        ASSERT_TRUE(reports.waitForCount(1));
        ASSERT_EQ(reports.values(), std::vector<bool>{false});
    }

    PrivateSoundServer server;
    Reports reports;
    PulseRecordingWatch watch{server.server};
};

TEST_F(RecordingWatchTest, SeesOtherProgramsRecordFromAMicrophoneButNotFromAMonitor)
{
    // A level meter on the sink's monitor, as our own sound check runs one, is no call.
    auto meter = server.record(QStringLiteral("nullsink.monitor"));
    {
        auto call = server.record(QStringLiteral("nullsource"));
        ASSERT_TRUE(reports.waitForCount(2));
        EXPECT_EQ(reports.values().back(), true);
    }
    // The call ends while the meter still records.
    ASSERT_TRUE(reports.waitForCount(3));
    EXPECT_EQ(reports.values(), (std::vector<bool>{false, true, false}));
    watch.stop();
}

TEST_F(RecordingWatchTest, FindsARestartedServer)
{
    {
        auto call = server.record(QStringLiteral("nullsource"));
        ASSERT_TRUE(reports.waitForCount(2));
        // The server goes down under the call, and comes back.
        server.restart();
        ASSERT_TRUE(reports.waitForCount(3));
    }
    ASSERT_TRUE(server.waitReady()) << "pulseaudio did not come back";
    auto call = server.record(QStringLiteral("nullsource"));
    ASSERT_TRUE(reports.waitForCount(4));
    EXPECT_EQ(reports.values(), (std::vector<bool>{false, true, false, true}));
}

TEST_F(SoundActivityTest, RecordingWatchWithoutAServerDoesNotStartOrReport)
{
    Reports reports;
    PulseRecordingWatch watch("unix:/nonexistent/pulse/native");
    // Connecting fails at once or on the watch's thread; either way no recording is reported.
    if (watch.start(reports.listener())) {
        ASSERT_TRUE(reports.waitForCount(1));
    }
    for (bool recording : reports.values())
        EXPECT_FALSE(recording);
}

} // namespace

} // namespace platform::test
