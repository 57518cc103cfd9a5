#pragma once

#include "SnoozeWatcher.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

namespace shell::test {

// Points the settings store at a private directory for the rest of the process (QSettings
// fixes its place at first use) and empties it; puts the settings model and the snooze flags
// back to a known start: child mode with the given camera features on, both snoozes allowed,
// notices wanted.
void resetSnoozeState(const SnoozeFeatures& on = {true, true, false});

// Keys in the settings store.
QStringList storedKeys();

// Records notices instead of showing windows; keepOn() presses "Keep them on" on one.
class RecordingNotices : public SnoozeNoticeFactory {
public:
    struct Shown {
        SnoozeNoticeKind kind;
        SnoozeFeatures features;
        std::function<void()> keepOn;
    };

    QObject* showNotice(SnoozeNoticeKind kind, const SnoozeFeatures& features,
                        std::function<void()> keepOn) override;

    std::vector<SnoozeNoticeKind> kinds() const;

    std::vector<Shown> shown;
};

} // namespace shell::test
