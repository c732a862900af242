#include "machine/transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "base/errors.h"
#include "base/text.h"

namespace mirsel {
namespace {

struct BaudRate {
  int baud;
  speed_t speed;
};

constexpr BaudRate kBaudRates[] = {
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// A whole write gets this long, however the bytes trickle out.
constexpr int kWriteDeadlineMs = 2000;

// The system's text for an error number, trimmed; thread-safe, unlike strerror.
std::string reason(int err) { return std::string(trimSpace(std::error_code(err, std::generic_category()).message())); }

speed_t baudSpeed(int baud) {
  for (const BaudRate& r : kBaudRates)
    if (r.baud == baud) return r.speed;
  throw ValueError("unsupported baud rate " + std::to_string(baud));
}

bool isSupportedBaud(int baud) {
  for (const BaudRate& r : kBaudRates)
    if (r.baud == baud) return true;
  return false;
}

// Closes a descriptor whatever the call says: the number is given back either way on Linux.
void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

void requireOpen(const TransportPtr& t) {
  if (!t || !t->isOpen) throw OSError(transportLabel(t) + " is not open");
}

void setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

std::string inUseMessage(const std::string& path) {
  return "could not open " + path + ": it is in use by another program";
}

// Takes the device for this program alone. Another copy of the program (or any program that locks
// its ports) would otherwise get the same port, and its DTR pulse on connecting resets many
// controllers in the middle of a running job.
void takeExclusively(int fd, const std::string& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    closeQuietly(fd);
    throw OSError(inUseMessage(path));
  }
  // Further opens of the device fail (for programs without administrator rights) until we close it.
  ::ioctl(fd, TIOCEXCL);
}

// Raw 8N1, no flow control, no translation, reads that return at once.
void makeRaw(termios& tio) {
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                        IXANY | IXOFF);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
}

void openSerialPosix(Transport& t, const std::string& path, speed_t speed) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // A device another program opened exclusively refuses us with EBUSY.
    if (err == EBUSY) throw OSError(inUseMessage(path));
    throw OSError("could not open " + path + ": " + reason(err));
  }
  const auto fail = [&](const std::string& head) {
    const int err = errno;
    closeQuietly(fd);
    throw OSError(head + path + ": " + reason(err));
  };
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) fail("not a serial device: ");
  // Before anything changes on the line: a port in use is left exactly as its owner has it.
  takeExclusively(fd, path);
  makeRaw(tio);
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) fail("baud rate not accepted by ");
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) fail("could not configure ");
  ::tcflush(fd, TCIOFLUSH);
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &lines);  // adapters without modem lines refuse this; the link works without
  t.fd = fd;
}

int elapsedMs(std::chrono::steady_clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Writes all of `data` to a non-blocking descriptor within the write deadline; `put` is write or send.
template <class Put>
void writeAll(const std::string& label, int fd, std::string_view data, Put put) {
  const auto start = std::chrono::steady_clock::now();
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = put(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      if (err != EAGAIN && err != EWOULDBLOCK) throw OSError("write to " + label + " failed: " + reason(err));
    }
    // Nothing went out: wait for room, within what is left of the deadline.
    for (;;) {
      const int remaining = kWriteDeadlineMs - elapsedMs(start);
      if (remaining <= 0) throw OSError("write to " + label + " timed out after 2000 ms");
      pollfd p{fd, POLLOUT, 0};
      const int r = ::poll(&p, 1, remaining);
      if (r < 0) {
        const int err = errno;
        if (err == EINTR) continue;
        throw OSError("poll on " + label + " failed: " + reason(err));
      }
      if (r == 0) break;  // the deadline check above ends the write when time is up
      if ((p.revents & POLLOUT) || !(p.revents & (POLLERR | POLLHUP | POLLNVAL))) break;
      throw OSError("lost connection to " + label + " (device hung up)");
    }
  }
}

std::string readPosix(const Transport& t, const std::string& label, int timeoutMs, int maxBytes) {
  pollfd p{t.fd, POLLIN, 0};
  const int r = ::poll(&p, 1, timeoutMs);
  if (r < 0) {
    const int err = errno;
    if (err == EINTR) return "";
    throw OSError("poll on " + label + " failed: " + reason(err));
  }
  if (r == 0) return "";
  // An unplugged adapter reports a hang-up for ever: say so instead of reading nothing again and again.
  if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLIN))
    throw OSError("lost connection to " + label + " (device hung up)");
  std::string buf(static_cast<size_t>(maxBytes), '\0');
  const ssize_t n = ::read(t.fd, buf.data(), buf.size());
  if (n > 0) {
    buf.resize(static_cast<size_t>(n));
    return buf;
  }
  if (n == 0) throw OSError("lost connection to " + label + " (device closed)");
  const int err = errno;
  if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) return "";
  throw OSError("lost connection to " + label + ": " + reason(err));
}

std::string readTcp(const Transport& t, const std::string& label, int timeoutMs, int maxBytes) {
  // poll rather than select: a socket number past FD_SETSIZE must not write outside select's set.
  pollfd p{t.socket, POLLIN, 0};
  const int r = ::poll(&p, 1, timeoutMs);
  if (r < 0) {
    const int err = errno;
    if (err == EINTR) return "";
    throw OSError("select on " + label + " failed: " + reason(err));
  }
  if (r == 0) return "";
  std::string buf(static_cast<size_t>(maxBytes), '\0');
  const ssize_t n = ::recv(t.socket, buf.data(), buf.size(), 0);
  if (n > 0) {
    buf.resize(static_cast<size_t>(n));
    return buf;
  }
  if (n == 0) throw OSError("connection to " + label + " closed by the remote side");
  const int err = errno;
  if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) return "";
  throw OSError("lost connection to " + label + ": " + reason(err));
}

std::string readVirtual(const Transport& t, int timeoutMs, int maxBytes) {
  return demoRead(*t.demo, timeoutMs, maxBytes);
}

// Drops what the peer has sent so far. A peer that never stops sending would keep this loop going
// for ever, so it gives up after a bounded amount.
void drainSocket(int sock) {
  char buf[4096];
  for (int round = 0; round < 1024; ++round) {
    pollfd p{sock, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return;
    if (::recv(sock, buf, sizeof buf, 0) <= 0) return;
  }
}

// Starts a non-blocking connect and waits for it; returns the reason of a failure, empty on success.
std::string connectWithin(int sock, const sockaddr* addr, socklen_t len, int timeoutMs) {
  if (::connect(sock, addr, len) == 0) return "";
  if (errno != EINPROGRESS) return reason(errno);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const int remaining = timeoutMs - elapsedMs(start);
    if (remaining <= 0) return "Call to 'connect' timed out.";
    pollfd p{sock, POLLOUT, 0};
    const int r = ::poll(&p, 1, remaining);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return reason(errno);
    if (r == 0) return "Call to 'connect' timed out.";
    break;
  }
  int err = 0;
  socklen_t errLen = sizeof err;
  if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &errLen) != 0) return reason(errno);
  return err ? reason(err) : "";
}

// Connects `sock` to the host; the reason of a failure, empty on success.
std::string connectTo(int sock, bool ipv6, const std::string& host, int port, int timeoutMs) {
  if (ipv6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET6, host.c_str(), &a.sin6_addr);
    return connectWithin(sock, reinterpret_cast<const sockaddr*>(&a), sizeof a, timeoutMs);
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0 || !found) {
    std::string why = rc == EAI_SYSTEM ? reason(errno) : ::gai_strerror(rc);
    if (found) ::freeaddrinfo(found);
    return why;
  }
  sockaddr_in a{};
  std::memcpy(&a, found->ai_addr, std::min<size_t>(sizeof a, found->ai_addrlen));
  ::freeaddrinfo(found);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return connectWithin(sock, reinterpret_cast<const sockaddr*>(&a), sizeof a, timeoutMs);
}

// Gives the transport's device or socket back; the terminal settings stay as they are.
void releaseHandles(Transport& t) {
  if (t.fd >= 0) {
    ::ioctl(t.fd, TIOCNXCL);  // the next program may open the port again
    closeQuietly(t.fd);
    t.fd = -1;
  }
  if (t.socket >= 0) {
    closeQuietly(t.socket);
    t.socket = -1;
  }
  t.demo.reset();
}

}  // namespace

Transport::~Transport() { releaseHandles(*this); }

std::string supportedBaudList() {
  std::string list;
  for (const BaudRate& r : kBaudRates) list += (list.empty() ? "" : ", ") + std::to_string(r.baud);
  return list;
}

TransportPtr openSerialTransport(const std::string& path, int baud) {
  if (!isSupportedBaud(baud))
    throw ValueError("unsupported baud rate " + std::to_string(baud) + " (supported here: " + supportedBaudList() +
                     ")");
  auto t = std::make_shared<Transport>();
  t->kind = TransportKind::serial;
  t->label = path;
  t->baud = baud;
  openSerialPosix(*t, path, baudSpeed(baud));
  t->isOpen = true;
  return t;
}

TransportPtr openTcpTransport(const std::string& host, int port, int timeoutMs) {
  if (port < 1 || port > 65535) throw ValueError("invalid TCP port " + std::to_string(port));
  in6_addr probe{};
  const bool ipv6 = ::inet_pton(AF_INET6, host.c_str(), &probe) == 1;
  const auto fail = [&](const std::string& why) {
    return OSError("could not connect to " + host + ":" + std::to_string(port) + ": " +
                   std::string(trimSpace(why)));
  };
  const int sock = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) throw fail(reason(errno));
  // Command lines and real-time bytes go out the moment they are written.
  const int one = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setNonBlocking(sock);
  if (const std::string why = connectTo(sock, ipv6, host, port, timeoutMs); !why.empty()) {
    closeQuietly(sock);
    throw fail(why);
  }
  auto t = std::make_shared<Transport>();
  t->kind = TransportKind::tcp;
  t->label = host;
  t->port = port;
  t->socket = sock;
  t->isOpen = true;
  return t;
}

TransportPtr openVirtualTransport(bool laser, DemoClock clock) {
  auto t = std::make_shared<Transport>();
  t->kind = TransportKind::demo;
  t->label = laser ? "Demo laser" : "Demo CNC";
  t->demo = newDemoController(laser, std::move(clock));
  t->isOpen = true;
  return t;
}

bool isOpen(const TransportPtr& t) { return t && t->isOpen; }

std::string transportLabel(const TransportPtr& t) {
  if (!t) return "(no transport)";
  switch (t->kind) {
    case TransportKind::serial: return t->label + " @ " + std::to_string(t->baud);
    case TransportKind::tcp: return t->label + ":" + std::to_string(t->port);
    case TransportKind::demo: return t->label + " (built-in simulator)";
  }
  return t->label;
}

void write(const TransportPtr& t, const std::string& data) {
  requireOpen(t);
  if (data.empty()) return;
  switch (t->kind) {
    case TransportKind::serial:
      writeAll(transportLabel(t), t->fd, data, [](int fd, const char* p, size_t n) { return ::write(fd, p, n); });
      return;
    case TransportKind::tcp:
      // A peer that went away must not end the process with SIGPIPE.
      writeAll(transportLabel(t), t->socket, data, [](int fd, const char* p, size_t n) { return ::send(fd, p, n, MSG_NOSIGNAL); });
      return;
    case TransportKind::demo:
      if (t->demo) {
        demoReceive(*t->demo, data);
        return;
      }
      break;
  }
  throw OSError(transportLabel(t) + " is not open");
}

std::string read(const TransportPtr& t, int timeoutMs, int maxBytes) {
  requireOpen(t);
  if (maxBytes <= 0) return "";
  if (timeoutMs < 0) timeoutMs = 0;
  const std::string label = transportLabel(t);
  switch (t->kind) {
    case TransportKind::serial: return readPosix(*t, label, timeoutMs, maxBytes);
    case TransportKind::tcp: return readTcp(*t, label, timeoutMs, maxBytes);
    case TransportKind::demo:
      if (t->demo) return readVirtual(*t, timeoutMs, maxBytes);
      break;
  }
  throw OSError(label + " is not open");
}

void flushInput(const TransportPtr& t) {
  requireOpen(t);
  switch (t->kind) {
    case TransportKind::serial: ::tcflush(t->fd, TCIFLUSH); return;
    case TransportKind::tcp: drainSocket(t->socket); return;
    case TransportKind::demo:
      if (t->demo) (void)demoTakeOutput(*t->demo, -1);
      return;
  }
}

void setDtr(const TransportPtr& t, bool on) {
  requireOpen(t);
  if (t->kind != TransportKind::serial) return;
  int bits = TIOCM_DTR;
  if (::ioctl(t->fd, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
    const int err = errno;
    // Pseudo-terminals and adapters without modem lines have no DTR to set.
    if (err == EINVAL || err == ENOTTY) return;
    throw OSError("could not set DTR on " + transportLabel(t) + ": " + reason(err));
  }
}

void closeTransport(const TransportPtr& t) {
  if (!t || !t->isOpen) return;
  t->isOpen = false;
  releaseHandles(*t);
}

}  // namespace mirsel
