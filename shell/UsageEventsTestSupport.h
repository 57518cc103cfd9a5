#pragma once

#include <QList>
#include <QString>

namespace shell::test {

struct UsageEvent {
    QString category;
    QString action;
    QString name;
    QString value;
};

// The events in the usage-event file under the current $XDG_STATE_HOME, oldest first.
QList<UsageEvent> readUsageEvents();

} // namespace shell::test
