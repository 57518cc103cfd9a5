#include "FramePreparer.h"

#include "ImageChecks.h"

#include <QImage>
#include <QString>

#include <cstdio>

namespace monitor {

namespace {
// Read with Qt rather than OpenCV's image-file module, which would bring its many image libraries
// into the program for one small PNG. Empty when the picture is missing or unreadable.
cv::Mat readGreyPicture(const std::string& path)
{
    const QImage image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull())
        return cv::Mat();
    const cv::Mat view(image.height(), image.width(), CV_8UC1, const_cast<uchar*>(image.constBits()),
                       static_cast<size_t>(image.bytesPerLine()));
    return view.clone();
}
} // namespace

FramePreparer::FramePreparer(std::string shutterPicture) : m_shutterPicture(std::move(shutterPicture)) {}

PreparedFrame FramePreparer::prepare(const cv::Mat& frameBgr)
{
    PreparedFrame prepared;
    prepared.normalizeCode = normalizeFrame(frameBgr, prepared.frame);
    if (prepared.normalizeCode != normalize_code::kOk)
        return prepared;

    if (m_referenceNeeded) {
        m_shutterReference = readGreyPicture(m_shutterPicture);
        m_referenceNeeded = false;
    }
    prepared.status = imageCheckStatus(prepared.frame, m_shutterReference);
    if (prepared.status != frame_status::kAnalysed) {
        prepared.use = PreparedFrame::Use::Report;
        return prepared;
    }
    // Tested at the size the frame arrived in, where the pattern's patches lie.
    if (isMistypedFrame(frameBgr)) {
        std::printf("there is a bug for mediacapture which give nv12/mjpg inside bgra frame\n");
        std::fflush(stdout);
        prepared.mistyped = true;
        return prepared;
    }
    prepared.use = PreparedFrame::Use::Analyse;
    return prepared;
}

} // namespace monitor
