#pragma once

// Libraries the camera runs on (the video and JPEG decoders) write their complaints straight to
// standard error, one per bad frame. While a filter lives, standard error goes through it: a
// line that repeats is written once and then counted, at most once a minute.

#include "RepeatedLines.h"

#include <string>
#include <thread>

namespace camsentry {

class StderrFilter {
public:
    explicit StderrFilter(capturon::RepeatedLines::Clock clock);
    // Puts standard error back and writes out what is still pending.
    ~StderrFilter();
    StderrFilter(const StderrFilter&) = delete;
    StderrFilter& operator=(const StderrFilter&) = delete;

    // False when standard error could not be taken over; it then stays as it was.
    bool active() const { return m_original >= 0; }

private:
    void pump(int readFd);
    void write(const std::string& line);

    capturon::RepeatedLines m_lines;
    int m_original = -1;
    std::thread m_thread;
};

} // namespace camsentry
