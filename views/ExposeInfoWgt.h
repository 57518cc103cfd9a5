#pragma once

#include "PopupWindow.h"

class QLabel;
class QPushButton;

namespace views {

// The picture-quality notice: the lens seems covered, or the picture is too dark. A tool window on
// top at the bottom right, like the other notices, that never takes the keyboard. Each kind shows
// once per episode (until a frame can be analysed again) and can be silenced with "Don't remind me again"
// until the program ends.
class ExposeInfoWgt : public PopupWindow {
    Q_OBJECT
public:
    static constexpr int kHideMs = 4000;
    static const QSize kSize;

    explicit ExposeInfoWgt(QWidget* parent = nullptr, monitor::Clock& clock = monitor::systemClock());

    // Does nothing when notices of that kind were silenced, or when the notice of that kind was
    // already shown and closed in this episode; while it shows, a repeat restarts its hide timer.
    void showNotice(bool covered);
    // The picture is fine again: hides the notice and ends the episode.
    void hideNotice();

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
    bool m_coveredShown = false; // in this episode
    bool m_darkShown = false;
    QLabel* m_message;
    QPushButton* m_btnNoRemind;
};

} // namespace views
