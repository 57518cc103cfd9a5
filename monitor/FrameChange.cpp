/*
 * Shrinks a frame to one mean colour per cell and compares that thumbnail with a stored one,
 * channel by channel. differs() leaves its thumbnail in m_latest and takeReference() copies it
 * from there, so the order of the two calls decides which frame becomes the reference. With no
 * reference held, differs() returns true.
 */
#include "FrameChange.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>

namespace monitor {

bool FrameChange::differs(const cv::Mat& frameBgr)
{
    if (frameBgr.empty() || frameBgr.type() != CV_8UC3 || frameBgr.cols % kCell != 0 ||
        frameBgr.rows % kCell != 0) {
        // With the thumbnail emptied, a following takeReference() drops the old reference instead
        // of storing a stale picture.
        m_latest.release();
        return true;
    }
    thumbnail(frameBgr, m_latest, m_columnSums);
    if (!m_hasReference || m_latest.size() != m_reference.size() || m_latest.type() != m_reference.type())
        return true;
    cv::absdiff(m_latest, m_reference, m_difference);
    double largest = 0.0;
    // minMaxLoc finds a position only in one channel, hence the reshape. A difference of 3 still
    // passes, 4 does not.
    cv::minMaxLoc(m_difference.reshape(1), nullptr, &largest);
    return largest > kLimit;
}

void FrameChange::thumbnail(const cv::Mat& frameBgr, cv::Mat& out, cv::Mat& columnSums)
{
    constexpr int kArea = kCell * kCell;
    out.create(frameBgr.rows / kCell, frameBgr.cols / kCell, CV_8UC3);
    const int samples = frameBgr.cols * 3;
    // 16 rows of 255 fit a 16-bit sum.
    columnSums.create(1, samples, CV_16U);
    uint16_t* column = columnSums.ptr<uint16_t>();
    for (int band = 0; band < out.rows; ++band) {
        // Each column's sum over the band's rows, then each cell's over its columns.
        std::fill(column, column + samples, uint16_t{0});
        for (int r = band * kCell; r < (band + 1) * kCell; ++r) {
            const uint8_t* row = frameBgr.ptr<uint8_t>(r);
            for (int i = 0; i < samples; ++i)
                column[i] = static_cast<uint16_t>(column[i] + row[i]);
        }
        uint8_t* cell = out.ptr<uint8_t>(band);
        for (int x = 0; x < out.cols; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int k = 0; k < kCell; ++k)
                    sum += column[(x * kCell + k) * 3 + c];
                // Nearest, ties to even, as the resize rounds sum / 256.
                int mean = sum / kArea;
                const int rest = sum % kArea;
                // A sum of 384 is 1 rest 128 and goes up to 2; 640 is 2 rest 128 and stays 2.
                if (rest > kArea / 2 || (rest == kArea / 2 && (mean & 1) != 0))
                    ++mean;
                cell[x * 3 + c] = static_cast<uint8_t>(mean);
            }
        }
    }
}

void FrameChange::takeReference()
{
    m_hasReference = !m_latest.empty();
    // A deep copy, since the next thumbnail() of the same size writes into m_latest's existing
    // pixels.
    if (m_hasReference)
        m_latest.copyTo(m_reference);
}

} // namespace monitor
