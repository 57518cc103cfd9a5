/*
 * Reads the usage event log back for tests, one JSON object per line, and returns the events in
 * file order.
 */
#include "UsageEventsTestSupport.h"

#include "EventLog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace shell::test {

QList<UsageEvent> readUsageEvents()
{
    QList<UsageEvent> events;
    QFile file(QString::fromStdString(evtrk::defaultEventFile()));
    // No log yet counts as no events, so callers can take a starting count of 0.
    if (!file.open(QIODevice::ReadOnly))
        return events;
    while (!file.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        // Blank or malformed lines parse to an empty object and are skipped.
        if (line.isEmpty())
            continue;
        events.append(
            {line.value(QLatin1String("category")).toString(), line.value(QLatin1String("action")).toString(),
             line.value(QLatin1String("name")).toString(), line.value(QLatin1String("value")).toString()});
    }
    return events;
}

} // namespace shell::test
