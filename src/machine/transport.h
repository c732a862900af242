// The byte pipe between the controller thread and one controller: a serial port, a TCP connection
// or the built-in simulator. It knows nothing of lines; every failure raises an error whose message
// names the transport, so the console can show it as it is. Only the controller thread uses a
// transport, so it has no lock.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "machine/demo.h"

namespace mirsel {

// The transport's write and read below would hide the system's for every unqualified call in this
// namespace; with these, a call with a descriptor still reaches the system's.
using ::read;
using ::write;

// How a machine reaches its controller; TransportKind::demo is the built-in simulator.
enum class TransportKind : uint8_t { serial = 0, tcp = 1, demo = 2 };

struct DemoController;

struct Transport {
  TransportKind kind = TransportKind::serial;
  bool isOpen = false;
  std::string label;  // serial: the device path; TCP: the host as given; demo: "Demo CNC" / "Demo laser"
  int32_t baud = 0;
  int32_t port = 0;
  int socket = -1;  // TCP: the connected socket
  std::shared_ptr<DemoController> demo;
  int fd = -1;  // serial: the open device

  Transport() = default;
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;
  // A transport dropped while open still gives its device back.
  ~Transport();
};

using TransportPtr = std::shared_ptr<Transport>;

// Opens a serial device raw at one of the rates of supportedBaudList, and takes it for this program
// alone: a device another program holds is refused. Raises ValueError (rate) or OSError.
TransportPtr openSerialTransport(const std::string& path, int baud);

// Connects within timeoutMs. Raises ValueError (port) or OSError.
TransportPtr openTcpTransport(const std::string& host, int port, int timeoutMs);

// The built-in simulator: an open transport with a new demo router or laser on the given clock.
TransportPtr openVirtualTransport(bool laser, DemoClock clock = systemDemoClock());

bool isOpen(const TransportPtr& t);

// "/dev/ttyUSB0 @ 115200", "host:23", "Demo CNC (built-in simulator)"; "(no transport)" for nil.
std::string transportLabel(const TransportPtr& t);

// Writes every byte within 2000 ms or raises OSError.
void write(const TransportPtr& t, const std::string& data);

// At most maxBytes bytes; the empty text when nothing came within timeoutMs. Raises OSError when
// the connection is lost.
std::string read(const TransportPtr& t, int timeoutMs, int maxBytes);

// Drops whatever has been received and not yet read.
void flushInput(const TransportPtr& t);

// Sets or clears the DTR line of a serial port; nothing for the other kinds.
void setDtr(const TransportPtr& t, bool on);

// Safe on nil and on a closed transport.
void closeTransport(const TransportPtr& t);

// The accepted serial rates in decimal, ascending, separated by ", ".
std::string supportedBaudList();

}  // namespace mirsel
