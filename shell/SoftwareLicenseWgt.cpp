#include "SoftwareLicenseWgt.h"

namespace shell {

SoftwareLicenseWgt::SoftwareLicenseWgt(int mode, QWidget* parent) : QWidget(parent, Qt::Window), m_mode(mode)
{
    setObjectName(QStringLiteral("SoftwareLicenseWgt"));
}

void SoftwareLicenseWgt::onBtnOK()
{
    hide();
    emit sigHide();
}

} // namespace shell
