/*
 * Hands results from one thread to another, first in, first out, through a deque guarded by a
 * mutex and a condition variable.
 */
#include "ResultQueue.h"

namespace monitor {

void ResultQueue::push(const FrameResult& result)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results.push_back(result);
    }
    m_ready.notify_one();
}

void ResultQueue::waitAndPop(FrameResult& out)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Tested under the lock before sleeping too, so a result pushed earlier is not missed.
    m_ready.wait(lock, [this] { return !m_results.empty(); });
    out = std::move(m_results.front());
    m_results.pop_front();
}

bool ResultQueue::tryPop(FrameResult& out)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_results.empty())
            return false;
    }
    // The lock above must be released by now, as waitAndPop() takes the same non-recursive mutex.
    waitAndPop(out);
    return true;
}

size_t ResultQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_results.size();
}

} // namespace monitor
