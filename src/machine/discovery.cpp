/*
 * Works out which IPv4 subnets are worth sweeping, builds and reads multicast DNS datagrams, and
 * judges from received text whether an endpoint is a machine controller. Interfaces pass a name
 * and address filter before their netmasks become host ranges. Datagram reading rests on one
 * bounds-checked name reader, used for record owners and service targets alike, and the collected
 * records are paired into hosts only after the last one is read. Received text is cut into lines,
 * each of which may refine one shared result.
 */
#include "machine/discovery.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"

namespace mirsel {

namespace {

// Names that begin so belong to mobile data, tunnels, VPNs and virtual bridges: sweeping them
// reaches no controller on the user's bench and may knock on other people's machines.
constexpr std::array<std::string_view, 18> discSkippedInterfaces = {
    "pdp_ip", "rmnet", "ccmni", "utun", "tun",    "ipsec",  "ppp", "awdl",      "llw",
    "docker", "veth",  "br-",   "virbr", "vmnet", "vboxnet", "zt", "tailscale", "wg"};

bool discUsableAddress(uint32_t a) {
  const uint32_t top = a >> 24;
  if ((a >> 16) == 0xA9FEu) return false;  // 169.254.0.0/16, link-local
  return top != 0 && top != 127 && a < 0xE0000000u;
}

bool discKeptInterface(const NetInterface& n) {
  if (!n.up || n.loopback || n.pointToPoint || !discUsableAddress(n.address)) return false;
  const std::string lower = lowerText(n.name);
  for (std::string_view p : discSkippedInterfaces)
    if (lower.starts_with(p)) return false;
  return true;
}

int32_t discPrefixOf(uint32_t netmask) {
  if (netmask == 0) return 24;
  int32_t ones = 0;
  while (ones < 32 && (netmask & (0x80000000u >> ones)) != 0) ++ones;
  return ones < 24 ? 24 : (ones > 30 ? 30 : ones);
}

// High byte first. The caller must have checked that at + 1 lies inside `d`. The casts matter
// because char may be signed, and a byte such as 0xC0 would then widen to a negative number.
uint16_t discRead16(std::string_view d, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(d[at]) << 8) | static_cast<uint8_t>(d[at + 1]));
}

void discPut16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xFF));
}

// Reads the name at `pos`. On success `next` is where the record goes on. A name ends early at its
// 21st pointer (loops end there); a label or pointer that reaches past the datagram is a fault
// (false), whether or not a pointer led there.
bool discReadName(std::string_view d, size_t pos, std::string& name, size_t& next) {
  name.clear();
  int pointers = 0;
  bool jumped = false;
  size_t at = pos;
  while (true) {
    if (at >= d.size()) return false;
    const uint8_t len = static_cast<uint8_t>(d[at]);
    if (len == 0) {
      if (!jumped) next = at + 1;
      break;
    }
    // Two set top bits mark a compression pointer; the remaining 14 bits are an offset from the
    // start of `d`. Bytes C0 0C give offset 12, the first byte after the header.
    if (len >= 192) {
      if (at + 1 >= d.size()) return false;
      // Only the first pointer fixes `next`, because the record goes on right after it however far
      // the name jumps.
      if (!jumped) next = at + 2;
      jumped = true;
      if (++pointers > 20) break;
      at = static_cast<size_t>(((len & 0x3F) << 8) | static_cast<uint8_t>(d[at + 1]));
      continue;
    }
    if (at + 1 + len > d.size()) return false;
    if (!name.empty()) name.push_back('.');
    // Lower case here lets owners and targets be compared with plain ==.
    name.append(lowerText(d.substr(at + 1, len)));
    at += 1 + len;
  }
  return true;
}

struct DiscSrv {
  std::string owner;
  std::string target;
  int32_t port = 0;
};

std::string_view discTrimLine(std::string_view s) {
  auto blank = [](char c) { return isAsciiSpace(c) || c == '\0'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

void discClassifyLine(std::string_view line, BannerInfo& b) {
  const size_t fluid = line.find("[FluidNC ");
  if (fluid != std::string_view::npos && lowerText(line).starts_with("grbl")) {
    std::string_view rest = line.substr(fluid + 1);
    // "Grbl 3.7 [FluidNC v3.7.8 (wifi)]" leaves "FluidNC v3.7.8 (wifi)]". The search starts at
    // index 8, past "FluidNC ", so the cut falls behind the version and the label is "FluidNC
    // v3.7.8".
    const size_t cut = rest.size() > 8 ? rest.find_first_of(" ]", 8) : std::string_view::npos;
    if (cut != std::string_view::npos) rest = rest.substr(0, cut);
    b.label = std::string(trimSpace(rest));
    b.recognised = true;
    b.firmware = FirmwareKind::grbl;
    return;
  }
  const GreetingInfo g = parseBanner(line);
  if (g.found) {
    b.recognised = true;
    b.firmware = g.firmware;
    if (!b.label.starts_with("FluidNC"))
      b.label = firmwareName(g.firmware) + (g.version.empty() ? "" : " " + g.version);
    return;
  }
  // In "<Idle|MPos:0,0,0>" the first separator is at index 5, so "Idle" goes to parseState. A word
  // it does not know leaves `b` as it was. A report sets the state but keeps the firmware and
  // label an earlier greeting gave.
  if (line.size() > 3 && line[0] == '<') {
    const size_t end = line.find_first_of(",>|", 1);
    if (end == std::string_view::npos || end < 2) return;
    const ControllerState s = parseState(line.substr(1, end - 1)).first;
    if (s == ControllerState::disconnected || s == ControllerState::unknown) return;
    b.recognised = true;
    b.state = controllerStateName(s);
    if (b.label.empty()) b.label = "Grbl";
  }
}

}  // namespace

std::vector<ScanSubnet> subnetsToScan(const std::vector<NetInterface>& interfaces, uint32_t routeAddress) {
  std::vector<std::pair<uint32_t, uint32_t>> kept;  // address, netmask
  for (const NetInterface& n : interfaces)
    if (discKeptInterface(n)) kept.emplace_back(n.address, n.netmask);
  std::vector<std::pair<uint32_t, uint32_t>> candidates;
  if (discUsableAddress(routeAddress)) {
    // Stays 0 when the route address belongs to no kept interface; discPrefixOf then makes it a
    // /24.
    uint32_t mask = 0;
    for (const auto& [a, m] : kept)
      if (a == routeAddress) {
        mask = m;
        break;
      }
    candidates.emplace_back(routeAddress, mask);
  }
  candidates.insert(candidates.end(), kept.begin(), kept.end());
  std::vector<ScanSubnet> out;
  for (const auto& [address, netmask] : candidates) {
    if (out.size() >= 4) break;
    ScanSubnet s;
    s.address = address;
    s.prefix = discPrefixOf(netmask);
    const uint32_t hostBits = 0xFFFFFFFFu >> s.prefix;
    s.first = (address & ~hostBits) + 1;
    s.last = (address | hostBits) - 1;
    // The route's interface can come up again in `kept`, and two interfaces can share a subnet, so
    // an equal range is dropped.
    bool seen = false;
    for (const ScanSubnet& o : out) seen = seen || (o.first == s.first && o.last == s.last);
    if (!seen) out.push_back(s);
  }
  return out;
}

std::string subnetText(const ScanSubnet& s) {
  return ipv4Text(s.first - 1) + "/" + std::to_string(s.prefix);
}

std::optional<uint32_t> parseIpv4(std::string_view text) {
  const std::vector<std::string_view> parts = splitText(text, '.');
  if (parts.size() != 4) return std::nullopt;
  uint32_t value = 0;
  for (std::string_view p : parts) {
    // At most three digits keep a part at 999 or below, so it cannot overflow before the check
    // against 255.
    if (p.empty() || p.size() > 3) return std::nullopt;
    uint32_t part = 0;
    for (char c : p) {
      if (c < '0' || c > '9') return std::nullopt;
      part = part * 10 + static_cast<uint32_t>(c - '0');
    }
    if (part > 255) return std::nullopt;
    value = (value << 8) | part;
  }
  return value;
}

std::string ipv4Text(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
         "." + std::to_string(a & 0xFF);
}

std::string buildMdnsQuery(std::string_view name, uint16_t type) {
  std::string out;
  for (uint16_t v : {0, 0, 1, 0, 0, 0}) discPut16(out, v);
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (!name.empty()) {
    for (std::string_view label : splitText(name, '.')) {
      // An empty label would end the name early and turn the rest into garbage.
      if (label.empty()) continue;
      // A longer length would not fit the six bits a label length has; its top bits are what marks
      // a pointer.
      if (label.size() > 63) label = label.substr(0, 63);
      out.push_back(static_cast<char>(label.size()));
      out.append(label);
    }
  }
  out.push_back('\0');
  discPut16(out, type);
  discPut16(out, 0x8001);  // class IN, unicast answer asked
  return out;
}

std::vector<MdnsHost> parseMdnsAnswer(std::string_view d, const std::string& sender) {
  std::vector<DiscSrv> srvs;
  std::vector<std::pair<std::string, std::string>> addresses;  // owner name, dotted address
  if (d.size() >= 12) {
    size_t pos = 12;
    std::string name;
    bool ok = true;
    // A question that cannot be read clears `ok`, which also stops the record loop, since the
    // start of the records is then unknown.
    for (uint32_t q = discRead16(d, 4); q > 0 && ok; --q) {
      ok = discReadName(d, pos, name, pos) && pos + 4 <= d.size();
      pos += 4;
    }
    const uint32_t records = uint32_t{discRead16(d, 6)} + discRead16(d, 8) + discRead16(d, 10);
    for (uint32_t r = 0; r < records && ok; ++r) {
      if (!discReadName(d, pos, name, pos) || pos + 10 > d.size()) break;
      const uint16_t type = discRead16(d, pos);
      const size_t length = discRead16(d, pos + 8);
      const size_t data = pos + 10;
      if (data + length > d.size()) break;
      // Moved on before the data is looked at, so records of other types are skipped by their
      // length alone.
      pos = data + length;
      // Priority, weight and port take six bytes, and even an empty target needs one more.
      if (type == mdnsTypeSrv && length >= 7) {
        DiscSrv s;
        s.owner = name;
        s.port = discRead16(d, data + 4);
        size_t unused = 0;
        // The target must lie inside the record's own data, not merely inside the datagram.
        if (!discReadName(d.substr(0, data + length), data + 6, s.target, unused)) break;
        srvs.push_back(std::move(s));
      } else if (type == mdnsTypeA && length == 4) {
        const uint32_t a = (uint32_t{static_cast<uint8_t>(d[data])} << 24) |
                           (uint32_t{static_cast<uint8_t>(d[data + 1])} << 16) |
                           (uint32_t{static_cast<uint8_t>(d[data + 2])} << 8) | static_cast<uint8_t>(d[data + 3]);
        bool replaced = false;
        for (auto& [owner, text] : addresses)
          if (owner == name) {
            text = ipv4Text(a);
            replaced = true;
          }
        if (!replaced) addresses.emplace_back(name, ipv4Text(a));
      }
    }
  }
  std::vector<MdnsHost> out;
  // Runs after all records are read because an address may follow the service record that needs
  // it. Without one, the sender stands in for the host.
  auto addressOf = [&](const std::string& n) -> std::string {
    for (const auto& [owner, text] : addresses)
      if (owner == n) return text;
    return sender;
  };
  for (const DiscSrv& s : srvs) {
    MdnsHost h;
    h.name = s.target;
    h.address = addressOf(s.target);
    if (h.address.empty()) continue;
    // Only a telnet service's port is kept. A web service on port 80 yields its host with port 23
    // instead. The added dot lets an owner that ends in "._telnet._tcp" match too.
    h.port = (s.owner + ".").find("._telnet._tcp.") != std::string::npos ? s.port : 23;
    out.push_back(std::move(h));
  }
  for (const auto& [owner, text] : addresses) {
    bool isTarget = false;
    for (const DiscSrv& s : srvs) isTarget = isTarget || s.target == owner;
    if (!isTarget) out.push_back(MdnsHost{owner, text, 23});
  }
  return out;
}

// Reads the whole text each time, including a last line with no line end yet, so it can be called
// again as more arrives. The empty line inside "\r\n" is skipped.
BannerInfo classifyBanner(std::string_view received) {
  BannerInfo b;
  size_t start = 0;
  while (start < received.size()) {
    size_t end = received.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = received.size();
    const std::string_view line = discTrimLine(received.substr(start, end - start));
    start = end + 1;
    if (!line.empty()) discClassifyLine(line, b);
  }
  return b;
}

bool compareFound(const FoundController& a, const FoundController& b) {
  const bool ta = a.recognised || a.connected, tb = b.recognised || b.connected;
  if (ta != tb) return ta;
  // A host that is not a dotted address counts as 0 and so comes first within its group.
  const uint32_t ha = parseIpv4(a.host).value_or(0), hb = parseIpv4(b.host).value_or(0);
  if (ha != hb) return ha < hb;
  return a.port < b.port;
}

}  // namespace mirsel
