#include "UpdaterSettings.h"

#include "SettingsStore.h"

namespace patchwell {

TransportSettings readTransportSettings()
{
    const settings::SettingsStore store;
    TransportSettings transport;
    transport.serviceUrl = store.readString(settings::Key::UpdateServiceUrl).toStdString();
    transport.caBundle = store.readString(settings::Key::UpdateCaBundle).toStdString();
    const int limit = store.readInt(settings::Key::UpdateMaxPackageBytes, 0);
    if (limit > 0)
        transport.maxDownloadBytes = static_cast<std::uint64_t>(limit);
    return transport;
}

} // namespace patchwell
