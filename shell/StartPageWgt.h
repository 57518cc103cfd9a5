#pragma once

#include <QDate>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace shell {

class SoftwareLicenseWgt;

// The start page: on the very first run the agreements and the choice between the normal (adult)
// and the student (child) mode; later the splash of the first tray click. Both show how many days
// the program has been taking care of the user.
class StartPageWgt : public QWidget {
    Q_OBJECT
public:
    explicit StartPageWgt(QWidget* parent = nullptr);
    // `today` decides the day counter and, on the first run, the stored first day.
    explicit StartPageWgt(const QDate& today, QWidget* parent = nullptr);

    // With exit-on-close, closing the page ends the program.
    void setExitOnClose(bool exit) { m_exitOnClose = exit; }
    bool exitOnClose() const { return m_exitOnClose; }
    void showFirstRunView();
    void setProgress(int value);
    // Shows the first-run view and waits for the mode choice; false when the page was closed.
    bool waitForFirstRunChoice();

    // Days in use counting the first day: 1 on the first day, never less than 1.
    static int dayNumber(const QDate& firstDay, const QDate& today);

signals:
    // The user picked a mode; the first-run wait ends.
    void sigModeChosen();
    // Closed while exit-on-close: the program is to end.
    void sigExitRequested();

public slots:
    void onBtnAdult();
    void onBtnStudent();
    void onRadioButtonToggled(bool checked);
    void onExperienceImproveToggled(bool checked);
    void onBtnSoftwareLicense();
    void onBtnElseLicense();
    void onBtnPrivacy();
    void onBtnClose();
    void onSoftwareLicenceWgtHide();
    void onElseLicenseWgtHide();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(bool adult);
    QWidget* createFirstRunArea(QWidget* parent);
    QLabel* createTip(const QString& text, QWidget* parent);
    SoftwareLicenseWgt* openAgreement(int mode, void (StartPageWgt::*onHide)());

    bool m_exitOnClose = true;
    bool m_dragging = false;
    QPoint m_dragStart;
    QWidget* m_inner = nullptr;
    QWidget* m_dragArea = nullptr;
    QWidget* m_firstRunArea = nullptr;
    QPushButton* m_btnAdult = nullptr;
    QPushButton* m_btnStudent = nullptr;
    QLabel* m_adultTip = nullptr;
    QLabel* m_studentTip = nullptr;
    QCheckBox* m_agreement = nullptr;
    QCheckBox* m_experience = nullptr;
    QLabel* m_dayLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QPointer<SoftwareLicenseWgt> m_softwareLicense;
    QPointer<SoftwareLicenseWgt> m_elseLicense;
};

} // namespace shell
