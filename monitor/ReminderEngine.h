#pragma once

#include "ReminderPopups.h"

#include <QObject>

#include <array>
#include <deque>
#include <functional>

namespace settings {
struct SettingsModel;
} // namespace settings

namespace monitor {

class Clock;
class Ticker;
class VoicePlayer;

// Carries out reminders: checks that the kind may still pop up today, queues its spoken prompt
// unless another program is making sound, shows its pop-up and keeps the kind quiet for 30 seconds.
// Prompts play one at a time, in the order raised, at the pace of playNextVoice() calls.
class ReminderEngine : public QObject {
    Q_OBJECT
public:
    // True when another program is producing sound, or when that cannot be found out.
    using SoundPlayingProbe = std::function<bool()>;

    static constexpr int kRearmMs = 30000;

    ReminderEngine(Clock& clock, settings::SettingsModel& settings, ReminderPopups& popups,
                   VoicePlayer& voice, SoundPlayingProbe soundPlaying, QObject* parent = nullptr);

    // Distance, posture or attention.
    void raiseReminder(ReminderKind kind);
    void queueVoice(int kind);
    bool otherSoundCheck() const;

    // Rest has no armed flag and counts as never armed here.
    bool isArmed(ReminderKind kind) const;
    bool distanceReminderArmed() const { return isArmed(ReminderKind::Distance); }
    bool postureReminderArmed() const { return isArmed(ReminderKind::Posture); }
    bool attentionReminderArmed() const { return isArmed(ReminderKind::Attention); }
    const std::deque<int>& voiceQueue() const { return m_voiceQueue; }

    // The user pauses every camera reminder for a while (the tray's "pause for an hour"); judging
    // and counting go on, and a kind whose verdict holds pops up once the pause is over.
    static constexpr qint64 kPauseTickMs = 60000;
    void pauseReminders(qint64 ms);
    void resumeReminders();
    bool remindersPaused() const { return pausedMsLeft() > 0; }
    // 0 when not paused.
    qint64 pausedMsLeft() const;

signals:
    // The pause began, ended, or another minute of it passed.
    void sigPauseChanged();

public slots:
    void playNextVoice();
    void onPlayingChanged() { playNextVoice(); }
    void onDistanceRemindTimeout();
    void onPostureRemindTimeout();
    void onAttentionRemindTimeout();

private:
    // Distance, posture and attention each cycle armed -> fired (timer running) -> armed.
    struct KindState {
        bool armed = true;
        Ticker* rearmTimer = nullptr;
    };
    static constexpr int kArmedKinds = 3;

    KindState* state(ReminderKind kind);
    const KindState* state(ReminderKind kind) const;
    void rearm(ReminderKind kind);
    void onPauseTick();

    Clock& m_clock;
    settings::SettingsModel& m_settings;
    ReminderPopups& m_popups;
    VoicePlayer& m_voice;
    SoundPlayingProbe m_soundPlaying;

    std::array<KindState, kArmedKinds> m_kinds;
    std::deque<int> m_voiceQueue;
    qint64 m_pausedUntilMs = 0;
    Ticker* m_pauseTicker = nullptr;
};

} // namespace monitor
