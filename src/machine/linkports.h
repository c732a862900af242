// The machine transports (serial port, TCP, the demo controller) as the controller thread uses
// them.
#pragma once

#include <memory>

#include "machine/controller.h"
#include "machine/transport.h"

namespace mirsel {

// Opens the connection a connect request names: a serial port, a TCP connection with a time-out
// of 3000 ms, or the demo controller. Raises the transport's own error when it cannot.
std::shared_ptr<LinkPort> openLinkPort(const ConnectParams& p);

// The controller thread's view of an open transport.
std::shared_ptr<LinkPort> linkPortOf(const TransportPtr& t);

}  // namespace mirsel
