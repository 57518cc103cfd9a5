#include "StartUpdateExeThread.h"

#include "UpdateCore.h"

#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

namespace update_client {
namespace {

// The updater's quit request.
constexpr std::uint32_t kUpdaterQuitMessage = platform::kWmUser + 15;

} // namespace

StartUpdateExeThread::StartUpdateExeThread(std::atomic<platform::PortHandle>& updaterWindow,
                                           QString updaterProgram, QString installFolder, QObject* parent)
    : QThread(parent), m_updaterWindow(updaterWindow), m_program(std::move(updaterProgram)),
      m_installFolder(std::move(installFolder))
{
}

std::atomic<int> StartUpdateExeThread::s_running{0};

void StartUpdateExeThread::abandon()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_abandoned = true;
}

bool StartUpdateExeThread::handOver(platform::PortHandle handle)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_abandoned) {
            m_updaterWindow.store(handle);
            return true;
        }
    }
    platform::portSend(handle, {kUpdaterQuitMessage, 0, 0, false, {}}, std::chrono::seconds(2));
    return false;
}

void StartUpdateExeThread::run()
{
    ++s_running;
    startUpdater();
    --s_running;
}

void StartUpdateExeThread::startUpdater()
{
    bool known = false;
    {
        // Once abandoned, the client's handle may be gone with the client.
        std::lock_guard<std::mutex> lock(m_mutex);
        known = !m_abandoned && m_updaterWindow.load() != 0;
    }
    if (known) {
        emit UpdateExeLauchedSucceed(true);
        return;
    }
    // An argument vector: the family name and the folder travel as they are, without quotes.
    const std::vector<std::string> argv{
        m_program.toStdString(),      "0", "0", kUpdaterVersionArgument, systemFamilyName().toStdString(),
        m_installFolder.toStdString()};
    platform::StartOptions options;
    options.inputFd = -1;
    // Lets the updater notice our end even if we are gone before it looks at its parent.
    options.environment["TAVRIN_UPDATER_PARENT"] = std::to_string(::getpid());
    std::optional<platform::PortHandle> handle;
    // An updater we cannot talk to has no use; it must not stay behind.
    const platform::DetachedStart start =
        m_runner.startDetachedReadingLine(argv, options, m_handleTimeout, [&handle](const std::string& line) {
            handle = parseUpdaterHandle(line);
            return handle.has_value();
        });
    if (!start.started) {
        std::fprintf(stderr, "The updater cannot be started: %s\n", start.firstLine.c_str());
        emit UpdateExeLauchedSucceed(false);
        return;
    }
    if (!start.kept) {
        emit UpdateExeLauchedSucceed(false);
        return;
    }
    emit UpdateExeLauchedSucceed(handOver(*handle));
}

} // namespace update_client
