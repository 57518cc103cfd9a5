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

    // The means of the frame's cells (CV_8UC3), rounded as cv::resize with INTER_AREA rounds them:
    // the same thumbnail in one pass over the frame, where the resize takes as long as a network
    // layer. The frame's sides are whole cells.
    static void thumbnail(const cv::Mat& frameBgr, cv::Mat& out, cv::Mat& columnSums);

private:
    cv::Mat m_reference;
    cv::Mat m_latest;
    cv::Mat m_difference;
    cv::Mat m_columnSums;
    bool m_hasReference = false;
};

} // namespace monitor
