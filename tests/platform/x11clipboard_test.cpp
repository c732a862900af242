// The X11 clipboard against xclip, both ways, and against owners made in a child process where
// xclip cannot act the part (several targets at once, an owner that never answers, a requestor
// that dies). Every test has a private Xvfb: the clipboard is server-wide.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/x11_internal.h"
#include "platform/x11backend_internal.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "support/platform/testutil.h"
#include "support/platform/privatewindow.h"
#include "support/platform/xserver.h"

namespace mirsel {
namespace {

using namespace x11;
using testutil::EnvVar;
using testutil::run;

// Runs a command line while the window keeps answering the X server, as the main loop would.
std::string runWhilePumping(X11Window& w, const std::string& command, int* status = nullptr) {
  std::atomic<bool> done{false};
  std::string out;
  int st = -1;
  std::thread t([&] {
    out = run(command, &st);
    done = true;
  });
  while (!done) {
    w.events();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  t.join();
  if (status) *status = st;
  return out;
}

// A clipboard owner in a child process: it offers the given targets (TARGETS answered with their
// names) or, when silent, never answers at all.
struct ForkedOwner {
  pid_t pid = -1;
  ForkedOwner(const std::map<std::string, std::string>& offers, bool silent) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      serve(offers, silent, ready[1]);
      ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
  }
  ~ForkedOwner() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      int st;
      ::waitpid(pid, &st, 0);
    }
  }

  static WindowId plainWindow(Display* d) {
    XSetWindowAttributes attrs{};
    return api.XCreateWindow(d, api.XRootWindow(d, api.XDefaultScreen(d)), 0, 0, 1, 1, 0, 0, kInputOutput, nullptr, 0,
                             &attrs);
  }

  [[noreturn]] static void serve(const std::map<std::string, std::string>& offers, bool silent, int readyFd) {
    Display* d = api.XOpenDisplay(nullptr);
    if (!d) ::_exit(1);
    WindowId w = plainWindow(d);
    Atom clipboard = api.XInternAtom(d, "CLIPBOARD", 0);
    Atom targetsAtom = api.XInternAtom(d, "TARGETS", 0);
    api.XSetSelectionOwner(d, clipboard, w, kCurrentTime);
    api.XSync(d, 0);
    (void)!::write(readyFd, "r", 1);
    ::close(readyFd);
    for (;;) {
      XEvent ev;
      api.XNextEvent(d, &ev);
      if (ev.type != kSelectionRequest || silent) continue;
      const XSelectionRequestEvent& r = ev.xselectionrequest;
      XEvent reply;
      std::memset(&reply, 0, sizeof reply);
      reply.xselection.type = kSelectionNotify;
      reply.xselection.requestor = r.requestor;
      reply.xselection.selection = r.selection;
      reply.xselection.target = r.target;
      reply.xselection.property = r.property;
      reply.xselection.time = r.time;
      if (r.target == targetsAtom) {
        std::vector<long> atoms = {static_cast<long>(targetsAtom)};
        for (const auto& [name, data] : offers) atoms.push_back(static_cast<long>(api.XInternAtom(d, name.c_str(), 0)));
        api.XChangeProperty(d, r.requestor, r.property, kXA_ATOM, 32, kPropModeReplace,
                            reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
      } else {
        char* name = api.XGetAtomName(d, r.target);
        auto it = offers.find(name ? name : "");
        if (name) api.XFree(name);
        if (it == offers.end()) {
          reply.xselection.property = kNone;
        } else {
          api.XChangeProperty(d, r.requestor, r.property, r.target, 8, kPropModeReplace,
                              reinterpret_cast<const unsigned char*>(it->second.data()),
                              static_cast<int>(it->second.size()));
        }
      }
      api.XSendEvent(d, r.requestor, 0, 0, &reply);
      api.XFlush(d);
    }
  }
};

class X11ClipboardTest : public testutil::PrivateWindowTest {
 protected:
  testutil::ScratchDir dir{"clipboard"};

  void SetUp() override {
    openWindow("clipboard", 64, 64);
  }

  // Waits until another client than `previous` owns CLIPBOARD (xclip takes it in a background
  // process).
  bool otherOwner(WindowId previous = 0) {
    for (int i = 0; i < 400; ++i) {
      WindowId o = api.XGetSelectionOwner(w->display(), w->atomClipboard_);
      if (o != 0 && o != w->windowId() && o != previous) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void xclipIn(const std::string& file, const std::string& target) {
    WindowId previous = api.XGetSelectionOwner(w->display(), w->atomClipboard_);
    run("xclip -selection clipboard -t " + target + " -i " + file + " >/dev/null 2>&1");
    ASSERT_TRUE(otherOwner(previous));
  }
};

TEST_F(X11ClipboardTest, OurCopyReadByXclipAndOurOwnPaste) {
  const std::string text = "Grüße, 12.5 mm";
  w->setClipboardText(text);
  int status = -1;
  EXPECT_EQ(runWhilePumping(*w, "xclip -o -selection clipboard", &status), text);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(runWhilePumping(*w, "xclip -o -selection clipboard -t TARGETS"), "TARGETS\nUTF8_STRING\n");
  // A target we do not offer is refused: xclip reports it missing and fails. Unanswered, xclip
  // would wait for ever; timeout ends it then, with its own status 124.
  runWhilePumping(*w, "timeout 120 xclip -o -selection clipboard -t text/plain 2>/dev/null", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(status, 124);

  // Our own paste asks the server only for the owner.
  auto realConvert = api.XConvertSelection;
  static int conversions = 0;
  conversions = 0;
  api.XConvertSelection = [](Display*, Atom, Atom, Atom, WindowId, Time) {
    ++conversions;
    return 0;
  };
  EXPECT_EQ(w->clipboardText(), text);
  EXPECT_FALSE(w->hasClipboardFiles());
  EXPECT_TRUE(w->readClipboardFiles().empty());
  api.XConvertSelection = realConvert;
  EXPECT_EQ(conversions, 0);

  w->clearClipboard();
  EXPECT_EQ(w->clipboardText(), "");
  EXPECT_EQ(runWhilePumping(*w, "xclip -o -selection clipboard"), "");
}

TEST_F(X11ClipboardTest, TextFromXclipIncludingIncr) {
  testutil::writeFile(dir.str("small"), "from xclip \xE2\x9C\x93");
  xclipIn(dir.str("small"), "UTF8_STRING");
  EXPECT_EQ(w->clipboardText(), "from xclip \xE2\x9C\x93");

  // 4 MiB is more than xclip sends in one piece: it arrives in INCR chunks.
  std::string big(4 << 20, ' ');
  uint32_t x = 12345;
  for (char& c : big) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>('a' + (x >> 16) % 26);
  }
  testutil::writeFile(dir.str("big"), big);
  xclipIn(dir.str("big"), "UTF8_STRING");
  std::string got = w->clipboardText();
  EXPECT_EQ(got.size(), big.size());
  EXPECT_TRUE(got == big);

  // An owner with STRING only (xclip would hand its text out for any target): no fall-back
  // target is tried.
  WindowId previous = api.XGetSelectionOwner(w->display(), w->atomClipboard_);
  ForkedOwner latin1({{"STRING", "Stra\xDF" "e"}}, false);
  ASSERT_TRUE(otherOwner(previous));
  EXPECT_EQ(w->clipboardText(), "");
}

TEST_F(X11ClipboardTest, FileListsFromXclip) {
  testutil::writeFile(dir.str("uris"), "# from a file manager\r\nfile:///tmp/a%20b.svg\r\nfile:///tmp/c.dxf\r\n");
  xclipIn(dir.str("uris"), "text/uri-list");
  EXPECT_TRUE(w->hasClipboardFiles());
  EXPECT_FALSE(w->hasClipboardImage());
  EXPECT_FALSE(w->hasClipboardSvg());
  EXPECT_EQ(w->readClipboardFiles(), (std::vector<std::string>{"/tmp/a b.svg", "/tmp/c.dxf"}));

  testutil::writeFile(dir.str("gnome"), "copy\nfile:///home/u/part.svg");
  xclipIn(dir.str("gnome"), "x-special/gnome-copied-files");
  EXPECT_TRUE(w->hasClipboardFiles());
  EXPECT_EQ(w->readClipboardFiles(), std::vector<std::string>{"/home/u/part.svg"});
}

TEST_F(X11ClipboardTest, SeveralTargetsFromOneOwner) {
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\0\0\0\rIHDR\0binary", 16);
  ForkedOwner owner({{"text/uri-list", "file:///from/uri-list"},
                     {"x-special/gnome-copied-files", "copy\nfile:///from/gnome"},
                     {"image/bmp", "BMdata"},
                     {"image/png", png},
                     {"image/x-inkscape-svg", "<svg id='inkscape'/>"},
                     {"image/svg+xml", "<svg id='plain'/>"}},
                    false);
  ASSERT_TRUE(otherOwner());
  EXPECT_EQ(w->readClipboardFiles(), std::vector<std::string>{"/from/uri-list"});
  EXPECT_TRUE(w->hasClipboardImage());
  EXPECT_EQ(w->readClipboardImage(), png);
  EXPECT_TRUE(w->hasClipboardSvg());
  EXPECT_EQ(w->readClipboardSvg(), "<svg id='plain'/>");
  auto targets = x11ClipboardTargets(*w);
  EXPECT_EQ(targets.size(), 7u);
}

TEST_F(X11ClipboardTest, UnusableOffersGiveNothing) {
  // A gnome list that is unusable falls back to nothing; an empty SVG falls to the second name.
  ForkedOwner owner({{"text/uri-list", "relative/path"},
                     {"image/svg+xml", ""},
                     {"image/x-inkscape-svg", "<svg id='inkscape'/>"},
                     {"image/x-MS-bmp", "BM"}},
                    false);
  ASSERT_TRUE(otherOwner());
  EXPECT_TRUE(w->hasClipboardFiles());
  EXPECT_TRUE(w->readClipboardFiles().empty());
  EXPECT_EQ(w->readClipboardSvg(), "<svg id='inkscape'/>");
  EXPECT_EQ(w->readClipboardImage(), "BM");
  EXPECT_EQ(w->clipboardText(), "");  // UTF8_STRING refused
}

TEST_F(X11ClipboardTest, SilentOwnerTimesOut) {
  ForkedOwner owner({}, true);
  ASSERT_TRUE(otherOwner());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(w->clipboardText(), "");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The owner never answers, so returning at all means the request was given up.
  EXPECT_GT(seconds, 1.9);
}

TEST_F(X11ClipboardTest, DeadRequestorAndOversizeText) {
  w->setClipboardText("to a requestor that will be gone");
  // A requestor that asks and dies before the answer.
  pid_t pid = ::fork();
  if (pid == 0) {
    Display* d = api.XOpenDisplay(nullptr);
    if (!d) ::_exit(1);
    WindowId req = ForkedOwner::plainWindow(d);
    api.XConvertSelection(d, api.XInternAtom(d, "CLIPBOARD", 0), api.XInternAtom(d, "UTF8_STRING", 0),
                          api.XInternAtom(d, "GONE", 0), req, kCurrentTime);
    api.XSync(d, 0);
    ::_exit(0);  // the connection and its window go with the process
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  for (int i = 0; i < 20; ++i) {
    w->events();
    api.XSync(w->display(), 0);
  }
  EXPECT_EQ(w->clipboardText(), "to a requestor that will be gone");

  // Larger than the server's largest request: refused instead of sent (the server would reject
  // the request and the requestor would wait in vain).
  std::string huge(17 << 20, 'x');
  w->setClipboardText(huge);
  int status = -1;
  std::string got = runWhilePumping(*w, "xclip -o -selection clipboard 2>/dev/null | wc -c", &status);
  EXPECT_EQ(got, "0\n");
  w->setClipboardText("small again");
  EXPECT_EQ(runWhilePumping(*w, "xclip -o -selection clipboard"), "small again");
}

// A peer that claims more than the size cap in one property: the fetch gives nothing, without
// copying what was claimed.
unsigned char fakeBytes[16];
int fakeFrees = 0;

TEST_F(X11ClipboardTest, PropertyOverTheSizeCapGivesNothing) {
  auto realGet = api.XGetWindowProperty;
  auto realFree = api.XFree;
  api.XGetWindowProperty = [](Display*, WindowId, Atom, long, long, Bool, Atom, Atom* type, int* format,
                              unsigned long* nitems, unsigned long* after, unsigned char** data) {
    *type = kXA_STRING;
    *format = 8;
    *nitems = kSelectionSizeCap + 1;
    *after = 0;
    *data = fakeBytes;
    return 0;
  };
  api.XFree = [](void* p) {
    if (p == fakeBytes) ++fakeFrees;
    return 0;
  };
  SelectionData got = readSelectionProperty(*w);
  api.XGetWindowProperty = realGet;
  api.XFree = realFree;
  EXPECT_FALSE(got.ok);
  EXPECT_TRUE(got.data.empty());
  EXPECT_EQ(fakeFrees, 1);
}

}  // namespace
}  // namespace mirsel
