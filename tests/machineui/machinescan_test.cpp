// The network scan page in scripted frames over given discovery results (notices, rows, their
// lines and clicks, the buttons while scanning and after), picking a machine in the Connection
// section, and one real scan of a loopback subnet where a fake controller greets as Grbl.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "machine/discovery.h"
#include "machineui/machinepanel.h"
#include "machineui/machinescan.h"
#include "machineui/machineuistate.h"
#include "machineui_fixture.h"

namespace mirsel {
namespace {

// Most of these tests skip the network: scanFound builds a device, showStatus puts a whole
// DiscoveryStatus into the UI state and draws one frame, and the labels on screen are then
// checked. The fixture's draw step runs the scan page and collects the hosts it reports as picked;
// tests of the Connection section or of another purpose put their own draw step in its place. The
// last test goes the full way, with startMachineScan, repeated updateMachineScan calls that bring
// the results into the UI state, and a socket server answering on loopback.
FoundController scanFound(const std::string& host, int32_t port, const std::string& name, bool grbl,
                          bool connected) {
  FoundController f;
  f.host = host;
  f.port = port;
  f.name = name;
  f.recognised = grbl;
  f.connected = connected;
  f.label = grbl ? "Grbl 1.1h" : "";
  return f;
}

// Adds to the machine UI fixture a list of picks that grows across frames, so a test can tell a
// click that picked nothing from one that picked a host.
class MachineScanFrames : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    // Runs for each scripted frame. The page reports a pick through its return value, so the
    // result has to be taken in the frame that produced it.
    draw = [this] {
      const PickedMachine p = machineScanPage(app, ScanPurpose::connect);
      if (p.picked) picks.push_back(p.machine.host);
    };
  }
  // The purpose is set along with the status because a page asked to draw for a different purpose
  // stays blank. The status is replaced whole, so nothing from an earlier case lingers.
  void showStatus(const DiscoveryStatus& status) {
    MachineUiState& m = machineUiOf(app);
    m.scanPurpose = ScanPurpose::connect;
    m.scanStatus = status;
    frame();
  }
  std::vector<std::string> picks;
};

TEST_F(MachineScanFrames, NoticesRowsAndButtonsFollowTheStatus) {
  const std::string nothingGrbl =
      "Nothing answered as a Grbl controller. The devices below take connections on the port; one may be a "
      "controller that is busy with another program.";
  struct Case {
    const char* what;
    DiscoveryStatus status;
    std::vector<std::string> shownLabels;
    std::vector<std::string> absentLabels;
  };
  DiscoveryStatus offline;
  offline.done = true;
  offline.progress = 1;
  offline.message = "This device is not on a network (Wi-Fi or a cable) Mirsel can scan.";
  // Finished with one open port but no recognised controller: this gets the information notice and
  // still lists the device, where an empty result gets advice instead of a list.
  DiscoveryStatus printer;
  printer.done = true;
  printer.subnets = {"192.168.1.0/24"};
  printer.found = {scanFound("192.168.1.40", 23, "", false, false)};
  DiscoveryStatus empty;
  empty.done = true;
  empty.subnets = {"192.168.1.0/24", "10.0.0.0/24"};
  // Two devices but one recognised, so the expected text is "1 found so far": the count leaves out
  // devices that did not answer as Grbl.
  DiscoveryStatus running;
  running.running = true;
  running.progress = 0.4;
  running.found = {scanFound("10.0.0.7", 23, "", true, false), scanFound("10.0.0.9", 23, "", false, false)};
  // With nothing found yet the count is left out altogether rather than shown as 0.
  DiscoveryStatus starting;
  starting.running = true;
  const std::vector<Case> cases = {
      {"no network", offline, {offline.message, "scan warning", "Scan again", "Close"}, {"Machine found", "Stop"}},
      {"a printer on port 23",
       printer,
       {nothingGrbl, "scan information", "192.168.1.40", "Machine found"},
       {"scan warning", "Tap a machine to connect to it"}},
      {"nothing at all",
       empty,
       {"No machines answered on 192.168.1.0/24, 10.0.0.0/24. Check the controller is on and joined to the same "
        "network as this device, then scan again. You can also type its address under Host in Machine Setup."},
       {"Machine found"}},
      {"one controller so far", running, {"Looking for machines", "1 found so far", "Stop", "10.0.0.7"},
       {"Scan again", "Close"}},
      {"nothing yet", starting, {"Looking for machines", "Stop"}, {"0 found so far", "Scan again"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    showStatus(c.status);
    for (const std::string& l : c.shownLabels) EXPECT_TRUE(has(l)) << l;
    for (const std::string& l : c.absentLabels) EXPECT_FALSE(has(l)) << l;
  }
  // Once the subnets are known the running page names them; the cases above ran without any.
  running.subnets = {"10.0.0.0/24"};
  showStatus(running);
  EXPECT_TRUE(has("Looking on 10.0.0.0/24"));
  // Any controller found ends in the hint instead of a notice.
  running.running = false;
  running.done = true;
  showStatus(running);
  EXPECT_TRUE(has("Tap a machine to connect to it"));
  EXPECT_FALSE(has(nothingGrbl));
}

TEST_F(MachineScanFrames, LinesSayWhatEachDeviceIs) {
  struct Case {
    const char* what;
    FoundController machine;
    std::string title;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"printer", scanFound("192.168.1.40", 23, "", false, false), "192.168.1.40",
       {"Not a Grbl controller (port 23 is open)"}},
      {"connected", scanFound("192.168.1.20", 23, "", true, true), "192.168.1.20", {"Connected now"}},
      {"named on 8080", scanFound("10.0.0.7", 8080, "Shop router", true, false), "Shop router",
       {"Grbl 1.1h", "10.0.0.7:8080"}},
      {"named on 23", scanFound("10.0.0.7", 23, "Shop router", true, false), "Shop router", {"Grbl 1.1h", "10.0.0.7"}},
      {"unnamed on 8080", scanFound("10.0.0.7", 8080, "", true, false), "10.0.0.7", {"Port 8080  ·  Grbl 1.1h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(foundMachineTitle(c.machine), c.title);
    EXPECT_EQ(foundMachineLines(c.machine), c.lines);
  }
}

TEST_F(MachineScanFrames, ClicksPickAllButTheConnectedMachineAndCutLinesGetATooltip) {
  DiscoveryStatus s;
  s.done = true;
  // Overlong label, so that this row's text is cut while the Shop router's short lines fit.
  FoundController longName = scanFound("10.0.0.8", 23, "Long", true, false);
  longName.label = "grblHAL 1.1f with a very long build description that cannot fit in the row at all";
  s.found = {scanFound("192.168.1.20", 23, "", true, true), scanFound("10.0.0.7", 8080, "Shop router", true, false),
             longName};
  showStatus(s);
  click("192.168.1.20");
  EXPECT_TRUE(picks.empty()) << "the machine connected now ignores clicks";
  click("Shop router");
  EXPECT_EQ(picks, std::vector<std::string>{"10.0.0.7"});
  // The page keeps its purpose: picking is the caller's to act on.
  EXPECT_EQ(machineUiOf(app).scanPurpose, ScanPurpose::connect);
  frame();
  // The tooltip is the row's lines joined by line breaks. It exists just for the cut row, so the
  // same joined text for the Shop router must be absent.
  EXPECT_TRUE(has(longName.label + "\n10.0.0.8")) << "the cut row's tooltip holds every line";
  EXPECT_FALSE(has("Grbl 1.1h\n10.0.0.7:8080"));
  // Another purpose's page draws nothing.
  draw = [this] { machineScanPage(app, ScanPurpose::useAddress); };
  frame();
  EXPECT_FALSE(has("Machine found"));
}

TEST_F(MachineScanFrames, PickingInTheConnectionSectionFillsTheAddressAndConnects) {
  app.machines[0].conn = TransportKind::tcp;
  app.machines[0].host = "192.168.1.10";
  draw = [this] { connectionSection(app); };
  frame();
  EXPECT_TRUE(has("Network: 192.168.1.10"));
  DiscoveryStatus s;
  s.done = true;
  s.found = {scanFound("10.0.0.7", 8080, "Shop router", true, false)};
  machineUiOf(app).scanPurpose = ScanPurpose::connect;
  machineUiOf(app).scanStatus = s;
  // One click has three effects: host and port go into the selected profile, the page closes by
  // its purpose returning to none, and a single connect message is posted.
  click("Shop router");
  EXPECT_EQ(app.machines[0].host, "10.0.0.7");
  EXPECT_EQ(app.machines[0].tcpPort, 8080);
  EXPECT_EQ(machineUiOf(app).scanPurpose, ScanPurpose::none);
  EXPECT_EQ(posted, std::vector<std::string>{std::to_string(int(MsgKind::mkConnect))});
  // Connecting from elsewhere while the page is open closes it.
  machineUiOf(app).scanPurpose = ScanPurpose::connect;
  app.machineStatus.connState = ConnectionState::connecting;
  frame();
  EXPECT_EQ(machineUiOf(app).scanPurpose, ScanPurpose::none);
  EXPECT_FALSE(has("Machine found"));
}

// A controller on 127.77.0.2 that greets every connection as Grbl and answers status requests.
class ScanFakeController {
 public:
  ScanFakeController() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F4D0002u);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd_, 8), 0);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters: the flag ends the loop, join waits for it, and only then is the listening
  // socket closed, as serve() polls it until it returns.
  ~ScanFakeController() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  int32_t port = 0;

 private:
  // One thread serves the listener and its connections. The 20 ms wait on the listener paces the
  // loop and bounds how long the destructor waits; accepted sockets are polled without waiting, so
  // a silent client cannot hold up the others.
  void serve() {
    std::vector<int> conns;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
        const int c = accept(fd_, nullptr, nullptr);
        if (c >= 0) {
          // Sent straight after accept, before the client writes anything, as Grbl does when it
          // starts.
          const std::string hello = "\r\nGrbl 1.1h ['$' for help]\r\n";
          (void)!write(c, hello.data(), hello.size());
          conns.push_back(c);
        }
      }
      for (int c : conns) {
        pollfd q{c, POLLIN, 0};
        char buffer[64];
        if (poll(&q, 1, 0) > 0 && read(c, buffer, sizeof buffer) > 0 &&
            std::string(buffer, sizeof buffer).find('?') != std::string::npos) {
          const std::string report = "<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n";
          (void)!write(c, report.data(), report.size());
        }
      }
    }
    for (int c : conns) close(c);
  }
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(MachineScanFrames, ARealLoopbackScanListsTheControllerAndClosingSetupStopsIt) {
  ScanFakeController controller;
  DiscoverySeams seams;
  seams.subnets = [] { return std::vector<ScanSubnet>{{0x7F4D0001u, 0x7F4D0001u, 0x7F4D0006u, 29}}; };
  // The fake's port is chosen at run time, so the scan has to be told it before it starts.
  seams.primaryPort = controller.port;
  seams.mdnsAddress = "127.77.0.5";
  seams.mdnsPort = 9;
  setDiscoverySeams(seams);
  startMachineScan(app, ScanPurpose::connect);
  EXPECT_EQ(machineUiOf(app).scanPurpose, ScanPurpose::connect);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The UI state changes through updateMachineScan, so waiting without calling it would never see
  // done. The 30 second limit turns a stuck scan into a failed assertion instead of a hang.
  while (!machineUiOf(app).scanStatus.done && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    updateMachineScan(app);
  }
  const DiscoveryStatus s = machineUiOf(app).scanStatus;
  ASSERT_TRUE(s.done);
  ASSERT_EQ(s.found.size(), 1u);
  EXPECT_EQ(s.found[0].host, "127.77.0.2");
  EXPECT_TRUE(s.found[0].recognised);
  EXPECT_EQ(s.found[0].label, "Grbl 1.1h");
  frame();
  EXPECT_TRUE(has("127.77.0.2"));
  EXPECT_TRUE(has("Tap a machine to connect to it"));

  // Machine Setup's scan stops when its window closes.
  machineUiOf(app).machineSetup.open = true;
  startMachineScan(app, ScanPurpose::useAddress);
  EXPECT_TRUE(getDiscoveryStatus().running);
  machineUiOf(app).machineSetup.open = false;
  updateMachineScan(app);
  EXPECT_EQ(machineUiOf(app).scanPurpose, ScanPurpose::none);
  // The purpose clears at once, but the scan in the background may take a moment to wind down, so
  // its running flag gets up to 5 seconds.
  const auto stopBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (getDiscoveryStatus().running && std::chrono::steady_clock::now() < stopBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(getDiscoveryStatus().running);
  // The seams outlive this test, so the defaults are put back and the results dropped before
  // another test can see them.
  setDiscoverySeams(DiscoverySeams{});
  clearDiscovery();
}

}  // namespace
}  // namespace mirsel
