/*
 * Gives the snooze notice its monitor-attached text for these features, with the monitor as the
 * snooze cause.
 */
#include "ExScreenRemindWgt.h"

namespace shell {

ExScreenRemindWgt::ExScreenRemindWgt(const SnoozeFeatures& features, QWidget* parent)
    : SnoozeNoticeWgt(snoozeNoticeText(SnoozeNoticeKind::MonitorAttached, features), SnoozeCause::Monitor,
                      parent)
{
    setObjectName(QStringLiteral("ExScreenRemindWgt"));
}

} // namespace shell
