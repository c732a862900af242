// The X11 window's dealings with the desktop: icon, title-bar theme hint, raising, cursors and
// keeping the screensaver off.
#include <cstring>

#include "platform/x11backend_internal.h"
#include "platform/x11lib.h"

namespace mirsel {

using namespace x11;

namespace {

// Maps a kind to its glyph number in the X cursor font. setCursor returns on none before it gets
// here, so the default arrow serves each other kind that has no case.
unsigned fontCursorShape(CursorKind kind) {
  switch (kind) {
    case CursorKind::iBeam: return 152;      // XC_xterm
    case CursorKind::crosshair: return 34;   // XC_crosshair
    case CursorKind::hand: return 60;        // XC_hand2
    case CursorKind::sizeWE: return 108;     // XC_sb_h_double_arrow
    case CursorKind::sizeNS: return 116;     // XC_sb_v_double_arrow
    case CursorKind::sizeAll: return 52;     // XC_fleur
    case CursorKind::sizeNWSE: return 134;   // XC_top_left_corner
    case CursorKind::sizeNESW: return 12;    // XC_bottom_left_corner
    case CursorKind::wait: return 150;       // XC_watch
    default: return 68;             // XC_left_ptr
  }
}

}  // namespace

void X11Window::setIcon(int32_t width, int32_t height, const std::string& rgba, const std::string&) {
  if (destroyed_ || width <= 0 || height <= 0) return;
  int64_t pixelCount = int64_t{width} * height;
  // Counting whole pixels keeps the loop inside the data: a 2x2 icon needs 16 bytes, and 15 bytes
  // give 15 / 4 = 3 < 4, so nothing is set. Surplus bytes are ignored. The product is 64-bit
  // because two int32_t sides can overflow 32 bits.
  if (static_cast<uint64_t>(pixelCount) > rgba.size() / 4) return;
  // One C long per 32-bit value: Xlib sends format-32 data from an array of longs.
  std::vector<long> values;
  values.reserve(static_cast<size_t>(pixelCount) + 2);
  values.push_back(width);
  values.push_back(height);
  const auto* p = reinterpret_cast<const unsigned char*>(rgba.data());
  for (int64_t i = 0; i < pixelCount; ++i, p += 4) {
    // RGBA bytes become one ARGB number: 10 20 30 FF (hex) gives 0xFF102030.
    unsigned long argb = (static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[0]) << 16) |
                         (static_cast<unsigned long>(p[1]) << 8) | p[2];
    values.push_back(static_cast<long>(argb));
  }
  // The length counts 32-bit items, not bytes: a 16x16 icon sends 256 + 2 = 258.
  api.XChangeProperty(display_, window_, api.XInternAtom(display_, "_NET_WM_ICON", kFalse), kXA_CARDINAL, 32,
                      kPropModeReplace, reinterpret_cast<const unsigned char*>(values.data()),
                      static_cast<int>(values.size()));
  api.XFlush(display_);
}

void X11Window::setDarkTitle(bool dark) {
  if (destroyed_) return;
  const char* variant = dark ? "dark" : "light";
  api.XChangeProperty(display_, window_, api.XInternAtom(display_, "_GTK_THEME_VARIANT", kFalse), atomUtf8String_, 8,
                      kPropModeReplace, reinterpret_cast<const unsigned char*>(variant),
                      static_cast<int>(std::strlen(variant)));
  api.XFlush(display_);
}

void X11Window::raise() {
  if (destroyed_) return;
  api.XMapRaised(display_, window_);
  XEvent event;
  // Zeroing first means the message fields not set below go out as 0.
  std::memset(&event, 0, sizeof event);
  XClientMessageEvent& m = event.xclient;
  m.type = kClientMessage;
  m.display = display_;
  m.window = window_;
  m.message_type = api.XInternAtom(display_, "_NET_ACTIVE_WINDOW", kFalse);
  m.format = 32;
  m.l[0] = 1;  // the request comes from an application
  // Activation is the window manager's decision, so the request goes to the root window under the
  // two substructure masks, where the manager listens.
  api.XSendEvent(display_, api.XRootWindow(display_, screen_), kFalse,
                 kSubstructureNotifyMask | kSubstructureRedirectMask, &event);
  api.XFlush(display_);
}

void X11Window::setCursor(CursorKind kind) {
  if (destroyed_) return;
  if (kind == CursorKind::none) {
    api.XUndefineCursor(display_, window_);
    return;
  }
  auto it = cursors_.find(kind);
  // Each kind's cursor is created once per window and reused from cursors_ afterwards.
  if (it == cursors_.end()) it = cursors_.emplace(kind, api.XCreateFontCursor(display_, fontCursorShape(kind))).first;
  api.XDefineCursor(display_, window_, it->second);
}

void X11Window::inhibitIdle(bool on) {
  // The server counts suspensions per client, so a repeated call must not send a second one that a
  // single release would leave standing.
  if (on == inhibitIdle_) return;
  inhibitIdle_ = on;
  if (destroyed_) return;
  bindXss();
  int eventBase = 0, errorBase = 0;
  if (optionalApi.XScreenSaverQueryExtension && optionalApi.XScreenSaverSuspend &&
      optionalApi.XScreenSaverQueryExtension(display_, &eventBase, &errorBase))
    optionalApi.XScreenSaverSuspend(display_, on ? kTrue : kFalse);
  if (on) {
    // This also works without the screensaver extension: it restarts the idle timer, and x11Events
    // repeats it once more than 30 seconds have passed since the time stored here.
    api.XResetScreenSaver(display_);
    lastScreensaverReset_ = x11SecondsSinceStart();
  }
  api.XFlush(display_);
}

}  // namespace mirsel
