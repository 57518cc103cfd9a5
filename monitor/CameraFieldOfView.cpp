/*
 * Matches the last enumerated camera against a JSON table to get a field of view, and separately
 * turns distance readings into a head width factor. The lookup result goes into the shared
 * AnalysisContext, with the present value passed in as the fallback, so a failed lookup leaves it
 * unchanged. The head width calculation touches no shared state.
 */
#include "CameraFieldOfView.h"

#include "AnalysisContext.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

// Outside any namespace: the resource initialiser is a global function.
static void initFieldOfViewTable()
{
    // Qt needs this explicit registration when a resource is linked in from a static library;
    // otherwise the default ":/" path would not open.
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
    for (const QJsonValue& row : table.array()) {
        const QJsonObject entry = row.toObject();
        // The loop runs on after a match, so the last matching row wins; a row without a numeric
        // FOV keeps the value so far.
        if (entry.value(QStringLiteral("ID")).toString() == key)
            current = static_cast<float>(entry.value(QStringLiteral("FOV")).toDouble(current));
    }
    return current;
}

float headWidthFactorFor(std::vector<float> readingsCm, float currentFactor, float measuredCm,
                         float minFactor, float maxFactor)
{
    // The negated comparison also drops NaN, which would break the ordering nth_element relies on.
    readingsCm.erase(
        std::remove_if(readingsCm.begin(), readingsCm.end(), [](float d) { return !(d > 0.0f); }),
        readingsCm.end());
    if (readingsCm.empty() || !(currentFactor > 0.0f) || !(measuredCm > 0.0f))
        return 0.0f;
    // The median: one frame with somebody passing behind does not move it.
    const auto middle = readingsCm.begin() + static_cast<std::ptrdiff_t>(readingsCm.size() / 2);
    std::nth_element(readingsCm.begin(), middle, readingsCm.end());
    // Distances grow with the head width the formula assumes.
    const float builtInReading = *middle / currentFactor;
    // A median of 60 read with factor 1.2 is 50 at the built-in width; a measured 55 then gives
    // 1.1.
    const float factor = measuredCm / builtInReading;
    return factor >= minFactor && factor <= maxFactor ? factor : 0.0f;
}

void findCameraFieldOfView()
{
    AnalysisContext& context = analysisContext();
    context.fieldOfView = lookUpFieldOfView(platform::enumerateCameras(), context.fieldOfView);
}

} // namespace monitor
