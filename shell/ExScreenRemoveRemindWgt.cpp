/*
 * Gives the snooze notice its monitor-removed text for these features; unlike the attached notice,
 * without a cause.
 */
#include "ExScreenRemoveRemindWgt.h"

namespace shell {

ExScreenRemoveRemindWgt::ExScreenRemoveRemindWgt(const SnoozeFeatures& features, QWidget* parent)
    : SnoozeNoticeWgt(snoozeNoticeText(SnoozeNoticeKind::MonitorRemoved, features), std::nullopt, parent)
{
    setObjectName(QStringLiteral("ExScreenRemoveRemindWgt"));
}

} // namespace shell
