#pragma once

#include <QDate>
#include <QObject>

namespace settings {
struct SettingsModel;
} // namespace settings

namespace monitor {

struct AnalysisContext;
class Clock;
class Ticker;

// Lets the camera go while another program needs it: during a call (another program records
// from a microphone) and while another program holds the camera. The camera features pause
// as in a snooze and come back once both have ended: after 30 s of quiet when a call was
// involved, at once when only the camera was taken (the service has already waited then).
class CameraShareGuard : public QObject {
    Q_OBJECT
public:
    static constexpr int kResumeDelayMs = 30000;

    CameraShareGuard(Clock& clock, settings::SettingsModel& settings, AnalysisContext& context,
                     QObject* parent = nullptr);

    bool paused() const { return m_state != State::Free; }
    // Everything has ended and the quiet time before resuming runs.
    bool waitingToResume() const;

signals:
    // true: pause the camera features (no judgement, no bad time; work time goes on); false: resume.
    void sigCameraPaused(bool paused);
    // Another program took the camera from us, the first time today: worth one calm notice. A
    // camera that was busy before we had it is waited for without one.
    void sigCameraInUseNotice();

public slots:
    // From ImageCapturer::sigCameraOpened and ImageCapturer::sigCameraInUse.
    void onCameraOpened();
    void onCameraInUse(bool inUse);
    // From the sound server: whether another program records from a microphone.
    void onRecordingChanged(bool recording);
    // After the user changed whether to give the camera up to other programs.
    void onSettingChanged();

private:
    enum class State {
        Free,              // the camera features run
        Paused,            // another program holds the camera
        PausedForCall,     // a call holds the camera (another program may hold it too)
        ResumingAfterCall, // all has ended; the quiet time before resuming runs
    };

    void update();
    void resume();
    // Every change of state, with what it means for the timer, the capture thread and the signal.
    void enter(State next);

    Clock& m_clock;
    settings::SettingsModel& m_settings;
    AnalysisContext& m_context;
    Ticker* m_resumeTimer;
    State m_state = State::Free;
    // What it hears: another program holds the camera, had we the camera, a call is on.
    bool m_inUse = false;
    bool m_hadCamera = false;
    bool m_recording = false;
    QDate m_noticeDay;
};

} // namespace monitor
