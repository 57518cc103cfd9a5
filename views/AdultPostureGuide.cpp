#include "AdultPostureGuide.h"

#include "FrameResult.h"
#include "TodayStatistics.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace views {

AdultPostureGuide::AdultPostureGuide(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Posture Guide"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("AdultPostureGuide"));
    setStyleSheet(
        QStringLiteral("QDialog#AdultPostureGuide{background:white;border:2px solid rgb(75, 209, 235);}"
                       "QLabel{font-size:22px;color:rgb(48, 49, 51);}"
                       "QPushButton{background:rgb(75, 209, 235);color:white;border:none;"
                       "border-radius:18px;padding:8px 28px;font-size:16px;}"));
    resize(867, 582);
    auto* layout = new QVBoxLayout(this);
    m_advice = new QLabel(tr("Sit in front of the camera."), this);
    m_advice->setAlignment(Qt::AlignCenter);
    m_advice->setWordWrap(true);
    auto* close = new QPushButton(tr("Done"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(m_advice, 1);
    layout->addWidget(close, 0, Qt::AlignHCenter);
}

void AdultPostureGuide::onPostureGuideResult(const monitor::FrameResult& result)
{
    if (!std::isfinite(result.distanceCm) || result.distanceCm <= 0) {
        m_advice->setText(tr("Sit in front of the camera."));
        return;
    }
    QString text = tr("Distance to the screen: %1 cm").arg(static_cast<int>(result.distanceCm));
    if (result.headTiltCode == monitor::tilt_code::kLeft || result.headTiltCode == monitor::tilt_code::kRight)
        text += QLatin1Char('\n') + tr("Keep your head level.");
    if (result.shoulderTiltCode == monitor::tilt_code::kLeft ||
        result.shoulderTiltCode == monitor::tilt_code::kRight)
        text += QLatin1Char('\n') + tr("Keep your shoulders level.");
    m_advice->setText(text);
}

} // namespace views
