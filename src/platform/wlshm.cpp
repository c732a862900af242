// Shared-memory buffers for the pixels we draw ourselves (decorations) and the mouse cursor.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <optional>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "base/fileio.h"
#include "base/text.h"
#include "platform/programs_internal.h"
#include "platform/wayland_internal.h"

namespace mirsel {

using namespace wl;

// Makes a buffer of four bytes per pixel, mapped here and shared with the compositor. An empty
// size or a failed system call gives an empty ShmBuffer, which callers must check for; only an
// oversized request throws.
ShmBuffer createShmBuffer(int32_t w, int32_t h) {
  WaylandState& s = wlState();
  if (w <= 0 || h <= 0) return {};
  // The protocol carries the byte size as a signed 32-bit integer. 2^29 pixels of 4 bytes would be
  // 2^31, one more than it can hold.
  if (int64_t(w) * int64_t(h) >= (int64_t(1) << 29)) throw std::range_error("shared-memory buffer too large");
  const size_t size = size_t(w) * size_t(h) * 4;
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string path = std::string(dir ? dir : "/tmp") + "/mirsel-shm-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) return {};
  // The file needs no name once it is open. Unlinking it now means that nothing stays on disk,
  // even after a crash.
  unlink(path.c_str());
  // A fresh temporary file is empty, and touching mapped pages past its end would raise SIGBUS.
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return {};
  }
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    return {};
  }
  Proxy* pool = requestNew(s.shm, op::shmCreatePool, api.shmPool, {argNew(), argFd(fd), argInt(static_cast<int32_t>(size))});
  // The mapping stays valid without the descriptor.
  close(fd);
  Proxy* buffer = requestNew(pool, op::shmPoolCreateBuffer, api.buffer, {argNew(), argInt(0), argInt(w), argInt(h), argInt(w * 4), argUint(0)});
  // The buffer keeps the pool's memory alive on the compositor's side, so the pool can go as soon
  // as the buffer has been made from it.
  destroyRequest(pool, op::shmPoolDestroy);
  if (!buffer) {
    munmap(pixels, size);
    return {};
  }
  listen(buffer, wkBuffer);
  // Remembers address and length under the proxy, so that releaseShmBuffer can unmap the pixels
  // when the compositor's release event arrives.
  s.shmBuffers[buffer] = {pixels, size};
  return {buffer, static_cast<uint32_t*>(pixels)};
}

// The dispatcher calls this on a buffer's release event, so a buffer serves for one showing and
// its pixel pointer is dead afterwards. A proxy not in the map is destroyed without any unmapping.
void releaseShmBuffer(Proxy* buffer) {
  WaylandState& s = wlState();
  auto it = s.shmBuffers.find(buffer);
  if (it != s.shmBuffers.end()) {
    munmap(it->second.first, it->second.second);
    s.shmBuffers.erase(it);
  }
  destroyRequest(buffer, op::bufferDestroy);
}

// Pairs the number sent to the cursor-shape device with the theme names to try, in order of
// preference. An unlisted kind gives 0 and no names.
CursorNames cursorNames(CursorKind kind) {
  switch (kind) {
    case CursorKind::arrow: return {1, {"default", "left_ptr"}};
    case CursorKind::iBeam: return {9, {"text", "xterm"}};
    case CursorKind::crosshair: return {8, {"crosshair", "cross"}};
    case CursorKind::hand: return {4, {"pointer", "hand2", "hand1"}};
    case CursorKind::sizeWE: return {26, {"ew-resize", "sb_h_double_arrow", "h_double_arrow"}};
    case CursorKind::sizeNS: return {27, {"ns-resize", "sb_v_double_arrow", "v_double_arrow"}};
    case CursorKind::sizeAll: return {13, {"move", "fleur"}};
    case CursorKind::sizeNWSE: return {29, {"nwse-resize", "bottom_right_corner", "size_fdiag"}};
    case CursorKind::sizeNESW: return {28, {"nesw-resize", "bottom_left_corner", "size_bdiag"}};
    case CursorKind::wait: return {6, {"wait", "watch"}};
    default: return {0, {}};
  }
}

namespace {

// The whole text must be a number that fits: "24" gives 24, while "24px", an empty text or an
// overflowing value gives 0, which the caller treats as not set.
int32_t decimalOrZero(std::string_view text) {
  int32_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return 0;
  return v;
}

// gsettings' answer for one key of the desktop's interface settings; nullopt when it failed.
std::optional<std::string> gsettingsGet(const std::string& gsettings, const char* key) {
  ProgramResult r = runWithTimeLimit(gsettings, {"gsettings", "get", "org.gnome.desktop.interface", key}, 2000);
  if (!r.ran || r.status != 0) return std::nullopt;
  return r.output;
}

}  // namespace

// The environment wins, and gsettings is run only for a value that is still missing. The theme may
// come back empty; the size is always positive.
std::pair<std::string, int32_t> cursorThemeSettings() {
  const char* t = std::getenv("XCURSOR_THEME");
  const char* z = std::getenv("XCURSOR_SIZE");
  std::string theme = t ? t : "";
  int32_t size = z ? decimalOrZero(z) : 0;
  if (theme.empty() || size == 0) {
    std::string gsettings = findOnPath("gsettings");
    if (!gsettings.empty()) {
      if (theme.empty()) {
        if (auto out = gsettingsGet(gsettings, "cursor-theme")) {
          // gsettings prints a string in single quotes with a newline after it, so the newline is
          // trimmed first and then one quote is taken off each end.
          std::string v(trimSpace(*out));
          if (!v.empty() && v.front() == '\'') v.erase(0, 1);
          if (!v.empty() && v.back() == '\'') v.pop_back();
          theme = v;
        }
      }
      if (size == 0) {
        if (auto out = gsettingsGet(gsettings, "cursor-size")) size = decimalOrZero(trimSpace(*out));
      }
    }
  }
  // Catches a size that was not found as well as a negative one from the environment, which skips
  // the gsettings query because it isn't 0.
  if (size <= 0) size = 24;
  return {theme, size};
}

void setWlCursor(CursorKind kind) {
  WaylandState& s = wlState();
  // The protocol ties a cursor change to the serial of the pointer's latest enter event, so
  // nothing can be set before the pointer has entered a surface.
  if (!s.pointer || s.pointerEnterSerial == 0) return;
  if (kind == CursorKind::none) {
    // A null surface hides the pointer.
    request(s.pointer, op::pointerSetCursor, {argUint(s.pointerEnterSerial), argObject(nullptr), argInt(0), argInt(0)});
    return;
  }
  CursorNames c = cursorNames(kind);
  // With this device the compositor draws the cursor itself, so no theme has to be loaded.
  if (s.cursorShapeDevice) {
    request(s.cursorShapeDevice, op::cursorShapeDeviceSetShape, {argUint(s.pointerEnterSerial), argUint(c.shape)});
    return;
  }
  if (!api.cursor_theme_load || !api.cursor_theme_get_cursor || !api.cursor_image_get_buffer) return;
  double windowScaleNow = s.pointerFocusWindow ? s.pointerFocusWindow->scale_ : 1.0;
  // Rounds up so that the image is never too coarse: 1.25 loads at 2. The 0.01 keeps a scale a
  // hair above a whole number, such as 2.005, from jumping to 3.
  int32_t scale = std::max(1, static_cast<int32_t>(std::ceil(windowScaleNow - 0.01)));
  if (!s.cursorTheme || s.cursorThemeScale != scale) {
    auto [theme, size] = cursorThemeSettings();
    // A nominal size of 24 at scale 2 loads images of 48 pixels. A null name asks the library for
    // its default theme.
    s.cursorTheme = api.cursor_theme_load(theme.empty() ? nullptr : theme.c_str(), size * scale, s.shm);
    s.cursorThemeScale = scale;
    if (!s.cursorTheme) return;
  }
  Cursor* cursor = nullptr;
  for (const char* name : c.names) {
    cursor = static_cast<Cursor*>(api.cursor_theme_get_cursor(s.cursorTheme, name));
    if (cursor) break;
  }
  if (!cursor || cursor->imageCount == 0) return;
  // Only the first image is shown, so an animated cursor stands still.
  CursorImage* image = cursor->images[0];
  // This buffer belongs to the theme. It must not be destroyed here or handed to releaseShmBuffer.
  Proxy* buffer = api.cursor_image_get_buffer(image);
  if (!buffer) return;
  if (!s.cursorSurface) s.cursorSurface = requestNew(s.compositor, op::compositorCreateSurface, api.surface, {argNew()});
  if (s.compositorVersion > 2) request(s.cursorSurface, op::surfaceSetBufferScale, {argInt(scale)});
  request(s.cursorSurface, op::surfaceAttach, {argObject(buffer), argInt(0), argInt(0)});
  // Damage and hotspot are given in surface units, so the image's pixels are divided by the scale:
  // 48 pixels at scale 2 are 24 units.
  request(s.cursorSurface, op::surfaceDamage,
          {argInt(0), argInt(0), argInt(static_cast<int32_t>(image->width) / scale),
           argInt(static_cast<int32_t>(image->height) / scale)});
  request(s.cursorSurface, op::surfaceCommit);
  request(s.pointer, op::pointerSetCursor,
          {argUint(s.pointerEnterSerial), argObject(s.cursorSurface),
           argInt(static_cast<int32_t>(image->hotspotX) / scale), argInt(static_cast<int32_t>(image->hotspotY) / scale)});
}

}  // namespace mirsel
