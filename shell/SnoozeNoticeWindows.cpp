/*
 * Turns a notice kind into its window, connects the keep-on callback and shows it, then hands the
 * new window back to the caller.
 */
#include "SnoozeNoticeWindows.h"

#include "ExScreenRemindWgt.h"
#include "ExScreenRemoveRemindWgt.h"
#include "PowerPluginRemindWgt.h"
#include "PowerRemindWgt.h"

namespace shell {

QObject* SnoozeNoticeWindows::showNotice(SnoozeNoticeKind kind, const SnoozeFeatures& features,
                                         std::function<void()> keepOn)
{
    SnoozeNoticeWgt* notice = nullptr;
    switch (kind) {
    case SnoozeNoticeKind::Battery:
        notice = new PowerRemindWgt(features);
        break;
    case SnoozeNoticeKind::PowerBack:
        notice = new PowerPluginRemindWgt(features);
        break;
    case SnoozeNoticeKind::MonitorAttached:
        notice = new ExScreenRemindWgt(features);
        break;
    case SnoozeNoticeKind::MonitorRemoved:
        notice = new ExScreenRemoveRemindWgt(features);
        break;
    }
    // A value outside the four kinds leaves the pointer null, and no window is shown.
    if (!notice)
        return nullptr;
    // With the notice as context object, the connection and the stored callback end when the
    // notice is destroyed.
    QObject::connect(notice, &SnoozeNoticeWgt::sigStillOpenSmartCare, notice, std::move(keepOn));
    notice->showNotice();
    return notice;
}

} // namespace shell
