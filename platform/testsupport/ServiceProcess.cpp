/*
 * Runs child processes for tests on top of QProcess, using its blocking waits so that no event
 * loop has to spin. The X server builds on the same wrapper: Xvfb is started with generated
 * arguments, and the first line it prints gives the display number. The constructors report no
 * failure; a caller notices one by isRunning(), an empty line or an empty display().
 */
#include "ServiceProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace platform::test {

ServiceProcess::ServiceProcess(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments);
    m_process.waitForStarted(5000);
}

ServiceProcess::~ServiceProcess()
{
    stop();
}

void ServiceProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Stopping may block for about 6 s: 3 s for a clean exit, then 3 s after the kill.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QByteArray ServiceProcess::readLine(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_process.canReadLine()) {
        // The limit covers the whole loop, since output without a newline also wakes the wait: of
        // 3000 ms, a partial line after 1000 ms leaves 2000.
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0 || !m_process.waitForReadyRead(static_cast<int>(left)))
            return {};
    }
    return m_process.readLine().trimmed();
}

namespace {

QStringList xvfbArguments(const QStringList& screens)
{
    QStringList arguments;
    for (int i = 0; i < screens.size(); ++i)
        arguments << QStringLiteral("-screen") << QString::number(i) << screens[i];
    // -displayfd prints the number of a free display once the server takes connections.
    arguments << QStringLiteral("-nolisten") << QStringLiteral("tcp") << QStringLiteral("-noreset")
              << QStringLiteral("-displayfd") << QStringLiteral("1");
    return arguments;
}

} // namespace

XvfbServer::XvfbServer(const QStringList& screens) : m_process(QStringLiteral("Xvfb"), xvfbArguments(screens))
{
    const QByteArray number = m_process.readLine(30000);
    if (!number.isEmpty())
        m_display = ":" + number.toStdString();
}

void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps a reference to argc and uses argv later, so both must live as long as
    // it does.
    static int argc = 1;
    static char name[] = "lumo-test";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends, like the application object of the program.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

} // namespace platform::test
