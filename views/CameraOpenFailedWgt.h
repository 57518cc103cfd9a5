#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace views {

// Tells the user the camera could not be opened and the camera reminders are off for now; the
// details list what to check. A tool window on top at the bottom right, like the other notices;
// it can be dragged by its title.
class CameraOpenFailedWgt : public QWidget {
    Q_OBJECT
public:
    explicit CameraOpenFailedWgt(QWidget* parent = nullptr);

    // Folds the details away and shows the window in front, without taking the focus.
    void showNotice();
    // Shows the notice once per failure: again only after the camera has opened in between.
    void noticeFailure();

    QToolButton* seeMoreButton() const { return m_btnSeeMore; }
    QWidget* details() const { return m_details; }
    QWidget* titleBar() const { return m_titleBar; }

public slots:
    void onBtnSeeMore(bool checked);
    // The failure is over.
    void onCameraOpened();

private:
    bool m_failureNoticed = false;
    QWidget* m_titleBar;
    QToolButton* m_btnSeeMore;
    QWidget* m_details;
};

} // namespace views
