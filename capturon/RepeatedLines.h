#pragma once

// Keeps a line that comes again and again (one per frame from a dark room or a broken file)
// from flooding the journal: the first one is written, the repeats are counted, and at most
// once a window the line is written again with how often it came meanwhile.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace capturon {

class RepeatedLines {
public:
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<int64_t()>;

    explicit RepeatedLines(Clock clock, int64_t windowMs = 60000, size_t remembered = 64);

    // The clock to use outside tests.
    static int64_t steadyMs();

    // What to write for this line now: the line itself, the line with its count, or nothing.
    std::string pass(const std::string& line);

private:
    struct Seen {
        int64_t writtenMs;
        int64_t skipped;
    };

    static std::string withCount(const std::string& line, int64_t skipped, int64_t seconds);
    void forgetOldest();

    Clock m_clock;
    const int64_t m_windowMs;
    const size_t m_remembered;
    std::unordered_map<std::string, Seen> m_lines;
};

} // namespace capturon
