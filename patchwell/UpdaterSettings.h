#pragma once

#include "DataSender.h"

namespace patchwell {

// The update service's address and CA bundle, from the application's settings
// ("updateServiceUrl", "updateCaBundle"). There is no built-in host.
TransportSettings readTransportSettings();

} // namespace patchwell
