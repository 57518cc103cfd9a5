/*
 * Collects tilt samples in a sliding window and turns them into verdicts and bad seconds for the
 * day. add() keeps four side counters in step with the queue, empties the window after a run of
 * level samples or a verdict, and otherwise drops the oldest sample once the level is spanned. The
 * day totals live apart from the window and survive reset().
 */
#include "PostureWindow.h"

#include <algorithm>

namespace monitor {

namespace {

constexpr int kGoodRunLength = 3;
constexpr double kPostureShare = 0.6;

int seconds(qint64 ms)
{
    return static_cast<int>(ms / 1000);
}

} // namespace

// Called with +1 on entry and -1 on removal, so the counters match the queue. Level and unjudged
// codes change nothing.
void PostureWindow::count(const Sample& sample, int step)
{
    m_headSide1Count += sample.headCode == tilt_code::kLeft ? step : 0;
    m_headSide2Count += sample.headCode == tilt_code::kRight ? step : 0;
    m_shoulderSide1Count += sample.shoulderCode == tilt_code::kLeft ? step : 0;
    m_shoulderSide2Count += sample.shoulderCode == tilt_code::kRight ? step : 0;
}

void PostureWindow::dropOldest()
{
    count(m_samples.front(), -1);
    m_samples.pop_front();
}

int PostureWindow::add(int headCode, int shoulderCode, qint64 nowMs, int levelSeconds)
{
    const Sample sample{headCode, shoulderCode, nowMs};
    m_samples.push_back(sample);
    count(sample, +1);

    // A short run of level samples forgives the tilts collected before it.
    if (headCode == tilt_code::kLevel &&
        (shoulderCode == tilt_code::kNotJudged || shoulderCode == tilt_code::kLevel)) {
        if (!m_goodStreakStarted) {
            m_goodStreakStarted = true;
            m_goodCount = 1;
        } else if (m_lastHeadCode == tilt_code::kLevel && ++m_goodCount >= kGoodRunLength) {
            // Return at once: the window is now empty, and the span check below reads its front
            // sample.
            reset();
            return 0;
        }
    } else {
        m_goodCount = 0;
        m_goodStreakStarted = false;
    }
    m_lastHeadCode = headCode;

    // Decide only once the window spans the chosen level.
    if (seconds(nowMs - m_samples.front().time) < levelSeconds) {
        return 0;
    }
    const int needed = static_cast<int>(sampleCount() * kPostureShare);
    // A single sample gives int(0.6) = 0, which every counter would reach, even at zero.
    if (needed == 0) {
        return 0;
    }
    int verdicts = 0;
    const auto bad = [&](bool head) {
        recordBad(nowMs, head, levelSeconds);
        ++verdicts;
    };
    if (m_headSide1Count >= needed) {
        // Set before the call, since recordBad() picks the tilt entry by this code.
        m_lastHeadCode = tilt_code::kLeft;
        bad(true);
        // Rounding down makes both sides possible in small windows: 4 samples need int(2.4) = 2,
        // so two left and two right both pass.
        if (m_headSide2Count >= needed) {
            m_lastHeadCode = tilt_code::kRight;
            bad(true);
        }
    } else if (m_headSide2Count >= needed) {
        m_lastHeadCode = tilt_code::kRight;
        bad(true);
    } else if (m_shoulderSide1Count < needed && m_shoulderSide2Count < needed) {
        dropOldest(); // the window slides
        return 0;
    }
    if (m_shoulderSide1Count >= needed) {
        m_lastShoulderCode = tilt_code::kLeft;
        bad(false);
    }
    if (m_shoulderSide2Count >= needed) {
        m_lastShoulderCode = tilt_code::kRight;
        bad(false);
    }
    reset();
    return verdicts;
}

// Bad time is capped by the time since the last verdict: 22 s at level 20 add 20, 5 s add 5. The
// tilt entry gets the full level each time, so the entries can sum to more than m_badSeconds.
void PostureWindow::recordBad(qint64 nowMs, bool head, int levelSeconds)
{
    // A second side of the same verdict adds no time of its own.
    m_badSeconds += std::min<qint64>(seconds(nowMs - m_lastBadTime), levelSeconds);
    m_lastBadTime = nowMs;
    if (head) {
        m_headTiltSeconds[m_lastHeadCode] += levelSeconds;
    } else {
        m_shoulderTiltSeconds[m_lastShoulderCode] += levelSeconds;
    }
}

void PostureWindow::reset()
{
    m_samples.clear();
    m_headSide1Count = 0;
    m_headSide2Count = 0;
    m_shoulderSide1Count = 0;
    m_shoulderSide2Count = 0;
    m_goodCount = 0;
    m_goodStreakStarted = false;
    m_lastHeadCode = tilt_code::kNotJudged;
}

void PostureWindow::startDay(qint64 nowMs)
{
    for (TiltSeconds* sides : {&m_headTiltSeconds, &m_shoulderTiltSeconds}) {
        (*sides)[tilt_code::kLeft] = 0;
        (*sides)[tilt_code::kRight] = 0;
    }
    // Keeps time before the day's start out of the first verdict.
    m_lastBadTime = nowMs;
    m_badSeconds = 0;
}

void PostureWindow::continueDay(int badSeconds, const TiltSeconds& head, const TiltSeconds& shoulders)
{
    m_badSeconds = badSeconds;
    m_headTiltSeconds = head;
    m_shoulderTiltSeconds = shoulders;
}

} // namespace monitor
