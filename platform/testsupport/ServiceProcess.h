#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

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

// Tests that use Qt's event machinery (QtDBus, QProcess) need an application object.
void ensureCoreApplication();

} // namespace platform::test
