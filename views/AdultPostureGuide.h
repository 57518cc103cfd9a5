#pragma once

#include <QDialog>

class QLabel;

namespace monitor {
struct FrameResult;
} // namespace monitor

namespace views {

// Stand-in for the live posture guide: shows what each analysed frame says about distance and
// tilt while the capture runs at five frames a second.
class AdultPostureGuide : public QDialog {
    Q_OBJECT
public:
    explicit AdultPostureGuide(QWidget* parent = nullptr);

public slots:
    void onPostureGuideResult(const monitor::FrameResult& result);

private:
    QLabel* m_advice = nullptr;
};

} // namespace views
