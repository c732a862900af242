/*
 * Opens the transport a connect request asks for and wraps it in a LinkPort, a set of callables
 * that hide which kind of transport lies behind them.
 */
#include "machine/linkports.h"

#include <string>
#include <string_view>

#include "base/errors.h"
#include "machine/transport.h"

namespace mirsel {

namespace {
constexpr int kTcpConnectMs = 3000;
}

std::shared_ptr<LinkPort> openLinkPort(const ConnectParams& p) {
  // The demo flag is tested first and wins over connKind; a connKind other than 1 ends at the
  // serial port.
  const TransportPtr t = p.demo             ? openVirtualTransport(p.demoLaser)
                         : p.connKind == 1 ? openTcpTransport(p.host, p.tcpPort, kTcpConnectMs)
                                           : openSerialTransport(p.port, p.baud);
  return linkPortOf(t);
}

std::shared_ptr<LinkPort> linkPortOf(const TransportPtr& t) {
  auto port = std::make_shared<LinkPort>();
  // Each callable captures t by value, because the caller's reference may be gone when it runs.
  port->write = [t](const std::string& bytes) { write(t, bytes); };
  port->read = [t](int timeoutMs, int maxBytes) { return read(t, timeoutMs, maxBytes); };
  port->flushInput = [t] { flushInput(t); };
  port->setDtr = [t](bool on) { setDtr(t, on); };
  port->isOpen = [t] { return isOpen(t); };
  port->close = [t] { closeTransport(t); };
  port->label = transportLabel(t);
  port->demo = t->kind == TransportKind::demo;
  port->demoController = t->demo;
  return port;
}

}  // namespace mirsel
