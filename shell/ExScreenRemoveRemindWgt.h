#pragma once

#include "SnoozeNoticeWgt.h"

namespace shell {

// The external monitor is gone: names the features that are back.
class ExScreenRemoveRemindWgt : public SnoozeNoticeWgt {
    Q_OBJECT
public:
    explicit ExScreenRemoveRemindWgt(const SnoozeFeatures& features, QWidget* parent = nullptr);
};

} // namespace shell
