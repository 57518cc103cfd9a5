#pragma once

#include "VoicePlayer.h"

#include <QObject>
#include <QString>

#include <array>

class QSoundEffect;

namespace monitor {

// The prompts as WAV files under <application directory>/Resources/audio/. A missing or unreadable
// file leaves its sound silent; the caller's queue advances all the same.
class SoundEffectVoicePlayer : public QObject, public VoicePlayer {
    Q_OBJECT
public:
    explicit SoundEffectVoicePlayer(const QString& applicationDir, QObject* parent = nullptr);

    bool isPlaying(bool adult) const override;
    void play(bool adult, int kind) override;

    static QString fileName(bool adult, int kind);
    // Made on first use: a player that never speaks never connects to the sound server, whose
    // client can hang while tearing down a failed connection.
    const QSoundEffect* effect(bool adult, int kind);

private:
    static constexpr int kKinds = 4;
    QString m_applicationDir;
    std::array<QSoundEffect*, kKinds> m_child{};
    std::array<QSoundEffect*, kKinds> m_adult{};
};

} // namespace monitor
