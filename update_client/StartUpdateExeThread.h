#pragma once

#include "MessagePort.h"
#include "ProcessRunner.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>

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

signals:
    void UpdateExeLauchedSucceed(bool ok);

protected:
    void run() override;

private:
    std::atomic<platform::PortHandle>& m_updaterWindow;
    const QString m_program;
    const QString m_installFolder;
    std::chrono::milliseconds m_handleTimeout{std::chrono::seconds(20)};
    platform::PosixProcessRunner m_runner;
};

} // namespace update_client
