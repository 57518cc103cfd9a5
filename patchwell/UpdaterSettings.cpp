#include "UpdaterSettings.h"

#include "SettingsStore.h"

namespace patchwell {

TransportSettings readTransportSettings()
{
    const settings::SettingsStore store;
    TransportSettings transport;
    transport.serviceUrl = store.readString(settings::Key::UpdateServiceUrl).toStdString();
    transport.caBundle = store.readString(settings::Key::UpdateCaBundle).toStdString();
    return transport;
}

} // namespace patchwell
