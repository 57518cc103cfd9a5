#pragma once

#include <QDialog>

class QPushButton;

namespace shell {

// Asks whether the camera may be used before any camera feature starts: a card in the pop-ups'
// style, placed on the main window (or the start page while that shows).
class RequestAuthorityWgt : public QDialog {
    Q_OBJECT
public:
    explicit RequestAuthorityWgt(QWidget* parent = nullptr);

    // The posture guide offers its own wording for the accept button.
    void setAcceptText(const QString& text);

    // Runs the dialog modally; true when the user allowed the camera.
    static bool ask(QWidget* parent, const QString& acceptText = QString());

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* m_accept = nullptr;
    QPushButton* m_reject = nullptr;
};

} // namespace shell
