/*
 * Ties a message-port server to the Qt event loop. open starts the server, watches its two
 * descriptors and then publishes its handle under the given name. When either descriptor becomes
 * readable, onReady lets the server do its work, and the callback set in the constructor emits
 * messages as sigMessage.
 */
#include "WindowPort.h"

#include "WindowNames.h"

#include <QSocketNotifier>

namespace shell {

WindowPort::WindowPort(QObject* parent) : QObject(parent)
{
    m_server = std::make_unique<platform::MessagePortServer>([this](const platform::PortMessage& message) {
        emit sigMessage(message);
        // The reply is 0 whatever the receivers do; a slot cannot send back a result this way.
        return std::int64_t{0};
    });
}

WindowPort::~WindowPort()
{
    // m_name is filled only after publishing succeeded, so a port that failed to open withdraws
    // nothing.
    if (!m_name.empty())
        platform::withdrawWindowName(m_name, m_server->handle());
}

bool WindowPort::open(const QString& name, QString* error)
{
    std::string reason;
    if (!m_server->open(&reason)) {
        if (error)
            *error = QString::fromStdString(reason);
        return false;
    }
    m_listenNotifier = new QSocketNotifier(m_server->listenFd(), QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &WindowPort::onReady);
    m_wakeNotifier = new QSocketNotifier(m_server->wakeFd(), QSocketNotifier::Read, this);
    connect(m_wakeNotifier, &QSocketNotifier::activated, this, &WindowPort::onReady);
    if (!platform::publishWindowName(name.toStdString(), m_server->handle(), &reason)) {
        if (error)
            *error = QString::fromStdString(reason);
        return false;
    }
    m_name = name.toStdString();
    return true;
}

platform::PortHandle WindowPort::handle() const
{
    return m_server->handle();
}

void WindowPort::onReady()
{
    m_server->handleReady();
}

} // namespace shell
