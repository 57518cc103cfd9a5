/*
 * Lets tests observe log output and control time. LogCapture installs itself as the logger's sink
 * and stores each line it receives for counting or copying, while FakeClock stands in for Clock
 * and adds a sleep to its time instead of waiting. The methods of both take a mutex, so other
 * threads may log or sleep meanwhile.
 */
#pragma once

// Helpers shared by the capture library's tests.

#include "Clock.h"
#include "Logger.h"

#include <mutex>
#include <string>
#include <vector>

namespace capturon {

// Collects log lines for the life of the object.
class LogCapture {
public:
    explicit LogCapture(int threshold = kLogVerbose)
    {
        logger().setThreshold(threshold);
        logger().setSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.push_back(line);
        });
    }
    // The sink holds this, so it is replaced before the members it writes to are destroyed.
    ~LogCapture() { logger().setSink({}); }
    int count(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int n = 0;
        for (const std::string& line : m_lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// Simulated wall clock: sleeping moves it on and is recorded.
class FakeClock : public Clock {
public:
    uint64_t nowMs() const override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_now;
    }
    void sleepMs(uint64_t ms) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_now += ms;
        sleeps.push_back(ms);
    }
    // Moves time on without adding to sleeps.
    void advance(uint64_t ms)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_now += ms;
    }
    std::vector<uint64_t> sleeps;

private:
    mutable std::mutex m_lock;
    uint64_t m_now = 1700000000000ULL;
};

} // namespace capturon
