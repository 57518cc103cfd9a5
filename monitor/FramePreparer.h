#pragma once

#include "FrameNormalizer.h"
#include "FrameResult.h"

#include <opencv2/core/mat.hpp>

#include <string>
#include <vector>

namespace monitor {

// One frame after the capture thread's preparation: what to do with it, and the 640 x 480 picture.
struct PreparedFrame {
    enum class Use {
        Drop,    // not usable: see normalizeCode and mistyped
        Report,  // covered or dark: queued with its status, not analysed
        Analyse, // the picture goes to the analysis
    };
    Use use = Use::Drop;
    int normalizeCode = normalize_code::kOk;
    bool mistyped = false; // NV12 or MJPG bytes in a B, G, R frame
    int32_t status = frame_status::kAnalysed;
    cv::Mat frame; // 640 x 480 unless dropped by the normalisation
};

// The capture thread's steps between taking a frame and analysing it: centre 4:3, 640 x 480,
// the covered and dark checks, the mis-typed frame check, sensor noise smoothed and dim frames
// brought to a normal exposure.
// lumo-analyze runs the same steps.
class FramePreparer {
public:
    // `shutterPicture`: the grey picture of a closed shutter, loaded on the first frame.
    explicit FramePreparer(std::string shutterPicture);

    PreparedFrame prepare(const cv::Mat& frameBgr);

private:
    cv::Mat& freeBuffer();
    void evenOut(cv::Mat& frame);

    std::string m_shutterPicture;
    std::vector<cv::Mat> m_buffers; // the pictures handed out, reused once let go
    cv::Mat m_spare;
    cv::Mat m_scaled;
    cv::Mat m_shutterReference;
    bool m_referenceNeeded = true;
};

} // namespace monitor
