#pragma once

#include "SettingsPanel.h"

namespace shell {

// The agreements panel of the settings page: the experience-improvement programme, the software
// licence, the other agreements and the privacy policy.
class LicenseSettingsWgt : public SettingsPanel {
    Q_OBJECT
public:
    explicit LicenseSettingsWgt(QWidget* parent = nullptr);

public slots:
    // Stores the choice, reports it while the old choice still decides whether events go out,
    // then takes it over: leaving the programme sends "TurnOff" as its last event.
    void onExperienceImproveToggled(bool on);
    void onBtnSoftwareLicenseClicked();
    void onBtnElseAgreementClicked();
    void onBtnPrivacyPolicyClicked();

private:
    void openAgreement(int mode);
};

} // namespace shell
