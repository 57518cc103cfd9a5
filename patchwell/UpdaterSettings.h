#pragma once

#include "DataSender.h"

namespace patchwell {

// The update service's address and CA bundle, from the application's settings, and the largest
// package it may send (1 GiB when unset). There is no built-in host.
TransportSettings readTransportSettings();

} // namespace patchwell
