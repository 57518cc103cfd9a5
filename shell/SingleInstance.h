#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace shell {

// One running program per user: a lock file in the private runtime directory. A lock left
// behind by a holder that was killed is taken over.
class SingleInstance {
public:
    static constexpr const char* kLockName = "TavrinLumo.lock";

    // `directory` empty: the runtime directory of the platform layer.
    explicit SingleInstance(const QString& directory = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock, or when no lock can be made at all (the
    // program then runs as the only instance rather than not at all).
    bool acquire();
    bool isHeld() const;
    // Gives the lock up early, e.g. before starting a replacement of this process.
    void release();

    // In the second start: asks the running program to show its window. True when its
    // message port was found.
    static bool showRunningInstance();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace shell
