/*
 * Routes requests to show and hide pop-ups to real windows. Show calls go through a step that
 * creates the window if needed, while hide and visibility calls only look it up and accept null.
 * The settings model, clock and session lock are held by reference, so they must outlive this
 * object. Reminder and rest windows are owned by unique_ptr, the notice by its parent if it has
 * one.
 */
#include "ReminderPopupWindows.h"

#include "ExposeInfoWgt.h"
#include "RemindWgt.h"
#include "RestRemindWgt.h"
#include "SettingsModel.h"

namespace views {

ReminderPopupWindows::ReminderPopupWindows(platform::SessionLock& sessionLock, settings::SettingsModel& model,
                                           QWidget* exposeParent, monitor::Clock& clock)
    : m_sessionLock(sessionLock), m_model(model), m_exposeParent(exposeParent), m_clock(clock)
{
}

ReminderPopupWindows::~ReminderPopupWindows()
{
    // With a parent the notice goes with its parent.
    if (m_expose && !m_expose->parent()) {
        // m_expose is a QPointer and reads as null once the notice is destroyed, so a notice that
        // is already gone never gets here.
        delete m_expose;
    }
}

RemindWgt* ReminderPopupWindows::reminderWindow(monitor::ReminderKind kind) const
{
    switch (kind) {
    case monitor::ReminderKind::Distance:
        return m_distance.get();
    case monitor::ReminderKind::Posture:
        return m_posture.get();
    case monitor::ReminderKind::Attention:
        return m_attention.get();
    case monitor::ReminderKind::Rest:
        break;
    }
    return nullptr;
}

namespace {

// Window must derive from RemindWgt and be constructible from a model and a clock. No parent is
// passed, so the unique_ptr stays the only owner.
template <class Window>
RemindWgt& madeOnFirstUse(std::unique_ptr<RemindWgt>& window, settings::SettingsModel& model,
                          monitor::Clock& clock)
{
    if (!window) {
        window = std::make_unique<Window>(model, clock);
    }
    return *window;
}

} // namespace

RemindWgt& ReminderPopupWindows::reminder(monitor::ReminderKind kind)
{
    switch (kind) {
    case monitor::ReminderKind::Distance:
        return madeOnFirstUse<DistanceRemindWgt>(m_distance, m_model, m_clock);
    case monitor::ReminderKind::Posture:
        return madeOnFirstUse<PostureRemindWgt>(m_posture, m_model, m_clock);
    case monitor::ReminderKind::Attention:
    case monitor::ReminderKind::Rest: // not a reminder window; showReminder filters it out
        break;
    }
    return madeOnFirstUse<AttentionRemindWgt>(m_attention, m_model, m_clock);
}

void ReminderPopupWindows::showReminder(monitor::ReminderKind kind)
{
    // Without this return a Rest request would reach the fallback in reminder and open the
    // attention window.
    if (kind == monitor::ReminderKind::Rest) {
        return;
    }
    reminder(kind).showRemind();
}

void ReminderPopupWindows::hideReminder(monitor::ReminderKind kind)
{
    if (RemindWgt* window = reminderWindow(kind)) {
        window->hideRemind();
    }
}

bool ReminderPopupWindows::isReminderVisible(monitor::ReminderKind kind) const
{
    const RemindWgt* window = reminderWindow(kind);
    return window && window->isVisible();
}

void ReminderPopupWindows::showRestFor(int minutes)
{
    if (!m_rest) {
        m_rest = std::make_unique<RestRemindWgt>(m_sessionLock, m_model, m_clock);
    }
    // Calling again while a countdown runs puts it back to its start value.
    m_rest->showFor(minutes);
}

void ReminderPopupWindows::showExposeNotice(bool covered)
{
    if (!m_expose) {
        m_expose = new ExposeInfoWgt(m_exposeParent, m_clock);
    }
    m_expose->showNotice(covered);
}

void ReminderPopupWindows::hideExposeNotice()
{
    if (m_expose) {
        m_expose->hideNotice();
    }
}

std::unique_ptr<monitor::ReminderPopups> createReminderPopups(platform::SessionLock& sessionLock,
                                                              QWidget* exposeParent)
{
    // No clock is passed, so the windows run on the system clock.
    return std::make_unique<ReminderPopupWindows>(sessionLock, settings::settingsModel(), exposeParent);
}

} // namespace views
