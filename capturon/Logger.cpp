/*
 * Formats log messages and writes them to standard output, or to a sink when one is set. A message
 * passes the threshold, is expanded and stamped with the local time, and only on the way to
 * standard output goes through the repeat filter.
 */
#include "Logger.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace capturon {

namespace {
// Guards both the sink and the repeat filter, which log() uses from any thread.
std::mutex g_sinkLock;
} // namespace

Logger& logger()
{
    static Logger instance;
    return instance;
}

const char* Logger::levelName(int level)
{
    static const char* const names[] = {"VRB", "DBG", "INF", "NOT", "WRN", "ERR", "CRT"};
    if (level < 0 || level > kLogCritical)
        return "???";
    return names[level];
}

std::string Logger::formatLine(const std::string& timeText, int level, const char* source, int line,
                               const std::string& message)
{
    return timeText + " -- [" + levelName(level) + "] -- " + source + ":" + std::to_string(line) + "\t" +
           message + "\n";
}

void Logger::setSink(Sink sink)
{
    std::lock_guard<std::mutex> guard(g_sinkLock);
    m_sink = std::move(sink);
}

void Logger::log(int level, const char* source, int line, const char* format, ...)
{
    if (!enabled(level))
        return;
    char message[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off, and the result stays terminated.
    vsnprintf(message, sizeof message, format, args);
    va_end(args);

    // asctime's text without its newline, from the thread-safe variants.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char timeText[64] = {};
    asctime_r(&local, timeText);
    std::string stamp(timeText);
    while (!stamp.empty() && (stamp.back() == '\n' || stamp.back() == '\r'))
        stamp.pop_back();

    // Held while the sink runs, so a sink that logs or calls setSink() would deadlock.
    std::lock_guard<std::mutex> guard(g_sinkLock);
    if (m_sink) {
        m_sink(formatLine(stamp, level, source, line, message));
        return;
    }
    // Filtered before the time is added, as differing stamps would hide repeats.
    const std::string passed = m_repeats.pass(message);
    if (passed.empty())
        return;
    const std::string text = formatLine(stamp, level, source, line, passed);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace capturon
