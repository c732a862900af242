// The X11 clipboard: the program offers plain text on CLIPBOARD and fetches text, file lists,
// images and SVG documents that other programs offer, synchronously, pumping the display.
#include <cstring>
#include <time.h>

#include "platform/payload.h"
#include "platform/x11backend_internal.h"

namespace mirsel {

using namespace x11;

namespace {

// Offers the program's text by keeping a copy and claiming CLIPBOARD; the data moves later, when
// answerSelectionRequest writes it to the asking window. Reading goes the other way:
// waitForSelection asks the owner to convert, pumps events until the data lands in one fixed
// property of our window, and readSelectionProperty empties it. File, image and SVG reads first
// fetch the list of offered types and then try the accepted ones in order. Since transfers share
// that one property, they must run one after another. Unrelated events met while waiting go to
// routeX11Event, so input can be processed inside a clipboard call.
constexpr int kIdlePassLimit = 400;  // of 5 ms each: about 2 s without progress

Atom intern(X11Window& w, const char* name) { return api.XInternAtom(w.display(), name, kFalse); }

// No owner and our own window both count as no, which lets callers return empty without starting a
// transfer.
bool anotherClientOwns(X11Window& w) {
  WindowId owner = api.XGetSelectionOwner(w.display(), w.atomClipboard_);
  return owner != 0 && owner != w.windowId();
}

// The largest text one ChangeProperty request can carry on this server, in bytes.
size_t largestPropertyText(Display* d) {
  // Has to come first: until it has run both pointers are null and the core limit would be used.
  bindRequestSizes();
  long units = optionalApi.XExtendedMaxRequestSize ? optionalApi.XExtendedMaxRequestSize(d) : 0;
  if (units <= 0 && optionalApi.XMaxRequestSize) units = optionalApi.XMaxRequestSize(d);
  // Gives 65535 * 4 - 28 = 262112 bytes of text.
  if (units <= 0) units = 65535;  // the core protocol's limit
  // The request's own header (with the big-request length word) comes off the total.
  long bytes = units * 4 - 28;
  // Keeps a negative difference from turning into a huge size_t.
  return bytes > 0 ? static_cast<size_t>(bytes) : 0;
}

void sleepFiveMs() {
  timespec ts{0, 5000000};
  ::nanosleep(&ts, nullptr);
}

}  // namespace

// The property must be written before the notification is sent, because the requestor reads it as
// soon as the event arrives.
void answerSelectionRequest(X11Window& w, const XSelectionRequestEvent& request) {
  XEvent reply;
  std::memset(&reply, 0, sizeof reply);
  XSelectionEvent& n = reply.xselection;
  n.type = kSelectionNotify;
  n.display = request.display;
  n.requestor = request.requestor;
  n.selection = request.selection;
  n.target = request.target;
  // Assumes success; the refusal branch below replaces it with kNone.
  n.property = request.property;
  n.time = request.time;
  Display* d = w.display();
  if (request.target == w.atomTargets_) {
    // Format-32 data is handed to Xlib as C longs.
    long targets[2] = {static_cast<long>(w.atomTargets_), static_cast<long>(w.atomUtf8String_)};
    // The count is in items, 2 atoms, not in bytes.
    api.XChangeProperty(d, request.requestor, request.property, kXA_ATOM, 32, kPropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), 2);
  } else if (request.target == w.atomUtf8String_ && w.clipboardText_.size() <= largestPropertyText(d)) {
    api.XChangeProperty(d, request.requestor, request.property, w.atomUtf8String_, 8, kPropModeReplace,
                        reinterpret_cast<const unsigned char*>(w.clipboardText_.data()),
                        static_cast<int>(w.clipboardText_.size()));
  } else {
    // Another target, or a text too large for one request (which the server would reject): refused.
    n.property = kNone;
  }
  // A requestor that has gone away gives BadWindow, which the permanent error handler absorbs.
  api.XSendEvent(d, request.requestor, kFalse, 0, &reply);
  // Without this the reply could sit in Xlib's output buffer while the requestor waits.
  api.XFlush(d);
}

// Gathers the property in pieces of up to 16 MiB and then deletes it. The deletion is part of the
// protocol: in an incremental transfer it asks the owner for the next chunk.
SelectionData readSelectionProperty(X11Window& w) {
  SelectionData out;
  out.ok = true;
  unsigned long offset = 0;
  for (;;) {
    Atom type = 0;
    int format = 0;
    unsigned long nitems = 0, bytesAfter = 0;
    unsigned char* data = nullptr;
    // Offset and length count 4-byte units, hence offset / 4: after a full first piece offset is
    // 16777216 and the next read starts at unit 4194304.
    int rc = api.XGetWindowProperty(w.display(), w.windowId(), w.atomSelection_, static_cast<long>(offset / 4),
                                    0x400000, kFalse, kAnyPropertyType, &type, &format, &nitems, &bytesAfter, &data);
    if (rc != 0) break;
    out.type = type;
    if (data && nitems > 0) {
      size_t unit = format == 32 ? 4 : format == 16 ? 2 : 1;
      // Dividing the remaining room avoids overflow in nitems * unit. With nothing collected,
      // format 32 allows 268435456 / 4 = 67108864 items.
      if (nitems > (kSelectionSizeCap - out.data.size()) / unit) {
        api.XFree(data);
        out.ok = false;
        out.data.clear();
        break;
      }
      if (format == 32) {
        // Xlib widens each 32-bit item to a C long; the program keeps one 32-bit value per item.
        const long* items = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < nitems; ++i) {
          uint32_t v = static_cast<uint32_t>(items[i]);
          out.data.append(reinterpret_cast<const char*>(&v), 4);
        }
      } else {
        out.data.append(reinterpret_cast<const char*>(data), nitems * unit);
      }
    }
    // Outside the nitems test because Xlib allocates a buffer even for an empty property.
    if (data) api.XFree(data);
    // Counts the server's bytes, not Xlib's widened longs: two format-32 items advance it by 8,
    // although they fill 16 bytes in memory.
    offset += nitems * (format == 8 ? 1 : format == 16 ? 2 : 4);
    if (nitems == 0 || bytesAfter == 0) break;
  }
  api.XDeleteProperty(w.display(), w.windowId(), w.atomSelection_);
  return out;
}

SelectionData waitForSelection(X11Window& w, Atom target) {
  Display* d = w.display();
  // Removes leftovers of an earlier transfer, so that what is read later belongs to this request.
  api.XDeleteProperty(d, w.windowId(), w.atomSelection_);
  api.XConvertSelection(d, w.atomClipboard_, target, w.atomSelection_, w.windowId(), kCurrentTime);
  api.XFlush(d);
  std::string collected;
  bool incremental = false;
  int idlePasses = 0;
  for (;;) {
    bool progress = false;
    while (api.XPending(d)) {
      XEvent event;
      api.XNextEvent(d, &event);
      if (event.type == kSelectionNotify && !incremental) {
        if (event.xselection.property == kNone) return {};
        SelectionData got = readSelectionProperty(w);
        if (!got.ok) return {};
        // A type of INCR means the property held just an announcement, and the data follows in
        // chunks.
        if (got.type != w.atomIncr_) return got;
        api.XFlush(d);  // the deletion tells the owner to start sending
        // Set only now, so the property event for the announcement itself, which the server sends
        // before SelectionNotify, is not taken for a chunk.
        incremental = true;
        progress = true;
      } else if (event.type == kPropertyNotify && incremental) {
        const XPropertyEvent& p = event.xproperty;
        // Our own deletions raise PropertyNotify too; without the state test they would read as
        // empty chunks and end the transfer early.
        if (p.window != w.windowId() || p.atom != w.atomSelection_ || p.state != kPropertyNewValue) continue;
        SelectionData chunk = readSelectionProperty(w);
        api.XFlush(d);
        if (!chunk.ok || chunk.data.size() > kSelectionSizeCap - collected.size()) return {};
        // A zero-length chunk is the owner's end mark.
        if (chunk.data.empty()) return {true, std::move(collected), chunk.type};
        collected += chunk.data;
        progress = true;
      } else {
        routeX11Event(w, event);
      }
    }
    if (progress) {
      // The limit is on silence, not on total time: a slow transfer may run on while chunks keep
      // coming, but unrelated events do not reset the count.
      idlePasses = 0;
      continue;
    }
    sleepFiveMs();
    if (++idlePasses >= kIdlePassLimit) return {};
  }
}

std::string fetchSelection(X11Window& w, const char* target) {
  SelectionData got = waitForSelection(w, intern(w, target));
  return got.ok ? std::move(got.data) : std::string();
}

std::vector<std::string> clipboardTargets(X11Window& w) {
  std::vector<std::string> names;
  SelectionData got = waitForSelection(w, w.atomTargets_);
  if (!got.ok) return names;
  // Each target is a 4-byte atom; a trailing fragment is ignored, so 10 bytes give two atoms.
  for (size_t i = 0; i + 4 <= got.data.size(); i += 4) {
    uint32_t atom = 0;
    std::memcpy(&atom, got.data.data() + i, 4);
    if (atom == 0) continue;
    char* name = api.XGetAtomName(w.display(), atom);
    if (!name) continue;
    names.emplace_back(name);
    api.XFree(name);
  }
  return names;
}

std::vector<std::string> x11ClipboardTargets(X11Window& w) {
  if (!anotherClientOwns(w)) return {};
  return clipboardTargets(w);
}

void X11Window::setClipboardText(const std::string& text) {
  // Stored before ownership is claimed, so a request that follows finds the new text.
  clipboardText_ = text;
  if (destroyed_) return;
  api.XSetSelectionOwner(display_, atomClipboard_, window_, kCurrentTime);
}

// Keeps or takes ownership with an empty text, so other programs no longer get the earlier
// contents.
void X11Window::clearClipboard() { setClipboardText(std::string()); }

std::string X11Window::clipboardText() {
  if (destroyed_) return {};
  WindowId owner = api.XGetSelectionOwner(display_, atomClipboard_);
  if (owner == 0) return {};
  // Our own text needs no round trip through the server.
  if (owner == window_) return clipboardText_;
  SelectionData got = waitForSelection(*this, atomUtf8String_);
  return got.ok ? std::move(got.data) : std::string();
}

bool X11Window::hasClipboardFiles() {
  // Each has-query asks the owner afresh and can block for about 2 s if it does not answer.
  if (destroyed_) return false;
  return offersAnyType(x11ClipboardTargets(*this), kClipboardFileTypes);
}

bool X11Window::hasClipboardImage() {
  if (destroyed_) return false;
  return offersAnyType(x11ClipboardTargets(*this), kClipboardImageTypes);
}

bool X11Window::hasClipboardSvg() {
  if (destroyed_) return false;
  return offersAnyType(x11ClipboardTargets(*this), kClipboardSvgTypes);
}

std::vector<std::string> X11Window::readClipboardFiles() {
  if (destroyed_ || !anotherClientOwns(*this)) return {};
  std::vector<std::string> targets = clipboardTargets(*this);
  // The array's order is the preference; a type that yields no paths falls through to the next.
  for (const char* name : kClipboardFileTypes) {
    if (!offersType(targets, name)) continue;
    std::vector<std::string> paths = parseUriList(fetchSelection(*this, name));
    if (!paths.empty()) return paths;
  }
  return {};
}

std::string X11Window::readClipboardImage() {
  if (destroyed_ || !anotherClientOwns(*this)) return {};
  std::vector<std::string> targets = clipboardTargets(*this);
  for (const char* name : kClipboardImageTypes) {
    if (!offersType(targets, name)) continue;
    SelectionData got = waitForSelection(*this, intern(*this, name));
    // An offered type may still be refused or come back empty, so the search goes on.
    if (got.ok && !got.data.empty()) return std::move(got.data);
  }
  return {};
}

std::string X11Window::readClipboardSvg() {
  if (destroyed_ || !anotherClientOwns(*this)) return {};
  std::vector<std::string> targets = clipboardTargets(*this);
  if (offersType(targets, "image/svg+xml")) {
    std::string svg = fetchSelection(*this, "image/svg+xml");
    if (!svg.empty()) return svg;
  }
  // Reached also when the standard type was offered but gave nothing.
  if (offersType(targets, "image/x-inkscape-svg")) return fetchSelection(*this, "image/x-inkscape-svg");
  return {};
}

}  // namespace mirsel
