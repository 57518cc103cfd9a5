#pragma once

// Keeps a line that comes again and again (one per frame from a dark room or a broken file)
// from flooding the journal: the first one is written, the repeats are counted, and at most
// once a window the line is written again with how often it came meanwhile.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace capturon {

class RepeatedLines {
public:
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<int64_t()>;

    explicit RepeatedLines(Clock clock, int64_t windowMs = 60000, size_t remembered = 64)
        : m_clock(std::move(clock)), m_windowMs(windowMs), m_remembered(remembered)
    {
    }

    // The clock to use outside tests.
    static int64_t steadyMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // What to write for this line now: the line itself, the line with its count, or nothing.
    std::string pass(const std::string& line)
    {
        const int64_t now = m_clock();
        auto found = m_lines.find(line);
        if (found == m_lines.end()) {
            if (m_lines.size() >= m_remembered)
                forgetOldest();
            m_lines.emplace(line, Seen{now, 0});
            return line;
        }
        Seen& seen = found->second;
        if (now - seen.writtenMs < m_windowMs) {
            ++seen.skipped;
            return {};
        }
        const int64_t skipped = seen.skipped;
        const int64_t seconds = (now - seen.writtenMs) / 1000;
        seen = Seen{now, 0};
        if (skipped == 0)
            return line;
        return withCount(line, skipped, seconds);
    }

private:
    struct Seen {
        int64_t writtenMs;
        int64_t skipped;
    };

    static std::string withCount(const std::string& line, int64_t skipped, int64_t seconds)
    {
        const bool newline = !line.empty() && line.back() == '\n';
        std::string text = newline ? line.substr(0, line.size() - 1) : line;
        text += " (" + std::to_string(skipped + 1) + " times in the last " + std::to_string(seconds) + " s)";
        return newline ? text + "\n" : text;
    }

    void forgetOldest()
    {
        auto oldest = m_lines.begin();
        for (auto it = m_lines.begin(); it != m_lines.end(); ++it) {
            if (it->second.writtenMs < oldest->second.writtenMs)
                oldest = it;
        }
        m_lines.erase(oldest);
    }

    Clock m_clock;
    const int64_t m_windowMs;
    const size_t m_remembered;
    std::unordered_map<std::string, Seen> m_lines;
};

} // namespace capturon
