#include "SoundEffectVoicePlayer.h"

#include "PrivateSoundServer.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QSoundEffect>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>

namespace monitor::test {

namespace {

TEST(SoundEffectVoicePlayer, OneFilePerModeAndKindUnderTheAudioFolder)
{
    int argc = 1;
    char name[] = "SoundEffectVoicePlayerTest";
    char* argv[] = {name, nullptr};
    // A sound server of our own: Qt's sound effects talk to one, and with none to reach they
    // have crashed on a loaded machine while giving up.
    platform::test::PrivateSoundServer sound;
    ASSERT_TRUE(sound.waitReady());
    platform::test::ScopedEnv server("PULSE_SERVER", sound.server);
    QCoreApplication app(argc, argv);
    SoundEffectVoicePlayer player("/opt/lumo", true);

    const char* expected[2][4] = {
        {"childRest.wav", "childDistance.wav", "childPosture.wav", "childAttention.wav"},
        {"adultRest.wav", "adultDistance.wav", "adultPosture.wav", "adultAttention.wav"}};
    // The Chinese set where it always was; the English interface plays the English set.
    SoundEffectVoicePlayer english("/opt/lumo", false);
    const struct {
        SoundEffectVoicePlayer* player;
        const char* folder;
    } languages[] = {{&player, "/opt/lumo/Resources/audio/"}, {&english, "/opt/lumo/Resources/audio/en/"}};
    for (const auto& language : languages) {
        for (bool adult : {false, true}) {
            for (int kind = 1; kind <= 4; ++kind) {
                SCOPED_TRACE(std::string(language.folder) + std::to_string(kind));
                EXPECT_EQ(language.player->effect(adult, kind)->source(),
                          QUrl::fromLocalFile(QString(language.folder) + expected[adult][kind - 1]));
            }
        }
    }
    EXPECT_EQ(player.effect(true, 0), nullptr);
    EXPECT_EQ(player.effect(false, 5), nullptr);
    // Missing files stay silent and playing them does no harm.
    player.play(true, 2);
    player.play(false, 7);
    EXPECT_FALSE(player.isPlaying(false));
}

} // namespace

} // namespace monitor::test
