#include "LicenseSettingsWgt.h"

#include "AppSettings.h"
#include "PrivacyPolicy.h"
#include "SettingsModel.h"
#include "SoftwareLicenseWgt.h"
#include "UsageTracker.h"

#include <QCheckBox>
#include <QPushButton>

namespace shell {

LicenseSettingsWgt::LicenseSettingsWgt(QWidget* parent)
    : SettingsPanel(QStringLiteral("LicenseSettingsWgt"), parent)
{
    auto* experience = addCheckBox(QStringLiteral("checkBoxExperienceImprove"),
                                   tr("Share anonymous usage statistics\nto help improve Tavrin Lumo"),
                                   settings::settingsModel().experienceImproveEnabled);
    connect(experience, &QCheckBox::toggled, this, &LicenseSettingsWgt::onExperienceImproveToggled);
    connect(addLink(QStringLiteral("btnSoftwareLicense"), tr("Software license")), &QPushButton::clicked,
            this, &LicenseSettingsWgt::onBtnSoftwareLicenseClicked);
    connect(addLink(QStringLiteral("btnElseAgreement"), tr("Other software licenses")), &QPushButton::clicked,
            this, &LicenseSettingsWgt::onBtnElseAgreementClicked);
    connect(addLink(QStringLiteral("btnPrivacyPolicy"), tr("Privacy policy")), &QPushButton::clicked, this,
            &LicenseSettingsWgt::onBtnPrivacyPolicyClicked);
    adjustSize();
}

void LicenseSettingsWgt::onExperienceImproveToggled(bool on)
{
    settings::SettingsStore().write(settings::Key::ExperienceImproveEnabled, on);
    UsageTracker::instance().trackSwitch(QStringLiteral("ExperienceImprove"), on, QStringLiteral("Switch"),
                                         QStringLiteral("Clicked"));
    settings::settingsModel().experienceImproveEnabled = on;
}

void LicenseSettingsWgt::onBtnSoftwareLicenseClicked()
{
    openAgreement(0);
}

void LicenseSettingsWgt::onBtnElseAgreementClicked()
{
    openAgreement(1);
}

void LicenseSettingsWgt::onBtnPrivacyPolicyClicked()
{
    // A viewer of our own, where it comes to that, goes beside the page as the agreements do.
    if (openPrivacyPolicy(parentWidget()))
        hide();
}

void LicenseSettingsWgt::openAgreement(int mode)
{
    // Beside the page, not inside this panel: the panel goes away as the viewer takes the focus.
    auto* viewer = new SoftwareLicenseWgt(mode, parentWidget());
    // The viewer's parent is the page, so without this each opened viewer would stay until the
    // page goes. deleteLater() waits for the event loop, because the signal comes from the viewer
    // itself.
    connect(viewer, &SoftwareLicenseWgt::sigHide, viewer, &QObject::deleteLater);
    hide();
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

} // namespace shell
