#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace platform::test {

// A service a test starts for itself. It is stopped (SIGTERM, then SIGKILL) when the
// object goes, so nothing outlives the test.
class ServiceProcess {
public:
    ServiceProcess(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // The next line the service prints, empty when none comes within the time.
    QByteArray readLine(int timeoutMs);
    QByteArray errorOutput() { return m_process.readAllStandardError(); }
    void stop();

private:
    QProcess m_process;
};

// An X server of the test's own on a free display, one screen of each size given
// ("1280x800x24"), stopped when the object goes.
class XvfbServer {
public:
    explicit XvfbServer(const QStringList& screens = {QStringLiteral("1280x800x24")});

    // ":N", or empty when the server did not start (errorOutput() says why).
    const std::string& display() const { return m_display; }
    QByteArray errorOutput() { return m_process.errorOutput(); }

private:
    ServiceProcess m_process;
    std::string m_display;
};

// Tests that use Qt's event machinery (QtDBus, QProcess) need an application object.
void ensureCoreApplication();

} // namespace platform::test
