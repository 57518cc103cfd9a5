#pragma once

#include "SnoozeWatcher.h"

#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace shell {

// The look and behaviour the four snooze notices share: a frameless, translucent tool window
// on top, at the bottom right of the primary screen's available area, that closes itself
// after a while. A notice that switched features off offers "Keep them on" ("依然开启") and
// "Don't remind me again" ("不再提醒"); one that brings them back only closes.
class SnoozeNoticeWgt : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMarginPx = 5;
    static constexpr int kWidth = 354;
    static constexpr int kHeight = 195;
    static constexpr int kGrowthRoomPx = 16; // above and below a text that needs more than kHeight

    // Shows, and restarts the time until it closes itself.
    void showNotice();
    int hideAfterMs() const { return m_hideTimer.interval(); }
    QString text() const;

signals:
    void sigStillOpenSmartCare();

public slots:
    void onHideTimeout();
    void onBtnCloseClicked();
    void onBtnStillOpenClicked();
    void onBtnNoRemindClicked();

protected:
    // With a cause: the keep-on and no-more-notices buttons; without: two close buttons.
    SnoozeNoticeWgt(const QString& text, std::optional<SnoozeCause> cause, QWidget* parent);

private:
    QLabel* m_text = nullptr;
    QTimer m_hideTimer;
    SnoozeCause m_cause = SnoozeCause::Power;
};

} // namespace shell
