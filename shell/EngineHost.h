#pragma once

#include "MonitorController.h"
#include "RecordStore.h"
#include "ResultQueue.h"

#include <QObject>
#include <QString>

class QWidget;

#include <memory>

namespace platform {
class ConsoleDisplay;
class DisplayStateWatcher;
class RecordingWatch;
class SessionLock;
class SoundActivityProbe;
} // namespace platform

namespace monitor {
class ImageCapturer;
class ModelInitializeThread;
class ReminderPopups;
class SoundEffectVoicePlayer;
} // namespace monitor

namespace shell {

// The monitoring engine inside the desktop program: model initialisation, the capture thread,
// judgement, reminders, work time and the day records, wired together so the main window only
// forwards user actions here. GUI thread.
class EngineHost : public QObject {
    Q_OBJECT
public:
    // `recordPath` empty keeps no records. The picture-quality notice belongs to `window` (the main
    // window) when one is given, which is also the parent.
    EngineHost(const QString& applicationDirectory, const QString& recordPath, QWidget* window = nullptr);
    ~EngineHost() override;

    // Starts the model initialisation thread, at once when a camera feature is on, else with the
    // first capture; SigModelInit reports its outcome.
    void startModelInitialisation();
    bool modelsLoading() const { return m_modelThread != nullptr; }
    // Reads today's counters back from the record file and starts the work timer.
    void startWorkTime();
    void startDisplayWatcher();

    monitor::MonitorController& controller() { return *m_controller; }
    monitor::WorkTimeManager& workTime() { return m_controller->workTime(); }
    monitor::RecordStore& records() { return m_records; }
    platform::SessionLock& sessionLock() { return *m_sessionLock; }

    // The camera is allowed and distance, posture or attention is watched.
    static bool cameraWanted();
    bool isCapturing() const;

    void StartCapture();
    void StopCapture();
    // Starts capture when cameraWanted().
    void startCaptureIfWanted();

    // While the posture guide is open the camera runs whatever the features say, five frames a
    // second with the pose on each, and every result goes to the guide instead of the judgement.
    void openPostureGuide();
    // Back to judging; the camera goes off again unless a feature still watches.
    void closePostureGuide();

    // The engine's part of the quit routine: stops capture and waits for the capture thread,
    // ends the camera service and saves today's record. Runs once; later calls do nothing.
    void shutdown();

signals:
    void SigModelInit(bool ok);
    void sigCameraOpened();
    void sigCameraOpenFailed();
    // Another program took the camera we had; once a day.
    void sigCameraInUseNotice();

public slots:
    // The settings page asks for the camera.
    void onSigOpenCamera();
    void onSigCloseCamera();
    // Suspend (true) and resume (false) of the machine: pause and resume capture and counting.
    void onPrepareForSleep(bool sleeping);

private slots:
    void onCaptureWanted(bool wanted);

private:
    QString m_applicationDirectory;
    monitor::ResultQueue m_queue;
    monitor::RecordStore m_records;
    std::unique_ptr<platform::SessionLock> m_sessionLock;
    std::unique_ptr<platform::SoundActivityProbe> m_soundProbe;
    std::unique_ptr<monitor::ReminderPopups> m_popups;
    monitor::SoundEffectVoicePlayer* m_voice = nullptr;
    monitor::MonitorController* m_controller = nullptr;
    std::unique_ptr<monitor::ImageCapturer> m_capturer;
    // Pauses capture while another program records from a microphone; goes before the controller.
    std::unique_ptr<platform::RecordingWatch> m_callWatch;
    std::unique_ptr<monitor::ModelInitializeThread> m_modelThread;
    std::unique_ptr<platform::ConsoleDisplay> m_display;
    platform::DisplayStateWatcher* m_displayWatcher = nullptr;
    bool m_shutDown = false;
    bool m_modelsRequested = false; // loaded with the first capture
    void loadModels();
};

} // namespace shell
