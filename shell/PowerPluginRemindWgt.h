#pragma once

#include "SnoozeNoticeWgt.h"

namespace shell {

// Mains power again: names the features that are back.
class PowerPluginRemindWgt : public SnoozeNoticeWgt {
    Q_OBJECT
public:
    explicit PowerPluginRemindWgt(const SnoozeFeatures& features, QWidget* parent = nullptr);
};

} // namespace shell
