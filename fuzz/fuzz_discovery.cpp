// Feeds the bytes to the readers of what other hosts send during discovery: as a multicast DNS answer
// (from a sender the first byte picks, sometimes none) and as the text a probed endpoint sent. Nothing
// may raise; every host read must carry the sender's or a dotted address and a port in 0..65535.
//
// Build and run with
//   bash fuzz/build.sh && build/fuzz/fuzz_discovery -max_total_time=300 -max_len=9000 -rss_limit_mb=2048
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string sender = data[0] & 1 ? "192.168.1.7" : "";
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (const mirsel::MdnsHost& h : mirsel::parseMdnsAnswer(bytes, sender)) {
    if (h.address != sender && !mirsel::parseIpv4(h.address)) __builtin_trap();
    if (h.port < 0 || h.port > 65535) __builtin_trap();
  }
  const mirsel::BannerInfo b = mirsel::classifyBanner(bytes);
  if (!b.recognised && (!b.label.empty() || !b.state.empty())) __builtin_trap();
  return 0;
}
