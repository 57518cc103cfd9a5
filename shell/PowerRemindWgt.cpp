/*
 * Titles the shared notice with the battery text for the given features and marks power as its
 * cause.
 */
#include "PowerRemindWgt.h"

namespace shell {

PowerRemindWgt::PowerRemindWgt(const SnoozeFeatures& features, QWidget* parent)
    : SnoozeNoticeWgt(snoozeNoticeText(SnoozeNoticeKind::Battery, features), SnoozeCause::Power, parent)
{
    setObjectName(QStringLiteral("PowerRemindWgt"));
}

} // namespace shell
