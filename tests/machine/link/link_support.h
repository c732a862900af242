// What the machine link's tests share: a clock the test moves, a controller started behind socat
// (the Grbl double or Grbl 1.1h's simulator), an in-process connection the test answers itself,
// and waiting for the link's published status.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine/console.h"
#include "machine/controller.h"

namespace mirsel::linktest {

// The steady clock plus what the test added: the link's timers run out when the test says so.
struct TestClock {
  std::atomic<double> offset{0};
  double operator()() const;
  void advance(double seconds) { offset.store(offset.load() + seconds); }
};

// Link services on that clock, pausing without sleeping.
LinkServices testServices(TestClock& clock);

// The published status in a line, for failure messages.
std::string statusSummary(const ControllerStatus& s);

// Waits (polling the published status) until pred holds; a test failure after a minute.
bool waitFor(const ControllerLink& link, const std::function<bool(const ControllerStatus&)>& pred,
             const std::string& what);

// Every console entry since the last call, kept so that later checks see the earlier ones too.
struct ConsoleLog {
  std::vector<ConsoleEntry> entries;
  void take();
  bool has(ConsoleKind kind, const std::string& text);
  bool hasPrefix(ConsoleKind kind, const std::string& prefix);
  int count(ConsoleKind kind, const std::string& text);
};

// A controller behind socat: the double with its options, or the simulator.
struct Peer {
  pid_t pid = -1;
  std::string dir;
  std::string tty;  // the pty link (serial peers)
  int tcpPort = 0;  // the listening port (TCP peers)
  std::string logPath;

  static std::unique_ptr<Peer> doubleOnPty(const std::vector<std::string>& options);
  static std::unique_ptr<Peer> doubleOnTcp(const std::vector<std::string>& options);
  static std::unique_ptr<Peer> grblSimOnPty();
  ~Peer();
  // Ends socat (and so the controller) at once.
  void kill();
  // The double's log, once it wrote it at the end of its input: key to value.
  std::map<std::string, std::string> log(bool wait = true) const;
  ConnectParams params(int32_t rxBuffer = 0) const;
  // Waits until the double has booted (it starts when the link opens the connection).
  void waitUp() const;
};

// A connection inside the test: what the link writes is collected, and the test hands it the
// controller's replies.
struct FakeController {
  std::mutex m;
  std::condition_variable cv;
  std::string written;
  std::string toSend;
  bool open = true;
  bool failRead = false;
  bool throwOther = false;
  int opened = 0;
  std::vector<int> waits;  // the milliseconds each read was given, in order
  void reply(const std::string& text);
  std::string takeWritten();
  // The lines written so far (real-time bytes removed), in order.
  std::vector<std::string> writtenLines();
  std::shared_ptr<LinkPort> port();
};

// Services whose open() connects to the fake.
LinkServices fakeServices(TestClock& clock, std::shared_ptr<FakeController> fake);

// The job lines of a program file written by one of the built-in posts beside the tests.
std::vector<std::string> readLines(const std::string& path);

}  // namespace mirsel::linktest
