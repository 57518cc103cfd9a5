#pragma once

#include "AttentionJudge.h"
#include "CameraShareGuard.h"
#include "DistanceJudge.h"
#include "ExposureJudge.h"
#include "PostureWindow.h"
#include "ReminderEngine.h"
#include "TodayStatistics.h"
#include "WorkTimeManager.h"

#include <QObject>
#include <QString>

namespace settings {
struct SettingsModel;
} // namespace settings

namespace monitor {

struct AnalysisContext;
class Clock;
class RecordStore;
class ReminderPopups;
class ResultQueue;
class Ticker;
class VoicePlayer;
struct DayRecord;
struct FrameResult;

// The monitoring engine on the GUI thread: judges each analysed frame for distance, posture and
// attention, raises reminders, counts work time and rest breaks, watches picture exposure while
// nobody is seen, and keeps the day's counters and records. The judgements themselves are made by
// DistanceJudge, PostureWindow, AttentionJudge and ExposureJudge; this class feeds them and acts. The main
// window owns it and forwards its events here; windows are reached only through ReminderPopups and
// VoicePlayer.
class MonitorController : public QObject {
    Q_OBJECT
public:
    struct Services {
        Clock& clock;
        settings::SettingsModel& settings;
        AnalysisContext& context;
        ResultQueue& queue;
        RecordStore& records;
        QString recordPath; // <data directory>/record.json; empty keeps no records
        ReminderPopups& popups;
        VoicePlayer& voice;
        // e.g. SessionLock::isLocked and SoundActivityProbe::otherSoundPlaying of the platform layer
        WorkTimeManager::SessionLockProbe sessionLocked;
        ReminderEngine::SoundPlayingProbe soundPlaying;
    };

    static constexpr int kTooCloseSeconds = DistanceJudge::kTooCloseSeconds;
    static constexpr int kExposeSeconds = ExposureJudge::kExposeSeconds;
    static constexpr int kExposeRearmMs = 600000;

    explicit MonitorController(Services services, QObject* parent = nullptr);

    WorkTimeManager& workTime() { return m_workTime; }
    // Connect ImageCapturer::sigCameraOpened and sigCameraInUse to its onCameraOpened and
    // onCameraInUse, and the call watch to its onRecordingChanged (watchCalls in CallWatch.h).
    CameraShareGuard& cameraShare() { return m_cameraShare; }
    bool cameraPaused() const { return m_cameraPaused; }
    ReminderEngine& reminders() { return m_reminders; }
    const TodayStatistics& todayStatistics() const { return m_today; }

    // While the first-run guide is on screen results are dropped unjudged.
    void setNewUserGuideShown(bool shown) { m_newUserGuideShown = shown; }

    // Steps of the judgement, public so the main window can delegate to them.
    void judgeDistance(int distanceCm);
    void recordPostureSample(int headCode, int shoulderCode);
    void recordBadPosture(qint64 now, bool head);
    void resetPostureWindow();
    void resetOnArrival();
    void exposureCheck(int status);
    void raiseReminder(ReminderKind kind) { m_reminders.raiseReminder(kind); }
    void queueVoice(int kind) { m_reminders.queueVoice(kind); }
    void playNextVoice() { m_reminders.playNextVoice(); }

    // The day's snapshot from the live counters.
    void refreshTodayStatistics();
    DayRecord todayRecord() const;
    // Writes today with the stored past days; the outcome is only reported.
    bool saveRecords();
    // Reads the record file and continues today from it when it holds today.
    bool loadRecords();
    void continueToday(const DayRecord& stored);

    bool personPresent() const { return m_personPresent; }
    int distanceBadSeconds() const { return m_distance.badSeconds(); }
    int postureBadSeconds() const { return m_posture.badSeconds(); }
    const TiltSeconds& headTiltSeconds() const { return m_posture.headTiltSeconds(); }
    const TiltSeconds& shoulderTiltSeconds() const { return m_posture.shoulderTiltSeconds(); }
    int sampleCount() const { return m_posture.sampleCount(); }
    bool exposeCheckArmed() const { return m_exposure.armed(); }

signals:
    // While the posture guide is open every result goes to it instead of the judgement.
    void sigPostureGuideResult(const FrameResult& result);
    // false: stop capturing; true: start again if the camera is allowed and a camera feature is on.
    void sigCaptureWanted(bool wanted);
    // After each per-minute refresh of the snapshot, for the today page.
    void sigTodayStatisticsChanged();
    // After the record file was read, for the statistics pages.
    void sigRecordsLoaded();
    // Another program took the camera, the first time today: for one calm notice ("the camera
    // is in use by another program; watching resumes when it is free").
    void sigCameraInUseNotice();

public slots:
    void onCameraDetectTimeout();
    // Each minute of use: the rest rule, the voice queue, the snapshot.
    void onWorkTimerOut();
    void onSigFiveMinutes();
    void onSigDateChanged();
    void onSigComputerLocked(bool locked);
    // From the display-state watcher: off pauses capture and work time, on resumes them.
    void onConsoleDisplayStateChanged(bool displayOn);
    void onPostureCalculateEnableChanged(bool enabled);
    void onCameraLightRemindTimeout();
    // From the camera share guard: while paused, results are dropped unjudged and no measured or
    // bad time is counted; work time goes on.
    void onCameraPaused(bool paused);

private:
    void judgeAttention(qint64 now);
    void checkRestReminder();

    Clock& m_clock;
    settings::SettingsModel& m_settings;
    AnalysisContext& m_context;
    ResultQueue& m_queue;
    RecordStore& m_records;
    QString m_recordPath;
    ReminderPopups& m_popups;

    WorkTimeManager m_workTime;
    ReminderEngine m_reminders;
    TodayStatistics m_today;
    bool m_newUserGuideShown = false;
    CameraShareGuard m_cameraShare;
    bool m_cameraPaused = false;

    bool m_personPresent = false;
    DistanceJudge m_distance;
    PostureWindow m_posture;
    AttentionJudge m_attention;
    ExposureJudge m_exposure;
    Ticker* m_exposeRearmTimer = nullptr; // made on first use
};

} // namespace monitor
