// Finding controllers on the local IPv4 networks: which subnets to sweep, the multicast DNS question
// and answer bytes, what a probed endpoint's text says it is, and the order results are listed in.
// Everything here is a pure function of its arguments; every byte of outside input is checked
// against the end of what was received.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/protocol.h"

namespace mirsel {

// One network interface as the system lists it; addresses in host order, 0 when it has none.
struct NetInterface {
  std::string name;
  bool up = false;
  bool loopback = false;
  bool pointToPoint = false;
  uint32_t address = 0;
  uint32_t netmask = 0;
};

// The host addresses first..last of one subnet, found from the local address `address`.
struct ScanSubnet {
  uint32_t address = 0;
  uint32_t first = 0;
  uint32_t last = 0;
  int32_t prefix = 24;  // 24..30
  bool operator==(const ScanSubnet&) const = default;
};

// At most four subnets: the one of routeAddress (0 when the route gave none) first, then the other
// usable interfaces in list order, each subnet once.
std::vector<ScanSubnet> subnetsToScan(const std::vector<NetInterface>& interfaces, uint32_t routeAddress);

// "192.168.1.0/24".
std::string subnetText(const ScanSubnet& s);

// The value of a dotted IPv4 address ("010.0.0.1" reads as 10.0.0.1); nullopt for anything else.
std::optional<uint32_t> parseIpv4(std::string_view text);
std::string ipv4Text(uint32_t address);

enum : uint16_t { mdnsTypeA = 1, mdnsTypePtr = 12, mdnsTypeSrv = 33 };

// One question datagram asking for a unicast answer.
std::string buildMdnsQuery(std::string_view name, uint16_t type);

// One host an answer names.
struct MdnsHost {
  std::string name;  // lower case
  std::string address;
  int32_t port = 23;
  bool operator==(const MdnsHost&) const = default;
};

// The hosts one answer datagram names; a malformed datagram gives what was read before the fault.
std::vector<MdnsHost> parseMdnsAnswer(std::string_view datagram, const std::string& sender);

// What the text an endpoint sent says of it.
struct BannerInfo {
  bool recognised = false;
  std::string label;
  FirmwareKind firmware = FirmwareKind::unknown;
  std::string state;
  bool operator==(const BannerInfo&) const = default;
};

BannerInfo classifyBanner(std::string_view received);

struct HostPort {
  std::string host;
  int32_t port = 0;
};

struct FoundController {
  std::string host;
  int32_t port = 0;
  std::string name;
  std::string label;
  FirmwareKind firmware = FirmwareKind::unknown;
  std::string state;
  bool recognised = false;
  bool connected = false;
  bool operator==(const FoundController&) const = default;
};

// Listing order: recognised or connected first, then by address, then by port (for a stable sort).
bool compareFound(const FoundController& a, const FoundController& b);

}  // namespace mirsel

namespace mirsel {

// What the user interface copies of the scan.
struct DiscoveryStatus {
  bool running = false;
  bool done = false;
  double progress = 0;
  std::vector<FoundController> found;
  std::vector<std::string> subnets;
  std::string message;
};

// Starts a scan unless one runs; `connected` are endpoints the machine link holds (listed, never
// probed), `extraPort` a second port to probe besides the primary one (0 for none).
void requestDiscovery(const std::vector<HostPort>& connected, int32_t extraPort);
DiscoveryStatus getDiscoveryStatus();
void cancelDiscovery();
void clearDiscovery();
// Sends one empty datagram into each local subnet so that a system guarding the local network asks
// the user; true when at least one went out.
bool pokeLocalNetwork();

// Where a scan reaches the network, replaceable so that tests sweep loopback addresses only.
struct DiscoverySeams {
  std::function<std::vector<ScanSubnet>()> subnets;  // empty: this computer's own
  int32_t primaryPort = 23;
  std::string mdnsAddress = "224.0.0.251";
  int32_t mdnsPort = 5353;
};
// Takes effect from the next scan.
void setDiscoverySeams(const DiscoverySeams& seams);

}  // namespace mirsel
