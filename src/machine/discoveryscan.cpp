// The discovery thread: one scan at a time, multicast DNS questions and TCP probes over the chosen
// subnets, results published under one lock. Sockets are never waited on.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <ifaddrs.h>
#include <map>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <algorithm>

#include "machine/discovery.h"

namespace mirsel {

namespace {

// The order of the values matters: pass() treats the range connecting..asked as the probes that
// hold a socket.
enum class ProbeState : uint8_t { waiting = 0, connecting = 1, connected = 2, asked = 3, finished = 4 };

// One endpoint to try. `fd` is -1 whenever no socket is open; both times are discNowMs() values,
// and `connectedAt` is the base for the waits on a greeting.
struct ScanProbe {
  std::string host;
  int32_t port = 0;
  ProbeState state = ProbeState::waiting;
  int fd = -1;
  int64_t startedAt = 0;
  int64_t connectedAt = 0;
  std::string received;
  bool closed = false;
};

// What callers and the scan thread share, guarded by `lock`. `request` is taken by the thread when
// it starts a scan, `cancel` ends the running scan between two passes, and `stop` ends the thread
// itself. The destructor sets both of the last two, because the thread looks at `stop` only once
// run() has returned.
struct DiscShared {
  std::mutex lock;
  bool started = false;
  bool request = false;
  bool cancel = false;
  bool stop = false;
  std::vector<HostPort> connected;
  int32_t extraPort = 0;
  DiscoveryStatus status;
  DiscoverySeams seams;
  std::thread thread;
  // Joined at exit so that no scan outlives the objects it publishes into.
  ~DiscShared() {
    {
      std::lock_guard<std::mutex> g(lock);
      stop = true;
      cancel = true;
    }
    if (thread.joinable()) thread.join();
  }
};

DiscShared& discShared() {
  static DiscShared s;
  return s;
}

// The steady clock keeps the timeouts right when the wall clock is changed during a scan.
int64_t discNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

sockaddr_in discAddress(uint32_t address, int32_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(address);
  return a;
}

// Gives one entry for each IPv4 address, so an interface with two addresses appears twice. Nothing
// is filtered by use here; subnetsToScan does that. A failed listing gives an empty vector.
std::vector<NetInterface> listInterfaces() {
  std::vector<NetInterface> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    NetInterface n;
    n.name = i->ifa_name ? i->ifa_name : "";
    n.up = (i->ifa_flags & IFF_UP) != 0;
    n.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    n.pointToPoint = (i->ifa_flags & IFF_POINTOPOINT) != 0;
    n.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    if (i->ifa_netmask) n.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
    out.push_back(std::move(n));
  }
  freeifaddrs(list);
  return out;
}

// The local address of a route to a public resolver; connecting a UDP socket sends nothing.
uint32_t localAddressByRoute() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  uint32_t out = 0;
  const sockaddr_in to = discAddress(0x09090909u, 53);
  sockaddr_in local{};
  socklen_t len = sizeof local;
  // Connecting makes the system pick a route, and getsockname then tells which local address it
  // chose. If either call fails the result stays 0, which subnetsToScan takes as no route.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0)
    out = ntohl(local.sin_addr.s_addr);
  close(fd);
  return out;
}

// A replaced `subnets` function is used as it is: neither the interface filter nor the limit of
// four applies to its result.
std::vector<ScanSubnet> discChooseSubnets(const DiscoverySeams& seams) {
  if (seams.subnets) return seams.subnets();
  return subnetsToScan(listInterfaces(), localAddressByRoute());
}

// Readiness of the sockets without waiting, at most 60 per check; gives the ready indices.
std::vector<size_t> discReady(const std::vector<std::pair<size_t, int>>& sockets, short events) {
  std::vector<size_t> ready;
  for (size_t at = 0; at < sockets.size(); at += 60) {
    std::vector<pollfd> fds;
    for (size_t i = at; i < std::min(sockets.size(), at + 60); ++i) fds.push_back({sockets[i].second, events, 0});
    // A batch with nothing ready, or one whose poll fails, is passed over and the later batches
    // are still checked.
    if (poll(fds.data(), fds.size(), 0) <= 0) continue;
    // Errors and hang-ups set revents too, even though they were not asked for. A refused
    // connection therefore comes back as ready, and the caller has to find out which it is.
    for (size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents != 0) ready.push_back(sockets[at + i].first);
  }
  return ready;
}

// Answers to multicast DNS questions are taken only when they come from and name hosts of the
// swept subnets, and only this many: otherwise any host could make the program connect anywhere.
constexpr int discMaxMdnsEndpoints = 64;

// One scan from start to end, used by the scan thread only. run() queues a probe for each address,
// then calls pass() until nothing is left or the scan is cancelled. Answers to the questions add
// further probes on the way, and publish() copies the results into the shared status. Only that
// shared part needs the lock; the members here do not.
class DiscScan {
 public:
  explicit DiscScan(DiscShared& shared) : shared_(shared) {}
  void run();

 private:
  bool inSubnets(std::string_view host) const {
    const std::optional<uint32_t> a = parseIpv4(host);
    if (!a) return false;
    for (const ScanSubnet& s : subnets_)
      if (*a >= s.first && *a <= s.last) return true;
    return false;
  }
  void addProbe(const std::string& host, int32_t port);
  void addMdnsHost(const MdnsHost& h, const std::string& sender);
  void sendQuestions();
  bool receiveAnswers();
  bool pass();
  void finishProbe(ScanProbe& p, bool listed);
  std::vector<FoundController> named() const;
  void publish(bool finished);

  DiscShared& shared_;
  std::vector<HostPort> connected_;
  int32_t primary_ = 23;
  int32_t second_ = 0;
  std::vector<ScanSubnet> subnets_;
  // Holds "host:port" keys, so an endpoint reached by both the sweep and an answer is queued once.
  std::set<std::string> seen_;
  std::vector<ScanProbe> probes_;
  std::vector<FoundController> found_;
  // Maps a dotted address to the name an answer gave it; it may be filled before or after the
  // probe of that address ends.
  std::map<std::string, std::string> names_;
  int mdnsEndpoints_ = 0;
  int udp_ = -1;
  int64_t startedAt_ = 0;
  int64_t publishedAt_ = 0;
};

void DiscScan::addProbe(const std::string& host, int32_t port) {
  const std::string key = host + ":" + std::to_string(port);
  if (!seen_.insert(key).second) return;
  const std::optional<uint32_t> value = parseIpv4(host);
  for (const HostPort& c : connected_) {
    if (c.port != port) continue;
    const std::optional<uint32_t> other = parseIpv4(c.host);
    if (c.host == host || (value && other && *value != 0 && *value == *other)) {
      FoundController f;
      f.host = host;
      f.port = port;
      f.connected = true;
      found_.push_back(std::move(f));
      return;
    }
  }
  ScanProbe p;
  p.host = host;
  p.port = port;
  probes_.push_back(std::move(p));
}

// Counts each accepted host toward the limit, repeats included. The name is kept even when the
// port is out of range, since the sweep may still find that address.
void DiscScan::addMdnsHost(const MdnsHost& h, const std::string& sender) {
  if (!inSubnets(sender) || !inSubnets(h.address) || mdnsEndpoints_ >= discMaxMdnsEndpoints) return;
  ++mdnsEndpoints_;
  auto it = names_.find(h.address);
  // A service instance name gives way to a later name for the same address; a plain host name,
  // once stored, stays.
  if (it == names_.end() || it->second.ends_with("._tcp.local")) names_[h.address] = h.name;
  if (h.port < 1 || h.port > 65535) return;
  addProbe(h.address, h.port);
  // The advertised port may differ from the usual one, so both are tried. addProbe drops whichever
  // is already queued.
  if (h.port != primary_) addProbe(h.address, primary_);
}

void DiscScan::sendQuestions() {
  udp_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // Without this socket the scan still runs: receiveAnswers() reports nothing and the sweep goes
  // on alone.
  if (udp_ < 0) return;
  const std::optional<uint32_t> group = parseIpv4(shared_.seams.mdnsAddress);
  if (!group) return;
  const sockaddr_in to = discAddress(*group, shared_.seams.mdnsPort);
  const std::pair<const char*, uint16_t> questions[] = {{"_telnet._tcp.local", mdnsTypePtr},
                                                       {"_http._tcp.local", mdnsTypePtr},
                                                       {"fluidnc.local", mdnsTypeA},
                                                       {"grblhal.local", mdnsTypeA}};
  // A question that fails to go out is simply not answered, so send results are ignored. Answers
  // come back to this same socket, which stays open until run() closes it.
  for (const auto& [name, type] : questions) {
    const std::string q = buildMdnsQuery(name, type);
    (void)sendto(udp_, q.data(), q.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
}

bool DiscScan::receiveAnswers() {
  if (udp_ < 0) return false;
  bool any = false;
  std::string buffer(9000, '\0');
  // Drains all that has arrived, since several hosts may answer between two passes. The return
  // value tells pass() that there was work, so it does not sleep.
  while (!discReady({{0, udp_}}, POLLIN).empty()) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(udp_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0) break;
    any = true;
    const std::string sender = ipv4Text(ntohl(from.sin_addr.s_addr));
    for (const MdnsHost& h : parseMdnsAnswer(std::string_view(buffer.data(), static_cast<size_t>(n)), sender))
      addMdnsHost(h, sender);
  }
  return any;
}

// Closes the socket and ends the probe. `listed` is true for an endpoint that accepted the
// connection, even if its text was not recognised; failed and cancelled probes leave no entry.
void DiscScan::finishProbe(ScanProbe& p, bool listed) {
  if (listed) {
    const BannerInfo b = classifyBanner(p.received);
    FoundController f;
    f.host = p.host;
    f.port = p.port;
    auto it = names_.find(p.host);
    if (it != names_.end()) f.name = it->second;
    f.label = b.label;
    f.firmware = b.firmware;
    f.state = b.state;
    f.recognised = b.recognised;
    found_.push_back(std::move(f));
  }
  if (p.fd >= 0) close(p.fd);
  p.fd = -1;
  p.state = ProbeState::finished;
}

// One round without waiting: take answers, start probes, settle connects, read, then decide on
// each open probe. Answers come first because they can grow `probes_`, which would invalidate the
// references and indices used further down. Returns false when the scan is complete.
bool DiscScan::pass() {
  const int64_t now = discNowMs();
  bool progress = receiveAnswers();
  size_t inFlight = 0;
  for (const ScanProbe& p : probes_) inFlight += p.state >= ProbeState::connecting && p.state <= ProbeState::asked;
  for (ScanProbe& p : probes_) {
    // Caps the open probe sockets at 128; the remaining probes wait for a later pass, when
    // finished ones have made room.
    if (inFlight >= 128) break;
    if (p.state != ProbeState::waiting) continue;
    progress = true;
    p.startedAt = now;
    const std::optional<uint32_t> a = parseIpv4(p.host);
    p.fd = a ? socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
    if (p.fd < 0) {
      finishProbe(p, false);
      continue;
    }
    const sockaddr_in to = discAddress(*a, p.port);
    if (connect(p.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
      p.state = ProbeState::connected;
      p.connectedAt = now;
    } else if (errno == EINPROGRESS || errno == EINTR) {
      // A non-blocking connect goes on in the background, also after EINTR, so it must be awaited
      // and not called again.
      p.state = ProbeState::connecting;
    } else {
      finishProbe(p, false);
      continue;
    }
    ++inFlight;
  }
  // Collected before any polling, so a probe that connects in this pass is first read in the next
  // one.
  std::vector<std::pair<size_t, int>> connecting, reading;
  for (size_t i = 0; i < probes_.size(); ++i) {
    if (probes_[i].state == ProbeState::connecting) connecting.emplace_back(i, probes_[i].fd);
    if (probes_[i].state == ProbeState::connected || probes_[i].state == ProbeState::asked) reading.emplace_back(i, probes_[i].fd);
  }
  const std::vector<size_t> writable = discReady(connecting, POLLOUT);
  for (const auto& [i, fd] : connecting) {
    ScanProbe& p = probes_[i];
    if (std::find(writable.begin(), writable.end(), i) != writable.end()) {
      progress = true;
      int error = 0;
      socklen_t len = sizeof error;
      // A socket also turns writable when its connect failed; SO_ERROR tells the two apart.
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) {
        p.state = ProbeState::connected;
        p.connectedAt = discNowMs();
      } else {
        finishProbe(p, false);
      }
    } else if (discNowMs() - p.startedAt > 1200) {
      // Most unused addresses never reply, and giving up after 1200 ms frees their places for
      // waiting probes.
      progress = true;
      finishProbe(p, false);
    }
  }
  for (size_t i : discReady(reading, POLLIN)) {
    ScanProbe& p = probes_[i];
    char buffer[512];
    const ssize_t n = recv(p.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      progress = true;
      // Keeps at most 4096 bytes: with 4000 stored and 512 read, 96 are added. Reading goes on
      // beyond that, so the data is drained but dropped.
      p.received.append(buffer, std::min(static_cast<size_t>(n), 4096 - std::min<size_t>(4096, p.received.size())));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      // End of stream or a real error. The probe is only marked here, so that text already
      // received is still classified below.
      progress = true;
      p.closed = true;
    }
  }
  for (ScanProbe& p : probes_) {
    if (p.state != ProbeState::connected && p.state != ProbeState::asked) continue;
    const BannerInfo b = classifyBanner(p.received);
    const int64_t since = discNowMs() - p.connectedAt;
    // A known state is the most a probe can learn, so it ends at once. Otherwise it ends when the
    // peer closes or after 1600 ms, and is listed with whatever it sent.
    if (!b.state.empty() || p.closed || since > 1600) {
      progress = true;
      finishProbe(p, true);
    } else if (p.state == ProbeState::connected && (since > 700 || b.recognised)) {
      // "?" asks a Grbl controller for a status report. It goes out as soon as a greeting is
      // recognised, or after 700 ms without one, which leaves about 900 ms for the reply. The move
      // to `asked` makes sure it is sent once.
      progress = true;
      (void)send(p.fd, "?", 1, MSG_NOSIGNAL);
      p.state = ProbeState::asked;
    }
  }
  bool allStarted = true;
  inFlight = 0;
  size_t finished = 0;
  for (const ScanProbe& p : probes_) {
    allStarted = allStarted && p.state != ProbeState::waiting;
    inFlight += p.state >= ProbeState::connecting && p.state <= ProbeState::asked;
    finished += p.state == ProbeState::finished;
  }
  // Even with every probe finished the scan stays open for 1500 ms, because a late answer can
  // still add endpoints.
  if (allStarted && inFlight == 0 && discNowMs() - startedAt_ >= 1500) return false;
  if (discNowMs() - publishedAt_ >= 151 || finished == probes_.size()) publish(false);
  // Sleeps only after a pass that changed nothing, so a busy scan runs at full speed and an idle
  // one does not spin.
  if (!progress) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return true;
}

// Works on a copy: `found_` keeps the order in which probes ended. Names are filled in here
// because an answer may come after its host was listed, and connected endpoints are listed without
// a name.
std::vector<FoundController> DiscScan::named() const {
  std::vector<FoundController> out = found_;
  for (FoundController& f : out) {
    auto it = names_.find(f.host);
    if (f.name.empty() && it != names_.end()) f.name = it->second;
  }
  std::stable_sort(out.begin(), out.end(), compareFound);
  return out;
}

void DiscScan::publish(bool finished) {
  publishedAt_ = discNowMs();
  size_t done = 0;
  for (const ScanProbe& p : probes_) done += p.state == ProbeState::finished;
  // With no probes the share is 1, which avoids dividing by zero.
  const double share = probes_.empty() ? 1.0 : static_cast<double>(done) / static_cast<double>(probes_.size());
  std::vector<FoundController> found = named();
  // The list is built before the lock is taken, so callers asking for the status are not held up
  // by the sort.
  std::lock_guard<std::mutex> g(shared_.lock);
  shared_.status.found = std::move(found);
  if (finished) {
    shared_.status.progress = 1;
    shared_.status.running = false;
    shared_.status.done = true;
  } else {
    // Held below 1 because answers can still add probes; only the final call reports 1.
    shared_.status.progress = std::min(share, 0.99);
  }
}

void DiscScan::run() {
  DiscoverySeams seams;
  {
    // Settings are copied once under the lock, so the slower listing of interfaces below runs
    // without it.
    std::lock_guard<std::mutex> g(shared_.lock);
    connected_ = shared_.connected;
    seams = shared_.seams;
    second_ = shared_.extraPort;
  }
  primary_ = seams.primaryPort;
  if (second_ == primary_) second_ = 0;
  subnets_ = discChooseSubnets(seams);
  {
    std::lock_guard<std::mutex> g(shared_.lock);
    for (const ScanSubnet& s : subnets_) shared_.status.subnets.push_back(subnetText(s));
    if (subnets_.empty())
      shared_.status.message = "This device is not on a network (Wi-Fi or a cable) Mirsel can scan.";
  }
  for (const ScanSubnet& s : subnets_) {
    // The second condition stops the loop if `a` wraps to 0 after 0xFFFFFFFF. A /24 queues 254
    // probes, or 508 with a second port.
    for (uint32_t a = s.first; a <= s.last && a >= s.first; ++a) {
      addProbe(ipv4Text(a), primary_);
      if (second_ != 0) addProbe(ipv4Text(a), second_);
    }
  }
  startedAt_ = discNowMs();
  sendQuestions();
  while (true) {
    {
      // Held just for this check, never across pass(), which takes the same lock in publish().
      std::lock_guard<std::mutex> g(shared_.lock);
      if (shared_.cancel) break;
    }
    if (!pass()) break;
  }
  // After a cancel, probes may still hold sockets; this closes them without listing them.
  for (ScanProbe& p : probes_)
    if (p.state != ProbeState::finished) finishProbe(p, false);
  if (udp_ >= 0) close(udp_);
  udp_ = -1;
  // Also runs after a cancel: it clears `running`, without which no later request would be
  // accepted, and keeps what was found so far.
  publish(true);
}

// Looks for a request every 40 ms. Each scan gets a new DiscScan, so nothing carries over from the
// one before.
void discThreadMain(DiscShared& shared) {
  while (true) {
    bool run = false;
    {
      std::lock_guard<std::mutex> g(shared.lock);
      if (shared.stop) return;
      run = shared.request;
      shared.request = false;
    }
    if (run) {
      DiscScan scan(shared);
      scan.run();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }
}

}  // namespace

void requestDiscovery(const std::vector<HostPort>& connected, int32_t extraPort) {
  DiscShared& s = discShared();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.started) {
    s.started = true;
    s.thread = std::thread(discThreadMain, std::ref(s));
  }
  // `running` is set here and not by the thread, so a second call is turned away even before the
  // thread has picked up the first.
  if (s.status.running) return;
  s.connected = connected;
  s.extraPort = extraPort >= 1 && extraPort <= 65535 ? extraPort : 0;
  // An earlier cancelled scan leaves this flag set, and it would end the new scan before its first
  // pass.
  s.cancel = false;
  s.request = true;
  s.status = DiscoveryStatus{};
  s.status.running = true;
}

DiscoveryStatus getDiscoveryStatus() {
  DiscShared& s = discShared();
  std::lock_guard<std::mutex> g(s.lock);
  return s.status;
}

void cancelDiscovery() {
  DiscShared& s = discShared();
  std::lock_guard<std::mutex> g(s.lock);
  // Only raises the flag; the status still says running until the thread has closed its sockets
  // and published.
  if (s.status.running) s.cancel = true;
}

void clearDiscovery() {
  DiscShared& s = discShared();
  std::lock_guard<std::mutex> g(s.lock);
  // A running scan keeps its status, since clearing `running` would let a second request in beside
  // it.
  if (!s.status.running) s.status = DiscoveryStatus{};
}

void setDiscoverySeams(const DiscoverySeams& seams) {
  DiscShared& s = discShared();
  std::lock_guard<std::mutex> g(s.lock);
  s.seams = seams;
}

bool pokeLocalNetwork() {
  DiscoverySeams seams;
  {
    DiscShared& s = discShared();
    std::lock_guard<std::mutex> g(s.lock);
    seams = s.seams;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool any = false;
  for (const ScanSubnet& s : discChooseSubnets(seams)) {
    const sockaddr_in to = discAddress(s.first == s.address ? s.first + 1 : s.first, 9);
    // An empty datagram that went out returns 0 bytes, so 0 means success. `any` stands last so
    // that sendto still runs after an earlier success.
    any = sendto(fd, "", 0, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 || any;
  }
  close(fd);
  return any;
}

}  // namespace mirsel
