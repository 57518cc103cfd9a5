/*
 * Turns queued frame results and timer signals into reminders, camera notices, the statistics of
 * the day and stored records. Each detect timeout takes one result from the queue, decides whether
 * a person is there, and passes it to the distance, posture and attention judges or, without a
 * person, to the exposure judge. The running counters live in m_workTime, m_distance and
 * m_posture; m_today holds a snapshot of them, refreshed each minute and before saving. Loading
 * goes the other way and puts the stored values of today back into the counters.
 */
#include "MonitorController.h"

#include "AnalysisContext.h"
#include "Clock.h"
#include "DayRecord.h"
#include "FrameResult.h"
#include "RecordStore.h"
#include "ReminderPopups.h"
#include "ResultQueue.h"
#include "SettingsModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace monitor {

namespace {

// Also the value wholeCentimetres() gives for a distance that is not finite, so "not measured" and
// "nobody there" are one case.
constexpr int kNoPerson = -1;

int side(const TiltSeconds& seconds, int key)
{
    const auto it = seconds.find(key);
    return it == seconds.end() ? 0 : it->second;
}

// Centimetres as a whole number; a value that is not a number counts as not measured.
int wholeCentimetres(float distanceCm)
{
    if (!std::isfinite(distanceCm)) {
        return kNoPerson;
    }
    // Converting a value outside the range of int is undefined, so it is clamped first. The clamp
    // works in double because float cannot hold the largest int exactly. The cast then drops the
    // fraction: 49.9 becomes 49.
    const double clamped =
        std::clamp<double>(distanceCm, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return static_cast<int>(clamped);
}

// A stored day can hold no more than 1440 minutes or 86400 seconds. A damaged file may hold
// anything; bounding what today continues from keeps the day's sums and percentages from
// overflowing while leaving every real value as it is.
constexpr int kStoredLimit = 10000000;

// Two bounded values add up to at most 20000000, so the good and bad sums in continueToday() fit
// in an int.
int bounded(int32_t stored)
{
    return std::clamp<int32_t>(stored, -kStoredLimit, kStoredLimit);
}

} // namespace

// Only the two callables are moved out of services, each into a single member; the references and
// the path stay usable whatever the order of initialisation.
MonitorController::MonitorController(Services services, QObject* parent)
    : QObject(parent), m_clock(services.clock), m_settings(services.settings), m_context(services.context),
      m_queue(services.queue), m_records(services.records), m_recordPath(services.recordPath),
      m_popups(services.popups),
      m_workTime(services.clock, services.settings, std::move(services.sessionLocked), this),
      m_reminders(services.clock, services.settings, services.popups, services.voice,
                  std::move(services.soundPlaying), this),
      m_today(services.clock.wallSeconds()),
      m_cameraShare(services.clock, services.settings, services.context), m_posture(services.clock.nowMs())
{
    connect(&m_cameraShare, &CameraShareGuard::sigCameraPaused, this, &MonitorController::onCameraPaused);
    connect(&m_cameraShare, &CameraShareGuard::sigCameraInUseNotice, this,
            &MonitorController::sigCameraInUseNotice);
    connect(&m_workTime, &WorkTimeManager::SigOneMinute, this, &MonitorController::onWorkTimerOut);
    connect(&m_workTime, &WorkTimeManager::SigFiveMinutes, this, &MonitorController::onSigFiveMinutes);
    connect(&m_workTime, &WorkTimeManager::SigDateChanged, this, &MonitorController::onSigDateChanged);
    connect(&m_workTime, &WorkTimeManager::SigComputerLocked, this, &MonitorController::onSigComputerLocked);
}

void MonitorController::onCameraDetectTimeout()
{
    FrameResult result;
    // The result is taken before the pause and guide checks below, so results that arrive
    // meanwhile are dropped and not judged later as if they were new.
    if (!m_queue.tryPop(result)) {
        return;
    }
    // The head pose is kept even while the user guide is shown, the camera is paused or the
    // posture guide runs.
    if (!result.headBoxes.empty()) {
        m_today.setLastHeadPose(result.headPose);
    }
    if (m_newUserGuideShown || m_cameraPaused) {
        return;
    }
    if (m_context.postureGuideMode) {
        emit sigPostureGuideResult(result);
        return;
    }

    // Only a measured distance shows a person, so nothing is judged while distance watching is off.
    const int distance = wholeCentimetres(result.distanceCm);
    const bool person = distance != kNoPerson;
    // Only the change from absent to present resets the judges; doing it on every frame would keep
    // them from building up any time.
    if (person && !m_personPresent) {
        resetOnArrival();
        m_workTime.setPersonPresent(true);
        m_personPresent = true;
    } else {
        m_workTime.setPersonPresent(person);
        m_personPresent = person;
        // Without a person the picture itself may be the reason, so the frame status goes to the
        // exposure check and the other judges are skipped.
        if (!person) {
            exposureCheck(result.status);
            return;
        }
    }

    judgeDistance(distance);
    if (result.postureFrame) {
        recordPostureSample(result.headTiltCode, result.shoulderTiltCode);
    }
    judgeAttention(m_clock.nowMs());
    playNextVoice();
}

void MonitorController::judgeDistance(int distanceCm)
{
    const settings::ModeProfile& profile = m_settings.active;
    if (!profile.distanceCalculateEnabled || distanceCm <= 0) {
        return;
    }
    // The judge is asked even while the reminder is not armed, and is told so, because FarEnough
    // must still be able to take down a visible pop-up.
    switch (m_distance.judge(distanceCm, profile.distanceThreshold, m_reminders.distanceReminderArmed(),
                             m_clock.nowMs())) {
    case DistanceJudge::Verdict::FarEnough:
        if (m_popups.isReminderVisible(ReminderKind::Distance)) {
            m_popups.hideReminder(ReminderKind::Distance);
        }
        break;
    case DistanceJudge::Verdict::TooClose:
        raiseReminder(ReminderKind::Distance);
        break;
    case DistanceJudge::Verdict::None:
        break;
    }
}

void MonitorController::judgeAttention(qint64 now)
{
    const settings::ModeProfile& profile = m_settings.active;
    // Unlike posture, attention is not judged at all while its reminder is not armed.
    if (!profile.attentionCalculateEnabled || !m_reminders.attentionReminderArmed()) {
        return;
    }
    if (m_attention.judge(m_today.isAttentive(), profile.attentionLevel, now)) {
        raiseReminder(ReminderKind::Attention);
    }
}

void MonitorController::recordPostureSample(int headCode, int shoulderCode)
{
    const settings::ModeProfile& profile = m_settings.active;
    // Samples are taken in the quiet time after a reminder too: the reminder stays quiet, but the
    // day's bad time must not miss a tilt that goes on.
    if (!profile.postureCalculateEnabled) {
        return;
    }
    // One sample can complete more than one verdict, so add() returns a count and a reminder is
    // raised for each.
    const int verdicts = m_posture.add(headCode, shoulderCode, m_clock.nowMs(), profile.postureLevel);
    for (int k = 0; k < verdicts; ++k) {
        raiseReminder(ReminderKind::Posture);
    }
}

void MonitorController::recordBadPosture(qint64 now, bool head)
{
    m_posture.recordBad(now, head, m_settings.active.postureLevel);
    raiseReminder(ReminderKind::Posture);
}

void MonitorController::resetPostureWindow()
{
    m_posture.reset();
}

// Also used when the session is locked or unlocked, the display changes or the camera is paused,
// so that time without frames is not judged as one stretch with the time before it.
void MonitorController::resetOnArrival()
{
    m_distance.reset();
    m_attention.reset();
    m_posture.reset();
    m_exposure.reset();
}

void MonitorController::exposureCheck(int status)
{
    switch (m_exposure.judge(status, m_clock.nowMs())) {
    case ExposureJudge::Verdict::PictureFine:
        m_popups.hideExposeNotice();
        break;
    case ExposureJudge::Verdict::Notice:
        m_popups.showExposeNotice(status == frame_status::kCovered);
        // The timer is created at the first notice and then reused; connecting it again on each
        // notice would call the slot several times per timeout.
        if (!m_exposeRearmTimer) {
            m_exposeRearmTimer = m_clock.createTimer(kExposeRearmMs, this);
            connect(m_exposeRearmTimer, &Ticker::timeout, this,
                    &MonitorController::onCameraLightRemindTimeout);
        }
        m_exposeRearmTimer->start();
        break;
    case ExposureJudge::Verdict::None:
        break;
    }
}

void MonitorController::onCameraLightRemindTimeout()
{
    // Stopping the timer here gives one re-arm per notice; the next notice starts it again.
    if (m_exposeRearmTimer) {
        m_exposeRearmTimer->stop();
    }
    m_exposure.arm();
}

void MonitorController::checkRestReminder()
{
    const settings::ModeProfile& profile = m_settings.active;
    // With a duration of 45 the reminder comes at 45, 90 and 135 minutes. Zero minutes is excluded
    // because 0 % 45 is 0 too, and the duration is tested before the modulo, which must not divide
    // by zero.
    const int minutes = m_workTime.continuousMinutes();
    // A duration of 0 or less never comes from the settings page; it switches the rest rule off.
    if (!profile.restCalculateEnabled || profile.workTimeDuration <= 0 || minutes == 0 ||
        minutes % profile.workTimeDuration != 0) {
        return;
    }
    // The lock setting shows the pop-up (with its countdown) even when pop-ups are off or silenced.
    if (profile.restLockEnabled || (profile.restPopEnabled && m_settings.restPopAllowedToday)) {
        m_popups.showRestFor(minutes);
    }
    // The lock setting does not override silence for the voice: restPopAllowedToday must hold here
    // even when the pop-up was forced.
    if (profile.restVoiceEnabled && m_settings.restPopAllowedToday && !m_reminders.otherSoundCheck()) {
        queueVoice(static_cast<int>(ReminderKind::Rest));
    }
}

void MonitorController::onWorkTimerOut()
{
    // The rest check runs before playNextVoice() so that a voice it queues can be played in the
    // same minute, and the snapshot is refreshed before the signal so that listeners read current
    // numbers.
    checkRestReminder();
    playNextVoice();
    refreshTodayStatistics();
    emit sigTodayStatisticsChanged();
}

void MonitorController::refreshTodayStatistics()
{
    // The arguments are positional and continueToday() passes the same order: work minutes, both
    // measured times, both bad times, then head and shoulder tilt. A swap of two numbers would
    // still compile.
    m_today.set(m_workTime.workMinutes(), m_workTime.distanceMeasured(), m_workTime.postureMeasured(),
                m_distance.badSeconds(), m_posture.badSeconds(), m_posture.headTiltSeconds(),
                m_posture.shoulderTiltSeconds());
}

DayRecord MonitorController::todayRecord() const
{
    DayRecord record;
    // The day comes from m_workTime and not from the clock, which at a date change may already be
    // in the new day.
    record.date = m_workTime.currentDay();
    record.workTime = m_today.workSeconds() / 60;
    record.distanceGoodTime = m_today.distanceGoodSeconds();
    record.distanceBadTime = m_today.distanceBadSeconds();
    record.postureGoodTime = m_today.postureGoodSeconds();
    record.postureBadTime = m_today.postureBadSeconds();
    record.postureBadBodyLeftTime = side(m_today.shoulderTiltSeconds(), tilt_code::kLeft);
    record.postureBadBodyRightTime = side(m_today.shoulderTiltSeconds(), tilt_code::kRight);
    record.postureBadHeadLeftTime = side(m_today.headTiltSeconds(), tilt_code::kLeft);
    record.postureBadHeadRightTime = side(m_today.headTiltSeconds(), tilt_code::kRight);
    record.randomDistanceScore = m_today.randomDistanceScore();
    record.randomPostureScore = m_today.randomPostureScore();
    return record;
}

bool MonitorController::saveRecords()
{
    // The snapshot is refreshed once a minute; take the live counters so the last seconds of a day
    // are not lost at a date change or quit.
    refreshTodayStatistics();
    return !m_recordPath.isEmpty() && m_records.save(m_recordPath, todayRecord());
}

bool MonitorController::loadRecords()
{
    const bool loaded = !m_recordPath.isEmpty() && m_records.load(m_recordPath);
    DayRecord stored;
    // Today is looked up and sigRecordsLoaded sent even when there is no path or loading failed;
    // only the return value tells the difference.
    if (m_records.get(m_clock.today(), stored)) {
        continueToday(stored);
    }
    emit sigRecordsLoaded();
    return loaded;
}

void MonitorController::continueToday(const DayRecord& stored)
{
    const int workMinutes = bounded(stored.workTime);
    const int distanceBad = bounded(stored.distanceBadTime);
    const int postureBad = bounded(stored.postureBadTime);
    // The record keeps good and bad time, the counters measured and bad time: 3000 good and 600
    // bad seconds give 3600 measured.
    const int distanceMeasured = bounded(stored.distanceGoodTime) + distanceBad;
    const int postureMeasured = bounded(stored.postureGoodTime) + postureBad;
    m_workTime.addStored(workMinutes, distanceMeasured, postureMeasured);
    m_distance.setBadSeconds(distanceBad);
    m_posture.continueDay(postureBad,
                          {{tilt_code::kLeft, bounded(stored.postureBadHeadLeftTime)},
                           {tilt_code::kRight, bounded(stored.postureBadHeadRightTime)}},
                          {{tilt_code::kLeft, bounded(stored.postureBadBodyLeftTime)},
                           {tilt_code::kRight, bounded(stored.postureBadBodyRightTime)}});
    // The tilt times are read back from m_posture, so continueDay() has to run first.
    m_today.set(workMinutes, distanceMeasured, postureMeasured, distanceBad, postureBad,
                m_posture.headTiltSeconds(), m_posture.shoulderTiltSeconds());
}

void MonitorController::onSigFiveMinutes()
{
    saveRecords();
}

// The order matters: saveRecords() reads the live counters, so it must run before they are
// cleared, and loadRecords() comes last because it may fill them from a record of the new day,
// which a later reset would wipe out.
void MonitorController::onSigDateChanged()
{
    saveRecords(); // still under the day that ends
    m_posture.startDay(m_clock.nowMs());
    m_distance.setBadSeconds(0);
    m_workTime.resetDay();
    m_today.reset();
    loadRecords();
}

void MonitorController::onSigComputerLocked(bool locked)
{
    emit sigCaptureWanted(!locked);
    // m_personPresent keeps its value here, so the next frame with a person may not count as an
    // arrival; the judges are therefore reset directly.
    resetOnArrival();
}

void MonitorController::onConsoleDisplayStateChanged(bool displayOn)
{
    emit sigCaptureWanted(displayOn);
    resetOnArrival();
    m_workTime.setEnabled(displayOn);
}

void MonitorController::onCameraPaused(bool paused)
{
    m_cameraPaused = paused;
    // Frames are not judged during a pause, so nothing else would mark the person as gone.
    // Resuming needs no step of its own: the first frame with a person then counts as an arrival.
    if (paused) {
        m_workTime.setPersonPresent(false);
        m_personPresent = false;
        resetOnArrival();
    }
}

void MonitorController::onPostureCalculateEnableChanged(bool enabled)
{
    // Samples from before the switch-off must not count towards a verdict once posture watching is
    // on again.
    if (!enabled) {
        resetPostureWindow();
    }
}

} // namespace monitor
