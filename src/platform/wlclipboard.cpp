// The clipboard and file drops on Wayland: offers of other programs with their MIME types, our
// own data source for text, and dragged files turned into drop events.
#include <unistd.h>

#include <algorithm>

#include "platform/payload.h"
#include "platform/wayland_internal.h"

namespace mirsel {

using namespace wl;

namespace {

// Order is preference: wlClipboardText takes the first of these that the other program offers, so
// the UTF-8 types stand before the older names. wlSetClipboardText announces them all for our own
// text.
const char* const kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT", "STRING"};

// Drops the MIME list together with the proxy. The map is keyed by the pointer, so a stale entry
// could be taken for a later offer at the same address.
void dropOffer(Proxy* offer) {
  WaylandState& s = wlState();
  if (!offer) return;
  s.offerMimes.erase(offer);
  destroyRequest(offer, op::dataOfferDestroy);
}

// The window remembered at drag enter may have closed before the drop, so it is looked up again
// among the open ones.
bool windowOpen(const WlWindowRef& w) {
  const auto& windows = wlState().windows;
  return w && std::find(windows.begin(), windows.end(), w) != windows.end();
}

}  // namespace

// Empty while our own source holds the clipboard, so the file, image and SVG queries below answer
// no instead of asking for data that this program itself would have to send.
std::vector<std::string> selectionMimes() {
  WaylandState& s = wlState();
  if (!s.selectionOffer || s.clipboardSource) return {};
  auto it = s.offerMimes.find(s.selectionOffer);
  return it == s.offerMimes.end() ? std::vector<std::string>{} : it->second;
}

std::string readSelection(const std::string& type) { return receiveOffer(wlState().selectionOffer, type); }

void onDataDeviceEvent(uint32_t opcode, Argument* args) {
  WaylandState& s = wlState();
  switch (opcode) {
    case 0:  // data_offer
      if (!args[0].o) return;
      // An offer arrives before its use is known: its types follow through onDataOfferEvent, then
      // enter or selection says what it is for. The listener has to be set here to catch those
      // types.
      s.offerMimes[args[0].o] = {};
      listen(args[0].o, wkDataOffer);
      return;
    case 1: {  // enter
      Proxy* offer = args[4].o;
      s.dndOffer = offer;
      s.dndWindow = windowForSurface(args[1].o).first;
      s.dndSerial = args[0].u;
      s.dndX = fixedToFloat(args[2].f);
      s.dndY = fixedToFloat(args[3].f);
      if (!offer) return;
      auto it = s.offerMimes.find(offer);
      const bool files = it != s.offerMimes.end() && offersType(it->second, "text/uri-list");
      // Accepting a type tells the source that a drop would work here; the null type in the other
      // branch refuses it. Action 1 is copy, and set_actions exists from version 3 on.
      if (files && s.dndWindow) {
        request(offer, op::dataOfferAccept, {argUint(s.dndSerial), argString("text/uri-list")});
        if (s.dataDeviceManagerVersion >= 3) request(offer, op::dataOfferSetActions, {argUint(1), argUint(1)});
      } else {
        request(offer, op::dataOfferAccept, {argUint(s.dndSerial), argString(nullptr)});
      }
      return;
    }
    case 2:  // leave
      // The same proxy may also be the selection, in which case it must outlive the drag.
      if (s.dndOffer && s.dndOffer != s.selectionOffer) dropOffer(s.dndOffer);
      s.dndOffer = nullptr;
      return;
    case 3:  // motion
      s.dndX = fixedToFloat(args[1].f);
      s.dndY = fixedToFloat(args[2].f);
      return;
    case 4: {  // drop
      Proxy* offer = s.dndOffer;
      // Cleared first, so that a leave event after the drop finds nothing to destroy a second
      // time.
      s.dndOffer = nullptr;
      if (!offer) return;
      auto it = s.offerMimes.find(offer);
      const bool files = it != s.offerMimes.end() && offersType(it->second, "text/uri-list");
      if (windowOpen(s.dndWindow) && files) {
        WlWindow& w = *s.dndWindow;
        // Every path becomes an event of its own at the last drag position, scaled to pixels: x
        // 100 at scale 1.5 gives 150. The data is read before finish is sent, since finish ends
        // the transfer.
        for (const std::string& path : parseUriList(receiveOffer(offer, "text/uri-list"))) {
          InputEvent e;
          e.kind = InputEventKind::fileDrop;
          e.text = path;
          e.x = s.dndX * w.scale_;
          e.y = s.dndY * w.scale_;
          w.queue.push_back(std::move(e));
        }
        if (s.dataDeviceManagerVersion >= 3) request(offer, op::dataOfferFinish);
      }
      if (offer != s.selectionOffer) dropOffer(offer);
      return;
    }
    case 5: {  // selection
      Proxy* offer = args[0].o;
      // A null offer means an empty clipboard; the previous offer is released in that case too.
      if (s.selectionOffer && s.selectionOffer != offer) dropOffer(s.selectionOffer);
      s.selectionOffer = offer;
      return;
    }
    default: return;
  }
}

void onDataOfferEvent(Proxy* offer, uint32_t opcode, Argument* args) {
  if (opcode != 0 || !args[0].s) return;
  auto& mimes = wlState().offerMimes[offer];
  // A peer announcing types without end must not grow the list without end.
  if (mimes.size() < 256) mimes.emplace_back(args[0].s);
}

void onDataSourceEvent(Proxy* source, uint32_t opcode, Argument* args) {
  WaylandState& s = wlState();
  if (opcode == 1) {  // send
    // The descriptor is ours to close, even when the source is no longer the current one. The
    // reader sees the end of the data only once it is closed.
    const int fd = args[1].h;
    if (source == s.clipboardSource) writeAllToFd(fd, s.ownClipboardText);
    close(fd);
  } else if (opcode == 2) {  // cancelled
    if (source == s.clipboardSource) s.clipboardSource = nullptr;
    api.proxy_destroy(source);
  }
}

void wlSetClipboardText(const std::string& text) {
  WaylandState& s = wlState();
  s.ownClipboardText = text;
  if (!s.dataDeviceManager || !s.dataDevice) return;
  Proxy* old = s.clipboardSource;
  s.clipboardSource = requestNew(s.dataDeviceManager, op::dataDeviceManagerCreateDataSource, api.dataSource, {argNew()});
  listen(s.clipboardSource, wkDataSource);
  // Types have to be announced before the source becomes the selection. The serial ties that
  // request to a recent input event, without which a compositor may ignore it.
  for (const char* type : kTextTypes) request(s.clipboardSource, op::dataSourceOffer, {argString(type)});
  request(s.dataDevice, op::dataDeviceSetSelection, {argObject(s.clipboardSource), argUint(s.lastSerial)});
  // The old source goes after the new one is set, so the clipboard does not fall empty in between.
  destroyRequest(old, op::dataSourceDestroy);
  if (s.display) api.display_flush(s.display);
}

std::string wlClipboardText() {
  WaylandState& s = wlState();
  if (s.clipboardSource) return s.ownClipboardText;
  auto mimes = selectionMimes();
  for (const char* type : kTextTypes)
    if (offersType(mimes, type)) return readSelection(type);
  return "";
}

void WlWindow::setClipboardText(const std::string& text) { wlSetClipboardText(text); }
std::string WlWindow::clipboardText() { return wlClipboardText(); }
void WlWindow::clearClipboard() { wlSetClipboardText(""); }

bool WlWindow::hasClipboardFiles() { return offersAnyType(selectionMimes(), kClipboardFileTypes); }
bool WlWindow::hasClipboardImage() {
  return offersAnyType(selectionMimes(), kClipboardImageTypes);
}
bool WlWindow::hasClipboardSvg() { return offersAnyType(selectionMimes(), kClipboardSvgTypes); }

std::vector<std::string> WlWindow::readClipboardFiles() {
  auto mimes = selectionMimes();
  // An offered type may still yield no paths, so the next type gets its turn before the result is
  // empty.
  for (const char* type : kClipboardFileTypes) {
    if (!offersType(mimes, type)) continue;
    auto paths = parseUriList(readSelection(type));
    if (!paths.empty()) return paths;
  }
  return {};
}

std::string WlWindow::readClipboardImage() {
  auto mimes = selectionMimes();
  for (const char* type : kClipboardImageTypes) {
    if (!offersType(mimes, type)) continue;
    std::string bytes = readSelection(type);
    if (!bytes.empty()) return bytes;
  }
  return {};
}

std::string WlWindow::readClipboardSvg() {
  auto mimes = selectionMimes();
  std::string text;
  if (offersType(mimes, "image/svg+xml")) text = readSelection("image/svg+xml");
  if (text.empty() && offersType(mimes, "image/x-inkscape-svg")) text = readSelection("image/x-inkscape-svg");
  return text;
}

}  // namespace mirsel
