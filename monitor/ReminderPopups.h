#pragma once

namespace monitor {

// Reminder kinds; the numbers are the voice kind numbers of the prompts.
enum class ReminderKind { Rest = 1, Distance = 2, Posture = 3, Attention = 4 };
constexpr int kFirstVoiceKind = static_cast<int>(ReminderKind::Rest);
constexpr int kLastVoiceKind = static_cast<int>(ReminderKind::Attention);

// The pop-up windows as the engine sees them. The windows create themselves on first use;
// show starts a window's own hide timer, hide stops it.
class ReminderPopups {
public:
    virtual ~ReminderPopups() = default;

    // Distance, posture and attention pop-ups.
    virtual void showReminder(ReminderKind kind) = 0;
    virtual void hideReminder(ReminderKind kind) = 0;
    virtual bool isReminderVisible(ReminderKind kind) const = 0;

    // The rest pop-up after minutes of continuous use; it runs its own lock countdown.
    virtual void showRestFor(int minutes) = 0;

    // The picture-quality notice: a covered lens or a dark picture.
    virtual void showExposeNotice(bool covered) = 0;
    virtual void hideExposeNotice() = 0;
};

} // namespace monitor
