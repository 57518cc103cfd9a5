#pragma once

#include "SnoozeNoticeWgt.h"

namespace shell {

// Running on battery: the features that were on rest until power returns or the user keeps them on.
class PowerRemindWgt : public SnoozeNoticeWgt {
    Q_OBJECT
public:
    explicit PowerRemindWgt(const SnoozeFeatures& features, QWidget* parent = nullptr);
};

} // namespace shell
