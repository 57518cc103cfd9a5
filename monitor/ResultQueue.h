#pragma once

#include "FrameResult.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace monitor {

// Carries results from the capture thread to the GUI thread, its only consumer.
class ResultQueue {
public:
    void push(const FrameResult& result);
    // Blocks until a result is there.
    void waitAndPop(FrameResult& out);
    // Never blocks: with a single consumer the queue cannot empty between the test and the pop.
    bool tryPop(FrameResult& out);
    size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<FrameResult> m_results;
};

} // namespace monitor
