#pragma once

#include <opencv2/core/mat.hpp>

namespace monitor {

// Tells whether a frame differs visibly from a reference frame, on a thumbnail of 16 x 16 pixel
// cells: a cell's mean averages the sensor's noise away, while anything that moves by a few
// pixels changes the cells along its edges by far more than the limit.
class FrameChange {
public:
    static constexpr int kCell = 16;
    static constexpr double kLimit = 3.0; // grey levels of one cell's mean, in any channel

    // Whether frame differs from the reference; false only for a frame of the reference's size
    // whose every cell stays within the limit.
    bool differs(const cv::Mat& frameBgr);
    // Makes the frame last given to differs() the reference.
    void takeReference();
    void forget() { m_hasReference = false; }

private:
    cv::Mat m_reference;
    cv::Mat m_latest;
    cv::Mat m_difference;
    bool m_hasReference = false;
};

} // namespace monitor
