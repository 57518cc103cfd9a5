#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace platform {

// Tells when the machine is about to sleep and when it has woken up.
class SuspendWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // true just before the machine sleeps, false after it resumed.
    void sigPrepareForSleep(bool sleeping);
};

// logind's PrepareForSleep on the system bus; never fires where logind cannot be reached.
std::unique_ptr<SuspendWatcher> createSuspendWatcher();

} // namespace platform
