/*
 * Hands the snooze notice a fixed text with no snooze cause, and sets an object name for finding
 * the widget.
 */
#include "CameraInUseNotice.h"

namespace shell {

CameraInUseNotice::CameraInUseNotice(QWidget* parent)
    : SnoozeNoticeWgt(
          tr("Another program is using the camera. Distance, posture and attention reminders pause "
             "until it is free again; work time is still counted."),
          std::nullopt, parent)
{
    setObjectName(QStringLiteral("CameraInUseNotice"));
}

} // namespace shell
