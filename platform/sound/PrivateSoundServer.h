#pragma once

// A PulseAudio server a test starts for itself: a null sink and a null source, in a runtime
// directory of its own, stopped when the object goes.

#include "ServiceProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace platform::test {

class PrivateSoundServer {
public:
    PrivateSoundServer();

    bool waitReady() const;
    // Stops the server and starts a new one on the same socket, as a restarted session server.
    void restart();
    QByteArray pactl(const QStringList& arguments) const;
    // Plays a file as raw samples on the null sink, with little buffering so the monitor sees it soon.
    std::unique_ptr<ServiceProcess> play(const QString& file) const;
    // Records from a source into /dev/null, as another program would; returns once the server has
    // the stream.
    std::unique_ptr<ServiceProcess> record(const QString& source) const;

    std::string server;

private:
    void launch();

    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_process;
};

} // namespace platform::test
