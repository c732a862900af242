// Finding controllers: the subnets swept, the multicast DNS bytes (python3-zeroconf reads our
// questions and writes the answers we parse), what a probed endpoint's text is taken for, and the
// listing order.
#include "machine/discovery.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/testsupport.h"

namespace mirsel {
namespace {

namespace ts = testsupport;

// Fixture addresses are literals, so a typo ends the test with the exception from value() instead
// of passing on a wrong number.
uint32_t discIp(const char* text) { return parseIpv4(text).value(); }

// Interfaces start out up, with the loopback and point-to-point flags left at their defaults. A
// mask with no text becomes netmask 0 without going through discIp, whose value() would throw on
// it.
NetInterface discIf(const char* name, const char* address, const char* mask) {
  NetInterface n;
  n.name = name;
  n.up = true;
  n.address = discIp(address);
  n.netmask = mask[0] ? discIp(mask) : 0;
  return n;
}

// Joins prefix and host range into one text per subnet, so a single comparison checks the
// narrowing of the mask, the first and last address swept and the order of the subnets.
std::vector<std::string> discTexts(const std::vector<ScanSubnet>& subnets) {
  std::vector<std::string> out;
  for (const ScanSubnet& s : subnets)
    out.push_back(subnetText(s) + " " + ipv4Text(s.first) + "-" + ipv4Text(s.last));
  return out;
}

TEST(DiscoverySubnets, ChoosesUsableInterfacesAndTheRouteFirst) {
  // down and p2p have ordinary private addresses and a 24-bit mask, so the one flag set on each is
  // what must exclude them.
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
  // A case without a route passes 0 as the route address, which has to mean "no route" to
  // subnetsToScan.
  for (const Case& c : cases)
    EXPECT_EQ(discTexts(subnetsToScan(c.interfaces, c.route[0] ? discIp(c.route) : 0)), c.expected) << c.what;
}

TEST(DiscoverySubnets, ReadsDottedAddressesOnly) {
  // Leading zeros are decimal, not octal: 010 is 10, not 8. A part may have three digits at most,
  // which is why 0001 is refused below even though its value would fit.
  EXPECT_EQ(parseIpv4("192.168.001.010"), parseIpv4("192.168.1.10"));
  EXPECT_EQ(parseIpv4("255.255.255.255"), 0xFFFFFFFFu);
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.256", "1..3.4", "1.2.3.4 ", "mill.local", "1.2.3.-4", "0001.2.3.4"})
    EXPECT_FALSE(parseIpv4(bad).has_value()) << bad;
}

std::string discHex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // The cast to uint8_t has to come before the shift. Where char is signed, the byte 0xc0 is -64
    // and would give the index -4; as unsigned it is 192, and 192 >> 4 = 12 selects 'c'.
    out.push_back(digits[static_cast<uint8_t>(c) >> 4]);
    out.push_back(digits[static_cast<uint8_t>(c) & 15]);
  }
  return out;
}

// Runs the Python script and returns what it printed. A non-zero exit is recorded as a failure
// with the script's error text, but the call still returns, so the caller's own comparison runs on
// whatever output there was.
std::string discOracle(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3", ts::dataPath("mdns_oracle.py")};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out, err;
  EXPECT_EQ(ts::runTool(argv, &out, &err), 0) << err;
  return out;
}

TEST(DiscoveryMdns, QuestionsReadByTheReference) {
  // A DNS label holds at most 63 bytes, because the two top bits of its length byte mark a
  // pointer. The 70 characters must therefore arrive cut to 63, not spill into the encoding.
  const std::string longLabel(70, 'x');
  struct Case {
    std::string name;
    uint16_t type;
    std::string expected;
  };
  // Expected lines are name, type and class. 0x8001 is the Internet class 1 with the top bit set,
  // which in a multicast DNS question asks for a unicast reply. Empty labels, from the leading and
  // trailing dots of "..fluidnc.local.", must not be written, since a zero length byte would end
  // the name early.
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
      {"telnet", "127.77.0.9", {{"mill-1.local", "127.77.0.3", 2323}, {"far.local", "127.78.0.1", 23}}},
      {"http", "127.77.0.9", {{"router.local", "127.77.0.4", 23}}},
      {"srv-no-a", "127.77.0.7", {{"lathe.local", "127.77.0.7", 2300}}},
      {"srv-no-a", "", {}},
      {"a-only", "127.77.0.9", {{"fluidnc.local", "127.77.0.6", 23}, {"grblhal.local", "127.77.0.5", 23}}},
  };
  for (const Case& c : cases) {
    // The script's output ends in a newline, which is trimmed so that unhex gets nothing but
    // digits.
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
  // The record count is the low byte of a 16-bit field, so `records` must stay within 0 to 255.
  // The pieces add up to 7 + 1 + 4 = 12 bytes, so the body starts at offset 12, and name pointers
  // in the tests below rely on that.
  std::string d = ts::unhex("00008400000000");
  d.push_back(static_cast<char>(records));
  d += ts::unhex("00000000");
  d.append(body);
  return d;
}

// The 14 bytes that follow a record's name. Tests put a name of their own in front, sound or
// broken, to make a whole record.
const std::string discARecordTail = ts::unhex("0001000100000078000403040506");  // A 3.4.5.6

TEST(DiscoveryMdns, MalformedAnswersGiveWhatWasReadBefore) {
  EXPECT_TRUE(parseMdnsAnswer("", "10.0.0.1").empty());
  // Eleven bytes, one short of a DNS header, although the count already announces a record.
  EXPECT_TRUE(parseMdnsAnswer(ts::unhex("0000840000000001000000"), "10.0.0.1").empty());
  // A name pointing back at itself ends at its 21st pointer; the record goes on after the pointer.
  std::string loopName;
  // The name is the label "A" followed by a pointer to offset 12, where that same label begins.
  // Each pass adds one label, so stopping at the 21st pointer leaves 21 of them. They are expected
  // in lower case, as parsed names are folded.
  for (int i = 0; i < 21; ++i) loopName += i ? ".a" : "a";
  EXPECT_EQ(parseMdnsAnswer(discDatagram(1, ts::unhex("0141c00c") + discARecordTail), "10.0.0.1"),
            (std::vector<MdnsHost>{{loopName, "3.4.5.6", 23}}));
  // A pointer or label reaching past the end stops the datagram after the records already read.
  const std::string good = ts::unhex("0141") + std::string(1, '\0') + discARecordTail;
  const std::vector<MdnsHost> first = {{"a", "3.4.5.6", 23}};
  // In turn: a pointer to offset 0x3f3f, a pointer missing its second byte, a label of 5 bytes
  // with 3 present, and a label of 1 byte with none. The count of 3 announces a further record, so
  // the parser has to stop because of the bytes and not because the count ran out.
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
  // A later GrblHAL line replaces a plain Grbl one, but a plain Grbl line after FluidNC does not
  // replace it. A status report alone is enough to be recognised, with the firmware unknown; its
  // state ends at ':' or '|', so "Hold:0" gives "Hold", and an unknown word such as "Fly" gives
  // nothing. The text with NUL bytes needs the s suffix, or it would end at its first byte.
  const std::vector<Case> cases = {
      {"Grbl 1.1h ['$' for help]\r\n", {true, "Grbl 1.1h", FirmwareKind::grbl, ""}},
      {"GrblHAL 1.1f ['$' or '$HELP' for help]\n", {true, "grblHAL 1.1f", FirmwareKind::grblHal, ""}},
      {"Grbl 3.7 [FluidNC v3.7.8 (wifi) '$' for help]\r\n", {true, "FluidNC v3.7.8", FirmwareKind::grbl, ""}},
      {"Grbl 3.7 [FluidNC v3.7.8]\r\n<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n", {true, "FluidNC v3.7.8", FirmwareKind::grbl, "Idle"}},
      {"Grbl 3.7 [FluidNC v3.7.8", {true, "FluidNC v3.7.8", FirmwareKind::grbl, ""}},
      {"Grbl 3.7 [FluidNC v3.7.8 x]\nGrbl 1.1h\n", {true, "FluidNC v3.7.8", FirmwareKind::grbl, ""}},
      {"<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n", {true, "Grbl", FirmwareKind::unknown, "Idle"}},
      {"<Hold:0,MPos:1,2,3>", {true, "Grbl", FirmwareKind::unknown, "Hold"}},
      {"\0\0 Grbl 1.1f \0\r\n"s, {true, "Grbl 1.1f", FirmwareKind::grbl, ""}},
      {"Grbl 1.1h\rGrblHAL 1.1f\r", {true, "grblHAL 1.1f", FirmwareKind::grblHal, ""}},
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

// Controllers of our own on 127.77.0.1-6, one port: .1 greets as Grbl and then stays silent, .2
// greets as FluidNC, .3 says nothing until asked "?", .4 never says anything, .5 refuses, .6 is the
// endpoint the link holds. A UDP socket on .5 plays the multicast DNS responder. 127.78.0.1, outside
// the swept subnet, listens too and must never be reached.
struct DiscFakeNetwork {
  int port = 0;
  int mdnsPort = 0;
  // The position decides the behaviour in serve(): 0 to 3 are .1 to .4, 4 is .6 and 5 is
  // 127.78.0.1. Reordering the constructor's list changes who greets and which counter goes up.
  std::vector<int> listeners;  // for .1-.4, .6 and 127.78.0.1
  int udp = -1;
  int outsider = -1;  // a UDP socket outside the swept subnet
  // This flag and the counters are shared between the test and the serving thread, hence atomic.
  std::atomic<bool> stop{false};
  std::atomic<int> questions{0};
  std::atomic<int> acceptsOnHeld{0};
  std::atomic<int> acceptsOutside{0};
  std::atomic<long> askedAfterMs{-1};  // when .3 was asked, counted from its accept
  // Read by the serving thread without a lock, so it must be filled before start() and left alone
  // afterwards.
  std::vector<std::string> answers;    // sent back to each question's sender: from .5, then from outside
  std::thread thread;

  // Port 0 lets the kernel choose. Returns -1 when the address or port can't be bound.
  // SOCK_CLOEXEC keeps these sockets out of the Python processes that a test starts while the
  // network exists.
  static int bindTo(const char* address, int type, int port) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  static int portOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
  }

  // Sockets are bound and listening before start(), so both ports are known when the seams are
  // set, and early connections wait in the backlog. Nothing listens for TCP on .5, which is what
  // makes it refuse.
  DiscFakeNetwork() {
    const int first = bindTo("127.77.0.1", SOCK_STREAM, 0);
    port = portOf(first);
    listeners.push_back(first);
    for (const char* a : {"127.77.0.2", "127.77.0.3", "127.77.0.4", "127.77.0.6", "127.78.0.1"})
      listeners.push_back(bindTo(a, SOCK_STREAM, port));
    for (int fd : listeners) {
      EXPECT_GE(fd, 0);
      listen(fd, 8);
    }
    udp = bindTo("127.77.0.5", SOCK_DGRAM, 0);
    mdnsPort = portOf(udp);
    outsider = bindTo("127.0.0.1", SOCK_DGRAM, 0);
  }
  void start() { thread = std::thread([this] { serve(); }); }
  ~DiscFakeNetwork() {
    // The thread must be joined before the sockets are closed, or it could poll descriptors that
    // are closed or already reused. It notices the flag within about one 20 ms poll.
    stop = true;
    if (thread.joinable()) thread.join();
    for (int fd : listeners) close(fd);
    close(udp);
    close(outsider);
  }

  // The negation uses the result of write, which a cast to void alone does not do for compilers
  // that warn about ignored results.
  static void say(int fd, std::string_view text) { (void)!write(fd, text.data(), text.size()); }

  void serve() {
    struct Conn {
      int fd;
      size_t host;  // index into listeners
      std::chrono::steady_clock::time_point at;
    };
    std::vector<Conn> conns;
    while (!stop) {
      // Rebuilt every round in a fixed layout: the listeners, then the UDP socket at index
      // listeners.size(), then the connections from the index after it. The code below finds its
      // entries by these positions.
      std::vector<pollfd> fds;
      for (int fd : listeners) fds.push_back({fd, POLLIN, 0});
      fds.push_back({udp, POLLIN, 0});
      for (const Conn& c : conns) fds.push_back({c.fd, POLLIN, 0});
      if (poll(fds.data(), fds.size(), 20) <= 0) continue;
      // Connections accepted further down are appended to conns but have no entry in this round's
      // fds. The read loop stops at this count, or it would index past the end.
      const size_t polled = conns.size();
      for (size_t i = 0; i < listeners.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        const int fd = accept(listeners[i], nullptr, nullptr);
        if (fd < 0) continue;
        if (i == 4) ++acceptsOnHeld;
        if (i == 5) ++acceptsOutside;
        if (i == 0) say(fd, "Grbl 1.1h ['$' for help]\r\n");
        if (i == 1) say(fd, "Grbl 3.7 [FluidNC v3.7.8 (wifi) '$' for help]\r\n");
        conns.push_back({fd, i, std::chrono::steady_clock::now()});
      }
      if (fds[listeners.size()].revents & POLLIN) {
        char buffer[1500];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        if (recvfrom(udp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len) > 0) {
          ++questions;
          // Replies go to the address the question came from. With no answers set, the question is
          // counted and left unanswered; a second answer leaves through the outsider socket, so
          // its source address is 127.0.0.1.
          if (!answers.empty()) sendto(udp, answers[0].data(), answers[0].size(), 0, reinterpret_cast<sockaddr*>(&from), len);
          if (answers.size() > 1)
            sendto(outsider, answers[1].data(), answers[1].size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
      }
      for (size_t k = 0; k < polled; ++k) {
        if (!(fds[listeners.size() + 1 + k].revents & POLLIN)) continue;
        char buffer[64];
        const ssize_t n = read(conns[k].fd, buffer, sizeof buffer);
        if (n <= 0) continue;
        if (std::string(buffer, static_cast<size_t>(n)).find('?') == std::string::npos) continue;
        if (conns[k].host == 2)
          askedAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - conns[k].at)
                             .count();
        // .1 is left out here, so it is recognised by its greeting but never has a state.
        if (conns[k].host == 1 || conns[k].host == 2) say(conns[k].fd, "<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n");
      }
    }
    for (const Conn& c : conns) close(c.fd);
  }
};

std::string discOracleAnswer(const char* name) {
  std::string hex = discOracle({"answer", name});
  while (!hex.empty() && hex.back() == '\n') hex.pop_back();
  return ts::unhex(hex);
}

// Scans sweep 127.77.0.0/29 only, probe the fake network's port and ask its responder.
void discSweepLoopback(const DiscFakeNetwork& net) {
  DiscoverySeams seams;
  // Addresses are numbers in host byte order: 0x7F4D0001 is 127.77.0.1. A 29-bit prefix covers
  // eight addresses, .0 to .7, and the sweep runs from .1 to .6.
  seams.subnets = [] { return std::vector<ScanSubnet>{{0x7F4D0001u, 0x7F4D0001u, 0x7F4D0006u, 29}}; };
  seams.primaryPort = net.port;
  seams.mdnsAddress = "127.77.0.5";
  seams.mdnsPort = net.mdnsPort;
  // Discovery state belongs to the process, so results of an earlier test are cleared once the new
  // seams are in place and before a scan is requested.
  setDiscoverySeams(seams);
  clearDiscovery();
}

// Returns the last status even when the time runs out, so callers have to check done before
// trusting the rest.
DiscoveryStatus discWaitDone(int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  DiscoveryStatus s = getDiscoveryStatus();
  while (!s.done && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s = getDiscoveryStatus();
  }
  return s;
}

TEST(DiscoveryScan, SweepsAnInjectedLoopbackSubnet) {
  DiscFakeNetwork net;
  // The responder answers from inside the swept subnet (naming .3 and a host outside it) and from
  // outside it (naming .2).
  net.answers = {discOracleAnswer("telnet"), discOracleAnswer("a-only")};
  net.start();
  discSweepLoopback(net);
  const auto started = std::chrono::steady_clock::now();
  requestDiscovery({{"127.077.0.6", net.port}, {"held.local", net.port}}, 0);
  // A request while the scan runs changes nothing.
  requestDiscovery({}, 0);
  std::vector<double> progress;
  DiscoveryStatus s = getDiscoveryStatus();
  while (!s.done && std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
    progress.push_back(s.progress);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    s = getDiscoveryStatus();
  }
  const long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(s.done);
  EXPECT_FALSE(s.running);
  EXPECT_EQ(s.progress, 1);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(s.subnets, std::vector<std::string>{"127.77.0.0/29"});
  EXPECT_EQ(net.questions, 4);
  EXPECT_EQ(net.acceptsOnHeld, 0);
  EXPECT_EQ(net.acceptsOutside, 0);
  EXPECT_GE(ms, 1600);
  // .3 stays silent after accepting, so this bounds how long the scan listens before it sends "?".
  EXPECT_GE(net.askedAfterMs, 650);
  // The kernel's port differs between runs, so it is written as P to keep the expected texts
  // fixed.
  std::vector<std::string> found;
  for (const FoundController& f : s.found)
    found.push_back(f.host + " " + (f.port == net.port ? "P" : std::to_string(f.port)) + " " + f.name + "|" + f.label +
                    "|" + std::to_string(int(f.firmware)) + "|" + f.state + "|" + (f.recognised ? "r" : "-") +
                    (f.connected ? "c" : "-"));
  EXPECT_EQ(found, (std::vector<std::string>{
                       "127.77.0.1 P |Grbl 1.1h|1||r-",
                       "127.77.0.2 P |FluidNC v3.7.8|1|Idle|r-",
                       "127.77.0.3 P mill-1.local|Grbl|0|Idle|r-",
                       "127.77.0.6 P ||0||-c",
                       "127.77.0.4 P ||0||--",
                   }));
  clearDiscovery();
  s = getDiscoveryStatus();
  EXPECT_FALSE(s.done || s.running || !s.found.empty() || !s.subnets.empty());
}

TEST(DiscoveryScan, CancelKeepsWhatWasFound) {
  DiscFakeNetwork net;
  net.start();
  discSweepLoopback(net);
  const auto started = std::chrono::steady_clock::now();
  requestDiscovery({}, 0);
  DiscoveryStatus s = getDiscoveryStatus();
  // Waits for the first result before cancelling, so there is something to keep. .2 is expected
  // first, as it both greets and answers "?".
  while (s.found.empty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    s = getDiscoveryStatus();
  }
  cancelDiscovery();
  s = discWaitDone(10);
  const long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(s.done);
  // Below the 1600 ms that the full scan above takes at least, so the cancel must really cut the
  // scan short.
  EXPECT_LT(ms, 1500);
  EXPECT_EQ(s.progress, 1);
  ASSERT_EQ(s.found.size(), 1u);
  EXPECT_EQ(s.found[0].host, "127.77.0.2");
  EXPECT_EQ(s.found[0].state, "Idle");
}

TEST(DiscoveryScan, WithoutANetworkSaysSoAndEnds) {
  DiscoverySeams seams;
  seams.subnets = [] { return std::vector<ScanSubnet>{}; };
  seams.mdnsAddress = "127.77.0.5";
  seams.mdnsPort = 9;
  setDiscoverySeams(seams);
  clearDiscovery();
  const auto started = std::chrono::steady_clock::now();
  // The held endpoint passed here must not show up in the results when there is no subnet to scan.
  requestDiscovery({{"127.77.0.1", 23}}, 8080);
  const DiscoveryStatus s = discWaitDone(10);
  const long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(s.done);
  // Even with nothing to sweep, the scan stays open for at least this long before it reports done.
  EXPECT_GE(ms, 1500);
  EXPECT_EQ(s.progress, 1);
  EXPECT_TRUE(s.subnets.empty());
  EXPECT_TRUE(s.found.empty());
  EXPECT_EQ(s.message, "This device is not on a network (Wi-Fi or a cable) Mirsel can scan.");
}

}  // namespace
}  // namespace mirsel
