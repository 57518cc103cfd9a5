/*
 * Turns a judged reminder into a pop-up and a queued spoken prompt, then holds that kind back
 * until its re-arm timer fires. raiseReminder() is the gate: it reads the live settings, the armed
 * flag and the pause, and keeps no record of a request it turns down. Queued prompts wait for
 * playNextVoice(), which starts at most one per call. The pause is a deadline compared with the
 * clock; its ticker announces progress and the end.
 */
#include "ReminderEngine.h"

#include "Clock.h"
#include "SettingsModel.h"
#include "VoicePlayer.h"

#include <algorithm>

namespace monitor {

namespace {

struct KindSwitches {
    bool allowedToday = false;
    bool pop = false;
    bool voice = false;
};

// Permission for the day comes from the settings themselves, the two switches from the active
// mode's profile. The braces fill KindSwitches by position, so its field order matters. Rest
// yields all false.
KindSwitches switchesFor(const settings::SettingsModel& settings, ReminderKind kind)
{
    const settings::ModeProfile& p = settings.active;
    switch (kind) {
    case ReminderKind::Distance:
        return {settings.distancePopAllowedToday, p.distancePopEnabled, p.distanceVoiceEnabled};
    case ReminderKind::Posture:
        return {settings.posturePopAllowedToday, p.posturePopEnabled, p.postureVoiceEnabled};
    case ReminderKind::Attention:
        return {settings.attentionPopAllowedToday, p.attentionPopEnabled, p.attentionVoiceEnabled};
    case ReminderKind::Rest:
        break;
    }
    return {};
}

} // namespace

ReminderEngine::ReminderEngine(Clock& clock, settings::SettingsModel& settings, ReminderPopups& popups,
                               VoicePlayer& voice, SoundPlayingProbe soundPlaying, QObject* parent)
    : QObject(parent), m_clock(clock), m_settings(settings), m_popups(popups), m_voice(voice),
      m_soundPlaying(std::move(soundPlaying))
{
    for (KindState& kind : m_kinds) {
        kind.rearmTimer = clock.createTimer(kRearmMs, this);
    }
    connect(state(ReminderKind::Distance)->rearmTimer, &Ticker::timeout, this,
            &ReminderEngine::onDistanceRemindTimeout);
    connect(state(ReminderKind::Posture)->rearmTimer, &Ticker::timeout, this,
            &ReminderEngine::onPostureRemindTimeout);
    connect(state(ReminderKind::Attention)->rearmTimer, &Ticker::timeout, this,
            &ReminderEngine::onAttentionRemindTimeout);
    m_pauseTicker = clock.createTimer(kPauseTickMs, this);
    connect(m_pauseTicker, &Ticker::timeout, this, &ReminderEngine::onPauseTick);
}

void ReminderEngine::pauseReminders(qint64 ms)
{
    // A negative length becomes 0, so the deadline is now and nothing is held back.
    m_pausedUntilMs = m_clock.nowMs() + std::max<qint64>(ms, 0);
    m_pauseTicker->start();
    emit sigPauseChanged();
}

void ReminderEngine::resumeReminders()
{
    m_pausedUntilMs = 0;
    m_pauseTicker->stop();
    emit sigPauseChanged();
}

qint64 ReminderEngine::pausedMsLeft() const
{
    return std::max<qint64>(m_pausedUntilMs - m_clock.nowMs(), 0);
}

void ReminderEngine::onPauseTick()
{
    // The clock has already let reminders through by now; this tick announces it. After a pause of
    // 90 s they pass again at 90 s, and the final signal follows at the 120 s tick.
    if (!remindersPaused()) {
        resumeReminders();
        return;
    }
    emit sigPauseChanged();
}

ReminderEngine::KindState* ReminderEngine::state(ReminderKind kind)
{
    // Distance 2, Posture 3 and Attention 4 map to slots 0, 1 and 2; Rest 1 gives -1 and so
    // nullptr.
    const int index = static_cast<int>(kind) - static_cast<int>(ReminderKind::Distance);
    return index >= 0 && index < kArmedKinds ? &m_kinds[index] : nullptr;
}

const ReminderEngine::KindState* ReminderEngine::state(ReminderKind kind) const
{
    return const_cast<ReminderEngine*>(this)->state(kind);
}

bool ReminderEngine::isArmed(ReminderKind kind) const
{
    const KindState* s = state(kind);
    return s && s->armed;
}

void ReminderEngine::raiseReminder(ReminderKind kind)
{
    KindState* s = state(kind);
    const KindSwitches switches = switchesFor(m_settings, kind);
    // A kind silenced for today or paused stays armed, so the judgement may try again after a full duration.
    if (!s || !switches.allowedToday || !s->armed || remindersPaused()) {
        return;
    }
    if (switches.voice && !otherSoundCheck()) {
        queueVoice(static_cast<int>(kind));
    }
    if (switches.pop) {
        m_popups.showReminder(kind);
    }
    // Reached even with both switches off or the voice skipped for other sound, so a skipped
    // prompt is not made up before the quiet time ends.
    s->armed = false;
    s->rearmTimer->start();
}

void ReminderEngine::queueVoice(int kind)
{
    m_voiceQueue.push_back(kind);
}

bool ReminderEngine::otherSoundCheck() const
{
    return !m_soundPlaying || m_soundPlaying();
}

void ReminderEngine::playNextVoice()
{
    if (m_voiceQueue.empty()) {
        return;
    }
    // The mode in force now picks the voice, whatever it was when the prompt was queued.
    const bool adult = m_settings.adultMode;
    if (m_voice.isPlaying(adult)) {
        return;
    }
    // The entry is removed before its number is checked, so an unknown kind uses up one call in
    // silence and cannot block those behind it.
    const int kind = m_voiceQueue.front();
    m_voiceQueue.pop_front();
    if (kind >= kFirstVoiceKind && kind <= kLastVoiceKind) {
        m_voice.play(adult, kind);
    }
}

void ReminderEngine::rearm(ReminderKind kind)
{
    KindState* s = state(kind);
    s->rearmTimer->stop(); // a repeating timer used once
    s->armed = true;
}

void ReminderEngine::onDistanceRemindTimeout()
{
    rearm(ReminderKind::Distance);
}

void ReminderEngine::onPostureRemindTimeout()
{
    rearm(ReminderKind::Posture);
}

void ReminderEngine::onAttentionRemindTimeout()
{
    rearm(ReminderKind::Attention);
}

} // namespace monitor
