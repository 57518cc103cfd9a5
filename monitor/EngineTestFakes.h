#pragma once

// Test doubles for the windows and the voice the engine talks to.

#include "Clock.h"
#include "ReminderPopups.h"
#include "VoicePlayer.h"
#include "WorkTimeManager.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <set>
#include <utility>
#include <vector>

// Readable failure messages for texts and lists of texts; beside QString, where gtest finds it.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace monitor::test {

// Records every call as a short line and keeps the visibility a real window would have.
class RecordingPopups : public ReminderPopups {
public:
    void showReminder(ReminderKind kind) override
    {
        calls << QString("show %1").arg(name(kind));
        visible.insert(kind);
    }
    void hideReminder(ReminderKind kind) override
    {
        calls << QString("hide %1").arg(name(kind));
        visible.erase(kind);
    }
    bool isReminderVisible(ReminderKind kind) const override { return visible.count(kind) != 0; }
    void showRestFor(int minutes) override { calls << QString("rest %1").arg(minutes); }
    void showExposeNotice(bool covered) override { calls << (covered ? "expose covered" : "expose dark"); }
    void hideExposeNotice() override { exposeHides++; }

    int count(const QString& call) const { return calls.count(call); }

    static QString name(ReminderKind kind)
    {
        switch (kind) {
        case ReminderKind::Rest:
            return "rest";
        case ReminderKind::Distance:
            return "distance";
        case ReminderKind::Posture:
            return "posture";
        case ReminderKind::Attention:
            return "attention";
        }
        return "?";
    }

    QStringList calls;
    std::set<ReminderKind> visible;
    int exposeHides = 0;
};

// Plays nothing; a test says when a mode's prompt is still sounding.
class FakeVoice : public VoicePlayer {
public:
    bool isPlaying(bool adult) const override { return adult ? adultPlaying : childPlaying; }
    void play(bool adult, int kind) override { played.emplace_back(adult, kind); }

    bool adultPlaying = false;
    bool childPlaying = false;
    std::vector<std::pair<bool, int>> played; // (adult, kind)
};

// Locks the session, as the lock's change signal tells, for ms from the step that sees it locked
// on, then unlocks it and lets one more step see that.
inline void lockSessionFor(SimulatedClock& clock, bool& locked, WorkTimeManager& work, qint64 ms)
{
    locked = true;
    work.onSessionLockChanged();
    clock.advance(WorkTimeManager::kLockPollMs);
    clock.advance(ms);
    locked = false;
    work.onSessionLockChanged();
    clock.advance(WorkTimeManager::kLockPollMs);
}

} // namespace monitor::test
