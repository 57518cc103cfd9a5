/*
 * Presets the shared snooze notice with the PowerBack text for the features passed in.
 */
#include "PowerPluginRemindWgt.h"

namespace shell {

PowerPluginRemindWgt::PowerPluginRemindWgt(const SnoozeFeatures& features, QWidget* parent)
    : SnoozeNoticeWgt(snoozeNoticeText(SnoozeNoticeKind::PowerBack, features), std::nullopt, parent)
{
    setObjectName(QStringLiteral("PowerPluginRemindWgt"));
}

} // namespace shell
