/*
 * Decides what becomes of one captured frame through a chain of early returns: normalise, compare
 * with the shutter reference, look for the mistyped pattern. `use` starts as Drop, so a return
 * that does not set it discards the frame.
 */
#include "FramePreparer.h"

#include "ImageChecks.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>

namespace monitor {

FramePreparer::FramePreparer(std::string shutterPicture) : m_shutterPicture(std::move(shutterPicture)) {}

PreparedFrame FramePreparer::prepare(const cv::Mat& frameBgr)
{
    PreparedFrame prepared;
    prepared.normalizeCode = normalizeFrame(frameBgr, prepared.frame);
    if (prepared.normalizeCode != normalize_code::kOk)
        return prepared;

    if (m_referenceNeeded) {
        // Tried once per preparer: imread() returns an empty picture when the file cannot be read,
        // and the flag is cleared all the same.
        m_shutterReference = cv::imread(m_shutterPicture, cv::IMREAD_GRAYSCALE);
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
