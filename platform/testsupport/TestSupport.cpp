/*
 * Provides a polling wait and scope-bound helpers whose destructors undo what their constructors
 * did. ScopedRuntimeDir combines a directory with an environment variable; its directory is
 * declared first, so the path exists when the variable is set, and the variable is restored before
 * the directory is deleted.
 */
#include "TestSupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds poll)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // One last check after the deadline catches a condition that came true during the final
        // sleep.
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(poll);
    }
    return true;
}

TempDir::TempDir(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary directory from " + pattern);
    m_path = buffer.data();
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // A test may have taken write rights away to provoke errors; give them back first.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_path, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Rights are added before the iterator steps into the directory, so a locked one can be
        // walked too. is_directory follows links, hence the symlink check, which leaves a link's
        // target alone.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::file(const std::string& name) const
{
    return m_path + "/" + name;
}

ScopedEnv::ScopedEnv(const std::string& name, const std::optional<std::string>& value) : m_name(name)
{
    // Copied before setenv can invalidate the pointer. A variable that was set but empty is
    // remembered as such, apart from one that was unset.
    if (const char* old = std::getenv(name.c_str()))
        m_old = old;
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

ScopedRuntimeDir::ScopedRuntimeDir() : m_dir("lumo-runtime"), m_env("XDG_RUNTIME_DIR", m_dir.path())
{
    ::chmod(m_dir.path().c_str(), 0700);
}

} // namespace platform::test
