#include "ReminderPopupWindows.h"

namespace views {
namespace {

// Placeholder until the windows exist: remembers what is shown so the engine's logic runs.
class HiddenPopups : public monitor::ReminderPopups {
public:
    void showReminder(monitor::ReminderKind kind) override { m_visible[index(kind)] = true; }
    void hideReminder(monitor::ReminderKind kind) override { m_visible[index(kind)] = false; }
    bool isReminderVisible(monitor::ReminderKind kind) const override { return m_visible[index(kind)]; }
    void showRestFor(int) override {}
    void showExposeNotice(bool) override {}
    void hideExposeNotice() override {}

private:
    static int index(monitor::ReminderKind kind) { return static_cast<int>(kind) - 1; }
    bool m_visible[4] = {};
};

} // namespace

std::unique_ptr<monitor::ReminderPopups> createReminderPopups(platform::SessionLock&)
{
    return std::make_unique<HiddenPopups>();
}

} // namespace views
