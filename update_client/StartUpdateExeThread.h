#pragma once

#include "MessagePort.h"
#include "ProcessRunner.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>

namespace update_client {

// The version argument the updater expects: fixed, not the program's own version.
inline constexpr const char* kUpdaterVersionArgument = "1.0.1";

// Starts the updater as a child of its own session (so it can go on installing after we quit),
// reads the handle of its message port from its standard output and reports by a queued signal.
class StartUpdateExeThread : public QThread {
    Q_OBJECT
public:
    // `updaterWindow` is the updater port the client knows (0: none); this thread sets it.
    StartUpdateExeThread(std::atomic<platform::PortHandle>& updaterWindow, QString updaterProgram,
                         QString installFolder, QObject* parent = nullptr);

    // How long the updater may take to print its handle.
    void setHandleTimeout(std::chrono::milliseconds limit) { m_handleTimeout = limit; }
    // Thread-safe and never waits: the client no longer wants this updater. From now on this
    // thread leaves `updaterWindow` alone and asks the updater to quit itself once its handle
    // comes (or ends it when none comes), so nobody has to wait for a start still under way.
    void abandon();
    // Start-ups under way in this process, abandoned ones included.
    static int running() { return s_running.load(); }

signals:
    void UpdateExeLauchedSucceed(bool ok);

protected:
    void run() override;

private:
    void startUpdater();
    // True when the handle went to the client, false when this thread asked the updater to quit.
    bool handOver(platform::PortHandle handle);

    static std::atomic<int> s_running;
    std::mutex m_mutex;
    bool m_abandoned = false;
    std::atomic<platform::PortHandle>& m_updaterWindow;
    const QString m_program;
    const QString m_installFolder;
    std::chrono::milliseconds m_handleTimeout{std::chrono::seconds(20)};
    platform::PosixProcessRunner m_runner;
};

} // namespace update_client
