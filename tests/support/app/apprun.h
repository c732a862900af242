// The real program started as a user would start it: its own environment (temporary home and XDG
// folders, the display, OpenGL), standard error kept in a file, and the X tools that look at its
// windows.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "support/testsupport.h"

namespace mirsel::apptest {

namespace fs = std::filesystem;

#ifdef MIRSEL_PROGRAM
inline const std::string kProgram = MIRSEL_PROGRAM;
#endif

// The OpenGL renderer of the display, as glxinfo names it.
inline std::string glxRenderer(const std::string& display) {
  std::string out;
  testsupport::runTool({"glxinfo", "-B", "-display", display}, &out);
  std::smatch m;
  std::regex_search(out, m, std::regex("OpenGL renderer string: ([^\n]*)"));
  return m.empty() ? "" : std::string(m[1]);
}

// The state letter of /proc/PID/stat ("Z" for a zombie), empty once the process is gone.
inline std::string processState(pid_t pid) {
  const std::string stat = testsupport::readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? "" : stat.substr(close + 2, 1);
}

// The children of a process, from /proc.
inline std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> out;
  std::istringstream in(
      testsupport::readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t c; in >> c;) out.push_back(c);
  return out;
}

// The environment of one test: folders under a scratch folder, and the display.
struct ProgramEnv {
  std::string root;     // scratch folder holding home, config, cache, data
  std::string display;  // ":N"
  std::map<std::string, std::string> extra;

  std::string configFolder() const { return root + "/config/mirsel"; }
  std::vector<std::string> entries() const {
    std::map<std::string, std::string> env = {
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"DISPLAY", display},
        {"HOME", root + "/home"},
        {"XDG_CONFIG_HOME", root + "/config"},
        {"XDG_CACHE_HOME", root + "/cache"},
        {"XDG_DATA_HOME", root + "/data"},
        {"XDG_SESSION_TYPE", "x11"},
        {"MIRSEL_GRAPHICS", "gl"},
        // Started programs never ask the web service for updates unless a test clears this.
        {"MIRSEL_NO_UPDATE_CHECK", "1"},
        // The software renderer compiles every shader the program uses at each start unless it finds
        // it in its cache; one cache for all the started programs of the build tree spares the later
        // starts that work, which otherwise is a good part of a start's processor time. The program's
        // own cache stays in the test's folder.
        {"MESA_SHADER_CACHE_DIR", testsupport::scratchFolder() + "/mesa-shader-cache"},
    };
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LP_NUM_THREADS"})
      if (const char* v = std::getenv(keep)) env[keep] = v;
    for (const auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> out;
    for (const auto& [k, v] : env) out.push_back(k + "=" + v);
    return out;
  }
};

inline ProgramEnv makeEnv(const std::string& root, const std::string& display) {
  for (const char* sub : {"home", "config", "cache", "data"}) fs::create_directories(root + "/" + sub);
  return ProgramEnv{root, display, {}};
}

// Preferences that already hold the software renderer's notice and the accepted agreement, so that
// only the start-up splash comes before the work.
inline bool writeStartSettings(const ProgramEnv& env) {
  fs::create_directories(env.configFolder());
  return testsupport::writeFile(env.configFolder() + "/settings.json",
                                R"({"themeMode": 0, "eulaAccepted": "1.1.2", "softwareWarned": ")" +
                                    glxRenderer(env.display) + "\"}");
}

struct RunningProgram {
  pid_t pid = -1;
  std::string errPath;
  int status = -2;  // exit status once waited for; -1 when it did not exit normally

  RunningProgram(const std::string& exe, const std::vector<std::string>& args, const ProgramEnv& env,
                 const std::string& errFile, const std::string& cwd = {}) {
    errPath = errFile;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    std::vector<std::string> argStore = {exe};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<std::string> envStore = env.entries();
    std::vector<char*> argv, envp;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (::posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~RunningProgram() {
    if (pid > 0 && status == -2) {
      ::kill(pid, SIGKILL);
      int st;
      ::waitpid(pid, &st, 0);
    }
  }
  // The exit status, waiting up to the time limit; -2 when it still runs.
  int wait(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (status == -2) {
      int st = 0;
      pid_t r = ::waitpid(pid, &st, WNOHANG);
      if (r == pid) {
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        break;
      }
      if (std::chrono::steady_clock::now() > end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
  }
  std::string errText() const { return testsupport::readFile(errPath); }
};

// Waits until the test holds, looking again after each pause; false at the time limit.
template <class Fn>
bool waitFor(Fn fn, double seconds, std::chrono::milliseconds pause = std::chrono::milliseconds(50)) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!fn()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(pause);
  }
  return true;
}

// The ids of the program's main windows: top-level windows titled "Mirsel", or "Mirsel - " and what
// they show.
inline std::vector<std::string> mirselWindows(const std::string& display) {
  std::string out;
  testsupport::runTool({"xwininfo", "-display", display, "-root", "-children"}, &out);
  std::vector<std::string> ids;
  std::regex line(R"((0x[0-9a-f]+) "Mirsel(?: - [^"]*)?")");
  for (std::sregex_iterator it(out.begin(), out.end(), line), e; it != e; ++it) ids.push_back((*it)[1]);
  return ids;
}

inline std::pair<int, int> windowSize(const std::string& display, const std::string& id) {
  std::string out;
  testsupport::runTool({"xwininfo", "-display", display, "-id", id}, &out);
  std::smatch w, h;
  std::regex_search(out, w, std::regex(R"(Width: (\d+))"));
  std::regex_search(out, h, std::regex(R"(Height: (\d+))"));
  return {w.empty() ? 0 : std::stoi(w[1]), h.empty() ? 0 : std::stoi(h[1])};
}

// The first of the program's windows once one is there; empty when none came within the seconds.
inline std::string firstMirselWindow(const std::string& display, int seconds = 60) {
  std::string id;
  waitFor(
      [&] {
        auto ids = mirselWindows(display);
        if (!ids.empty()) id = ids[0];
        return !id.empty();
      },
      // Each look starts xwininfo; the splash that follows the window's first frame lasts seconds.
      seconds, std::chrono::milliseconds(200));
  return id;
}

// A true-colour pixel as "r,g,b" through the visual's three channel masks, each channel scaled to
// 0..255; empty when a mask is unusable.
inline std::string maskedRgb(uint32_t pixel, const uint32_t (&masks)[3]) {
  std::string rgb;
  for (uint32_t mask : masks) {
    if (mask == 0 || std::popcount(mask) > 16) return {};
    const uint32_t top = (1u << std::popcount(mask)) - 1;
    const uint32_t v = (pixel & mask) >> std::countr_zero(mask);
    rgb += (rgb.empty() ? "" : ",") + std::to_string((v * 255 + top / 2) / top);
  }
  return rgb;
}

// The pixels of an xwd dump at the points, as "r,g,b" each, read straight from the dump when it is
// a true-colour one of whole bytes a pixel (as Xvfb's windows are): polling tests read many dumps,
// and a converter process for each costs a third of a processor second. Empty when the dump is
// of another kind or a point lies outside it.
inline std::vector<std::string> xwdPixels(const std::string& xwdFile, const std::vector<std::pair<int, int>>& points) {
  // Only the header and the pixels asked for are read: a dump holds megabytes.
  std::ifstream in(xwdFile, std::ios::binary);
  auto readAt = [&](uint64_t at, size_t n) {
    std::string b(n, '\0');
    in.seekg(std::streamoff(at));
    in.read(b.data(), std::streamsize(n));
    return in.gcount() == std::streamsize(n) ? b : std::string();
  };
  const std::string header = readAt(0, 100);
  auto card32 = [&](size_t field) {  // the header's fields are written most significant byte first
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(header[field * 4 + i]);
    return v;
  };
  if (header.empty()) return {};
  const uint32_t headerSize = card32(0), format = card32(2), width = card32(4), height = card32(5),
                 byteOrder = card32(7), bitsPerPixel = card32(11), bytesPerLine = card32(12),
                 visualClass = card32(13), ncolors = card32(19);
  const uint32_t masks[3] = {card32(14), card32(15), card32(16)};
  const bool trueColour = visualClass == 4 || visualClass == 5;  // TrueColor, DirectColor
  if (format != 2 || !trueColour || (bitsPerPixel != 24 && bitsPerPixel != 32) || headerSize < 100) return {};
  const uint64_t rows = uint64_t(headerSize) + uint64_t(ncolors) * 12;  // each colour entry is 12 bytes
  if (uint64_t(bytesPerLine) * 8 < uint64_t(width) * bitsPerPixel) return {};
  std::vector<std::string> out;
  for (auto [x, y] : points) {
    if (x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height) return {};
    const std::string bytes = readAt(rows + uint64_t(y) * bytesPerLine + uint64_t(x) * (bitsPerPixel / 8), bitsPerPixel / 8);
    if (bytes.empty()) return {};
    uint32_t pixel = 0;
    for (uint32_t i = 0; i < bitsPerPixel / 8; ++i) {
      const uint32_t b = uint8_t(bytes[i]);
      pixel |= byteOrder == 0 ? b << (8 * i) : b << (8 * (bitsPerPixel / 8 - 1 - i));
    }
    const std::string rgb = maskedRgb(pixel, masks);
    if (rgb.empty()) return {};
    out.push_back(rgb);
  }
  return out;
}

// Xlib opened at run time, with declarations of our own of the few entry points that read a
// window's pixels.
namespace xlib {
// The leading fields of Xlib's XImage, in the order of its binary interface.
struct Image {
  int width, height, xoffset, format;
  char* data;
  int byteOrder, bitmapUnit, bitmapBitOrder, bitmapPad, depth, bytesPerLine, bitsPerPixel;
  unsigned long redMask, greenMask, blueMask;
};
using ErrorHandler = int (*)(void*, void*);
struct Entries {
  void* (*openDisplay)(const char*) = nullptr;
  int (*closeDisplay)(void*) = nullptr;
  Image* (*getImage)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
  unsigned long (*getPixel)(Image*, int, int) = nullptr;
  int (*destroyImage)(Image*) = nullptr;
  ErrorHandler (*setErrorHandler)(ErrorHandler) = nullptr;
  bool loaded = false;
};
inline const Entries& entries() {
  static const Entries found = [] {
    Entries e;
    void* lib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return e;
    auto bind = [lib](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
      return fn != nullptr;
    };
    e.loaded = bind(e.openDisplay, "XOpenDisplay") && bind(e.closeDisplay, "XCloseDisplay") &&
               bind(e.getImage, "XGetImage") && bind(e.getPixel, "XGetPixel") &&
               bind(e.destroyImage, "XDestroyImage") && bind(e.setErrorHandler, "XSetErrorHandler");
    return e;
  }();
  return found;
}
// A window that went away or a point outside it is a failed read, not the end of the test.
inline int ignoreError(void*, void*) { return 0; }
}  // namespace xlib

// The window's pixels at the points as "r,g,b" each, read from the server one pixel at a time:
// polling tests read a window many times, and a whole-window dump through xwd costs the dump, the
// server's copy of the window and the file about a fifth of a processor second each. Empty when
// Xlib cannot be opened or a point cannot be read.
inline std::vector<std::string> readWindowPixels(const std::string& display, const std::string& id,
                                                 const std::vector<std::pair<int, int>>& points) {
  const xlib::Entries& x = xlib::entries();
  unsigned long window = 0;
  try {
    window = std::stoul(id, nullptr, 0);
  } catch (const std::exception&) {
    return {};
  }
  if (!x.loaded || window == 0) return {};
  void* d = x.openDisplay(display.c_str());
  if (!d) return {};
  const xlib::ErrorHandler previous = x.setErrorHandler(xlib::ignoreError);
  std::vector<std::string> out;
  for (auto [px, py] : points) {
    constexpr int kZPixmap = 2;
    xlib::Image* image = x.getImage(d, window, px, py, 1, 1, ~0UL, kZPixmap);
    if (!image) break;
    const uint32_t masks[3] = {uint32_t(image->redMask), uint32_t(image->greenMask), uint32_t(image->blueMask)};
    const std::string rgb = maskedRgb(uint32_t(x.getPixel(image, 0, 0)), masks);
    x.destroyImage(image);
    if (rgb.empty()) break;
    out.push_back(rgb);
  }
  x.setErrorHandler(previous);
  x.closeDisplay(d);
  return out.size() == points.size() ? out : std::vector<std::string>();
}

// Dumps the window into an xwd file; false when xwd could not read it.
inline bool dumpWindow(const std::string& display, const std::string& id, const std::string& xwdFile) {
  // xwd now and then fails with BadDrawable while the server is busy with other clients' windows;
  // a second read is a fresh request, so a few are tried before the window counts as unreadable.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (testsupport::runTool({"xwd", "-display", display, "-silent", "-id", id, "-out", xwdFile}) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The window as a PNG file, to be looked at (through an xwd dump and ImageMagick); the status of
// the conversion.
inline int saveWindowPng(const std::string& display, const std::string& id, const std::string& xwdFile,
                         const std::string& png) {
  dumpWindow(display, id, xwdFile);
  return testsupport::runTool({"convert", xwdFile, png});
}

// The window's pixels at the points, as "r,g,b" each: read from the server, else through an xwd
// dump into xwdFile (and ImageMagick for dumps of another kind).
inline std::vector<std::string> windowPixels(const std::string& display, const std::string& id,
                                             const std::vector<std::pair<int, int>>& points,
                                             const std::string& xwdFile) {
  if (std::vector<std::string> read = readWindowPixels(display, id, points); !read.empty()) return read;
  dumpWindow(display, id, xwdFile);
  if (std::vector<std::string> direct = xwdPixels(xwdFile, points); !direct.empty()) return direct;
  std::string format;
  for (auto [x, y] : points) format += "%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}];";
  std::string out;
  testsupport::runTool({"convert", xwdFile, "-format", format, "info:"}, &out);
  std::vector<std::string> colours;
  std::regex rgb(R"(\((\d+),(\d+),(\d+)\))");
  for (std::sregex_iterator it(out.begin(), out.end(), rgb), e; it != e; ++it)
    colours.push_back(std::string((*it)[1]) + "," + std::string((*it)[2]) + "," + std::string((*it)[3]));
  return colours;
}

// The window's WM_NAME as xprop reads it, without quotes; empty when it has none.
inline std::string windowName(const std::string& display, const std::string& id) {
  std::string out;
  testsupport::runTool({"xprop", "-display", display, "-id", id, "WM_NAME"}, &out);
  std::smatch m;
  std::regex_search(out, m, std::regex(R"re(WM_NAME\([A-Z_0-9]+\) = "(.*)")re"));
  return m.empty() ? "" : std::string(m[1]);
}

// Waits until the window shows the colour at the point: once the start-up splash has gone, the
// menu bar's own colour is seen at its top. False at the time limit.
inline bool waitForColour(const std::string& display, const std::string& id, std::pair<int, int> point,
                          const std::string& colour, const std::string& xwdFile) {
  return waitFor(
      [&] {
        const std::vector<std::string> seen = windowPixels(display, id, {point}, xwdFile);
        return seen.size() == 1 && seen[0] == colour;
      },
      // The splash stays five seconds: a look each fifth of a second sees it go soon enough.
      120, std::chrono::milliseconds(200));
}

// Sends the window manager's close message, as a window manager's close button does.
inline int sendDeleteWindow(const std::string& display, const std::string& id) {
  const std::string script =
      "import sys\n"
      "from Xlib import display, X, protocol\n"
      "d = display.Display(sys.argv[1])\n"
      "w = d.create_resource_object('window', int(sys.argv[2], 0))\n"
      "p = d.intern_atom('WM_PROTOCOLS'); k = d.intern_atom('WM_DELETE_WINDOW')\n"
      "w.send_event(protocol.event.ClientMessage(window=w, client_type=p, data=(32, [k, X.CurrentTime, 0, 0, 0])),"
      " event_mask=0)\n"
      "d.sync(); d.close()\n";
  return testsupport::runTool({"/usr/bin/python3", "-c", script, display, id});
}

}  // namespace mirsel::apptest
