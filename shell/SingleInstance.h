#pragma once

#include <QString>

namespace shell {

// One running program per user: a lock on a file in a directory only this user can reach. The
// lock goes with the process that holds it, so whatever a killed holder or anyone else left in
// the file never keeps the program from starting.
class SingleInstance {
public:
    static constexpr const char* kLockName = "TavrinLumo.lock";

    // `directory` empty: lockDirectory() of this session.
    explicit SingleInstance(const QString& directory = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock. False when another process holds it, or when no
    // lock can be made at all (errorString() says why): the program never runs unguarded.
    bool acquire();
    bool isHeld() const;
    // Gives the lock up early, e.g. before starting a replacement of this process.
    void release();
    QString errorString() const { return m_error; }
    // After a failed acquire(): true when another running instance holds the lock.
    bool heldElsewhere() const { return m_heldElsewhere; }

    // In the second start: asks the running program to show its window. True when its
    // message port was found.
    static bool showRunningInstance();

    // The private runtime directory when `xdgRuntimeDir` is one; otherwise a private folder in
    // `cacheHome` (made if missing), since a shared place such as /tmp could be taken by another
    // user first. Empty with a reason when neither is usable.
    static QString lockDirectory(const char* xdgRuntimeDir, const QString& cacheHome, QString* error);

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
    bool m_heldElsewhere = false;
};

} // namespace shell
