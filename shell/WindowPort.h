#pragma once

#include "MessagePort.h"

#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace shell {

// The main window's message port, served on the GUI thread by the event loop and published
// under the window's title so the hot-key utility and a second start can find it.
class WindowPort : public QObject {
    Q_OBJECT
public:
    explicit WindowPort(QObject* parent = nullptr);
    ~WindowPort() override;

    // Opens the socket and publishes it under `name`; false with the reason in *error.
    bool open(const QString& name, QString* error = nullptr);
    platform::PortHandle handle() const;

signals:
    void sigMessage(const platform::PortMessage& message);

private:
    void onReady();

    std::unique_ptr<platform::MessagePortServer> m_server;
    QSocketNotifier* m_listenNotifier = nullptr;
    QSocketNotifier* m_wakeNotifier = nullptr;
    std::string m_name;
};

} // namespace shell

Q_DECLARE_METATYPE(platform::PortMessage)
