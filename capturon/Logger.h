#pragma once

#include "RepeatedLines.h"

#include <atomic>
#include <functional>
#include <string>

namespace capturon {

enum LogLevel { kLogVerbose = 0, kLogDebug, kLogInfo, kLogNotice, kLogWarning, kLogError, kLogCritical };

// The library's one log: "<asctime> -- [LVL] -- source:line\tmessage" on standard output,
// written only at or above the threshold. On standard output a message that repeats is
// written once and then counted, at most once a minute.
class Logger {
public:
    using Sink = std::function<void(const std::string& line)>;

    void setThreshold(int level) { m_threshold = level; }
    int threshold() const { return m_threshold; }
    bool enabled(int level) const { return level >= m_threshold; }

    void log(int level, const char* source, int line, const char* format, ...)
        __attribute__((format(printf, 5, 6)));

    // Tests capture lines here; an empty sink restores standard output.
    void setSink(Sink sink);

    static const char* levelName(int level);
    static std::string formatLine(const std::string& timeText, int level, const char* source, int line,
                                  const std::string& message);

private:
    std::atomic<int> m_threshold{kLogInfo};
    Sink m_sink;
    RepeatedLines m_repeats{RepeatedLines::steadyMs};
};

Logger& logger();

} // namespace capturon

#define CAPTURON_LOG(level, source, ...) ::capturon::logger().log(level, source, __LINE__, __VA_ARGS__)
