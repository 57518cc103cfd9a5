#include "RepeatedLines.h"

#include <chrono>

namespace capturon {

RepeatedLines::RepeatedLines(Clock clock, int64_t windowMs, size_t remembered)
    : m_clock(std::move(clock)), m_windowMs(windowMs), m_remembered(remembered)
{
}

int64_t RepeatedLines::steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string RepeatedLines::pass(const std::string& line)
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

std::string RepeatedLines::withCount(const std::string& line, int64_t skipped, int64_t seconds)
{
    const bool newline = !line.empty() && line.back() == '\n';
    std::string text = newline ? line.substr(0, line.size() - 1) : line;
    text += " (" + std::to_string(skipped + 1) + " times in the last " + std::to_string(seconds) + " s)";
    return newline ? text + "\n" : text;
}

void RepeatedLines::forgetOldest()
{
    auto oldest = m_lines.begin();
    for (auto it = m_lines.begin(); it != m_lines.end(); ++it) {
        if (it->second.writtenMs < oldest->second.writtenMs)
            oldest = it;
    }
    m_lines.erase(oldest);
}

} // namespace capturon
