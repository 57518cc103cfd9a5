#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace shell {

// Shows one of the agreements: 0 the software licence, 1 the other agreements, 2 the privacy
// policy.
class SoftwareLicenseWgt : public QWidget {
    Q_OBJECT
public:
    enum Mode { SoftwareLicense = 0, OtherAgreements = 1, PrivacyPolicy = 2 };

    explicit SoftwareLicenseWgt(int mode, QWidget* parent = nullptr);

    int mode() const { return m_mode; }
    // The resource the mode shows, by interface language.
    static QString documentPath(int mode, bool chinese);
    // The document as rich text; empty when it cannot be read.
    static QString readDocument(const QString& path);

signals:
    void sigHide();

public slots:
    void onBtnOK();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_mode;
    QLabel* m_title = nullptr;
    QTextBrowser* m_view = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace shell
