#pragma once

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimer;

namespace monitor {
struct FrameResult;
} // namespace monitor

namespace views {

class CircleView;
class TipLabel;

// The live posture guide: while it is open every analysed frame comes here instead of to the
// judgement, and the window shows where the user's head and shoulders are, how they tilt, the
// distance to the screen and one line of advice. Serves the first run ("下一步") and the main
// window ("返回").
class AdultPostureGuide : public QDialog {
    Q_OBJECT
public:
    explicit AdultPostureGuide(bool firstRunUse, QWidget* parent = nullptr);

    // Buttons for the use, place, and the value or switch-on pages from the active profile; before
    // each showing.
    void prepare(bool firstRunUse);
    void showResult(const monitor::FrameResult& result);

    CircleView* circleView() const { return m_circle; }

signals:
    void sigEnableDistance(bool enable);
    void sigEnablePosture(bool enable);
    void sigBack();
    void sigNext();

public slots:
    void onBtnBackClicked();
    void onBtnNextClicked();
    void onBtnOpenDistance();
    void onBtnOpenPosture();
    void onDistanceCalculateEnableChanged(bool on);
    void onPostureCalculateEnableChanged(bool on);
    void onCameraOpened();
    void onCameraTipShowTimeout();
    // Stores the head width that makes the last readings match the distance the user measured.
    void onBtnCalibrateClicked();
    // Back to the built-in head width.
    void onBtnResetCalibrationClicked();

public slots:
    // Escape or a close from the window manager leaves the guide the way its visible button does.
    void reject() override;

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    void setUse(bool firstRunUse);
    void showNoFace(const monitor::FrameResult& result);
    void redrawFace();
    QWidget* createCalibrationCard(QWidget* parent);
    void showCalibrationState(const QString& outcome = QString());

    QWidget* m_inner = nullptr;
    QLabel* m_labelTitle = nullptr;
    CircleView* m_circle = nullptr;
    QPushButton* m_btnBack = nullptr;
    QPushButton* m_btnBack2 = nullptr;
    QPushButton* m_btnPass = nullptr;
    TipLabel* m_labelTip = nullptr;
    QStackedWidget* m_distancePages = nullptr;
    QLabel* m_labelDistance = nullptr;
    QLabel* m_labelTooClose = nullptr;
    QStackedWidget* m_posturePages = nullptr;
    QLabel* m_labelPosture = nullptr;
    QWidget* m_tipOpen = nullptr;
    QTimer* m_tipTimer = nullptr;
    QSpinBox* m_spinCalibrationCm = nullptr;
    QPushButton* m_btnCalibrate = nullptr;
    QPushButton* m_btnResetCalibration = nullptr;
    QLabel* m_labelCalibration = nullptr;
    // The distances of the last frames with a face, for the calibration.
    std::vector<float> m_recentDistances;
};

} // namespace views
