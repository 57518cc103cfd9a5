#pragma once

#include "VoicePlayer.h"

#include <QObject>
#include <QString>

#include <array>

class QSoundEffect;

namespace monitor {

// The prompts as WAV files under <application directory>/Resources/audio/, the English ones in its
// en/ folder. A missing or unreadable file leaves its sound silent; the caller's queue advances
// all the same.
class SoundEffectVoicePlayer : public QObject, public VoicePlayer {
    Q_OBJECT
public:
    // `chinese`: the set of the interface language, Chinese or English.
    SoundEffectVoicePlayer(const QString& applicationDir, bool chinese, QObject* parent = nullptr);

    bool isPlaying(bool adult) const override;
    void play(bool adult, int kind) override;

    static QString fileName(bool adult, int kind);
    // The folder of one language's set, ending in a slash.
    static QString folder(const QString& applicationDir, bool chinese);
    // Made on first use: a player that never speaks never connects to the sound server, whose
    // client can hang while tearing down a failed connection.
    const QSoundEffect* effect(bool adult, int kind);

private:
    static constexpr int kKinds = 4;
    QString m_folder;
    std::array<QSoundEffect*, kKinds> m_child{};
    std::array<QSoundEffect*, kKinds> m_adult{};
};

} // namespace monitor
