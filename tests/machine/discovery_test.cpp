// Finding controllers: the subnets swept, the multicast DNS bytes (python3-zeroconf reads our
// questions and writes the answers we parse), what a probed endpoint's text is taken for, and the
// listing order.
#include "machine/discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace mirsel {
namespace {

namespace ts = testsupport;

uint32_t discIp(const char* text) { return parseIpv4(text).value(); }

NetInterface discIf(const char* name, const char* address, const char* mask) {
  NetInterface n;
  n.name = name;
  n.up = true;
  n.address = discIp(address);
  n.netmask = mask[0] ? discIp(mask) : 0;
  return n;
}

std::vector<std::string> discTexts(const std::vector<ScanSubnet>& subnets) {
  std::vector<std::string> out;
  for (const ScanSubnet& s : subnets)
    out.push_back(subnetText(s) + " " + ipv4Text(s.first) + "-" + ipv4Text(s.last));
  return out;
}

TEST(DiscoverySubnets, ChoosesUsableInterfacesAndTheRouteFirst) {
  NetInterface down = discIf("eth1", "192.168.9.2", "255.255.255.0");
  down.up = false;
  NetInterface loop = discIf("lo", "127.0.0.1", "255.0.0.0");
  loop.loopback = true;
  NetInterface p2p = discIf("eth2", "192.168.8.2", "255.255.255.0");
  p2p.pointToPoint = true;
  struct Case {
    const char* what;
    std::vector<NetInterface> interfaces;
    const char* route;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"wide netmask is narrowed to 24", {discIf("wlan0", "10.0.5.7", "255.255.0.0")}, "", {"10.0.5.0/24 10.0.5.1-10.0.5.254"}},
      {"31-bit netmask is widened to 30", {discIf("eth0", "192.168.3.6", "255.255.255.254")}, "",
       {"192.168.3.4/30 192.168.3.5-192.168.3.6"}},
      {"no netmask counts as 24", {discIf("eth0", "172.16.4.9", "")}, "", {"172.16.4.0/24 172.16.4.1-172.16.4.254"}},
      {"virtual, tunnel, loopback, down, point-to-point and unusable addresses are left out",
       {discIf("docker0", "172.17.0.1", "255.255.0.0"), discIf("veth1a2b", "10.1.0.1", "255.255.255.0"),
        discIf("wg0", "10.2.0.1", "255.255.255.0"), discIf("tun0", "10.3.0.1", "255.255.255.0"),
        discIf("VBoxNet0", "10.4.0.1", "255.255.255.0"), loop, down, p2p, discIf("eth3", "169.254.3.3", "255.255.0.0"),
        discIf("eth4", "224.0.0.5", "255.255.255.0"), discIf("eth5", "0.1.2.3", "255.255.255.0")},
       "",
       {}},
      {"route address equal to an interface gives one subnet",
       {discIf("eth0", "192.168.1.20", "255.255.255.0")}, "192.168.1.20", {"192.168.1.0/24 192.168.1.1-192.168.1.254"}},
      {"route address comes first, with its interface's netmask",
       {discIf("eth0", "192.168.1.20", "255.255.255.0"), discIf("wlan0", "10.9.9.9", "255.255.255.252")},
       "10.9.9.9",
       {"10.9.9.8/30 10.9.9.9-10.9.9.10", "192.168.1.0/24 192.168.1.1-192.168.1.254"}},
      {"a route address of a skipped interface still counts", {discIf("wg0", "10.2.0.1", "255.255.255.0")}, "10.2.0.1",
       {"10.2.0.0/24 10.2.0.1-10.2.0.254"}},
      {"an unusable route address is ignored", {}, "127.0.0.1", {}},
      {"two addresses of one subnet give it once",
       {discIf("eth0", "192.168.1.20", "255.255.255.0"), discIf("eth0:1", "192.168.1.21", "255.255.0.0")},
       "",
       {"192.168.1.0/24 192.168.1.1-192.168.1.254"}},
      {"five usable interfaces give four subnets",
       {discIf("e1", "10.0.1.1", "255.255.255.0"), discIf("e2", "10.0.2.1", "255.255.255.0"),
        discIf("e3", "10.0.3.1", "255.255.255.0"), discIf("e4", "10.0.4.1", "255.255.255.0"),
        discIf("e5", "10.0.5.1", "255.255.255.0")},
       "",
       {"10.0.1.0/24 10.0.1.1-10.0.1.254", "10.0.2.0/24 10.0.2.1-10.0.2.254", "10.0.3.0/24 10.0.3.1-10.0.3.254",
        "10.0.4.0/24 10.0.4.1-10.0.4.254"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(discTexts(subnetsToScan(c.interfaces, c.route[0] ? discIp(c.route) : 0)), c.expected) << c.what;
}

TEST(DiscoverySubnets, ReadsDottedAddressesOnly) {
  EXPECT_EQ(parseIpv4("192.168.001.010"), parseIpv4("192.168.1.10"));
  EXPECT_EQ(parseIpv4("255.255.255.255"), 0xFFFFFFFFu);
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.256", "1..3.4", "1.2.3.4 ", "mill.local", "1.2.3.-4", "0001.2.3.4"})
    EXPECT_FALSE(parseIpv4(bad).has_value()) << bad;
}

std::string discHex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    out.push_back(digits[static_cast<uint8_t>(c) >> 4]);
    out.push_back(digits[static_cast<uint8_t>(c) & 15]);
  }
  return out;
}

std::string discOracle(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3", ts::dataPath("mdns_oracle.py")};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out, err;
  EXPECT_EQ(ts::runTool(argv, &out, &err), 0) << err;
  return out;
}

TEST(DiscoveryMdns, QuestionsReadByTheReference) {
  const std::string longLabel(70, 'x');
  struct Case {
    std::string name;
    uint16_t type;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"_telnet._tcp.local", mdnsTypePtr, "_telnet._tcp.local. 12 0x8001"},
      {"..fluidnc.local.", mdnsTypeA, "fluidnc.local. 1 0x8001"},
      {longLabel + ".local", mdnsTypeA, std::string(63, 'x') + ".local. 1 0x8001"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(discOracle({"read", discHex(buildMdnsQuery(c.name, c.type))}), "questions 1\n" + c.expected + "\n")
        << c.name;
}

TEST(DiscoveryMdns, AnswersFromTheReferenceGiveHosts) {
  struct Case {
    const char* answer;
    std::string sender;
    std::vector<MdnsHost> expected;
  };
  const std::vector<Case> cases = {
      {"telnet", "127.77.0.9", {{"mill-1.local", "127.77.0.3", 2323}}},
      {"http", "127.77.0.9", {{"router.local", "127.77.0.4", 23}}},
      {"srv-no-a", "127.77.0.7", {{"lathe.local", "127.77.0.7", 2300}}},
      {"srv-no-a", "", {}},
      {"a-only", "127.77.0.9", {{"fluidnc.local", "127.77.0.6", 23}, {"grblhal.local", "127.77.0.5", 23}}},
  };
  for (const Case& c : cases) {
    std::string hex = discOracle({"answer", c.answer});
    while (!hex.empty() && hex.back() == '\n') hex.pop_back();
    const std::string datagram = ts::unhex(hex);
    EXPECT_EQ(parseMdnsAnswer(datagram, c.sender), c.expected) << c.answer;
    // Every cut of the datagram is read without reaching past it, and a cut inside the last record
    // keeps the hosts of the records before it.
    for (size_t n = 0; n < datagram.size(); ++n) (void)parseMdnsAnswer(std::string(datagram, 0, n), c.sender);
    if (std::string(c.answer) == "a-only") {
      EXPECT_EQ(parseMdnsAnswer(datagram.substr(0, datagram.size() - 1), c.sender),
                (std::vector<MdnsHost>{{"fluidnc.local", "127.77.0.2", 23}, {"grblhal.local", "127.77.0.5", 23}}));
    }
  }
}

// Header with no questions and `records` answers, then the record bytes.
std::string discDatagram(int records, std::string_view body) {
  std::string d = ts::unhex("00008400000000");
  d.push_back(static_cast<char>(records));
  d += ts::unhex("00000000");
  d.append(body);
  return d;
}

const std::string discARecordTail = ts::unhex("0001000100000078000403040506");  // A 3.4.5.6

TEST(DiscoveryMdns, MalformedAnswersGiveWhatWasReadBefore) {
  EXPECT_TRUE(parseMdnsAnswer("", "10.0.0.1").empty());
  EXPECT_TRUE(parseMdnsAnswer(ts::unhex("0000840000000001000000"), "10.0.0.1").empty());
  // A name pointing back at itself ends at its 21st pointer; the record goes on after the pointer.
  std::string loopName;
  for (int i = 0; i < 21; ++i) loopName += i ? ".a" : "a";
  EXPECT_EQ(parseMdnsAnswer(discDatagram(1, ts::unhex("0141c00c") + discARecordTail), "10.0.0.1"),
            (std::vector<MdnsHost>{{loopName, "3.4.5.6", 23}}));
  // A pointer or label reaching past the end stops the datagram after the records already read.
  const std::string good = ts::unhex("0141") + std::string(1, '\0') + discARecordTail;
  const std::vector<MdnsHost> first = {{"a", "3.4.5.6", 23}};
  for (const std::string& bad : {ts::unhex("ff3f") + discARecordTail, ts::unhex("c0"), ts::unhex("05414243"), ts::unhex("01")})
    EXPECT_EQ(parseMdnsAnswer(discDatagram(3, good + bad), "10.0.0.1"), first) << discHex(bad);
  // A pointer to an offset past the end, inside an SRV target.
  const std::string srv = ts::unhex("0141") + std::string(1, '\0') + ts::unhex("0021000100000078000800000000092bc0ff");
  EXPECT_EQ(parseMdnsAnswer(discDatagram(2, good + srv), "10.0.0.1"), first);
  // Record counts larger than the records present read the ones present.
  EXPECT_EQ(parseMdnsAnswer(discDatagram(200, good), "10.0.0.1"), first);
  // Data running past the end stops the parsing.
  EXPECT_EQ(parseMdnsAnswer(discDatagram(2, good + ts::unhex("0142000001000100000078000a0102")), "10.0.0.1"), first);
}

TEST(DiscoveryBanner, RecognisesGrblFamilyText) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    BannerInfo expected;
  };
  const std::vector<Case> cases = {
      {"Grbl 1.1h ['$' for help]\r\n", {true, "Grbl 1.1h", fwGrbl, ""}},
      {"GrblHAL 1.1f ['$' or '$HELP' for help]\n", {true, "grblHAL 1.1f", fwGrblHal, ""}},
      {"Grbl 3.7 [FluidNC v3.7.8 (wifi) '$' for help]\r\n", {true, "FluidNC v3.7.8", fwGrbl, ""}},
      {"Grbl 3.7 [FluidNC v3.7.8]\r\n<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n", {true, "FluidNC v3.7.8", fwGrbl, "Idle"}},
      {"Grbl 3.7 [FluidNC v3.7.8", {true, "FluidNC v3.7.8", fwGrbl, ""}},
      {"Grbl 3.7 [FluidNC v3.7.8 x]\nGrbl 1.1h\n", {true, "FluidNC v3.7.8", fwGrbl, ""}},
      {"<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n", {true, "Grbl", fwUnknown, "Idle"}},
      {"<Hold:0,MPos:1,2,3>", {true, "Grbl", fwUnknown, "Hold"}},
      {"\0\0 Grbl 1.1f \0\r\n"s, {true, "Grbl 1.1f", fwGrbl, ""}},
      {"Grbl 1.1h\rGrblHAL 1.1f\r", {true, "grblHAL 1.1f", fwGrblHal, ""}},
      {"SSH-2.0-OpenSSH_9.2\r\n", {}},
      {"<|Idle>", {}},
      {"<Fly|MPos:0,0,0>", {}},
      {"<I>", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(classifyBanner(c.text), c.expected) << c.text;
}

TEST(DiscoveryOrder, RecognisedAndConnectedFirstThenAddressThenPort) {
  auto make = [](const char* host, int32_t port, bool recognised, bool connected) {
    FoundController f;
    f.host = host;
    f.port = port;
    f.recognised = recognised;
    f.connected = connected;
    return f;
  };
  std::vector<FoundController> found = {
      make("192.168.1.20", 23, false, false), make("192.168.1.3", 8080, true, false), make("mill.local", 23, false, true),
      make("192.168.1.3", 23, true, false),   make("10.0.0.2", 23, false, false),     make("192.168.1.100", 23, true, false),
  };
  std::stable_sort(found.begin(), found.end(), compareFound);
  std::vector<std::string> order;
  for (const FoundController& f : found) order.push_back(f.host + ":" + std::to_string(f.port));
  EXPECT_EQ(order, (std::vector<std::string>{"mill.local:23", "192.168.1.3:23", "192.168.1.3:8080", "192.168.1.100:23",
                                             "10.0.0.2:23", "192.168.1.20:23"}));
}

}  // namespace
}  // namespace mirsel
