/*
 * Keeps a count under a lock: post adds one and wait takes one, blocking while there is none, so a
 * post made before the wait is not lost.
 */
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace capturon {

// Counting semaphore from a lock and a condition variable.
class Semaphore {
public:
    explicit Semaphore(int64_t count = 0) : m_count(count) {}
    void reset(int64_t count)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_count = count;
    }
    void post()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_count;
        }
        m_changed.notify_one();
    }
    void wait()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        ++m_waiting;
        // Tests the count before sleeping and after each wake-up, so a spurious wake-up cannot
        // take the count below zero.
        m_changed.wait(guard, [this] { return m_count > 0; });
        --m_waiting;
        --m_count;
    }
    // Threads blocked in wait().
    int waiting()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_waiting;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int64_t m_count;
    int m_waiting = 0;
};

} // namespace capturon
