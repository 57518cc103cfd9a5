#pragma once

#include <QWidget>

class QProgressBar;

namespace shell {

// Stand-in for the start page: on the very first run the choice between the normal (adult)
// and the student (child) mode; later the splash of the first tray click.
class StartPageWgt : public QWidget {
    Q_OBJECT
public:
    explicit StartPageWgt(QWidget* parent = nullptr);

    // With exit-on-close, closing the page ends the program.
    void setExitOnClose(bool exit) { m_exitOnClose = exit; }
    bool exitOnClose() const { return m_exitOnClose; }
    void showFirstRunView();
    void setProgress(int value);
    // Shows the first-run view and waits for the mode choice; false when the page was closed.
    bool waitForFirstRunChoice();

signals:
    // The user picked a mode; the first-run wait ends.
    void sigModeChosen();
    // Closed while exit-on-close: the program is to end.
    void sigExitRequested();

public slots:
    void onBtnAdult();
    void onBtnStudent();
    void onBtnClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void choose(bool adult);

    bool m_exitOnClose = true;
    QWidget* m_firstRunArea = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace shell
