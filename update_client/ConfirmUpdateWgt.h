#pragma once

#include <QSize>
#include <QWidget>

class QLabel;
class QPushButton;

namespace update_client {

// Asks whether to install the downloaded version now (the program quits for it) or later.
// Frameless and draggable by its title.
class ConfirmUpdateWgt : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    // The buttons sit in the bottom-right corner, "Install now" ("现在安装") rightmost, at these sizes and
    // gaps.
    static constexpr QSize kButtonSize{96, 31};
    static constexpr int kMarginRight = 26;
    static constexpr int kMarginBottom = 24;
    static constexpr int kButtonGap = 12;

    explicit ConfirmUpdateWgt(QWidget* parent = nullptr);

    // Mode 1: a new version was found by the automatic check; mode 0: the download the user asked for
    // is complete. Shows the window in front.
    void showMode(int mode);

    QLabel* messageLabel() const { return m_message; }
    QPushButton* cancelButton() const { return m_btnCancel; }

signals:
    void sigOK();
    void sigCancel();

private:
    QLabel* m_message;
    QPushButton* m_btnOk;
    QPushButton* m_btnCancel;
};

} // namespace update_client
