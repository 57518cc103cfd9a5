#include "EventLog.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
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

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writers of the same file take turns on it, so one never rotates while another is about to
// write. A writer that keeps the lock too long is not waited for: its line goes in regardless.
bool lockFile(int fd)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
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
    // Only a plain file of our own: a link could point anywhere, and a FIFO would hang us.
    const int fd =
        ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool EventLog::isCurrent() const
{
    struct stat held {};
    struct stat named {};
    return ::fstat(m_fd, &held) == 0 && ::lstat(m_path.c_str(), &named) == 0 && sameFile(held, named);
}

bool EventLog::append(const std::string& line)
{
    if (m_fd < 0)
        return false;
    // Another writer may have rotated the file since our last line: what we hold is then the
    // older one, and the line belongs in the new file.
    bool locked = false;
    for (int attempt = 0;; ++attempt) {
        locked = lockFile(m_fd);
        if (!locked || isCurrent() || attempt == 3)
            break;
        close();
        if (!open())
            return false;
    }
    const bool ok = appendLocked(line);
    if (locked && m_fd >= 0)
        ::flock(m_fd, LOCK_UN);
    return ok;
}

bool EventLog::appendLocked(const std::string& line)
{
    struct stat info {};
    off_t before = -1;
    if (::fstat(m_fd, &info) == 0) {
        before = info.st_size;
        if (before > 0 && std::size_t(before) + line.size() + 1 > m_limit) {
            if (!rotate())
                return false;
            before = 0;
        }
    }
    const std::string whole = line + '\n';
    ssize_t written;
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
    const std::string older = m_path + ".1";
    if (::rename(m_path.c_str(), older.c_str()) != 0) {
        // Something that is no file at the older name (an empty folder, say) must not stop the log.
        if (::rmdir(older.c_str()) != 0 || ::rename(m_path.c_str(), older.c_str()) != 0)
            return false;
    }
    // The older file stays locked until the new one is: a writer waiting on the older file then
    // finds it moved and goes to the new one.
    const int olderFd = m_fd;
    m_fd = -1;
    const bool opened = open();
    if (opened)
        lockFile(m_fd);
    ::close(olderFd);
    return opened;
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
