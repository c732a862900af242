// The table of the manual's screenshots: for each picture its name, the window it is taken in, the
// crop, the label its window or dialog reports once it is on screen, and how the scene is reached.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "actions/actionhooks.h"
#include "app/demo.h"
#include "app/examples.h"
#include "app/menus.h"
#include "app/shell.h"
#include "app/startpages.h"
#include "actions/actionsstate.h"
#include "actions/calcsummary.h"
#include "actions/fileimport.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/importpreview.h"
#include "actions/operation.h"
#include "actions/opforms.h"
#include "actions/simstart.h"
#include "actions/vectorcommands.h"
#include "base/fileio.h"
#include "codecs/bitmap.h"
#include "codecs/image.h"
#include "codecs/png.h"
#include "base/version.h"
#include "clipart/clipdialog.h"
#include "clipart/clipindex.h"
#include "clipart/clippack.h"
#include "clipart/clipscan.h"
#include "document/objects.h"
#include "machine/discovery.h"
#include "machine/transport.h"
#include "document/sheets.h"
#include "fonts/glyphwalk.h"
#include "fonts/ttf.h"
#include "gpu/glyphatlas.h"
#include "geometry/path.h"
#include "platform/window.h"
#include "operations/threadmill.h"
#include "panels/importmodelform.h"
#include "relief/shape.h"
#include "simulation/stocksim.h"
#include "state/libraries.h"
#include "state/machines.h"
#include "state/placement.h"
#include "state/viewhelpers.h"
#include "tools/tool.h"
#include "views/camera.h"
#include "views/navigation3d.h"
#include "views/renderer3d.h"
#include "document/document.h"
#include "services/crashhandler.h"
#include "services/crashreport.h"
#include "services/reportfiles.h"
#include "shot.h"
#include "state/appcontext.h"
#include "state/assets.h"
#include "state/settingsdialog.h"
#include "state/settingsformat.h"
#include "state/settingstransfer.h"
#include "views/viewsstate.h"
#include "views/view2d.h"
#include "toolpaths/toolpath.h"
#include "quotes/quotedates.h"

namespace mirsel::shots {

namespace {

void showWelcome(Scene& s) { shellOf(s.app).welcomeShown = true; }

// Runs the entry of the menu bar's menu as picking it does; raises when the menu has no such entry.
void menuCommand(Scene& s, const std::string& title, const std::string& entry) {
  for (const MenuEntry& e : shownEntries(s.app, title)) {
    if (e.label != entry) continue;
    if (!e.enabled || !e.action) throw std::runtime_error(title + " > " + entry + " is not enabled");
    e.action(s.app);
    return;
  }
  throw std::runtime_error("the menu " + title + " has no entry \"" + entry + "\"");
}

// Edit > Preferences..., then the page picked in the window's list.
void openPrefsPage(Scene& s, const std::string& page) {
  menuCommand(s, "Edit", "Preferences...");
  s.settle();
  s.click(page);
}

// The notice that opening a project shows, for the project as it is now.
void projectNotice(Scene& s) {
  if (actionHooks(s.app).showProjectNotice) actionHooks(s.app).showProjectNotice(s.app);
}

// The built-in tool of the name; raises when the library has none.
int32_t toolNamed(AppContext& app, const std::string& name) {
  for (size_t i = 0; i < app.tools.size(); ++i)
    if (app.tools[i]->name == name) return int32_t(i);
  throw std::runtime_error("the tool library has no \"" + name + "\"");
}

// View > Right Panel off, so that the view takes the room.
void hideRightPanel(Scene& s) {
  if (s.app.settings.rightPanelOpen) menuCommand(s, "View", "Right Panel");
}

void selectNamed(AppContext& app, const std::vector<std::string>& names) {
  for (const DocObject& o : app.document->objects)
    o->selected = std::find(names.begin(), names.end(), o->name) != names.end();
  syncSelectionOrder(*app.document);
}

// The toolpath of the form with its defaults, the tool and the changes, calculated at once for the
// selection, as the form's Calculate button makes it.
void makeToolpath(AppContext& app, FormKind kind, const std::string& name, int32_t tool,
                  const std::function<void(Operation&)>& change) {
  demoToolpath(app, kind, name, tool, change);
  // The status line's time of the calculation differs from run to run.
  app.status = {};
  app.formKind = FormKind::none;
  deselectAll(app);
}

Job smallJob(const std::string& name, double width, double height, double thickness) {
  Job job = initJob();
  job.name = name;
  job.width = width;
  job.height = height;
  job.thickness = thickness;
  return job;
}

// Preview Toolpaths on the job's toolpaths, all cut at once, in the 3D view without the side panels.
void previewCut(Scene& s, const std::string& view) {
  AppContext& app = s.app;
  app.settings.leftPanelOpen = false;
  app.settings.rightPanelOpen = false;
  app.dockChanged = true;
  app.edit.mainView = MainView::model3D;
  app.formKind = FormKind::preview;
  startSimulation(app, 0, false);
  if (const std::shared_ptr<StockSim>& sim = simStartOf(app).stockSim) stepSim(*sim, -1);
  if (app.renderer3d) setNamedView(app.renderer3d->camera, view);
  s.settle();
  zoomToFit3D(app);
}

// M12 x 1.25, 10 mm deep, milled on the selected circle's side with the thread mill.
void millThreadM12(AppContext& app, ThreadSide side) {
  makeToolpath(app, FormKind::threadMill, "Thread M12", toolNamed(app, "Thread Mill M8 x 1.25"), [side](Operation& op) {
    op.threadMill.side = side;
    op.threadMill.useVectorSize = false;
    op.threadMill.diameter = 12;
    op.threadMill.pitch = 1.25;
    op.threadMill.cutDepth = 10;
  });
}

// A threaded hole: M12 x 1.25 milled into a 10.2 mm hole cleared through a small block.
void threadInternal(Scene& s) {
  AppContext& app = s.app;
  newDocument(app, smallJob("Threaded hole", 30, 30, 12));
  addPathObject(*app.document, circlePath(15, 15, 5.1), "Hole");
  markVectorsChanged(app);
  selectNamed(app, {"Hole"});
  makeToolpath(app, FormKind::pocket, "Hole", toolNamed(app, "End Mill 6mm"), [](Operation& op) { op.pocket.cutDepth = 12; });
  selectNamed(app, {"Hole"});
  millThreadM12(app, ThreadSide::internal);
  previewCut(s, "iso");
}

// A threaded stud: the ring round a 12 mm stud cleared, then M12 x 1.25 milled round it.
void threadExternal(Scene& s) {
  AppContext& app = s.app;
  newDocument(app, smallJob("Threaded stud", 40, 40, 16));
  addPathObject(*app.document, circlePath(20, 20, 17), "Ring");
  addPathObject(*app.document, circlePath(20, 20, 6), "Stud");
  markVectorsChanged(app);
  selectNamed(app, {"Ring", "Stud"});
  makeToolpath(app, FormKind::pocket, "Clear round the stud", 0, [](Operation& op) { op.pocket.cutDepth = 12; });
  selectNamed(app, {"Stud"});
  millThreadM12(app, ThreadSide::external);
  previewCut(s, "iso");
}

// A fir tree made a component by Create Shape, then Model > Tilt Components... on it.
void tiltTree(Scene& s) {
  AppContext& app = s.app;
  newDocument(app, smallJob("Tree", 200, 150, 20));
  addPathObject(*app.document,
                pathFromPoints({{92, 15}, {108, 15}, {108, 35}, {145, 35}, {116, 68}, {134, 68}, {110, 100},
                                {124, 100}, {100, 135}, {76, 100}, {90, 100}, {66, 68}, {84, 68}, {55, 35}, {92, 35}},
                               true),
                "Tree");
  markVectorsChanged(app);
  selectNamed(app, {"Tree"});
  ShapeParams shape;
  initShapeParams(shape);
  shape.profile = ShapeProfile::angled;
  shape.heightLimit = HeightLimit::limit;
  shape.height = 8;
  if (!createShapeFromSelection(app, shape)) throw std::runtime_error("the tree was not made: " + app.status.message);
  // The component Create Shape made is the one selected.
  hideRightPanel(s);
  menuCommand(s, "Model", "Tilt Components...");
  s.settle();
  zoomToFit3D(app);
}

// The sign's text opened with the Text tool and laid along the wave: its form's Follow selected
// vector button with the wave selected, the round grabber under the text.
void textOnCurve(Scene& s) {
  AppContext& app = s.app;
  DocumentData& doc = *app.document;
  for (const DocObject& o : doc.objects) o->selected = o->kind == ObjKind::text;
  syncSelectionOrder(doc);
  menuCommand(s, "Vectors", "Text");
  s.settle();
  for (const DocObject& o : doc.objects) o->selected = o->kind == ObjKind::text || o->name == "Wave";
  syncSelectionOrder(doc);
  s.settle();
  s.click("Follow selected vector");
  hideRightPanel(s);
  s.settle();
  menuCommand(s, "View", "Zoom to Selection");
}

// The phone's two-finger turn over the 3D view, as the platform layer reports it: a turn gesture
// that goes on over several frames, a little more each time.
void twoFingerTurn(Scene& s) {
  if (s.app.settings.leftPanelOpen) menuCommand(s, "View", "Left Panel");
  s.settle();
  hideRightPanel(s);
  menuCommand(s, "View", "3D View");
  menuCommand(s, "View", "Isometric");
  s.settle();
  menuCommand(s, "View", "Zoom Extents");
  s.settle();
  const ShotWidget view = s.need("3D view", "view");
  for (int i = 0; i < 8; ++i) {
    InputEvent e;
    e.kind = InputEventKind::turn;
    e.x = view.rect.x + view.rect.w / 2;
    e.y = view.rect.y + view.rect.h / 2;
    e.dx = 0.06;
    e.continues = i == 0 ? 0 : 1;
    e.fromTouch = 1;
    s.send(e);
    s.frame();
  }
}

// The Machine panel's Probe section for the job's Z zero and origin: the other sections folded away
// by their headers, the Probe section opened, and its animation stopped on the scrub bar at a
// moment that shows the plate in use.
void probeSection(Scene& s, bool bed, bool centre, bool mark, double moment) {
  AppContext& app = s.app;
  Job job = app.document->job;
  job.zZero = bed ? ZZero::machineBed : ZZero::materialSurface;
  job.origin = centre ? Origin::center : Origin::bottomLeft;
  setJob(*app.document, job);
  app.settings.probeX = app.settings.probeY = !bed;
  app.settings.probeZ = true;
  app.settings.probeCentreMark = mark;
  if (app.settings.leftPanelOpen) menuCommand(s, "View", "Left Panel");
  menuCommand(s, "Machine", "Machine Panel");
  s.settle();
  for (const char* section : {"Connection", "Status", "Jog", "Spindle & Coolant", "Overrides"}) {
    if (!s.widget(section)) continue;
    s.click(section);
    s.settle();
  }
  if (!s.widget("probeanim")) s.click("Probe");
  for (int i = 0; i < 10; ++i) s.frame();
  const Rect bar = s.need("probescrub").rect;
  if (bar.y + bar.h > app.window->height - 30) throw std::runtime_error("the probe animation's scrub bar is out of sight");
  s.clickAt(bar.x + bar.w * moment, bar.y + bar.h / 2);
  // The pointer leaves the picture, so that no hover mark or tip is in it.
  s.pointTo(2, s.app.window->height - 2);
  s.settle();
  // The panel's column, from under the toolbar to the status line.
  const Rect head = s.need("Probe").rect;
  s.crop = {head.x - 10, head.y - 10, head.w + 30, app.window->height - 24 - (head.y - 10)};
}

// The picture the photo V-carve is made of, drawn here rather than taken: a low sun over two rows
// of hills under a sky that darkens upwards, in greys, in portrait format.
Bitmap sunsetPicture() {
  const int32_t w = 240, h = 300;
  Image image = newImage(w, h, 4);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w, v = (y + 0.5) / h;  // v grows downwards
      double light = 0.1 + 0.6 * v;                      // the sky, lighter towards the horizon
      const double sun = std::hypot(u - 0.62, v - 0.42);
      light += 0.6 * std::exp(-sun * sun / 0.015);       // its glow
      if (sun < 0.12) light = 1;
      const double far = 0.58 + 0.06 * std::sin(u * 7.0 + 0.8);
      const double near = 0.74 + 0.08 * std::sin(u * 4.2 + 2.4);
      if (v > far) light = 0.45 - 0.6 * (v - far);
      if (v > near) light = 0.05 + 0.3 * (0.5 + 0.5 * std::sin(u * 40 + v * 10)) * std::max(0.0, 1 - (v - near) * 4);
      const uint8_t g = uint8_t(std::lround(std::clamp(light, 0.0, 1.0) * 255));
      uint8_t* px = &image->data[(size_t(y) * size_t(w) + size_t(x)) * 4];
      px[0] = px[1] = px[2] = g;
      px[3] = 255;
    }
  }
  return bitmapFromPixels(w, h, image->data, encodePng(image, true));
}

// Photo V-Carve of the drawn picture, imported as File > Import places a picture, with a 60 degree
// V-bit; the preview of the whole cut seen from above.
void photoVCarve(Scene& s) {
  AppContext& app = s.app;
  newDocument(app, smallJob("Sunset", 120, 150, 12));
  placeImportedImage(app, sunsetPicture(), "Sunset.png", 0, 0, false);
  app.status = {};
  makeToolpath(app, FormKind::photoVCarve, "Photo V-Carve", toolNamed(app, "V-Bit 60deg 12.7mm"), [](Operation& op) {
    op.photoVCarve.maxDepth = 2.0;
  });
  hideRightPanel(s);
  if (app.settings.leftPanelOpen) menuCommand(s, "View", "Left Panel");
  previewCut(s, "top");
  const Rect view = s.need("3D view", "view").rect;
  s.crop = {view.x, view.y, std::min(view.w, 780.0), view.h};
}

// Edit > Add to Selection, then two shapes picked: the toolbar's button stays pressed while it is on.
void addToSelection(Scene& s) {
  hideRightPanel(s);
  menuCommand(s, "Edit", "Add to Selection");
  selectNamed(s.app, {"Star", "Circle"});
}

// A Grbl controller on the network, as the scan meets it: it listens on this computer's loopback
// address and greets whoever connects with Grbl's banner and a status report.
class ShotController {
 public:
  static constexpr int32_t kPort = 47023;
  ShotController() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(kPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0)
      throw std::runtime_error("the stand-in controller cannot listen on port " + std::to_string(kPort));
    thread_ = std::thread([this] { serve(); });
  }
  ~ShotController() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }

 private:
  void serve() {
    for (;;) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      const std::string hello = "\r\nGrbl 1.1h ['$' for help]\r\n<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n";
      (void)!::send(c, hello.data(), hello.size(), MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      ::close(c);
    }
  }
  int fd_ = -1;
  std::thread thread_;
};

// The scan looks at this computer's loopback addresses only, where the stand-in controller listens.
void loopbackScan() {
  DiscoverySeams seams;
  seams.subnets = [] {
    const uint32_t net = 0x7F000000u;
    return std::vector<ScanSubnet>{{net, net + 1, net + 2, 30}};
  };
  seams.primaryPort = ShotController::kPort;
  seams.mdnsAddress = "127.0.0.1";
  seams.mdnsPort = ShotController::kPort + 1;
  setDiscoverySeams(seams);
}

// The selected machine set to a network connection, as its Machine Setup page sets it.
void networkMachine(Scene& s, const std::string& host, int32_t port) {
  AppContext& app = s.app;
  MachineProfile& p = app.machines.at(size_t(std::max(app.selectedMachine, 0)));
  p.conn = TransportKind::tcp;
  p.host = host;
  p.tcpPort = port;
}

// Machine > Machine Setup... for a machine on the local network: host name or address and port.
void machineLocalNetwork(Scene& s) {
  networkMachine(s, "192.168.1.50", 23);
  menuCommand(s, "Machine", "Machine Setup...");
}

// The Machine Setup's Scan beside the host: the machines that answered on the network.
void machineScanSetup(Scene& s) {
  static ShotController controller;
  loopbackScan();
  machineLocalNetwork(s);
  s.settle();
  s.clickLast("Scan");
  s.pointTo(2, s.app.window->height - 2);
  s.settle();
}

// The Machine Panel's Connection section for a network machine, after its Scan.
void machineScan(Scene& s) {
  static ShotController controller;
  loopbackScan();
  networkMachine(s, "192.168.1.50", 23);
  menuCommand(s, "Machine", "Machine Panel");
  s.settle();
  s.clickLast("Scan");
  s.pointTo(2, s.app.window->height - 2);
  s.settle();
  // The Connection section of the panel, down to its Connect button.
  const Rect head = s.need("Connection").rect, connect = s.need("Connect").rect;
  s.crop = {head.x - 10, head.y - 10, head.w + 30, connect.y + connect.h + 12 - (head.y - 10)};
}

// A report that an earlier run left, as the crash handler writes it, offered at the next start.
void earlierCrash(Scene& s) {
  showWelcome(s);
  installCrashHandler(s.app.configDir, kProgramVersion);
  CrashReport r;
  r.id = "5f3c9a1e7b2d4c60a8e1f9b7c3d5e2a4";
  r.appVersion = kProgramVersion;
  r.os = "Linux";
  r.osVersion = "Debian GNU/Linux 12";
  r.arch = "x86_64";
  r.gpu = "OpenGL \xC2\xB7 llvmpipe";
  r.kind = "exception";
  r.errorType = "std::out_of_range";
  r.message = "vector::_M_range_check: __n (which is 7) >= this->size() (which is 7)";
  r.trail = {"Toolpaths > Pocket", "Calculate"};
  r.context = {{"sheets", "1"}, {"vectors", "6"}, {"toolpaths", "5"}};
  r.started = "2025-03-05T13:48:12Z";
  r.time = "2025-03-05T14:03:27Z";
  writeReportFile(crashReportsFolder() + "/crash-4242.json", r);
  setupCrashReports(s.app);
}

// The quotes and invoices are dated on a fixed day, so that the pictures do not change with it.
void fixedQuoteDay() {
  quoteClock() = [] { return std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + std::chrono::hours{12}; };
}

// The pointer leaves the picture, so that no hover mark or tip is in it; then the scene settles.
void pointerAway(Scene& s) {
  s.pointTo(2, s.app.window->height - 2);
  s.settle();
}

// File > Quote... on the project, then its New Quote: the form beside the first quote's pages, drawn
// until the part pictures of the pages are all made.
void firstQuote(Scene& s) {
  fixedQuoteDay();
  menuCommand(s, "File", "Quote...");
  s.settle();
  s.click(s.widget("New Quote", "quote") ? "New Quote" : "New", "quote");
  pointerAway(s);
}

// The quote made an invoice by its Make Invoice button.
void quoteInvoice(Scene& s) {
  firstQuote(s);
  s.click("Make Invoice", "quote");
  pointerAway(s);
}

// One turn of the mouse wheel down over the point, then a frame.
void wheelDown(Scene& s, double x, double y) {
  s.pointTo(x, y);
  InputEvent e;
  e.kind = InputEventKind::wheel;
  e.x = x;
  e.y = y;
  e.dy = -1;
  s.send(e);
  s.frame();
}

// The form scrolled by the mouse wheel until the widget of the label stands above the footer.
void scrollQuoteFormTo(Scene& s, const std::string& label) {
  const Rect top = s.need("Quote", "quote").rect;
  for (int i = 0; i < 60; ++i) {
    const Rect at = s.need(label, "quote").rect, footer = s.need("Print...", "quote").rect;
    if (at.y + at.h <= footer.y - 30) break;
    wheelDown(s, top.x + 60, top.y + 200);
  }
  s.settle();
}

// The pages scrolled by the mouse wheel until the top of the page stands near the top of the pages,
// or as far as they go.
void scrollQuoteToPage(Scene& s, const std::string& page) {
  const Rect first = s.need("Page 1", "quote").rect;
  s.pointTo(first.x + first.w / 2, first.y + 40);
  double before = 1e9;
  for (int i = 0, still = 0; i < 300 && still < 8; ++i) {
    const Rect at = s.need(page, "quote").rect;
    if (at.y <= first.y + 4) break;
    still = at.y < before ? 0 : still + 1;
    before = std::min(before, at.y);
    wheelDown(s, first.x + first.w / 2, first.y + 40);
  }
  pointerAway(s);
}

// The pointer held over the longest straight cut of the project's profile toolpath in the 2D view:
// the toolpath under the pointer shows which way the tool travels along it.
void toolpathArrows(Scene& s) {
  AppContext& app = s.app;
  hideRightPanel(s);
  menuCommand(s, "View", "2D View");
  s.settle();
  menuCommand(s, "View", "Zoom to Material");
  s.settle();
  const std::vector<Toolpath>& paths = app.document->toolpaths;
  const auto profile = std::find_if(paths.begin(), paths.end(), [](const Toolpath& t) { return t->opKind == "Profile"; });
  if (profile == paths.end()) throw std::runtime_error("the project has no profile toolpath");
  const ToolpathData& path = **profile;
  Vec2 from{path.homeX, path.homeY}, best{};
  double longest = 0;
  for (const Move& m : path.moves) {
    const Vec2 to{m.x, m.y};
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    if (m.kind == MoveKind::feed && length > longest) {
      longest = length;
      best = {from.x + (to.x - from.x) / 3, from.y + (to.y - from.y) / 3};
    }
    from = to;
  }
  if (longest <= 0) throw std::runtime_error("the toolpath \"" + path.name + "\" has no straight cut");
  const Vec2 at = worldToScreen2D(viewXformOf(app), best);
  s.pointTo(at.x, at.y);
  s.settle();
  // The view round the pointer.
  const Rect view = s.need("2D view", "view").rect;
  const double w = std::min(460.0, view.w), h = std::min(300.0, view.h);
  s.crop = {std::clamp(at.x - w / 2, view.x, view.x + view.w - w), std::clamp(at.y - h / 2, view.y, view.y + view.h - h),
            w, h};
}

// Every section of the quote's form closed but the ones named, so that those stand at the top.
void keepQuoteSections(Scene& s, const std::vector<std::string>& kept) {
  for (const char* title : {"Details", "Customer", "Invoice", "Quantity", "Material", "Time and labour", "Tools",
                            "Other items", "Price", "Rates", "Tax and terms", "Shop rates", "Pages"}) {
    if (std::find(kept.begin(), kept.end(), title) != kept.end() || !s.widget(title, "quote")) continue;
    s.click(title, "quote");
    s.settle();
  }
}

// The invoice paid in full by its Paid in Full button, the Invoice section at the top of the form.
void quoteInvoicePaid(Scene& s) {
  quoteInvoice(s);
  keepQuoteSections(s, {"Invoice"});
  // The form scrolled down to the account's line under the payment buttons.
  scrollQuoteFormTo(s, "Pictures on the invoice");
  s.click("Paid in Full", "quote");
  pointerAway(s);
}

// The highest page number of the pages shown.
std::string lastQuotePage(const Scene& s) {
  int32_t last = 0;
  for (const ShotWidget& w : s.widgets())
    if (w.context == "quote" && w.label.rfind("Page ", 0) == 0) last = std::max(last, std::atoi(w.label.c_str() + 5));
  if (last == 0) throw std::runtime_error("no page of the quote was drawn");
  return "Page " + std::to_string(last);
}

// The Price section beside the cost breakdown page that the Pages section's check box adds.
void quoteCostBreakdown(Scene& s) {
  firstQuote(s);
  // The box ticked with the Pages section alone open, then the Price section opened instead.
  keepQuoteSections(s, {"Pages"});
  scrollQuoteFormTo(s, "Cost breakdown for the shop");
  s.click("Cost breakdown for the shop", "quote");
  s.settle();
  if (s.app.document->quotes.empty() || !s.app.document->quotes.front().showBreakdown)
    throw std::runtime_error("the cost breakdown was not ticked");
  s.click("Pages", "quote");
  s.settle();
  s.click("Price", "quote");
  pointerAway(s);
  scrollQuoteToPage(s, lastQuotePage(s));
}

// The quote's page of part pictures, the drawing and the 3D picture, made over frames after New Quote.
void quotePictures(Scene& s) {
  firstQuote(s);
  scrollQuoteToPage(s, "Page 2");
}

// ---- the Clipart tab ----

ClipScanDirs shotClipartDirs(const AppContext& app) {
  return {findResourceDir("clipart"), userClipartDir(app), clipCacheDir(app.configDir)};
}

// The Clipart tab of the side panel, the right panel closed and the left one widened to three
// columns of tiles.
void showClipartTab(Scene& s) {
  hideRightPanel(s);
  s.app.leftWidth = 340;
  revealPanel(s.app, "clipitems");
  s.settle();
}

// A pack of every built-in drawing, written by Export Clip Pack into the Documents folder.
std::string workshopPack(Scene& s) {
  AppContext& app = s.app;
  rescanClipart(shotClipartDirs(app));
  std::vector<ClipItemPtr> items;
  for (const ClipFolderPtr& root : clipLibrary().roots)
    if (!root->own)
      for (const ClipFolderPtr& folder : root->children) items.insert(items.end(), folder->items.begin(), folder->items.end());
  ClipPackDraft& draft = clipPackDraft();
  draft.clips = collectPackClips(items).first;
  draft.name = "Workshop Signs";
  draft.description = "Arrows, frames and shapes for signs and labels";
  draft.tags = "signs, arrows, frames";
  const std::string path = std::string(std::getenv("HOME")) + "/Documents/Workshop Signs.mirselclips";
  if (!exportClipPack(app, path)) throw std::runtime_error("the pack was not written: " + app.status.message);
  app.status = {};
  return path;
}

// The pack added to the library as Add file... adds it, unpacked into a folder of its own that the
// Clipart tab then shows with its tiles drawn.
void addWorkshopPack(Scene& s) {
  const std::string pack = workshopPack(s);
  showClipartTab(s);
  if (!addClipPack(s.app, pack, "")) throw std::runtime_error("the pack was not added: " + s.app.status.message);
  s.settle();
  const ClipFolder* folder = clipLibrary().selectedFolder;
  if (!folder || folder->name != "Workshop Signs") throw std::runtime_error("the pack's folder is not selected");
}

// Add file... in the Folders section, the chooser opened in the folder used last, where the pack was
// saved, and the pack picked in it.
void clipPackAdding(Scene& s) {
  const std::string pack = workshopPack(s);
  s.app.settings.lastDir = std::filesystem::path(pack).parent_path().string();
  showClipartTab(s);
  s.click("Add file...", "clipart");
  s.settle();
  s.click(std::filesystem::path(pack).filename().string());
  pointerAway(s);
}

// The added pack's folder saved again as a pack by the Folders section's button.
void clipPackExport(Scene& s) {
  addWorkshopPack(s);
  s.click("Export folder as clip pack...", "clipart");
  pointerAway(s);
}

// Delete folder... of the added pack's folder: the question before anything is deleted.
void clipartDeleteFolder(Scene& s) {
  addWorkshopPack(s);
  askDeleteFolder(s.app, *clipLibrary().selectedFolder);
}

// The added pack's folder while its tiles' pictures are being made: the tiles from the fifth on wait
// for theirs, as they do until the picture threads hand them over.
void clipartLoadingThumbnails(Scene& s) {
  addWorkshopPack(s);
  const std::vector<ClipItemPtr>& items = clipLibrary().selectedFolder->items;
  for (size_t i = 4; i < items.size(); ++i) items[i]->thumbState = 1;
  // The busy bars sweep by the toolkit's clock, which the frames of the scene so far have moved as
  // far as the threads' real time made them: it starts again from a fixed moment.
  s.app.ui->time = 100;
}

// ---- the phone's on-screen keyboard ----
// The keyboard is the phone's own and never drawn by the program: the pictures show a plain stand-in
// for it over the rows of the window it covers, as tall as the platform layer reported it.

constexpr int32_t kShotKeyboardHeight = 290;

struct ShotColour {
  uint8_t r, g, b;
};

void blendPixel(ImageData& im, int32_t x, int32_t y, ShotColour c, double alpha) {
  if (x < 0 || y < 0 || x >= im.width || y >= im.height || alpha <= 0) return;
  uint8_t* p = &im.data[(size_t(y) * size_t(im.width) + size_t(x)) * size_t(im.channels)];
  const double a = std::min(alpha, 1.0);
  const uint8_t v[3] = {c.r, c.g, c.b};
  for (int ch = 0; ch < 3; ++ch) p[ch] = uint8_t(std::lround(p[ch] * (1 - a) + v[ch] * a));
  if (im.channels == 4) p[3] = 255;
}

// A box with corners rounded at the radius, its edge smoothed over a pixel.
void fillRoundBox(ImageData& im, const Rect& r, double radius, ShotColour c, double alpha = 1) {
  const double cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  for (int32_t y = int32_t(std::floor(r.y)); y < int32_t(std::ceil(r.y + r.h)); ++y) {
    for (int32_t x = int32_t(std::floor(r.x)); x < int32_t(std::ceil(r.x + r.w)); ++x) {
      const double qx = std::abs(x + 0.5 - cx) - (r.w / 2 - radius), qy = std::abs(y + 0.5 - cy) - (r.h / 2 - radius);
      const double dist = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
      blendPixel(im, x, y, c, std::clamp(0.5 - dist, 0.0, 1.0) * alpha);
    }
  }
}

// A line of the width from a to b with round ends.
void strokeSegment(ImageData& im, Vec2 a, Vec2 b, double width, ShotColour c) {
  const double pad = width / 2 + 1;
  const double len2 = std::max((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y), 1e-9);
  for (int32_t y = int32_t(std::floor(std::min(a.y, b.y) - pad)); y <= int32_t(std::ceil(std::max(a.y, b.y) + pad)); ++y) {
    for (int32_t x = int32_t(std::floor(std::min(a.x, b.x) - pad)); x <= int32_t(std::ceil(std::max(a.x, b.x) + pad)); ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double t = std::clamp(((px - a.x) * (b.x - a.x) + (py - a.y) * (b.y - a.y)) / len2, 0.0, 1.0);
      const double d = std::hypot(px - (a.x + t * (b.x - a.x)), py - (a.y + t * (b.y - a.y)));
      blendPixel(im, x, y, c, std::clamp(width / 2 + 0.5 - d, 0.0, 1.0));
    }
  }
}

void strokeFigure(ImageData& im, const std::vector<Vec2>& points, bool closed, double width, ShotColour c) {
  for (size_t i = 0; i + 1 < points.size(); ++i) strokeSegment(im, points[i], points[i + 1], width, c);
  if (closed && points.size() > 2) strokeSegment(im, points.back(), points.front(), width, c);
}

// The text centred on cx with its baseline at y, in the font at px pixels.
void centredText(ImageData& im, Font& font, const std::string& text, double cx, double baseline, double px, ShotColour c) {
  const double scale = px / font.unitsPerEm;
  std::vector<int32_t> glyphs;
  double width = 0;
  for (unsigned char ch : text) {
    glyphs.push_back(glyphIndex(font, ch));
    width += glyphAdvance(font, glyphs.back()) * scale;
  }
  double pen = std::round(cx - width / 2);
  for (int32_t glyph : glyphs) {
    const GlyphMask mask = rasterizeGlyphShape(glyphShape(font, glyph), scale);
    const int32_t ox = int32_t(std::lround(pen + mask.x0)), oy = int32_t(std::lround(baseline + mask.y0));
    for (int32_t row = 0; row < mask.h; ++row)
      for (int32_t col = 0; col < mask.w; ++col)
        blendPixel(im, ox + col, oy + row, c, mask.alpha[size_t(row) * size_t(mask.w) + size_t(col)] / 255.0);
    pen += glyphAdvance(font, glyph) * scale;
  }
}

struct ShotKey {
  std::string label;  // "shift", "back" and "enter" are drawn as their signs
  double units;       // width in letter keys
  bool letter;
};

// The keyboard over the last rows of the picture. With a touch (its x at or above 0) a finger holds
// the space bar, slid there from slideFrom.
void drawStandInKeyboard(ImageData& im, Font& font, int32_t height, double touchX, double slideFrom) {
  const ShotColour board{208, 211, 217}, letterKey{255, 255, 255}, otherKey{172, 177, 187}, pressed{150, 156, 168},
      shadow{137, 140, 146}, ink{28, 28, 30};
  const double top = im.height - height, pad = 4, gap = 6, rowGap = 11;
  fillRoundBox(im, {0, top, double(im.width), double(height)}, 0, board);
  fillRoundBox(im, {0, top, double(im.width), 1}, 0, shadow);
  const double keyHeight = (height - 2 * pad - 8 - 3 * rowGap) / 4;
  const double unit = (im.width - 2 * pad + gap) / 10;  // one letter key and its gap
  const std::vector<std::vector<ShotKey>> rows = {
      {{"q", 1, true}, {"w", 1, true}, {"e", 1, true}, {"r", 1, true}, {"t", 1, true}, {"y", 1, true}, {"u", 1, true},
       {"i", 1, true}, {"o", 1, true}, {"p", 1, true}},
      {{"a", 1, true}, {"s", 1, true}, {"d", 1, true}, {"f", 1, true}, {"g", 1, true}, {"h", 1, true}, {"j", 1, true},
       {"k", 1, true}, {"l", 1, true}},
      {{"shift", 1.5, false}, {"z", 1, true}, {"x", 1, true}, {"c", 1, true}, {"v", 1, true}, {"b", 1, true},
       {"n", 1, true}, {"m", 1, true}, {"back", 1.5, false}},
      {{"?123", 1.5, false}, {",", 1, true}, {"space", 5, true}, {".", 1, true}, {"enter", 1.5, false}},
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    double units = 0;
    for (const ShotKey& k : rows[r]) units += k.units;
    double x = pad + (10 - units) * unit / 2;
    const double y = top + pad + 8 + double(r) * (keyHeight + rowGap);
    for (const ShotKey& k : rows[r]) {
      const Rect key{x, y, k.units * unit - gap, keyHeight};
      x += k.units * unit;
      const bool held = k.label == "space" && touchX >= 0;
      fillRoundBox(im, {key.x, key.y + 1, key.w, key.h}, 5, shadow);
      fillRoundBox(im, key, 5, held ? pressed : k.letter ? letterKey : otherKey);
      const double cx = key.x + key.w / 2, cy = key.y + key.h / 2;
      if (k.label == "shift") {
        strokeFigure(im, {{cx, cy - 9}, {cx + 9, cy + 1}, {cx + 4, cy + 1}, {cx + 4, cy + 8}, {cx - 4, cy + 8},
                          {cx - 4, cy + 1}, {cx - 9, cy + 1}},
                     true, 1.6, ink);
      } else if (k.label == "back") {
        strokeFigure(im, {{cx - 12, cy}, {cx - 5, cy - 8}, {cx + 11, cy - 8}, {cx + 11, cy + 8}, {cx - 5, cy + 8}}, true,
                     1.6, ink);
        strokeSegment(im, {cx - 1, cy - 4}, {cx + 7, cy + 4}, 1.6, ink);
        strokeSegment(im, {cx - 1, cy + 4}, {cx + 7, cy - 4}, 1.6, ink);
      } else if (k.label == "enter") {
        strokeFigure(im, {{cx + 9, cy - 8}, {cx + 9, cy + 3}, {cx - 9, cy + 3}}, false, 1.8, ink);
        strokeFigure(im, {{cx - 4, cy - 2}, {cx - 9, cy + 3}, {cx - 4, cy + 8}}, false, 1.8, ink);
      } else if (k.label != "space") {
        centredText(im, font, k.label, cx, cy + 7, k.letter ? 21 : 15, ink);
      }
      if (held) {
        // The finger's trail along the bar and the finger itself.
        const double from = std::min(slideFrom, touchX), to = std::max(slideFrom, touchX);
        fillRoundBox(im, {from - 16, cy - 16, to - from + 32, 32}, 16, ink, 0.10);
        fillRoundBox(im, {touchX - 19, cy - 19, 38, 38}, 19, ink, 0.22);
      }
    }
  }
}

// The keyboard drawn over the picture: no touch, or a finger on the space bar slid left by slide
// pixels from its middle.
void standInKeyboard(Scene& s, bool onSpaceBar, double slide) {
  Font& font = *s.app.ui->font->font;
  s.overlay = [&font, onSpaceBar, slide](Image& picture) {
    const double middle = picture->width / 2.0;
    drawStandInKeyboard(*picture, font, kShotKeyboardHeight, onSpaceBar ? middle - slide : -1, middle);
  };
}

// The on-screen keyboard comes up, as the platform layer reports it, and the scene settles with
// the focused field lifted above it.
void keyboardUp(Scene& s) {
  InputEvent e;
  e.kind = InputEventKind::keyboardInset;
  e.height = kShotKeyboardHeight;
  s.send(e);
  s.frame();
}

// Edit > Preferences... on the phone at the page chosen in its Page box, and the field of the
// caption tapped.
void phonePrefsField(Scene& s, const std::string& chosen, const std::string& caption) {
  menuCommand(s, "Edit", "Preferences...");
  s.settle();
  const Rect page = s.need("Page").rect;
  s.clickAt(s.app.window->width - 60, page.y + page.h / 2);
  s.settle();
  s.clickLast(chosen);
  s.settle();
  const Rect field = s.need(caption).rect;
  s.clickAt(s.app.window->width - 60, field.y + field.h / 2);
  s.settle();
}

// The time allowance of the quote rates tapped near the foot of the screen and typed into: the
// on-screen keyboard comes up and the whole window lifts so that the field stays in sight above it.
void keyboardLift(Scene& s) {
  phonePrefsField(s, "Quote rates", "Time allowance");
  s.key(Key::a, modControl);
  s.type("12");
  keyboardUp(s);
  s.settle();
  standInKeyboard(s, false, 0);
}

// A finger slid left along the space bar: the caret moves back through the text, a character at a
// time, as the platform layer's caret-nudge events report the slide.
void keyboardSpaceBar(Scene& s) {
  phonePrefsField(s, "Setup sheets", "Sheet footer");
  s.type("Made in our workshop");
  keyboardUp(s);
  s.settle();
  const double slide = 96;
  for (int i = 1; i <= 8; ++i) {
    InputEvent e;
    e.kind = InputEventKind::caretNudge;
    e.nudgeActive = 1;
    e.dx = -slide * i / 8;
    e.fromTouch = 1;
    s.send(e);
    s.frame();
  }
  s.settle();
  standInKeyboard(s, true, slide);
}

// ---- the example projects' download ----

// The welcome page's example cards, scrolled until their heading stands under the menu bar.
void welcomeExamples(Scene& s) {
  showWelcome(s);
  s.settle();
  startPagesOf(s.app).welcomeScroll = s.need("Examples", "welcome").rect.y - 44;
}

// A card of the welcome page's examples clicked while its project is not on this computer: the
// download as it goes. The web service is stood in for: its list names the project at 3.4 MB, and the
// download has written 1.4 MB of it when it stalls until it is stopped, so the dialog's count stays.
void exampleDownload(Scene& s) {
  constexpr int64_t size = 3'400'000, arrived = 1'400'000;
  exampleDownloader() = [](const std::string& url, const std::string& path, int64_t,
                           const std::atomic<bool>& stop) {
    HttpResult answer;
    if (url.ends_with("/api/examples")) {
      writeFileReplacing(path, "{\"items\": [{\"file\": \"butterfly_dish.mirsel\", \"size\": " + std::to_string(size) +
                                   ", \"sha512\": \"" + std::string(128, 'a') + "\"}]}");
      answer.ok = true;
      answer.status = 200;
      return answer;
    }
    writeFileReplacing(path, std::string(size_t(arrived), '\0'));
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return answer;
  };
  welcomeExamples(s);
  s.settle();
  // What a click on the card of the Butterfly dish does.
  startExampleDownload(s.app, "butterfly_dish.mirsel");
  const std::string part = examplesFolder() + "/butterfly_dish.mirsel.part";
  // The worker's steps take real time: frames go on until the part file is there in full.
  for (int i = 0; i < 400; ++i) {
    s.frame();
    std::error_code ec;
    if (exampleTotal() == size && std::filesystem::file_size(part, ec) == uint64_t(arrived)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The pointer leaves the picture; the dialog's progress asks for frames for as long as it shows.
  s.pointTo(2, s.app.window->height - 2);
}

// ---- a model with fine detail ----

// The height in mm of a rosette medallion 60 mm square at (x, y): a dome with eight petals, fine
// ripples round its middle and a raised rim, on a 1 mm base.
double medallionHeight(double x, double y) {
  constexpr double kPi = 3.14159265358979323846;
  const double dx = x - 30, dy = y - 30, r = std::hypot(dx, dy), a = std::atan2(dy, dx);
  if (r >= 28) return 1;
  const double dome = 4.5 * std::sqrt(1 - (r / 28) * (r / 28));
  const double petals = 2.2 * std::max(0.0, std::cos(8 * a)) * std::sin(kPi * std::min(r / 22, 1.0));
  const double ripples = r < 22 ? 0.3 * std::sin(r * 2.6) * (r / 22) : 0;
  const double rim = r > 24.5 ? 1.4 * std::sin(kPi * (r - 24.5) / 3.5) : 0;
  return 1 + dome + petals + ripples + rim;
}

// The medallion as a closed binary STL mesh: the height field on a 0.25 mm grid, four walls and a
// bottom.
std::string medallionStl() {
  constexpr int n = 240;
  constexpr double side = 60, step = side / n;
  std::string body;
  uint32_t count = 0;
  const auto triangle = [&](std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c) {
    float values[12] = {0, 0, 0, a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]};
    char bytes[50] = {};
    std::memcpy(bytes, values, sizeof values);
    body.append(bytes, sizeof bytes);
    ++count;
  };
  const auto top = [&](int i, int j) {
    return std::array<float, 3>{float(i * step), float(j * step), float(medallionHeight(i * step, j * step))};
  };
  const auto foot = [&](int i, int j) { return std::array<float, 3>{float(i * step), float(j * step), 0.0f}; };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      triangle(top(i, j), top(i + 1, j), top(i + 1, j + 1));
      triangle(top(i, j), top(i + 1, j + 1), top(i, j + 1));
    }
    triangle(foot(i, 0), foot(i + 1, 0), top(i + 1, 0));
    triangle(foot(i, 0), top(i + 1, 0), top(i, 0));
    triangle(foot(i + 1, n), foot(i, n), top(i, n));
    triangle(foot(i + 1, n), top(i, n), top(i + 1, n));
    triangle(foot(0, i + 1), foot(0, i), top(0, i));
    triangle(foot(0, i + 1), top(0, i), top(0, i + 1));
    triangle(foot(n, i), foot(n, i + 1), top(n, i + 1));
    triangle(foot(n, i), top(n, i + 1), top(n, i));
  }
  triangle(foot(0, 0), foot(n, n), foot(n, 0));
  triangle(foot(0, 0), foot(0, n), foot(n, n));
  std::string header(80, ' ');
  header.replace(0, 9, "Medallion");
  char countBytes[4];
  std::memcpy(countBytes, &count, 4);
  return header + std::string(countBytes, 4) + body;
}

// Model > Import 3D Model... on a new job, the medallion's file chosen in the form: the 3D view shows
// it as it will come in, every ripple of it.
void importMedallion(Scene& s) {
  AppContext& app = s.app;
  newDocument(app, smallJob("Medallion", 80, 80, 12));
  const std::string path = std::string(std::getenv("HOME")) + "/Documents/Medallion.stl";
  writeFileReplacing(path, medallionStl());
  hideRightPanel(s);
  menuCommand(s, "Model", "Import 3D Model...");
  s.settle();
  chooseImportModelFile(app, path);
  s.settle();
  menuCommand(s, "View", "Isometric");
  s.settle();
  zoomToFit3D(app);
  pointerAway(s);
}

// The medallion imported, roughed with a 6 mm end mill and finished with a 1.5 mm ball nose at a
// 0.15 mm stepover, in the preview's 3D view: the ripples and the petals' edges come out in the wood.
void finishFineDetail(Scene& s) {
  importMedallion(s);
  AppContext& app = s.app;
  // What the form's Import button does.
  if (!confirmModelImport(app)) throw std::runtime_error("the medallion was not imported: " + app.status.message);
  closeForm(app);
  s.settle();
  makeToolpath(app, FormKind::rough3D, "3D Rough", toolNamed(app, "End Mill 6mm"), [](Operation&) {});
  makeToolpath(app, FormKind::finish3D, "3D Finish", toolNamed(app, "Ball Nose 1.5mm"),
               [](Operation& op) { op.rates.stepover = 0.15; });
  previewCut(s, "iso");
  s.crop = s.need("3D view", "view").rect;
}

}  // namespace

const std::vector<ShotRow>& shotRows() {
  static const std::vector<ShotRow> rows = {
      {"welcome-page.png", 780, 620, {}, "welcome", "Start", showWelcome, false},
      {"welcome-examples.png", 780, 620, {}, "welcome", "Examples",
       [](Scene& s) {
         showWelcome(s);
         s.settle();
         // Scrolled until the Examples heading stands just under the menu bar.
         startPagesOf(s.app).welcomeScroll = s.need("Examples", "welcome").rect.y - 44;
       },
       false},
      {"welcome-page-phone.png", 390, 760, {}, "welcome", "Start", showWelcome, false},
      {"preferences.png", 780, 680, {}, "", "General", [](Scene& s) { menuCommand(s, "Edit", "Preferences..."); }},
      {"preferences-quote-rates.png", 780, 680, {}, "", "Quote rates", [](Scene& s) { openPrefsPage(s, "Quote rates"); }},
      {"preferences-quotes.png", 780, 680, {}, "", "Quotes and invoices", [](Scene& s) { openPrefsPage(s, "Quotes and invoices"); }},
      {"tooldb-advanced-search.png", 780, 640, {}, "tooldb-search", "Advanced Search",
       [](Scene& s) {
         menuCommand(s, "Toolpaths", "Tool Database...");
         s.settle();
         s.click("Advanced search");
       }},
      {"settings-export.png", 780, 680, {}, "settings-file", "Export...", 
       [](Scene& s) { menuCommand(s, "Edit", "Import and Export Settings..."); }},
      {"settings-import.png", 780, 680, {}, "settings-file", "Import",
       [](Scene& s) {
         // A file of these settings as Export writes it, made on the workshop's computer on a fixed
         // day (the window says where and when), chosen on the Import tab.
         const std::string path = std::string(std::getenv("HOME")) + "/Workshop settings.mirselsettings";
         exportSettings(s.app, path, 0xFF);
         SettingsFile file = readSettingsFile(path);
         file.createdAt = 1741183380;  // 5 March 2025, 14:03 UTC
         file.deviceName = "Workshop PC";
         file.deviceId = "workshop-pc";
         writeFileReplacing(path, packSettingsFile(file));
         menuCommand(s, "Edit", "Import and Export Settings...");
         openSettingsTransfer(s.app, path);
       }},
      {"project-version-notice.png", 780, 560, {}, "", "OK",
       [](Scene& s) {
         s.app.document->mirselVersion = "1.0.0";
         projectNotice(s);
       }},
      {"example-notice.png", 780, 560, {}, "", "OK",
       [](Scene& s) {
         s.app.document->demo = true;
         projectNotice(s);
       }},
      {"crash-report.png", 780, 640, {}, "", "Show the report", earlierCrash, false},
      {"app-scale.png", 780, 680, {}, "", "100% (default)",
       [](Scene& s) {
         openPrefsPage(s, "Appearance");
         s.settle();
         // The combo stands in the row between its caption and the Default button.
         const Rect caption = s.need("App scale").rect, reset = s.need("Default").rect;
         s.clickAt((caption.x + caption.w + reset.x) / 2, reset.y + reset.h / 2);
       }},
      {"preview-thread-internal.png", 780, 560, {}, "view", "3D view", threadInternal},
      {"preview-thread-external.png", 780, 560, {}, "view", "3D view", threadExternal},
      {"tilt-fade-tree.png", 780, 560, {}, "", "Smooth blend", tiltTree},
      {"text-curve-grabber.png", 780, 560, {}, "", "Text on curve", textOnCurve},
      {"phone-dialogs.png", 390, 760, {}, "", "Page", [](Scene& s) { menuCommand(s, "Edit", "Preferences..."); }},
      {"two-finger-turn.png", 390, 760, {}, "view", "3D view", twoFingerTurn},
      {"probe-bed.png", 780, 720, {}, "machine", "probeanim",
       [](Scene& s) { probeSection(s, true, false, false, 0.6); }},
      {"probe-centre-corners.png", 780, 720, {}, "machine", "probeanim",
       [](Scene& s) { probeSection(s, false, true, false, 0.45); }},
      {"probe-centre-mark.png", 780, 720, {}, "machine", "probeanim",
       [](Scene& s) { probeSection(s, false, true, true, 0.45); }},
      {"adv-photo-vcarve-portrait.jpg", 620, 760, {}, "view", "3D view", photoVCarve},
      {"add-to-selection.png", 780, 500, {}, "view", "2D view", addToSelection},
      {"machine-local-network.png", 780, 640, {}, "", "Host", machineLocalNetwork},
      {"machine-scan-setup.png", 780, 640, {}, "", "Machine found", machineScanSetup},
      {"machine-scan.png", 780, 640, {}, "", "Machine found", machineScan},
      {"more-menus.png", 400, 420, {}, "menu", "Help",
       [](Scene& s) { s.click("More menus"); }},
      {"quote-window.png", 780, 640, {}, "quote", "Page 1", firstQuote},
      {"quote-invoice.png", 780, 640, {}, "quote", "Invoice", quoteInvoice},
      {"quote-invoice-paid.png", 780, 640, {}, "quote", "Paid in full", quoteInvoicePaid},
      {"quote-cost-breakdown.png", 780, 640, {}, "quote", "Markup", quoteCostBreakdown},
      {"quote-pictures.png", 780, 640, {}, "quote", "Page 2", quotePictures},
      {"toolpath-arrows.png", 780, 560, {}, "view", "2D view", toolpathArrows},
      {"view-cube.png", 780, 560, {}, "view", "3D view",
       [](Scene& s) {
         if (s.app.settings.leftPanelOpen) menuCommand(s, "View", "Left Panel");
         hideRightPanel(s);
         menuCommand(s, "View", "3D View");
         menuCommand(s, "View", "Isometric");
         s.settle();
         menuCommand(s, "View", "Zoom Extents");
         s.settle();
         // The corner of the 3D view where the cube stands, with some of the job beside it.
         const Rect view = s.need("3D view", "view").rect;
         s.crop = {view.x + view.w - 420, view.y, 420, 300};
       }},
      {"clip-pack-library.png", 780, 960, {}, "", "Workshop Signs  (10)", addWorkshopPack},
      {"clip-pack-adding.png", 780, 640, {}, "", "Workshop Signs.mirselclips", clipPackAdding},
      {"clip-pack-export.png", 780, 960, {0, 0, 780, 680}, "", "Export Clip Pack", clipPackExport},
      {"clipart-delete-folder.png", 780, 960, {0, 0, 780, 640}, "", "Delete Folder", clipartDeleteFolder},
      {"clipart-loading-thumbnails.png", 780, 960, {0, 62, 340, 874}, "", "Workshop Signs  (10)", clipartLoadingThumbnails, true, 30},
      {"keyboard-lift.png", 390, 760, {}, "", "Time allowance", keyboardLift},
      {"keyboard-space-bar.png", 390, 760, {}, "", "Sheet footer", keyboardSpaceBar},
      {"finish-fine-detail.png", 780, 560, {}, "view", "3D view", finishFineDetail},
      {"import-model-detail.png", 780, 600, {}, "", "Section diagram", importMedallion},
      {"example-download.png", 780, 620, {}, "", "Cancel", exampleDownload, false, 20},
  };
  return rows;
}

}  // namespace mirsel::shots
