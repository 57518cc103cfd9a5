/*
 * Appends lines to a size-limited file and supplies the text helpers for building them. open()
 * must succeed before append(), which rotates the file when the next line would not fit and then
 * writes line and newline together. The descriptor doubles as the state: -1 means closed, and
 * appending then fails. The class has no lock, so its callers must take turns.
 */
#include "EventLog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace evtrk {

namespace {

bool makeFolders(const std::string& folder)
{
    // Starting at 1 skips a leading slash, which would otherwise give an empty name. For "/a/b"
    // the folders made are "/a" and then "/a/b".
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The code must not be a surrogate; toUtf8 replaces unpaired ones first. For example, U+5854 takes
// three bytes: E5, A1, 94.
void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

} // namespace

EventLog::EventLog(std::string path, std::size_t limitBytes) : m_path(std::move(path)), m_limit(limitBytes) {}

EventLog::~EventLog()
{
    close();
}

bool EventLog::open()
{
    if (m_fd >= 0)
        return true;
    const std::size_t slash = m_path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(m_path.substr(0, slash)))
        return false;
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    return m_fd >= 0;
}

bool EventLog::append(const std::string& line)
{
    if (m_fd < 0)
        return false;
    struct stat info {};
    off_t before = -1;
    if (::fstat(m_fd, &info) == 0) {
        before = info.st_size;
        // The 1 is for the newline. With a limit of 100, 81 bytes on disk and a 26-byte line give
        // 108, so the file rotates. An empty file takes a line of any length, since rotating would
        // gain no room.
        if (before > 0 && std::size_t(before) + line.size() + 1 > m_limit) {
            if (!rotate())
                return false;
            before = 0;
        }
    }
    const std::string whole = line + '\n';
    ssize_t written;
    // An interrupted write that returns an error has put out no bytes, so repeating it cannot
    // duplicate data.
    do {
        written = ::write(m_fd, whole.data(), whole.size());
    } while (written < 0 && errno == EINTR);
    if (written == ssize_t(whole.size()))
        return true;
    // A short write (disk full) would leave a torn line: cut the file back to where it was.
    if (written > 0 && before >= 0)
        (void)::ftruncate(m_fd, before);
    return false;
}

bool EventLog::rotate()
{
    // Renaming comes before closing, so a failed rename leaves the current file open for later
    // lines.
    const std::string older = m_path + ".1";
    if (::rename(m_path.c_str(), older.c_str()) != 0)
        return false;
    ::close(m_fd);
    // open() returns early while a descriptor is set, so it must be cleared to get a new file.
    m_fd = -1;
    return open();
}

void EventLog::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string defaultEventFile()
{
    std::string base;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] == '/' ? home : "/tmp") + "/.local/state";
    }
    return base + "/TavrinLumo/usage-events.jsonl";
}

std::string toUtf8(const char16_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (const char16_t* at = text; *at; ++at) {
        const char16_t unit = *at;
        // at[1] is at worst the terminating zero, which is no low surrogate. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && at[1] >= 0xDC00 && at[1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(at[1]) - 0xDC00));
            ++at;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::string jsonString(const std::string& utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // The cast keeps UTF-8 bytes of 0x80 and above, negative where char is signed, from
            // being taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

} // namespace evtrk
