#pragma once

#include "SnoozeNoticeWgt.h"

namespace shell {

// Another program took the camera (a video call, usually): the camera reminders wait for it.
// Shown once a day, in the snooze notices' calm look, and it closes by itself.
class CameraInUseNotice : public SnoozeNoticeWgt {
    Q_OBJECT
public:
    explicit CameraInUseNotice(QWidget* parent = nullptr);
};

} // namespace shell
