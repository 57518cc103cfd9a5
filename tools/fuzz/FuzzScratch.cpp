/*
 * Gives a fuzz process one scratch folder of its own and a helper that writes input files. The
 * first call of fuzzScratchFolder creates the folder and registers its removal at exit; later
 * calls return the same path.
 */
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

namespace {

std::string& scratchPath()
{
    static std::string path;
    return path;
}

void removeScratch()
{
    std::error_code ec;
    if (!scratchPath().empty())
        std::filesystem::remove_all(scratchPath(), ec);
}

} // namespace

const std::string& fuzzScratchFolder()
{
    std::string& path = scratchPath();
    if (path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/lumo-fuzz-XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern then holds the real folder name.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = pattern + "/";
        // Registered after the static path was constructed, so the handler runs before that string
        // is destroyed.
        std::atexit(removeScratch);
    }
    return path;
}

void writeInput(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace tools
