/*
 * Plays each prompt through a QSoundEffect that is created on first use and kept in one slot per
 * mode and kind. Kinds run from 1 and slots from 0; a number outside 1 to 4 yields an empty name,
 * nullptr or no sound.
 */
#include "SoundEffectVoicePlayer.h"

#include <QSoundEffect>
#include <QUrl>

namespace monitor {

namespace {
const char* const kKindNames[] = {"Rest", "Distance", "Posture", "Attention"};

bool validKind(int kind)
{
    return kind >= 1 && kind <= 4;
}
} // namespace

SoundEffectVoicePlayer::SoundEffectVoicePlayer(const QString& applicationDir, bool chinese, QObject* parent)
    : QObject(parent), m_folder(folder(applicationDir, chinese))
{
}

QString SoundEffectVoicePlayer::folder(const QString& applicationDir, bool chinese)
{
    return applicationDir + (chinese ? "/Resources/audio/" : "/Resources/audio/en/");
}

QString SoundEffectVoicePlayer::fileName(bool adult, int kind)
{
    if (!validKind(kind)) {
        return {};
    }
    return QString(adult ? "adult" : "child") + kKindNames[kind - 1] + ".wav";
}

const QSoundEffect* SoundEffectVoicePlayer::effect(bool adult, int kind)
{
    if (!validKind(kind)) {
        return nullptr;
    }
    // A reference to the array slot, so the assignment below stores the new object there; the
    // player, as its parent, deletes it.
    QSoundEffect*& effect = (adult ? m_adult : m_child)[kind - 1];
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setSource(QUrl::fromLocalFile(m_folder + fileName(adult, kind)));
    }
    return effect;
}

bool SoundEffectVoicePlayer::isPlaying(bool adult) const
{
    for (const QSoundEffect* effect : adult ? m_adult : m_child) {
        if (effect && effect->isPlaying()) {
            return true;
        }
    }
    return false;
}

void SoundEffectVoicePlayer::play(bool adult, int kind)
{
    if (validKind(kind)) {
        // Called to fill the slot that the next line dereferences; the returned pointer is const
        // and cannot start playback.
        effect(adult, kind);
        (adult ? m_adult : m_child)[kind - 1]->play();
    }
}

} // namespace monitor
