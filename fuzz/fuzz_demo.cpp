// Feeds the bytes to the built-in demo machine as a G-code sender would, in chunks, with the machine's
// clock moved between them, then asks for a status report. Nothing may raise, and the answer to the
// request must be a status report.
//
// Build and run with
//   bash fuzz/build.sh && build/fuzz/fuzz_demo -max_total_time=300 -max_len=16384 -rss_limit_mb=2048
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "machine/demo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the machine and the clock's step between chunks (1 to 128 ms).
  const bool laser = data[0] & 0x80;
  const int64_t stepNs = (static_cast<int64_t>(data[0] & 0x7F) + 1) * 1000000;
  int64_t now = 1000000000;
  mirsel::DemoClock clock;
  clock.now = [&now] { return now; };
  clock.sleep = [&now](int ms) { now += static_cast<int64_t>(ms) * 1000000; };
  const std::shared_ptr<mirsel::DemoController> demo = mirsel::newDemoController(laser, clock);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (size_t at = 0; at < bytes.size(); at += 61) {
    mirsel::demoReceive(*demo, bytes.substr(at, 61));
    now += stepNs;
    (void)mirsel::demoRead(*demo, 5, 4096);
  }
  // A soft reset, then a status request: the machine must still answer it.
  mirsel::demoReceive(*demo, "\x18");
  (void)mirsel::demoTakeOutput(*demo, -1);
  mirsel::demoReceive(*demo, "?");
  const std::string answer = mirsel::demoTakeOutput(*demo, -1);
  if (!answer.starts_with("<Idle|") || !answer.ends_with(">\r\n")) __builtin_trap();
  return 0;
}
