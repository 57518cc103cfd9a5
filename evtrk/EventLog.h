#pragma once

#include <cstddef>
#include <string>

namespace evtrk {

// An append-only file of JSON lines. Each line reaches the file with one write() on a descriptor
// opened with O_APPEND, so a crash never leaves half a line behind a complete one. When a line
// would take the file past its limit, the file becomes "<path>.1" (replacing an older one) and
// a new file starts: the events on disk never exceed about twice the limit. Several writers may
// share the file: they take turns through a lock on it, so a rotation never loses the lines of
// another writer.
class EventLog {
public:
    EventLog(std::string path, std::size_t limitBytes);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Creates the folder (0700) and opens the file (0600); false when that fails or when the
    // path is a link, a FIFO or anything else than a plain file.
    bool open();
    bool append(const std::string& line);
    void close();

    const std::string& path() const { return m_path; }

private:
    bool isCurrent() const;
    bool appendLocked(const std::string& line);
    bool rotate();

    std::string m_path;
    std::size_t m_limit;
    int m_fd = -1;
};

// The state file of the events: $XDG_STATE_HOME/TavrinLumo/usage-events.jsonl, with
// ~/.local/state when the variable is unset, empty or relative.
std::string defaultEventFile();

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string toUtf8(const char16_t* text);
// A JSON string literal, quotes included.
std::string jsonString(const std::string& utf8);

} // namespace evtrk
