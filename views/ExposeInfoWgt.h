#pragma once

#include "PopupWindow.h"

class QLabel;
class QPushButton;

namespace views {

// The picture-quality notice: the lens seems covered, or the picture is too dark. Each kind can be
// silenced with "不再提醒" until the program ends. Its owner decides where it shows.
class ExposeInfoWgt : public PopupWindow {
    Q_OBJECT
public:
    static constexpr int kHideMs = 4000;
    static const QSize kSize;

    explicit ExposeInfoWgt(QWidget* parent = nullptr, monitor::Clock& clock = monitor::systemClock());

    // Does nothing when notices of that kind were silenced.
    void showNotice(bool covered);
    void hideNotice() { popDown(); }

    bool coveredAllowed() const { return m_coveredAllowed; }
    bool darkAllowed() const { return m_darkAllowed; }
    QLabel* message() const { return m_message; }
    QPushButton* noRemindButton() const { return m_btnNoRemind; }

public slots:
    void onBtnNoRemind();

private:
    bool m_covered = false;
    bool m_coveredAllowed = true;
    bool m_darkAllowed = true;
    QLabel* m_message;
    QPushButton* m_btnNoRemind;
};

} // namespace views
