#include "UpdaterSettings.h"

#include <QSettings>

namespace patchwell {

TransportSettings readTransportSettings()
{
    const QSettings settings(QStringLiteral("Tavrin"), QStringLiteral("TavrinLumo"));
    TransportSettings transport;
    transport.serviceUrl = settings.value(QStringLiteral("updateServiceUrl")).toString().toStdString();
    transport.caBundle = settings.value(QStringLiteral("updateCaBundle")).toString().toStdString();
    bool valid = false;
    const qulonglong limit = settings.value(QStringLiteral("updateMaxPackageBytes")).toULongLong(&valid);
    if (valid && limit > 0)
        transport.maxDownloadBytes = limit;
    return transport;
}

} // namespace patchwell
