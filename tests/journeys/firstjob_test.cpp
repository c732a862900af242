// A new user's first job in the real program, from a blank window to G-code: the agreement, a new
// job, shapes typed into the drawing forms, text, two imported drawings, three toolpaths calculated
// from the tool database, the preview seen from above with the pocket's floor cut, the G-code
// written by the Grbl post that Grbl's own parser accepts, the job sent line by line to Grbl's
// simulator behind a pty, and a quit with the machine still connected. The program is driven only through X input (xdotool keys, clicks and typing, file
// names typed into its own file chooser); it names what it drew in its widget report
// (MIRSEL_WIDGETS), which is how the test finds each button and field. Each step keeps a screenshot
// in the scratch folder, and a failure names the step whose hand-over broke.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/app/apprun.h"
#include "support/platform/xserver.h"
#include "support/testsupport.h"
#include "support/widgetreport.h"

extern char** environ;

namespace mirsel::journeys {
namespace {

using testsupport::runTool;

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

using Widget = testsupport::ReportedWidget<Box>;

std::string at(double v) { return std::to_string(int(std::lround(v))); }

// The place of a point of the job in the 2D view: the view is a scale and an offset, learned from
// the pointer position the status bar shows at two places.
struct ViewMap {
  double px0 = 0, py0 = 0, mx0 = 0, my0 = 0, scale = 0;
  std::pair<int, int> toPixels(double x, double y) const {
    return {int(std::lround(px0 + (x - mx0) * scale)), int(std::lround(py0 - (y - my0) * scale))};
  }
};

// The pointer position the status bar shows: "X: 12.5 mm    Y: 40 mm".
std::optional<std::pair<double, double>> pointerMm(const std::string& label) {
  std::smatch m;
  if (!std::regex_search(label, m, std::regex(R"(X: (-?[0-9.]+) mm +Y: (-?[0-9.]+) mm)"))) return std::nullopt;
  return std::make_pair(std::stod(m[1]), std::stod(m[2]));
}

// The drawings the test imports, made by the reference libraries: a 50 x 30 mm rectangle as SVG
// path data and a 40 x 25 mm closed polyline in a DXF in millimetres; each prints the size it
// measures of its own file.
const char* const kMakeDrawings = R"(
import sys
import ezdxf
from ezdxf import bbox
from svgelements import SVG, Shape
svg, dxf = sys.argv[1], sys.argv[2]
with open(svg, 'w') as f:
    f.write('<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="100mm" viewBox="0 0 100 100">'
            '<path d="M10 10 H60 V40 H10 Z"/></svg>')
boxes = [e.bbox() for e in SVG.parse(svg, ppi=25.4).elements() if isinstance(e, Shape)]
print('%g mm x %g mm' % (round(boxes[0][2] - boxes[0][0], 3), round(boxes[0][3] - boxes[0][1], 3)))
doc = ezdxf.new(units=4)
doc.modelspace().add_lwpolyline([(0, 0), (40, 0), (40, 25), (0, 25)], close=True)
doc.saveas(dxf)
b = bbox.extents(ezdxf.readfile(dxf).modelspace())
print('%g mm x %g mm' % (round(b.size.x, 3), round(b.size.y, 3)))
)";

// Grbl 1.1h's simulator behind a pty that socat makes, as a serial board is behind its port. socat
// keeps every byte the program wrote to the controller, which is the record of what was sent.
struct GrblOnPty {
  pid_t pid = -1;
  std::string tty, received;

  explicit GrblOnPty(const std::string& folder) {
    std::filesystem::create_directories(folder);
    tty = folder + "/tty";
    received = folder + "/received";
    const std::string sim = std::string(MIRSEL_GRBL_SIM) + " -n -s /dev/null -b /dev/null -t 20";
    std::vector<std::string> args = {"socat", "-r", received, "pty,raw,echo=0,wait-slave,link=" + tty,
                                     "EXEC:" + sim + ",pty,raw,echo=0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The simulator keeps its settings in the folder it runs in.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (::posix_spawnp(&pid, "socat", &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    apptest::waitFor([&] { return std::filesystem::exists(tty); }, 20);
  }
  ~GrblOnPty() { stop(); }
  // True while socat runs: it ends of itself once the program closed the port.
  bool alive() {
    if (pid <= 0) return false;
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid) pid = -1;
    return pid > 0;
  }
  void stop() {
    if (!alive()) return;
    ::kill(pid, SIGTERM);
    int st = 0;
    ::waitpid(pid, &st, 0);
    pid = -1;
  }
  // The lines the controller was sent, without the one-byte real-time commands (status query,
  // hold, resume, reset and the overrides).
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::string line;
    for (const char c : testsupport::readFile(received)) {
      const unsigned char b = static_cast<unsigned char>(c);
      if (b == '?' || b == '!' || b == '~' || b == 0x18 || b >= 0x80 || b == '\r') continue;
      if (c == '\n') {
        out.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return out;
  }
};

// A program line as Grbl's parser takes it: without comments, a line number or spaces around it.
std::string parsedForm(std::string line) {
  // Built once: a job has thousands of lines.
  static const std::regex comment(R"(\([^)]*\))"), number(R"(^\s*(N[0-9]+)?\s*|\s+$)");
  line = std::regex_replace(line.substr(0, line.find(';')), comment, "");
  return std::regex_replace(line, number, "");
}

// The lines of a saved program that a sender passes on to Grbl: without comments and blank lines,
// and without the M0 of a manual tool change, which the sender keeps to itself as a pause.
std::vector<std::string> linesToSend(const std::string& program) {
  std::vector<std::string> out;
  std::istringstream in(program);
  for (std::string line; std::getline(in, line);) {
    line = parsedForm(line);
    if (!line.empty() && line != "M0") out.push_back(line);
  }
  return out;
}

class FirstJob : public ::testing::Test {
 protected:
  testutil::PrivateXvfb server{"1600x1440x24"};
  testsupport::ScratchDir dir{"journey"};
  apptest::ProgramEnv env = apptest::makeEnv(dir.str(), server.display);
  std::unique_ptr<apptest::RunningProgram> program;
  std::string window;
  int windowWidth = 0, windowHeight = 0;
  std::string step;  // the step under way, named by every failure
  ViewMap view;

  // The window as the failure left it, and the files the steps handed over (the saved program, what
  // the controller was sent, the last widget report, the program's standard error), kept beside the
  // steps' screenshots.
  void TearDown() override {
    if (HasFailure() && program && running()) screenshot("failed");
    finishScreenshots();
    if (!HasFailure()) return;
    const std::string kept = testsupport::scratchFolder() + "/journey-failed";
    std::error_code ec;
    std::filesystem::remove_all(kept, ec);
    std::filesystem::create_directories(kept, ec);
    const std::string handed[] = {home() + "/first.gcode", dir.str("grbl/received"), report(),
                                  dir.str("err.txt")};
    for (const std::string& file : handed)
      std::filesystem::copy_file(file, kept + "/" + std::filesystem::path(file).filename().string(),
                                 std::filesystem::copy_options::overwrite_existing, ec);
  }

  std::string report() const { return dir.str("widgets.txt"); }
  std::string home() const { return env.root + "/home"; }
  bool running() { return program && program->wait(0) == -2; }
  std::string why() { return "\n[step: " + step + "]\n" + program->errText(); }
  // Each step's wall time goes to the test's output, so that a slow journey shows where.
  std::chrono::steady_clock::time_point stepStart = std::chrono::steady_clock::now();
  // Every failure from here to the next step names this one, whatever check it came from.
  std::unique_ptr<::testing::ScopedTrace> stepTrace;
  void begin(const std::string& name) {
    const auto now = std::chrono::steady_clock::now();
    if (!step.empty()) {
      std::printf("%s: %.1f s\n", step.c_str(), std::chrono::duration<double>(now - stepStart).count());
      std::fflush(stdout);
    }
    stepTrace.reset();
    step = name;
    stepStart = now;
    if (!name.empty())
      stepTrace = std::make_unique<::testing::ScopedTrace>(__FILE__, __LINE__, "step " + name);
  }
  // A point within a step, with the time since the step began.
  void mark(const std::string& what) {
    std::printf("  %s: %.1f s\n", what.c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart).count());
    std::fflush(stdout);
  }

  void start(const std::vector<std::string>& args) {
    env.extra["MIRSEL_WIDGETS"] = report();
    env.extra["MIRSEL_FRAME_LOG"] = frameLog();
    std::error_code ec;
    std::filesystem::remove(report(), ec);
    program = std::make_unique<apptest::RunningProgram>(apptest::kProgram, args, env, dir.str("err.txt"), home());
    window = apptest::firstMirselWindow(server.display);
    // A window tall enough for the longest form, so that no panel needs scrolling.
    if (!window.empty()) xdotool({"windowsize", "--sync", window, "1500", "1400"});
    if (!window.empty()) std::tie(windowWidth, windowHeight) = apptest::windowSize(server.display, window);
  }

  std::vector<Widget> widgets() const { return testsupport::readWidgetReport<Box>(report()); }
  // The widget of the label in the context ("" for any; the last of several, which for a form's
  // row is the field after its caption).
  std::optional<Widget> find(const std::string& label, const std::string& context = "", bool prefix = false) const {
    std::optional<Widget> found;
    for (const Widget& w : widgets())
      if ((context.empty() || w.context == context) && (prefix ? w.label.rfind(label, 0) == 0 : w.label == label))
        found = w;
    return found;
  }
  std::optional<Widget> waitForWidget(const std::string& label, const std::string& context = "", bool prefix = false,
                                      double seconds = 60) {
    std::optional<Widget> found;
    apptest::waitFor([&] { return (found = find(label, context, prefix)).has_value() || !running(); }, seconds,
                     std::chrono::milliseconds(100));
    return found;
  }
  std::string reportText() const {
    std::string text;
    for (const Widget& w : widgets()) text += w.context + " | " + w.label + "\n";
    return text;
  }

  int xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> cmd = {"env", "DISPLAY=" + server.display, "xdotool"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return runTool(cmd);
  }
  static void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  bool pointTo(int x, int y) {
    const bool ok = xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)}) == 0;
    pause(120);
    return ok;
  }
  // Each act (a click, keys, typed text) is waited on until a frame begun after it has been drawn:
  // in one slow frame a click on a field and the keys typed next would arrive together, before the
  // click gave the field the focus, and the keys would go to the work as shortcuts. (Input always
  // draws frames, so the wait ends at once on a quiet machine.)
  bool act(const std::vector<std::string>& args, int ms) {
    const long before = lastFrame().number;
    const bool ok = xdotool(args) == 0;
    pause(ms);
    afterAFrame(before);
    return ok;
  }
  bool clickAt(int x, int y) { return pointTo(x, y) && act({"click", "1"}, 250); }
  bool clickWidget(const Widget& w) { return clickAt(int(w.rect.x + w.rect.w / 2), int(w.rect.y + w.rect.h / 2)); }
  // Waits until the program has drawn a frame whose report differs from the text given (a scroll,
  // an opened list); false when none came within the seconds.
  bool reportChangedFrom(const std::string& before, double seconds = 5) {
    return apptest::waitFor([&] { return testsupport::readFile(report()) != before || !running(); }, seconds,
                            std::chrono::milliseconds(50));
  }
  // The program's frame log: a line a presented frame, "frame N start S end E ...".
  std::string frameLog() const { return dir.str("frames.log"); }
  struct FrameSeen {
    long number = -1;
    double seconds = 0;  // how long it took
  };
  FrameSeen lastFrame() const {
    const std::string text = testsupport::readFile(frameLog());
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const size_t begin = text.rfind('\n', end);
    FrameSeen f;
    double start = 0, finish = 0;
    if (std::sscanf(text.c_str() + (begin == std::string::npos ? 0 : begin + 1),
                    "frame %ld start %lf end %lf", &f.number, &start, &finish) != 3)
      return {};
    f.seconds = finish - start;
    return f;
  }
  // On a loaded machine a frame can take seconds, where a quiet one takes a few hundredths: every
  // wait for what the program shows is stretched by its last frame's time.
  double slack(double frames) const { return frames * lastFrame().seconds; }
  // Waits until a whole frame begun after the frame numbered was drawn (or the program, idle, drew
  // none for a while), or until done() holds; gives done()'s last answer.
  bool afterAFrame(
      long seen, const std::function<bool()>& done = [] { return false; }) {
    bool met = false;
    apptest::waitFor([&] { return (met = done()) || lastFrame().number >= seen + 2 || !running(); },
                     0.2 + slack(3), std::chrono::milliseconds(50));
    return met;
  }
  // True when the report came to differ from the text given; false when it held over a frame.
  bool reportMovesFrom(const std::string& before) {
    return afterAFrame(lastFrame().number, [&] { return testsupport::readFile(report()) != before; });
  }
  // Clicks the widget once it is drawn and wholly above the status bar, scrolling its panel down
  // with the wheel until it is. (The toolbar stands above every panel: a widget near the window's
  // top is clicked where it is, without wheel steps that would zoom the view under the pointer.)
  // A panel that has just opened or scrolled may still be settling: the place is taken once a
  // later frame agrees on it, or a whole later frame left the report as it was (the program draws
  // nothing while nothing changes).
  bool click(const std::string& label, const std::string& context = "") {
    std::optional<Widget> w = waitForWidget(label, context, false, 30);
    if (!w) return false;
    // Above the status bar, or (on the welcome page, which has none) inside the window.
    const std::optional<Widget> status = find("Mode: ", "status", true);
    const double bottom = status ? status->rect.y - 4 : windowHeight - 4;
    for (int i = 0; i < 10 && w && w->rect.y + w->rect.h > bottom; ++i) {
      pointTo(int(w->rect.x + w->rect.w / 2), int(bottom - 150));
      const std::string before = testsupport::readFile(report());
      xdotool({"click", "5"});
      // A wheel step that moved nothing will not move it the next time either.
      if (!reportChangedFrom(before, 2 + slack(3))) break;
      w = find(label, context);
    }
    for (int i = 0; i < 30 && w; ++i) {
      if (!reportMovesFrom(testsupport::readFile(report()))) break;
      const std::optional<Widget> again = find(label, context);
      if (again && again->rect.x == w->rect.x && again->rect.y == w->rect.y) break;
      w = again;
    }
    return w && clickWidget(*w);
  }
  size_t countOf(const std::string& label, const std::string& context) const {
    const std::vector<Widget> all = widgets();
    return size_t(std::count_if(all.begin(), all.end(),
                                [&](const Widget& w) { return w.context == context && w.label == label; }));
  }
  // Opens the list of the combo and picks the entry, found by typing into the list's search (when
  // given) and clicking its row. A list that did not open is asked for again. A click on the row
  // that the program missed leaves the list open, where the next click elsewhere would pick
  // whatever row lies under it: the list counts as closed once its other rows (the widgets as wide
  // as the entry's, straight above or below it) have gone, or, when the entry is its only row, the
  // entry's; the row is clicked again until it has.
  bool pick(const std::string& combo, const std::string& context, const std::string& entry,
            const std::string& search = "") {
    const size_t shut = countOf(entry, context);
    std::vector<std::string> rows;  // the open list's other rows
    const auto closed = [&] {
      if (!running()) return true;
      if (rows.empty()) return countOf(entry, context) <= shut;
      for (const Widget& w : widgets())
        if (w.context == context && std::find(rows.begin(), rows.end(), w.label) != rows.end()) return false;
      return true;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt == 0 || closed()) {
        const std::vector<Widget> before = widgets();
        if (!click(combo, context)) return false;
        // Keys typed before the list is open would go to the work as shortcuts: the search is
        // typed once the list's rows (new widgets of one size, one above the other) are drawn.
        const auto opened = [&] {
          std::vector<Widget> fresh;
          for (const Widget& w : widgets())
            if (w.context == context && std::none_of(before.begin(), before.end(),
                                                     [&](const Widget& b) { return b.label == w.label; }))
              fresh.push_back(w);
          for (size_t i = 0; i < fresh.size(); ++i)
            for (size_t j = i + 1; j < fresh.size(); ++j)
              if (fresh[i].rect.x == fresh[j].rect.x && fresh[i].rect.w == fresh[j].rect.w &&
                  fresh[i].rect.h == fresh[j].rect.h)
                return true;
          return !running();
        };
        // A list that did not open is asked for again by a click: an Escape here would close the
        // form the combo stands in.
        if (!apptest::waitFor(opened, 10 + slack(3)) && !afterAFrame(lastFrame().number, opened)) {
          std::printf("  pick: the list of %s did not open (attempt %d)\n", combo.c_str(), attempt + 1);
          continue;
        }
        if (!search.empty() && !type(search)) return false;
        if (!apptest::waitFor([&] { return countOf(entry, context) > shut || !running(); }, 10 + slack(3))) {
          std::printf("  pick: %s did not show in the list of %s (attempt %d)\n", entry.c_str(),
                      combo.c_str(), attempt + 1);
          xdotool({"key", "Escape"});
          pause(300);
          continue;
        }
        // The rows move while the typed search narrows the list, a frame per key: the entry is
        // clicked once every row shown (the widgets as wide as the entry's) matches the search.
        if (!search.empty())
          apptest::waitFor(
              [&] {
                const std::optional<Widget> row = find(entry, context);
                if (!row) return !running();
                for (const Widget& w : widgets())
                  if (w.context == context && w.rect.x == row->rect.x && w.rect.w == row->rect.w &&
                      w.rect.h == row->rect.h && w.label.find(search) == std::string::npos)
                    return false;
                return true;
              },
              10 + slack(3));
        rows.clear();
        const std::optional<Widget> row = find(entry, context);
        for (const Widget& w : widgets())
          if (row && w.context == context && w.label != entry && w.rect.x == row->rect.x &&
              w.rect.w == row->rect.w && w.rect.h == row->rect.h &&
              std::none_of(before.begin(), before.end(), [&](const Widget& b) { return b.label == w.label; }))
            rows.push_back(w.label);
      }
      if (!click(entry, context)) {
        std::printf("  pick: no %s to click in the list of %s\n", entry.c_str(), combo.c_str());
        return false;
      }
      if (apptest::waitFor(closed, 5 + slack(3))) return running();
      std::printf("  pick: the list of %s stayed open after a click on %s\n", combo.c_str(), entry.c_str());
    }
    return false;
  }
  // Keys go to the window under the pointer (there is no window manager): the pointer rests on the
  // status bar, where it hovers nothing.
  bool keys(const std::string& combo) {
    return pointTo(windowWidth * 6 / 10, windowHeight - 8) && act({"key", combo}, 250);
  }
  bool type(const std::string& text) { return act({"type", "--delay", "25", text}, 150); }
  // Types the value into the field of the form row, as a user does: a click, everything selected,
  // the value, then Tab to the next field.
  bool fill(const std::string& label, const std::string& context, const std::string& value) {
    return click(label, context) && xdotool({"key", "ctrl+a"}) == 0 && type(value) && xdotool({"key", "Tab"}) == 0;
  }
  std::string status() {
    const std::optional<Widget> w = find("Mode: ", "status", true);
    return w ? w->label : "";
  }
  bool statusHas(const std::string& text, double seconds = 30) {
    return apptest::waitFor(
        [&] {
          for (const Widget& w : widgets())
            if (w.context == "status" && w.label.find(text) != std::string::npos) return true;
          return !running();
        },
        seconds, std::chrono::milliseconds(100)) &&
           running();
  }
  // The window is read at once and made into a PNG in the background (a conversion takes about a
  // second, which the journey need not wait for); the conversions are waited for at the end.
  struct Conversion {
    pid_t pid;
    std::string png, step;
  };
  std::vector<Conversion> conversions;
  void screenshot(const std::string& name) {
    const std::string png = testsupport::scratchFolder() + "/journey-" + name + ".png";
    const std::string xwd = dir.str("shot-" + std::to_string(conversions.size()) + ".xwd");
    EXPECT_TRUE(apptest::dumpWindow(server.display, window, xwd)) << step;
    std::vector<std::string> args = {"convert", xwd, png};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawnp(&pid, "convert", nullptr, nullptr, argv.data(), environ), 0) << step;
    if (pid > 0) conversions.push_back({pid, png, step});
  }
  void finishScreenshots() {
    for (const Conversion& c : conversions) {
      int st = 0;
      EXPECT_TRUE(::waitpid(c.pid, &st, 0) == c.pid && WIFEXITED(st) && WEXITSTATUS(st) == 0)
          << c.png << " [step: " << c.step << "]";
    }
    conversions.clear();
  }

  // The job's point under the pointer as the status bar gives it, with the pointer at the window's
  // pixel. The 3D view reads the point from the depth of the frame before, so the reading is taken
  // once it has changed from the one before the move and then holds.
  std::optional<std::pair<double, double>> pointerAt(int x, int y) {
    const std::optional<Widget> before = find("X: ", "status", true);
    pointTo(x, y);
    apptest::waitFor(
        [&] {
          const std::optional<Widget> p = find("X: ", "status", true);
          return p && (!before || p->label != before->label);
        },
        3 + slack(3));
    std::optional<std::pair<double, double>> seen;
    apptest::waitFor(
        [&] {
          const long frame = lastFrame().number;
          pause(300);
          afterAFrame(frame);
          const std::optional<Widget> p = find("X: ", "status", true);
          const std::optional<std::pair<double, double>> now = p ? pointerMm(p->label) : std::nullopt;
          const bool steady = now && seen && *now == *seen;
          seen = now;
          return steady;
        },
        10 + slack(6));
    return seen;
  }
  // Learns where the job's points stand in the view (the 2D view, or the 3D view from above) from
  // the status bar's pointer position.
  bool learnView() {
    const auto [w, h] = apptest::windowSize(server.display, window);
    const int ax = w * 35 / 100, ay = h * 40 / 100, bx = w * 60 / 100, by = h * 65 / 100;
    const std::optional<std::pair<double, double>> a = pointerAt(ax, ay);
    mark("first point");
    const std::optional<std::pair<double, double>> b = pointerAt(bx, by);
    if (!a || !b || b->first == a->first) return false;
    view = {double(ax), double(ay), a->first, a->second, (bx - ax) / (b->first - a->first)};
    return std::abs(view.scale - (by - ay) / (a->second - b->second)) < 0.05 * view.scale;
  }
  struct Rgb {
    double r = 0, g = 0, b = 0;
    double distance(const Rgb& o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
    std::string text() const { return at(r) + "," + at(g) + "," + at(b); }
  };
  // The mean colour of a small patch of the window around the point of the job.
  Rgb meanColour(double x, double y) {
    const auto [px, py] = view.toPixels(x, y);
    std::vector<std::pair<int, int>> points;
    for (int dy = -6; dy <= 6; dy += 3)
      for (int dx = -6; dx <= 6; dx += 3) points.emplace_back(px + dx, py + dy);
    Rgb mean;
    const std::vector<std::string> seen = apptest::windowPixels(server.display, window, points, dir.str("pixels.xwd"));
    for (const std::string& rgb : seen) {
      int r = 0, g = 0, b = 0;
      if (std::sscanf(rgb.c_str(), "%d,%d,%d", &r, &g, &b) != 3) continue;
      mean.r += r / double(seen.size());
      mean.g += g / double(seen.size());
      mean.b += b / double(seen.size());
    }
    return mean;
  }
  // The depth the status bar gives with the pointer over the point of the job in the 3D view; NaN
  // when it gives none.
  double depthAt(double x, double y) {
    const auto [px, py] = view.toPixels(x, y);
    pointerAt(px, py);
    const std::optional<Widget> p = find("X: ", "status", true);
    std::smatch m;
    if (!p || !std::regex_search(p->label, m, std::regex(R"(Z: (-?[0-9.]+) mm)"))) return std::nan("");
    return std::stod(m[1]);
  }
  bool clickMm(double x, double y) {
    const auto [px, py] = view.toPixels(x, y);
    return clickAt(px, py);
  }
  // The machine the program knows, "My machine", is on the serial port.
  bool useMachineOn(const std::string& port) {
    return testsupport::writeFile(env.configFolder() + "/machines.json",
                                  R"([{"name": "My machine", "conn": 0, "port": ")" + port + R"(", "baud": 115200}])");
  }

  // The preview run to the end, the stock seen from above: inside the rectangle the pocket's floor
  // shows in the pocket's colour, 6 mm under the top, where before the stock's top was; a place that
  // no toolpath reaches keeps its look.
  void previewToTheEnd() {
    ASSERT_TRUE(click("Preview toolpaths") && waitForWidget("Preview All", "preview")) << reportText() << why();
    mark("preview open");
    ASSERT_TRUE(click("Top view") && click("Zoom extents"));
    mark("from above");
    reportChangedFrom(testsupport::readFile(report()), 1);
    ASSERT_TRUE(learnView()) << status() << reportText() << why();
    mark("view learnt");
    screenshot("5-before");
    const Rgb pocketBefore = meanColour(70, 60), stockBefore = meanColour(150, 100);
    // Bare wood cut flat looks as the top does from above: the cuts are coloured by toolpath.
    ASSERT_TRUE(tick("Colour cuts by toolpath in the preview (off: bare material)", "preview"))
        << reportText() << why();
    ASSERT_TRUE(click("Preview All", "preview"));
    ASSERT_TRUE(statusHas("Simulating", 30)) << reportText() << why();
    mark("simulating");
    ASSERT_TRUE(apptest::waitFor([&] { return !statusHas("Simulating", 0.1) || !running(); }, 300,
                                 std::chrono::milliseconds(200)));
    mark("simulated");
    reportChangedFrom(testsupport::readFile(report()), 1);
    screenshot("5-preview");
    const Rgb pocketAfter = meanColour(70, 60), stockAfter = meanColour(150, 100);
    // The pocket's floor took its toolpath's colour; the stock beside it kept its look.
    EXPECT_GT(pocketAfter.distance(pocketBefore), 120) << pocketBefore.text() << " -> " << pocketAfter.text() << why();
    EXPECT_GT(pocketAfter.distance(stockAfter), 120) << pocketAfter.text() << " " << stockAfter.text() << why();
    EXPECT_LT(stockAfter.distance(stockBefore), 15) << stockBefore.text() << " -> " << stockAfter.text() << why();
    // And the point under the pointer lies on the floor, 6 mm down, and on the top beside it.
    EXPECT_NEAR(depthAt(70, 60), -6, 0.1) << status() << why();
    EXPECT_NEAR(depthAt(150, 100), 0, 0.1) << status() << why();
  }

  // The Machine tab: connected through the pty named in the machine profile, the work zero set where the
  // machine stands, and the job built from the toolpaths run in the controller's check mode (every
  // line through Grbl's own parser, nothing moved: the simulator runs slower than the clock, and the
  // job is minutes long) to Done, resumed at its tool change. The controller was sent each line of
  // the saved program once, in order.
  void runJobOnGrbl(GrblOnPty& grbl, const std::string& gcode) {
    ASSERT_TRUE(click("Machine panel: connect to a machine")) << reportText() << why();
    ASSERT_TRUE(click("Connect")) << reportText() << why();
    ASSERT_TRUE(waitForWidget("Disconnect", "", false, 60)) << reportText() << why();
    // The panel grows with the connected controller's state: the button is taken once the
    // controller's first report (its state) shows.
    ASSERT_TRUE(waitForWidget("Idle", "machine", false, 60)) << reportText() << why();
    mark("connected");
    // Zero all stays greyed until the controller can take the move; a click before that is given
    // again until the controller was sent the work zero.
    const auto zeroSent = [&] {
      const std::vector<std::string> sent = grbl.lines();
      return std::find(sent.begin(), sent.end(), "G10 L20 P0 X0 Y0 Z0") != sent.end();
    };
    for (int attempt = 0; attempt < 3 && !zeroSent(); ++attempt) {
      ASSERT_TRUE(click("Zero all")) << reportText() << why();
      apptest::waitFor(zeroSent, 5);
    }
    ASSERT_TRUE(click("Run tab")) << reportText() << why();
    ASSERT_TRUE(click("Toolpaths", "machine")) << reportText() << why();
    ASSERT_TRUE(pick("Post", "machine", "Grbl (mm) (*.gcode)")) << reportText() << why();
    // A click just after the post's list closed may go to the closing list: the build is asked for
    // again until the job's summary shows.
    for (int attempt = 0; attempt < 3 && !find("  X ", "machine", true); ++attempt) {
      ASSERT_TRUE(click("Build job from toolpaths", "machine")) << reportText() << why();
      waitForWidget("  X ", "machine", true, 20);
    }
    ASSERT_TRUE(find("  X ", "machine", true)) << reportText() << why();
    mark("job built");
    ASSERT_TRUE(click("Check mode: run without moving ($C)", "machine")) << reportText() << why();
    // The box shows what the controller reports: the state says Check once it switched.
    ASSERT_TRUE(waitForWidget("Check", "machine", false, 30)) << reportText() << why();
    screenshot("8-job");
    ASSERT_TRUE(click("Start", "machine")) << reportText() << why();
    // The simulator's travel is its default box, which the work zero set where it stands leaves:
    // the program asks before it starts a job that goes outside.
    apptest::waitFor(
        [&] { return find("Start anyway") || find("Tool change: load", "machine", true) || !running(); }, 10);
    if (find("Start anyway")) {
      ASSERT_TRUE(click("Start anyway"));
    }
    mark("started");
    // The manual tool change stops the job until the operator carries on.
    ASSERT_TRUE(waitForWidget("Tool change: load", "machine", true, 120)) << reportText() << why();
    mark("at the tool change");
    screenshot("8-paused");
    ASSERT_TRUE(click("Resume", "machine")) << reportText() << why();
    ASSERT_TRUE(apptest::waitFor(
        [&] {
          for (const Widget& w : widgets())
            if (w.context == "machine" && w.label.find(" lines  (100%)") != std::string::npos) return true;
          return !running();
        },
        300, std::chrono::milliseconds(200)))
        << reportText() << why();
    ASSERT_TRUE(running()) << why();
    mark("done");
    screenshot("8-done");
    // What was sent from the check mode's switch on: the job's lines, and the link's own queries.
    std::vector<std::string> sent = grbl.lines();
    const auto checkMode = std::find(sent.rbegin(), sent.rend(), "$C");
    ASSERT_NE(checkMode, sent.rend()) << why();
    std::string before;
    for (auto it = sent.begin(); it != checkMode.base(); ++it) before += *it + "\n";
    EXPECT_TRUE(std::regex_search(before, std::regex("^G10 L20 P0 X0 Y0 Z0$", std::regex::multiline)))
        << "the work zero was not set:\n" << before << why();
    std::vector<std::string> job;
    for (auto it = checkMode.base(); it != sent.end(); ++it)
      if (!it->starts_with("$") && !parsedForm(*it).empty()) job.push_back(parsedForm(*it));
    const std::vector<std::string> want = linesToSend(testsupport::readFile(gcode));
    size_t same = 0;
    while (same < job.size() && same < want.size() && job[same] == want[same]) ++same;
    EXPECT_EQ(job.size(), want.size()) << why();
    EXPECT_EQ(same, want.size()) << "line " << same + 1 << " of the program: sent '"
                                 << (same < job.size() ? job[same] : "") << "', the program has '"
                                 << (same < want.size() ? want[same] : "") << "'" << why();
  }

  // Quit with the machine still connected: the program ends cleanly, closing the port (socat, left
  // with no one on the other side, ends too), and leaves no process of its own behind.
  void quitConnected(GrblOnPty& grbl) {
    const pid_t pid = program->pid;
    const std::vector<pid_t> children = apptest::childrenOf(pid);
    ASSERT_EQ(apptest::sendDeleteWindow(server.display, window), 0);
    ASSERT_EQ(program->wait(60), 0) << why();
    EXPECT_EQ(apptest::processState(pid), "") << why();
    for (const pid_t child : children) EXPECT_EQ(apptest::processState(child), "") << child << why();
    EXPECT_TRUE(apptest::waitFor([&] { return !grbl.alive(); }, 20)) << "the port was left open" << why();
  }

  // Calculates the form's toolpath: done once the toolpath's row (its name and tool) is listed and
  // the 3D view shows it, with the status bar's word on it. (The word of the toolpath before stays
  // in the status bar until then: alone it would not say this one is done.)
  bool calculate(const std::string& form, const std::string& row) {
    if (!click("Calculate", form)) return false;
    return apptest::waitFor([&] { return (find(row) && find("3D view", "view")) || !running(); }, 180) &&
           statusHas("Calculated 1 toolpath(s)", 10);
  }

  // Ticks the box of the label, seen ticked when its square (at the start of the label's row) shows
  // the accent blue; a click the program missed is given again.
  bool tick(const std::string& label, const std::string& context) {
    const auto ticked = [&] {
      const std::optional<Widget> w = find(label, context);
      if (!w) return false;
      std::vector<std::pair<int, int>> points;
      for (int dy = 6; dy <= 14; dy += 4)
        for (int dx = 3; dx <= 13; dx += 5) points.emplace_back(int(w->rect.x) + dx, int(w->rect.y) + dy);
      const std::vector<std::string> seen =
          apptest::windowPixels(server.display, window, points, dir.str("tick.xwd"));
      for (const std::string& rgb : seen) {
        int r = 0, g = 0, b = 0;
        if (std::sscanf(rgb.c_str(), "%d,%d,%d", &r, &g, &b) == 3 && b > 170 && r < 120 && b - r > 90)
          return true;
      }
      return false;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (ticked()) return true;
      if (!click(label, context)) return false;
      if (apptest::waitFor([&] { return ticked() || !running(); }, 5, std::chrono::milliseconds(200)))
        return running();
    }
    return false;
  }

  // Shows the view by its toolbar button, once the view area says it shows it; a click that the
  // program took while it was busy elsewhere is given again.
  bool showView(const std::string& button, const std::string& view) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!click(button)) return false;
      if (apptest::waitFor([&] { return find(view, "view").has_value() || !running(); }, 5)) return running();
    }
    return false;
  }

  // Moves the selection so that its centre stands at the point (the Move form's absolute place).
  bool moveSelectionTo(double x, double y) {
    return click("Move", "drawing") && click("Absolute", "drawing") && fill("X", "drawing", at(x)) &&
           fill("Y", "drawing", at(y)) && click("anchor#0", "drawing") && click("Apply", "drawing") &&
           click("Close", "drawing");
  }
};

TEST_F(FirstJob, FromABlankWindowToGrbl) {
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  std::string drawnSizes;
  std::string textSize;  // the text's size as the status bar gives it, "62.8 mm x 20.75 mm"
  double textWidth = 0;
  ASSERT_EQ(runTool({"/usr/bin/python3", "-c", kMakeDrawings, home() + "/badge.svg", home() + "/plate.dxf"},
                    drawnSizes),
            0)
      << drawnSizes;

  begin("1 first start: agreement, New, Job Setup");
  start({});
  ASSERT_FALSE(window.empty()) << why();
  {
    // The agreement asks once the splash has gone; its I agree opens at the end of the text.
    const std::optional<Widget> agree = waitForWidget("I agree", "", false, 120);
    ASSERT_TRUE(agree) << reportText() << why();
    mark("agreement shown");
    screenshot("1-agreement");
    const std::optional<Widget> notice = find("Scroll to the end of the agreement to agree.");
    ASSERT_TRUE(notice) << reportText() << why();
    pointTo(int(notice->rect.x + notice->rect.w / 2), int(notice->rect.y - 150));
    for (int i = 0; i < 12 && find("Scroll to the end of the agreement to agree."); ++i) {
      xdotool({"click", "--repeat", "5", "--delay", "30", "5"});
      pause(100);
    }
    ASSERT_TRUE(clickWidget(*agree));
    ASSERT_TRUE(apptest::waitFor([&] { return !find("I agree"); }, 30)) << reportText() << why();
    // The software renderer's notice comes once, after the agreement.
    if (waitForWidget("OK", "", false, 10)) {
      ASSERT_TRUE(click("OK"));
    }
    mark("agreed");
    ASSERT_TRUE(click("New Job...", "welcome")) << reportText() << why();
    ASSERT_TRUE(waitForWidget("Width (X)", "job")) << reportText() << why();
    ASSERT_TRUE(fill("Width (X)", "job", "300") && fill("Height (Y)", "job", "200") &&
                fill("Thickness (Z)", "job", "18"));
    ASSERT_TRUE(click("Bottom Left", "job") && click("Material Surface", "job"));
    screenshot("1-job-setup");
    ASSERT_TRUE(click("OK", "job"));
    ASSERT_TRUE(statusHas("Job: 300 x 200 x 18")) << status() << why();
  }

  begin("2 drawing: rectangle, circle and text typed into their forms");
  {
    ASSERT_TRUE(click("Rectangle", "drawing")) << reportText() << why();
    ASSERT_TRUE(fill("Width", "drawing", "100") && fill("Height", "drawing", "60") && fill("X", "drawing", "70") &&
                fill("Y", "drawing", "60") && click("Create", "drawing"));
    ASSERT_TRUE(statusHas("Selected: 100 mm x 60 mm")) << status() << why();
    ASSERT_TRUE(click("Close", "drawing"));
    ASSERT_TRUE(click("Circle", "drawing"));
    ASSERT_TRUE(fill("Diameter", "drawing", "40") && fill("X", "drawing", "200") && fill("Y", "drawing", "60") &&
                click("Create", "drawing"));
    ASSERT_TRUE(statusHas("Selected: 40 mm x 40 mm")) << status() << why();
    ASSERT_TRUE(click("Close", "drawing"));
    ASSERT_TRUE(click("Text", "drawing"));
    // The font is picked by its name in the font list's search.
    ASSERT_TRUE(pick("fontcombo", "drawing", "DejaVu Serif", "DejaVu")) << reportText() << why();
    ASSERT_TRUE(click("Text box", "drawing") && type("CNC") && fill("Height", "drawing", "20") &&
                click("Create", "drawing"));
    ASSERT_TRUE(statusHas("x 20.")) << status() << why();
    ASSERT_TRUE(click("Done", "drawing"));
    ASSERT_TRUE(moveSelectionTo(150, 150));
    ASSERT_TRUE(statusHas("Selected: 62.8 mm x 20.")) << status() << why();
    std::smatch m;
    const std::string selected = status();
    ASSERT_TRUE(std::regex_search(selected, m, std::regex(R"(Selected: (([0-9.]+) mm x [0-9.]+ mm))"))) << selected;
    textSize = m[1];
    textWidth = std::stod(m[2]);
    screenshot("2-drawn");
  }

  begin("3 import: an SVG and a DXF through the file chooser");
  {
    std::istringstream sizes(drawnSizes);
    std::string svgSize, dxfSize;
    std::getline(sizes, svgSize);
    std::getline(sizes, dxfSize);
    struct Import {
      std::string file, size;
      double x, y;  // where the drawing is put out of the way of the shapes
    };
    for (const Import& im : {Import{"badge.svg", svgSize, 60, 160}, Import{"plate.dxf", dxfSize, 250, 160}}) {
      ASSERT_TRUE(keys("ctrl+i"));
      ASSERT_TRUE(waitForWidget("filename")) << reportText() << why();
      ASSERT_TRUE(click("filename") && xdotool({"key", "ctrl+a"}) == 0 && type(im.file));
      screenshot("3-chooser");
      ASSERT_TRUE(xdotool({"key", "Return"}) == 0);
      ASSERT_TRUE(statusHas("Imported 1 vectors from " + im.file)) << reportText() << why();
      ASSERT_TRUE(statusHas("Selected: " + im.size)) << im.file << ": " << status() << why();
      ASSERT_TRUE(moveSelectionTo(im.x, im.y));
    }
    screenshot("3-imported");
  }

  begin("4 toolpaths: pocket, profile and V-carve calculated");
  {
    ASSERT_TRUE(keys("Escape"));
    ASSERT_TRUE(learnView()) << reportText() << why();
    // The rectangle, picked by its left edge.
    ASSERT_TRUE(keys("Escape") && clickMm(20, 60));
    ASSERT_TRUE(statusHas("Selected: 100 mm x 60 mm")) << status() << why();
    ASSERT_TRUE(click("Pocket", "toolpaths"));
    ASSERT_TRUE(waitForWidget("Cut depth", "pocket")) << reportText() << why();
    ASSERT_TRUE(fill("Cut depth", "pocket", "6"));
    ASSERT_TRUE(pick("Tool", "pocket", "End Mill 6mm", "End Mill")) << reportText() << why();
    screenshot("4-pocket-form");
    mark("pocket form");
    ASSERT_TRUE(calculate("pocket", "Pocket 1  (End Mill 6mm)")) << reportText() << why();
    mark("pocket");
    screenshot("4-pocket");

    // The circle, picked by its left edge: outside, through the whole board, held by tabs.
    ASSERT_TRUE(showView("2D view (F2)", "2D view") && keys("Escape") && clickMm(180, 60));
    ASSERT_TRUE(statusHas("Selected: 40 mm x 40 mm")) << status() << why();
    mark("circle selected");
    ASSERT_TRUE(click("Profile", "toolpaths"));
    ASSERT_TRUE(waitForWidget("Cut depth", "profile")) << reportText() << why();
    ASSERT_TRUE(fill("Cut depth", "profile", "18"));
    mark("profile form");
    ASSERT_TRUE(pick("Tool", "profile", "End Mill 6mm", "End Mill")) << reportText() << why();
    mark("profile tool");
    ASSERT_TRUE(click("Outside / Right", "profile") && click("Add tabs to toolpath", "profile"));
    ASSERT_TRUE(waitForWidget("Tab length", "profile")) << reportText() << why();
    screenshot("4-profile-form");
    mark("tabs");
    ASSERT_TRUE(calculate("profile", "Profile 2  (End Mill 6mm)")) << reportText() << why();
    mark("profile");

    // The text, picked by the outer stroke of its first letter.
    ASSERT_TRUE(showView("2D view (F2)", "2D view") && keys("Escape") &&
                clickMm(150 - textWidth / 2 + 0.3, 150));
    ASSERT_TRUE(statusHas("Selected: " + textSize)) << status() << why();
    ASSERT_TRUE(click("V-Carve", "toolpaths"));
    ASSERT_TRUE(waitForWidget("V-Bit", "vcarve")) << reportText() << why();
    ASSERT_TRUE(pick("V-Bit", "vcarve", "V-Bit 60deg 12.7mm", "V-Bit")) << reportText() << why();
    screenshot("4-vcarve-form");
    mark("v-carve form");
    ASSERT_TRUE(calculate("vcarve", "V-Carve 3  (V-Bit 60deg 12.7mm)")) << reportText() << why();
    mark("v-carve");
    // Toolpaths are numbered in the order they were made, whatever their kind.
    for (const std::string name : {"Pocket 1  (End Mill 6mm)", "Profile 2  (End Mill 6mm)", "V-Carve 3  (V-Bit 60deg 12.7mm)"})
      EXPECT_TRUE(waitForWidget(name, "preview", false, 20)) << name << reportText() << why();
    screenshot("4-toolpaths");
  }

  begin("5 preview: the simulation run to the end");
  previewToTheEnd();
  if (HasFatalFailure()) return;

  begin("6 save toolpaths: the Grbl post's G-code");
  const std::string gcode = home() + "/first.gcode";
  {
    for (int attempt = 0; attempt < 3 && !find("Save Toolpaths", "save-toolpaths"); ++attempt) {
      ASSERT_TRUE(click("Save toolpaths"));
      waitForWidget("Save Toolpaths", "save-toolpaths", false, 10);
    }
    ASSERT_TRUE(find("Save Toolpaths", "save-toolpaths")) << reportText() << why();
    ASSERT_TRUE(pick("Post", "save-toolpaths", "Grbl (mm) (*.gcode)")) << reportText() << why();
    ASSERT_TRUE(click("All", "save-toolpaths"));
    ASSERT_TRUE(waitForWidget("3 toolpath(s) will be written", "save-toolpaths", false, 10)) << reportText() << why();
    screenshot("6-save-toolpaths");
    mark("post picked");
    ASSERT_TRUE(click("Save...", "save-toolpaths"));
    ASSERT_TRUE(click("filename") && xdotool({"key", "ctrl+a"}) == 0 && type("first.gcode") &&
                xdotool({"key", "Return"}) == 0);
    ASSERT_TRUE(apptest::waitFor([&] { return std::filesystem::exists(gcode); }, 60)) << reportText() << why();
    // Written whole once its size holds.
    for (std::string seen; testsupport::readFile(gcode) != seen;) {
      seen = testsupport::readFile(gcode);
      pause(200);
    }
    mark("saved");
    // Grbl's own parser takes every line. The manual tool change's M0 waits for the operator, which
    // the validator (having no cycle start button) would wait for for ever: those lines are checked
    // to stand where the tool changes and left out of the file the validator reads.
    const std::string program = testsupport::readFile(gcode);
    std::string validated;
    int pauses = 0;
    {
      std::istringstream lines(program);
      std::string previous;
      for (std::string line; std::getline(lines, line); previous = line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // the post ends lines with CR LF
        if (line == "M0") {
          ++pauses;
          EXPECT_NE(previous.find("(Change tool to T8"), std::string::npos) << previous << why();
          continue;
        }
        validated += line + "\n";
      }
    }
    EXPECT_EQ(pauses, 1) << why();
    ASSERT_TRUE(testsupport::writeFile(dir.str("validated.gcode"), validated));
    std::string out;
    // The validator keeps its settings in the folder it runs in: the scratch folder.
    EXPECT_EQ(runTool({"env", "-C", dir.str(), "timeout", "120", std::string(MIRSEL_GRBL_OUT) + "/grbl-validate",
                       dir.str("validated.gcode")},
                      out),
              0)
        << out << why();
    mark("validated");
    // Where the tool cuts, read from the program: absolute feed moves in millimetres (the rapid
    // moves start and end at the home position).
    std::ifstream in(gcode);
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    double pos[3] = {0, 0, 0};
    bool absolute = true, metric = true;
    int motion = 0;
    int lines = 0;
    const std::regex motionWord(R"(G0?([0-3])(?![0-9]))");
    const std::regex axisWord[3] = {std::regex(R"(X(-?[0-9.]+))"), std::regex(R"(Y(-?[0-9.]+))"),
                                    std::regex(R"(Z(-?[0-9.]+))")};
    for (std::string line; std::getline(in, line); ++lines) {
      line = parsedForm(line);
      if (line.find("G91") != std::string::npos) absolute = false;
      if (line.find("G20") != std::string::npos) metric = false;
      if (line.find("G53") != std::string::npos) continue;  // machine coordinates: the parking move
      std::smatch g;
      if (std::regex_search(line, g, motionWord)) motion = std::stoi(g[1]);
      bool moved = false;
      for (int a = 0; a < 3; ++a) {
        std::smatch m;
        if (std::regex_search(line, m, axisWord[a])) {
          pos[a] = std::stod(m[1]);
          moved = true;
        }
      }
      if (!moved || motion == 0) continue;
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], pos[a]);
        hi[a] = std::max(hi[a], pos[a]);
      }
    }
    EXPECT_TRUE(absolute && metric) << why();
    EXPECT_GT(lines, 100) << why();
    // The pocket's tool centre keeps 3 mm inside the rectangle's left and lower sides, the profile
    // 3 mm outside the circle's right side, and the V-carve stays inside the text; the profile goes
    // through the whole board.
    EXPECT_NEAR(lo[0], 23, 0.5) << why();
    EXPECT_NEAR(lo[1], 33, 0.5) << why();
    EXPECT_NEAR(hi[0], 223, 0.5) << why();
    EXPECT_GT(hi[1], 140) << why();
    EXPECT_LT(hi[1], 161) << why();
    EXPECT_NEAR(lo[2], -18, 0.01) << why();
    EXPECT_LE(hi[2], 20.001) << why();
  }

  begin("7 save the project, quit, and open it again from the command line");
  const std::string projectFile = home() + "/first.mirsel";
  GrblOnPty grbl(dir.str("grbl"));
  {
    ASSERT_TRUE(keys("ctrl+s"));
    ASSERT_TRUE(click("filename") && xdotool({"key", "ctrl+a"}) == 0 && type("first.mirsel") &&
                xdotool({"key", "Return"}) == 0);
    ASSERT_TRUE(apptest::waitFor([&] { return std::filesystem::exists(projectFile); }, 60)) << reportText() << why();
    pause(500);
    ASSERT_EQ(apptest::sendDeleteWindow(server.display, window), 0);
    ASSERT_EQ(program->wait(60), 0) << why();
    // The machine the program knows is on the simulator's port. Machine Setup is a window of its
    // own, whose fields the widget report does not name: the port is put in the machines file.
    ASSERT_TRUE(useMachineOn(grbl.tty));
    start({projectFile});
    ASSERT_FALSE(window.empty()) << why();
    ASSERT_TRUE(waitForWidget("Mode: ", "status", true, 120)) << reportText() << why();
    mark("restarted");
    ASSERT_TRUE(statusHas("Job: 300 x 200 x 18")) << status() << why();
    // The toolpath list names each one with its tool; one whose shapes changed since it was
    // calculated would say so after them.
    for (const std::string name : {"Pocket 1  (End Mill 6mm)", "Profile 2  (End Mill 6mm)",
                                   "V-Carve 3  (V-Bit 60deg 12.7mm)"}) {
      const std::optional<Widget> row = waitForWidget(name, "toolpaths", true, 30);
      ASSERT_TRUE(row) << name << reportText() << why();
      EXPECT_EQ(row->label, name) << why();
    }
    // The start-up splash covers the work for its five seconds and takes no input: the screenshot
    // and the next step wait until the menu bar's own colour shows through at its corner.
    ASSERT_TRUE(apptest::waitForColour(server.display, window, {0, 0}, "248,249,251", dir.str("bar.xwd")))
        << reportText() << why();
    screenshot("7-reopened");
  }

  begin("8 machine: the job run on Grbl's simulator");
  runJobOnGrbl(grbl, gcode);
  if (HasFatalFailure()) return;

  begin("9 quit with the machine connected");
  quitConnected(grbl);
  begin("");
}

}  // namespace
}  // namespace mirsel::journeys
