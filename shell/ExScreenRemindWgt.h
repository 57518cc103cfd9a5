#pragma once

#include "SnoozeNoticeWgt.h"

namespace shell {

// An external monitor is attached: the camera features rest until it goes or the user keeps them on.
class ExScreenRemindWgt : public SnoozeNoticeWgt {
    Q_OBJECT
public:
    explicit ExScreenRemindWgt(const SnoozeFeatures& features, QWidget* parent = nullptr);
};

} // namespace shell
