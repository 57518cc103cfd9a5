#pragma once

#include <QWidget>

namespace shell {

// Shows one of the agreements: 0 the software licence, 1 the other agreements, 2 the privacy
// policy.
class SoftwareLicenseWgt : public QWidget {
    Q_OBJECT
public:
    explicit SoftwareLicenseWgt(int mode, QWidget* parent = nullptr);

    int mode() const { return m_mode; }

signals:
    void sigHide();

public slots:
    void onBtnOK();

private:
    int m_mode;
};

} // namespace shell
