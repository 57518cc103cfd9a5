#include "FrameChange.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace monitor {

bool FrameChange::differs(const cv::Mat& frameBgr)
{
    if (frameBgr.empty() || frameBgr.cols % kCell != 0 || frameBgr.rows % kCell != 0) {
        m_latest.release();
        return true;
    }
    cv::resize(frameBgr, m_latest, cv::Size(frameBgr.cols / kCell, frameBgr.rows / kCell), 0, 0,
               cv::INTER_AREA);
    if (!m_hasReference || m_latest.size() != m_reference.size() || m_latest.type() != m_reference.type())
        return true;
    cv::absdiff(m_latest, m_reference, m_difference);
    double largest = 0.0;
    cv::minMaxLoc(m_difference.reshape(1), nullptr, &largest);
    return largest > kLimit;
}

void FrameChange::takeReference()
{
    m_hasReference = !m_latest.empty();
    if (m_hasReference)
        m_latest.copyTo(m_reference);
}

} // namespace monitor
