#pragma once

#include "SnoozeWatcher.h"

namespace shell {

// The snooze notices as the program's windows (PowerRemindWgt and its three siblings).
class SnoozeNoticeWindows : public SnoozeNoticeFactory {
public:
    QObject* showNotice(SnoozeNoticeKind kind, const SnoozeFeatures& features,
                        std::function<void()> keepOn) override;
};

} // namespace shell
