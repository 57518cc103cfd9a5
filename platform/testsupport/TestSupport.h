#pragma once

// Small helpers every test shares: bounded waits on conditions and private scratch places
// that are gone when the test ends.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace platform::test {

// Asks until the condition holds or the limit passes; the last answer decides. Limits are
// generous on purpose: a loaded machine may be slow, but a broken one never gets there.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20),
               std::chrono::milliseconds poll = std::chrono::milliseconds(10));

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "lumo-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string m_path;
};

// Sets (or with nullopt unsets) an environment variable until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A private runtime directory (0700) set as XDG_RUNTIME_DIR for the scope, so sockets,
// lock files and service leftovers never reach the real one.
class ScopedRuntimeDir {
public:
    ScopedRuntimeDir();
    const std::string& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
    ScopedEnv m_env;
};

} // namespace platform::test
