// Feeds bytes as a controller would send them to the machine link's receiving side, in chunks, with
// a job streaming: the controller thread's state is driven by hand on this thread (no thread, no
// port but an in-memory one), on a clock the target moves. After every chunk the job and the
// character count must still make sense. The first byte picks the chunk size, the clock's step and
// whether the link is still waiting for the greeting.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "machine/console.h"
#include "machine/controller.h"
#include "machine/controller_internal.h"
#include "machine/protocol.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void checkState(const mirsel::LinkThread& t) {
  const mirsel::ControllerStatus& s = t.live;
  int64_t bytes = 0;
  for (const mirsel::SentLine& l : t.inFlight) bytes += l.bytes;
  check(bytes == t.bytesInFlight);
  check(t.bytesInFlight >= 0 && t.bytesInFlight <= t.bufferSize());
  check(s.jobState <= mirsel::jsStopped);
  check(s.linesAcked >= 0 && s.linesAcked <= s.linesSent && s.linesSent <= s.jobTotalLines);
  check(t.job.nextLine <= t.job.lines.size());
  check(s.errorLine >= -1 && s.errorLine < static_cast<int32_t>(t.job.lines.size()));
  check(s.errorCount >= 0);
  check(t.received.size() <= 65536 + 4096);
  for (const mirsel::StoredOffset& o : s.offsets) check(!o.tag.empty());
  check(s.report.axes >= 0 && s.report.axes <= 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t chunk = 1 + (pick & 0x1f) * 7;
  const double step = ((pick >> 5) & 3) * 0.35;
  const bool greeted = !(pick & 0x80);

  double clock = 100;
  std::string pending;  // what the controller "sends": the chunk of this round
  mirsel::LinkServices services;
  services.clock = [&clock] { return clock; };
  services.pause = [](int) {};
  services.open = [&pending](const mirsel::ConnectParams&) {
    auto p = std::make_shared<mirsel::LinkPort>();
    p->label = "fuzz";
    p->write = [](const std::string&) {};
    p->read = [&pending](int, int maxBytes) {
      std::string out = pending.substr(0, static_cast<size_t>(maxBytes));
      pending.erase(0, out.size());
      return out;
    };
    return p;
  };
  mirsel::ControllerLink link(services);  // its thread starts only at a post, which never comes
  mirsel::LinkThread t(link, services);

  mirsel::ControllerMsg connect;
  connect.kind = mirsel::mkConnect;
  connect.conn.port = "/dev/fuzz";
  connect.conn.baud = 115200;
  t.handleMessage(connect);
  if (greeted) {
    t.feedReceived("Grbl 1.1h ['$' for help]\r\n");
    check(t.live.connState == mirsel::csConnected);
    // The connection's queries answered, then a job of every kind of line.
    pending = "[VER:1.1h.20190830:]\r\nok\r\nok\r\nok\r\nok\r\n<Idle|MPos:0,0,0|FS:0,0>\r\n";
    t.ioStep();
    mirsel::ControllerMsg job;
    job.kind = mirsel::mkStartJob;
    job.lines = {"G21 G90", "(a comment)", "G1 X1 F500", "\x01Tool change: T2", "M6 T2", "G4 P1", "M3 S1000",
                 "G10 L20 P1 X0", "G1 X2", "M5"};
    job.number = 1;
    t.handleMessage(job);
  }
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    pending = std::string(bytes.substr(at, chunk));
    t.ioStep();
    // The port never fails here: a closed link means a reply made the link give up.
    check(t.port != nullptr);
    clock += step;
    checkState(t);
    (void)mirsel::takeConsoleEntries();
  }
  // The same bytes once more as one chunk through the reader alone, then the link closed.
  if (t.port) {
    t.feedReceived(std::string(bytes));
    checkState(t);
  }
  t.closeConnection("");
  check(!mirsel::jobStateActive(t.live.jobState));
  (void)mirsel::takeConsoleEntries();
  return 0;
}
