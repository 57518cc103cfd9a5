/*
 * Hashes files with SHA-256 and unpacks zip archives in two passes over the same minizip handle.
 * The first pass, listEntries, turns each directory record into an Entry or refuses the whole
 * archive; the second rewinds and writes the files. Entries are matched to the archive by
 * position, so the vector has to keep archive order and both walks must advance one record at a
 * time. The handle's current-file cursor is shared state: writeCurrentEntry reads whichever record
 * the loop in unpackPackage has reached.
 */
#include "Package.h"

#include <minizip/unzip.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace patchwell {

namespace fs = std::filesystem;

namespace {

// The high byte of a record's version field names the system that made it; for this value the
// upper 16 bits of external_fa hold a Unix mode.
constexpr unsigned kUnixHost = 3;

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipPtr = std::unique_ptr<void, ZipCloser>;

struct Entry {
    std::string relativePath; // '/'-separated, no "." or ".." parts
    bool isFolder = false;
    mode_t mode = 0644;
    std::time_t time = 0;
    std::uint64_t size = 0; // as declared; never more is written
};

// The entry's name made relative and checked; empty when it could land elsewhere.
std::string safeRelativePath(std::string name)
{
    // Backslashes are converted first, so "..\evil.txt" splits into ".." and "evil.txt" and is
    // refused below.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/' || (name.size() >= 2 && name[1] == ':'))
        return {};
    std::string result;
    size_t start = 0;
    while (start <= name.size()) {
        // The last part has no slash after it; find then gives npos, which min clamps to the
        // length, and start moves past the end to finish the loop. "./dot/file.txt" gives ".",
        // "dot" and "file.txt", so the result is "dot/file.txt".
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        // Refused even where the path would stay inside, as in "a/../b".
        if (part == "..")
            return {};
        if (!part.empty() && part != ".")
            result += (result.empty() ? "" : "/") + part;
        start = end + 1;
    }
    // A name made only of dots and slashes, such as "./", also ends up empty and is refused by the
    // caller.
    return result;
}

std::time_t localTimeOf(const tm_unz& date)
{
    std::tm tm{};
    tm.tm_sec = static_cast<int>(date.tm_sec);
    tm.tm_min = static_cast<int>(date.tm_min);
    tm.tm_hour = static_cast<int>(date.tm_hour);
    tm.tm_mday = static_cast<int>(date.tm_mday);
    tm.tm_mon = static_cast<int>(date.tm_mon);
    // minizip gives the full year while std::tm counts from 1900, so 2021 becomes 121; the month
    // is zero-based in both.
    tm.tm_year = static_cast<int>(date.tm_year) - 1900;
    // Zip times carry no zone, so they are read as local time and mktime works out daylight
    // saving.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// What the entry may unpack to: a little freely, beyond that in proportion to its compressed size.
std::uint64_t allowedSize(const unz_file_info64& info, const UnpackLimits& limits)
{
    const std::uint64_t compressed = info.compressed_size;
    // Dividing before comparing keeps compressed * ratio from overflowing, and max avoids a
    // division by zero. With the default limits, 204800 compressed bytes allow 20480000, and
    // anything above 10737418 compressed bytes gets the full total.
    const std::uint64_t proportional =
        compressed > limits.totalBytes / std::max<std::uint64_t>(limits.ratio, 1) ? limits.totalBytes
                                                                                  : compressed * limits.ratio;
    return std::max(limits.ratioFreeBytes, proportional);
}

// Reads the whole central directory first, so a bad entry stops the unpacking before
// anything is written.
UnpackResult listEntries(void* zip, const UnpackLimits& limits, std::vector<Entry>& entries)
{
    std::uint64_t total = 0;
    int rc = unzGoToFirstFile(zip);
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        char name[4096];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return UnpackResult::Corrupt;
        // A name that fills the buffer may lack its terminator, and one with an embedded NUL would
        // be checked only up to that NUL; both are refused.
        if (info.size_filename >= sizeof name || std::strlen(name) != info.size_filename)
            return UnpackResult::UnsafeEntry;
        Entry entry;
        entry.relativePath = safeRelativePath(name);
        if (entry.relativePath.empty())
            return UnpackResult::UnsafeEntry;
        // An empty name was refused just above, so the index cannot wrap below zero.
        entry.isFolder = name[info.size_filename - 1] == '/' || name[info.size_filename - 1] == '\\';
        if ((info.version >> 8) == kUnixHost) {
            const mode_t unixMode = static_cast<mode_t>(info.external_fa >> 16);
            const mode_t type = unixMode & S_IFMT;
            // Type 0 passes because some archives store only permission bits.
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                return UnpackResult::UnsafeEntry; // links and devices stay out
            if (type == S_IFDIR)
                entry.isFolder = true;
            // A record without permission bits keeps the default 0644. 0106777 becomes 0777 after
            // the first mask and 0755 after the second.
            if ((unixMode & 0777) != 0)
                entry.mode = unixMode & 0777 & ~kUnsafeModeBits;
        }
        entry.time = localTimeOf(info.tmu_date);
        entry.size = info.uncompressed_size;
        // total never exceeds totalBytes, so the subtraction cannot wrap, whereas adding a huge
        // declared size to total could.
        if (entry.size > allowedSize(info, limits) || entry.size > limits.totalBytes - total)
            return UnpackResult::TooLarge;
        total += entry.size;
        entries.push_back(std::move(entry));
        rc = unzGoToNextFile(zip);
    }
    return rc == UNZ_END_OF_LIST_OF_FILE ? UnpackResult::Ok : UnpackResult::Corrupt;
}

// total counts what earlier entries wrote; an archive whose data outgrows what it declared stops here.
UnpackResult writeCurrentEntry(void* zip, const Entry& entry, const std::string& target,
                               const UnpackLimits& limits, std::uint64_t& total)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return UnpackResult::Corrupt;
    // The file stays private to the user until its content is complete. O_NOFOLLOW makes the open
    // fail if the final name is a link, and O_TRUNC lets a later entry of the same name replace an
    // earlier one.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        unzCloseCurrentFile(zip);
        return UnpackResult::WriteFailed;
    }
    UnpackResult result = UnpackResult::Ok;
    std::uint64_t written = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            result = UnpackResult::Corrupt;
            break;
        }
        if (n == 0)
            break;
        written += static_cast<std::uint64_t>(n);
        total += static_cast<std::uint64_t>(n);
        // Checked before the write, so the chunk that crosses a limit never reaches the disk.
        if (written > entry.size || total > limits.totalBytes) {
            result = UnpackResult::TooLarge;
            break;
        }
        // A short write, as on a full disk, counts as a failure too.
        if (::write(fd, buffer.data(), static_cast<size_t>(n)) != n) {
            result = UnpackResult::WriteFailed;
            break;
        }
    }
    if (unzCloseCurrentFile(zip) != UNZ_OK && result == UnpackResult::Ok)
        result = UnpackResult::Corrupt; // CRC mismatch
    const timespec times[2] = {{entry.time, 0}, {entry.time, 0}};
    // This comes after the last write, since writing would change the modification time again.
    // fchmod also sets the mode regardless of the umask.
    if (result == UnpackResult::Ok && (::fchmod(fd, entry.mode) != 0 || ::futimens(fd, times) != 0))
        result = UnpackResult::WriteFailed;
    // Some file systems report a delayed write error only on close.
    if (::close(fd) != 0 && result == UnpackResult::Ok)
        result = UnpackResult::WriteFailed;
    if (result != UnpackResult::Ok)
        ::unlink(target.c_str()); // a refused entry leaves no partial file behind
    return result;
}

} // namespace

std::string sha256Hex(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return {};
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and sets the fail state, but gcount still tells how
        // many bytes have to be hashed.
        if (in.gcount() > 0 &&
            EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(in.gcount())) != 1)
            return {};
    }
    // End of file also ends the loop; only bad() marks a real read error, whose partial digest
    // must not be returned.
    if (in.bad())
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

bool packageMatchesChecksum(const std::string& path, const std::string& expected)
{
    std::string wanted = expected;
    // Taking unsigned char matters because tolower is undefined for negative values.
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string actual = sha256Hex(path);
    // Without the first test an unreadable file would match an empty expected checksum.
    return !actual.empty() && actual == wanted;
}

UnpackResult unpackPackage(const std::string& zipPath, const std::string& folder, const UnpackLimits& limits)
{
    ZipPtr zip(unzOpen64(zipPath.c_str()));
    if (!zip)
        return UnpackResult::CannotOpen;
    std::vector<Entry> entries;
    if (const UnpackResult listed = listEntries(zip.get(), limits, entries); listed != UnpackResult::Ok)
        return listed;

    // Counts bytes really produced, starting again from zero; the declared sizes were summed
    // separately during listing.
    std::uint64_t total = 0;
    int rc = unzGoToFirstFile(zip.get());
    for (const Entry& entry : entries) {
        // Tests the move made at the end of the previous round; the end-of-list result after the
        // last entry is never looked at.
        if (rc != UNZ_OK)
            return UnpackResult::Corrupt;
        const fs::path target = fs::path(folder) / entry.relativePath;
        std::error_code ec;
        // Parents are created for files as well, since an archive may hold "sub/deeper/notes.txt"
        // without records for its folders. Folders that already exist are no error.
        fs::create_directories(entry.isFolder ? target : target.parent_path(), ec);
        if (ec)
            return UnpackResult::WriteFailed;
        // Folder entries are only created; their stored mode and time are not applied.
        if (!entry.isFolder) {
            if (const UnpackResult written =
                    writeCurrentEntry(zip.get(), entry, target.string(), limits, total);
                written != UnpackResult::Ok)
                return written;
        }
        rc = unzGoToNextFile(zip.get());
    }
    return UnpackResult::Ok;
}

} // namespace patchwell
