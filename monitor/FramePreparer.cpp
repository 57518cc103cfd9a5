#include "FramePreparer.h"

#include "ImageChecks.h"

#include <QImage>
#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>

namespace monitor {

namespace {
// Dim frames are brought to a normal exposure before the analysis, as a camera's own automatic
// exposure would, and every frame loses its pixel-level sensor noise: the networks then find the
// same head, face points and shoulders as in good light (noise alone moved shoulder points by
// several degrees, and lifted by the gain it made the detector see faces in the dark).
constexpr double kDimMean = 70.0;
constexpr double kExposedMean = 110.0;
// At most a doubled exposure: lifted further, a dim frame's coarse levels and noise made the
// detector see a weak face on a shirt's print, which then hid the user.
constexpr double kMaxGain = 2.0;
// Pictures handed out at once: the frame being analysed, the queued result, the guide's copy.
constexpr size_t kPictureBuffers = 4;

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

cv::Mat& FramePreparer::freeBuffer()
{
    // A buffer whose only holder is this list has been let go by the analysis and the GUI, and
    // nobody can take it meanwhile. Reusing it spares a fresh 900 KB picture, whose page faults
    // cost more than the smoothing itself.
    for (cv::Mat& buffer : m_buffers)
        if (buffer.u != nullptr && buffer.u->refcount == 1)
            return buffer;
    if (m_buffers.size() < kPictureBuffers)
        return m_buffers.emplace_back();
    m_spare = cv::Mat();
    return m_spare;
}

void FramePreparer::evenOut(cv::Mat& frame)
{
    const cv::Scalar channelMeans = cv::mean(frame);
    const double mean = (channelMeans[0] + channelMeans[1] + channelMeans[2]) / 3.0;
    cv::Mat& even = freeBuffer(); // the normalised frame may share the caller's pixels
    if (mean < kDimMean && mean > 0.0) {
        frame.convertTo(m_scaled, -1, std::min(kExposedMean / mean, kMaxGain));
        cv::GaussianBlur(m_scaled, even, cv::Size(3, 3), 0.0);
    } else {
        cv::GaussianBlur(frame, even, cv::Size(3, 3), 0.0);
    }
    frame = even;
}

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
    evenOut(prepared.frame);
    prepared.use = PreparedFrame::Use::Analyse;
    return prepared;
}

} // namespace monitor
