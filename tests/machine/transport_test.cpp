#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "machine/transport.h"
#include "support/testsupport.h"

extern char** environ;

namespace mirsel {
namespace {

namespace ts = testsupport;

// The message of the error that `f` raises, with its type checked; empty when it raises nothing.
template <class Error, class F>
std::string raised(F f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

int openDescriptors() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
  ::closedir(d);
  return n;
}

// Installs the test tools when socat is missing (checking every listed package takes seconds).
void ensureSocat() {
  if (::access("/usr/bin/socat", X_OK) == 0) return;
  static const int rc = ts::runTool({"bash", MIRSEL_SOURCE_DIR "/scripts/ensure-packages.sh",
                                     MIRSEL_SOURCE_DIR "/scripts/test-packages.txt"});
  ASSERT_EQ(rc, 0);
}

// Two connected pseudo-terminals, as a USB serial cable would give: what is written to one is read
// from the other. socat runs for the life of the object (or until kill()).
struct PtyPair {
  std::string a, b;
  pid_t pid = -1;

  PtyPair() {
    ensureSocat();
    a = ts::freshScratchPath("ptyA");
    b = ts::freshScratchPath("ptyB");
    std::vector<std::string> args = {"socat", "-d", "-d", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b};
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    EXPECT_EQ(posix_spawnp(&pid, "socat", &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // socat makes both links once both terminals exist.
    for (int i = 0; i < 2000 && !(std::filesystem::exists(a) && std::filesystem::exists(b)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(a) && std::filesystem::exists(b));
  }
  void kill() {
    if (pid < 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~PtyPair() { kill(); }
};

// Reads from the transport until `want` bytes came (or the peer sends nothing for 10 s).
std::string readBytes(const TransportPtr& t, size_t want) {
  std::string got;
  for (int idle = 0; got.size() < want && idle < 100;) {
    const std::string part = read(t, 100, 4096);
    idle = part.empty() ? idle + 1 : 0;
    got += part;
  }
  return got;
}

TEST(SerialTransport, RoundTripOverAPseudoTerminalPair) {
  PtyPair pair;
  TransportPtr a = openSerialTransport(pair.a, 115200);
  TransportPtr b = openSerialTransport(pair.b, 921600);
  EXPECT_TRUE(isOpen(a));
  EXPECT_EQ(transportLabel(a), pair.a + " @ 115200");
  EXPECT_EQ(a->kind, TransportKind::serial);

  // Every byte value passes unchanged: the line is raw in both directions (no CR/LF translation,
  // no software flow control eating 0x11 and 0x13, no signals from 0x03).
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  write(a, "G0 X1\r\n" + all);
  EXPECT_EQ(readBytes(b, 7 + 256), "G0 X1\r\n" + all);
  write(b, "ok\n");
  EXPECT_EQ(readBytes(a, 3), "ok\n");

  // Pending input is dropped by flushInput.
  write(b, "stale status\n");
  pollfd p{a->fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10000), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  flushInput(a);
  EXPECT_EQ(read(a, 50, 100), "");

  // A pseudo-terminal has no modem lines: setting DTR is silently nothing.
  EXPECT_NO_THROW(setDtr(a, false));
  EXPECT_NO_THROW(setDtr(a, true));
  // Reads of nothing return at once, whatever the time-out.
  EXPECT_EQ(read(a, 600000, 0), "");
  EXPECT_EQ(read(a, 600000, -5), "");
  EXPECT_EQ(read(a, -10, 100), "");
  write(a, "");  // nothing to do on an open transport

  closeTransport(a);
  closeTransport(a);
  closeTransport(nullptr);
  EXPECT_FALSE(isOpen(a));
  EXPECT_EQ(a->fd, -1);
  const std::string closed = pair.a + " @ 115200 is not open";
  EXPECT_EQ(raised<OSError>([&] { write(a, "x"); }), closed);
  EXPECT_EQ(raised<OSError>([&] { write(a, ""); }), closed);
  EXPECT_EQ(raised<OSError>([&] { read(a, 0, 0); }), closed);
  EXPECT_EQ(raised<OSError>([&] { flushInput(a); }), closed);
  EXPECT_EQ(raised<OSError>([&] { setDtr(a, true); }), closed);
  EXPECT_EQ(transportLabel(nullptr), "(no transport)");
  EXPECT_FALSE(isOpen(nullptr));
  EXPECT_EQ(raised<OSError>([&] { read(nullptr, 0, 10); }), "(no transport) is not open");

  // The port can be opened again once it is given back.
  TransportPtr again = openSerialTransport(pair.a, 9600);
  write(again, "?");
  EXPECT_EQ(readBytes(b, 1), "?");
}

TEST(SerialTransport, RefusesBadRatesNonTerminalsAndPortsInUse) {
  const std::string rates = "9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600";
  EXPECT_EQ(supportedBaudList(), rates);
  // The rate is checked before the path is looked at: a path that does not exist is not reported.
  for (int baud : {250000, 0, -9600, 1200}) {
    EXPECT_EQ(raised<ValueError>([&] { openSerialTransport("/nonexistent/tty", baud); }),
              "unsupported baud rate " + std::to_string(baud) + " (supported here: " + rates + ")");
  }
  EXPECT_EQ(raised<OSError>([&] { openSerialTransport("/nonexistent/tty", 115200); }),
            "could not open /nonexistent/tty: No such file or directory");

  const std::string file = ts::freshScratchPath("not-a-tty");
  ASSERT_TRUE(ts::writeFile(file, "plain"));
  const int before = openDescriptors();
  const std::string msg = raised<OSError>([&] { openSerialTransport(file, 115200); });
  EXPECT_EQ(msg.rfind("not a serial device: " + file + ": ", 0), 0u) << msg;
  EXPECT_EQ(openDescriptors(), before);

  // A second open of a port in use (here by this same program) is refused before DTR is touched,
  // and the first keeps working.
  PtyPair pair;
  TransportPtr first = openSerialTransport(pair.a, 115200);
  TransportPtr other = openSerialTransport(pair.b, 115200);
  const int held = openDescriptors();
  EXPECT_EQ(raised<OSError>([&] { openSerialTransport(pair.a, 115200); }),
            "could not open " + pair.a + ": it is in use by another program");
  EXPECT_EQ(openDescriptors(), held);
  write(first, "still here\n");
  EXPECT_EQ(readBytes(other, 11), "still here\n");
  write(other, "ok\n");
  EXPECT_EQ(readBytes(first, 3), "ok\n");
}

TEST(SerialTransport, AVanishedDeviceIsALostConnection) {
  PtyPair pair;
  TransportPtr a = openSerialTransport(pair.a, 115200);
  pair.kill();
  std::string msg;
  // Never an endless series of empty reads: the first reads after the hang-up raise.
  for (int i = 0; i < 50 && msg.empty(); ++i) msg = raised<OSError>([&] { read(a, 100, 4096); });
  const std::string head = "lost connection to " + pair.a + " @ 115200";
  EXPECT_TRUE(msg == head + " (device hung up)" || msg == head + " (device closed)") << msg;
}

TEST(SerialTransport, AWriteNobodyReadsTimesOut) {
  PtyPair pair;
  TransportPtr a = openSerialTransport(pair.a, 115200);
  TransportPtr b = openSerialTransport(pair.b, 115200);  // held open, never read
  const std::string lots(4 << 20, 'G');
  EXPECT_EQ(raised<OSError>([&] { write(a, lots); }), "write to " + pair.a + " @ 115200 timed out after 2000 ms");
}

// A listener on the loopback address; the port is the system's choice.
struct Listener {
  int fd = -1;
  int port = 0;
  explicit Listener(int backlog = 4) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd, backlog), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  int accept() { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
  ~Listener() { ::close(fd); }
};

TEST(TcpTransport, RoundTripAndTheRemoteSideClosing) {
  Listener server;
  TransportPtr t = openTcpTransport("127.0.0.1", server.port, 3000);
  const int peer = server.accept();
  ASSERT_GE(peer, 0);
  EXPECT_EQ(t->kind, TransportKind::tcp);
  EXPECT_EQ(transportLabel(t), "127.0.0.1:" + std::to_string(server.port));

  write(t, "$$\n");
  char buf[16] = {};
  ASSERT_EQ(::recv(peer, buf, 3, MSG_WAITALL), 3);
  EXPECT_EQ(std::string(buf, 3), "$$\n");
  ASSERT_EQ(::send(peer, "ok\r\n", 4, 0), 4);
  EXPECT_EQ(readBytes(t, 4), "ok\r\n");
  EXPECT_EQ(read(t, 10, 100), "");  // nothing more within the time-out is no error

  // What came before a flush is dropped.
  ASSERT_EQ(::send(peer, "junk", 4, 0), 4);
  pollfd p{t->socket, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10000), 1);
  flushInput(t);
  EXPECT_EQ(read(t, 0, 100), "");
  EXPECT_NO_THROW(setDtr(t, false));  // no modem lines on a socket

  ::close(peer);
  const std::string label = transportLabel(t);
  EXPECT_EQ(raised<OSError>([&] { readBytes(t, 1); }), "connection to " + label + " closed by the remote side");
  // Writing to a peer that is gone raises instead of ending the process with SIGPIPE.
  std::string msg;
  for (int i = 0; i < 100 && msg.empty(); ++i) {
    msg = raised<OSError>([&] { write(t, "G0 X1\n"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(msg.rfind("write to " + label + " failed: ", 0), 0u) << msg;

  closeTransport(t);
  EXPECT_EQ(t->socket, -1);
  EXPECT_EQ(raised<OSError>([&] { write(t, "x"); }), label + " is not open");
}

TEST(TcpTransport, RefusedPortsAndFailedConnections) {
  for (int port : {0, 70000, -1, 65536}) {
    EXPECT_EQ(raised<ValueError>([&] { openTcpTransport("127.0.0.1", port, 100); }),
              "invalid TCP port " + std::to_string(port));
  }
  int closedPort = 0;
  {
    Listener gone;
    closedPort = gone.port;
  }
  const int before = openDescriptors();
  EXPECT_EQ(raised<OSError>([&] { openTcpTransport("127.0.0.1", closedPort, 3000); }),
            "could not connect to 127.0.0.1:" + std::to_string(closedPort) + ": Connection refused");
  const std::string badName = raised<OSError>([&] { openTcpTransport("no such host.invalid", 23, 3000); });
  EXPECT_EQ(badName.rfind("could not connect to no such host.invalid:23: ", 0), 0u) << badName;
  EXPECT_EQ(openDescriptors(), before);

  // A listener whose queue of unaccepted connections is full answers no more: the connect runs out
  // of time.
  Listener busy(0);
  std::vector<TransportPtr> queued;
  std::string msg;
  for (int i = 0; i < 8 && msg.empty(); ++i) {
    try {
      queued.push_back(openTcpTransport("127.0.0.1", busy.port, 300));
    } catch (const OSError& e) {
      msg = e.what();
    }
  }
  EXPECT_EQ(msg, "could not connect to 127.0.0.1:" + std::to_string(busy.port) + ": Call to 'connect' timed out.");
  for (const TransportPtr& t : queued) closeTransport(t);
}

}  // namespace
}  // namespace mirsel
