// The requests the program posts to the machine link and the calls that read what the link
// published. Every request is fire-and-forget: the controller thread takes it at its next round,
// and the poster learns the outcome from the next published status and from the machine console.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "machine/demo.h"
#include "machine/link.h"
#include "machine/protocol.h"

namespace mirsel {

// The connection settings of a connect request, taken from the chosen machine profile.
struct ConnectParams {
  bool demo = false;
  bool demoLaser = false;
  uint8_t connKind = 0;  // 0 serial port, 1 TCP
  std::string port;
  int32_t baud = 0;
  std::string host;
  int32_t tcpPort = 0;
  FirmwareKind firmware = FirmwareKind::unknown;  // 0: found out from the controller's replies
  int32_t rxBuffer = 0;               // 0 or less: 1024 for grblHAL, 128 otherwise
  int32_t pollMs = 0;                 // below 51: 50
  bool resetOnConnect = false;
  std::vector<std::string> startup;
  int32_t wcs = 0;  // 0 (G54) to 5 (G59)
};

enum class MsgKind : uint8_t {
  mkConnect = 0,
  mkDisconnect = 1,
  mkConsole = 2,
  mkRealtime = 3,
  mkStartJob = 4,
  mkPause = 5,
  mkResume = 6,
  mkStop = 7,
  mkCommand = 8,
  mkJogCancel = 9,
  mkQueryInfo = 10,
  mkQuerySettings = 11,
  mkSetRxBuffer = 12,
  mkSetPollInterval = 13,
  mkDemoState = 14,
  mkDropQueue = 15,
};

// One request; postMessage copies it, so the poster keeps its own.
struct ControllerMsg {
  MsgKind kind = MsgKind::mkConnect;
  std::string text;
  std::vector<std::string> lines;
  uint8_t byte = 0;
  ConnectParams conn;
  int32_t number = 0;
  double value = 0;  // MsgKind::mkDemoState: the probing tool's radius
  std::vector<ProbeSurface> probeSurfaces =
      {};  // MsgKind::mkDemoState; the initializer lets brace lists stop before it
};

// The open connection as the controller thread uses it: whole lines and single bytes out, chunks
// in. Every operation may raise; the thread turns any failure into a closed link.
struct LinkPort {
  std::function<void(const std::string& bytes)> write;
  std::function<std::string(int timeoutMs, int maxBytes)> read;
  std::function<void()> flushInput = [] {};
  std::function<void(bool on)> setDtr = [](bool) {};
  std::function<bool()> isOpen = [] { return true; };
  std::function<void()> close = [] {};
  std::string label;
  bool demo = false;
  std::shared_ptr<DemoController> demoController;  // the simulated machine behind a demo connection
};

// What a link needs of the world: the clock its times are read from, the way it opens a
// connection, and how it waits between the two halves of a DTR pulse. Tests replace them to run
// a link on a clock they move and over connections that fail on demand.
struct LinkServices {
  std::function<double()> clock = controllerClock;
  std::function<std::shared_ptr<LinkPort>(const ConnectParams&)> open;  // empty: the machine transports
  std::function<void(int ms)> pause;                                   // empty: sleeps
};

struct LinkThread;  // the controller thread's own state (controller_internal.h)

// One machine link: its inbox, the snapshot its thread publishes, and the thread, which starts at
// the first post and is joined (its connection closed) when the link is destroyed. The program has
// one (controllerLink()); tests run their own.
class ControllerLink {
 public:
  explicit ControllerLink(LinkServices services = {});
  ~ControllerLink();
  ControllerLink(const ControllerLink&) = delete;
  ControllerLink& operator=(const ControllerLink&) = delete;

  void post(ControllerMsg msg);
  // A jog: counted as posted before it is posted (see jogsOutstanding).
  void postJog(const std::string& line);
  // A copy of the published snapshot; while disconnected its controller state reads Disconnected.
  ControllerStatus status() const;
  ControllerSettings settings() const;
  // Jogs posted and not yet taken, plus jog lines queued or unanswered in the thread.
  int jogsOutstanding() const;
  // Requests wait in the inbox that the thread has not taken yet.
  bool inboxBusy() const;

 private:
  friend struct LinkThread;
  void run();
  void startOnce();

  LinkServices services_;
  std::unique_ptr<LinkThread> state_;
  // Guarded by controllerLock().
  std::vector<ControllerMsg> inbox_;
  ControllerStatus published_;
  ControllerSettings publishedSettings_;
  int32_t jogsPending_ = 0;
  int64_t jogMsgsTaken_ = 0;
  bool quit_ = false;
  std::condition_variable inboxReady_;
  // Only the posting (main) thread writes it.
  std::atomic<int64_t> jogsPosted_{0};
  std::once_flag started_;
  std::thread thread_;
};

// The program's machine link, made at first use and closed and joined when the program ends.
ControllerLink& controllerLink();

// The program-wide calls on controllerLink().
void postMessage(const ControllerMsg& msg);
void postConnect(const ConnectParams& p);
void postDisconnect();
void postConsole(const std::string& text);
void postRealtime(uint8_t byte);
void postStartJob(const std::vector<std::string>& lines, int32_t jobId);
void postPause();
void postResume();
void postStop();
void postJog(const std::string& line);
void postJogCancel();
void postQuerySettings();
void postDropQueue();
// Hands the touch plate's faces and the probing tool's radius to the demo machine, when connected to it.
void postDemoState(const std::vector<ProbeSurface>& surfaces, double radius);
ControllerStatus getControllerStatus();
ControllerSettings getControllerSettings();
int jogsOutstanding();
// Requests are waiting for the controller thread (the main loop keeps drawing frames meanwhile).
bool controllerInboxBusy();

}  // namespace mirsel
