#include "CallWatch.h"

#include "CameraShareGuard.h"

#include <QMetaObject>

namespace monitor {

std::unique_ptr<platform::RecordingWatch> watchCalls(CameraShareGuard& guard, const std::string& server)
{
    std::unique_ptr<platform::RecordingWatch> watch = platform::createRecordingWatch(server);
    CameraShareGuard* target = &guard;
    const bool started = watch->start([target](bool recording) {
        // From the sound server's thread; a change still queued when the guard goes is dropped.
        QMetaObject::invokeMethod(
            target, [target, recording] { target->onRecordingChanged(recording); }, Qt::QueuedConnection);
    });
    if (!started)
        return nullptr;
    return watch;
}

} // namespace monitor
