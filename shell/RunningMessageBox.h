#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace shell {

// The hint that the program keeps running: mode 0 after a hidden start, mode 1 after the
// window was closed to the tray. Hides itself after four seconds; "Don't show again" silences the
// mode for good.
class RunningMessageBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHideMs = 4000;

    explicit RunningMessageBox(QWidget* parent = nullptr);

    void showMode(int mode);
    int mode() const { return m_mode; }

public slots:
    void onHideTimeout();
    void onBtnCloseClicked();
    void onBtnNotShowAgain();

private:
    int m_mode = 0;
    QLabel* m_cameraIcon = nullptr;
    QLabel* m_text = nullptr;
    QTimer* m_hideTimer = nullptr;
};

} // namespace shell
