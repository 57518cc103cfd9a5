/*
 * Turns a list of cameras into a field of view by searching a JSON table, and stores the result in
 * the shared analysis context. When the search finds nothing, it hands back the value passed in,
 * so the context keeps what it had.
 */
#include "CameraFieldOfView.h"

#include "AnalysisContext.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Outside any namespace: the resource initialiser is a global function.
static void initFieldOfViewTable()
{
    Q_INIT_RESOURCE(fov);
}

namespace monitor {

float lookUpFieldOfView(const std::vector<platform::CameraId>& cameras, float current,
                        const QString& tablePath)
{
    initFieldOfViewTable();
    if (cameras.empty())
        return current;
    const platform::CameraId& last = cameras.back();
    const QString key =
        QString::fromStdString(last.vendor) + QLatin1Char(' ') + QString::fromStdString(last.product);

    QFile file(tablePath);
    if (!file.open(QIODevice::ReadOnly))
        return current;
    const QJsonDocument table = QJsonDocument::fromJson(file.readAll());
    if (!table.isArray())
        return current;
    // The loop goes on after a match, so a later row with the same ID wins. A matching row without
    // a numeric FOV leaves the value as it stands.
    for (const QJsonValue& row : table.array()) {
        const QJsonObject entry = row.toObject();
        if (entry.value(QStringLiteral("ID")).toString() == key)
            current = static_cast<float>(entry.value(QStringLiteral("FOV")).toDouble(current));
    }
    return current;
}

void findCameraFieldOfView()
{
    AnalysisContext& context = analysisContext();
    context.fieldOfView = lookUpFieldOfView(platform::enumerateCameras(), context.fieldOfView);
}

} // namespace monitor
