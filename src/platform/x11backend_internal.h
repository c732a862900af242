// The X11 backend's event, clipboard and desktop procedures shared between its files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/x11_internal.h"
#include "platform/x11window.h"

namespace mirsel {

// Input events.
std::vector<InputEvent> x11Events(X11Window& window);
void routeX11Event(X11Window& window, x11::XEvent& event);
void translateX11Event(X11Window& window, x11::XEvent& event);
void handleXInputEvent(X11Window& window, x11::XEvent& event);
uint8_t x11Modifiers(unsigned state);
void pushTextEvent(X11Window& window, int32_t codePoint, uint8_t modifiers);

// Clipboard.
void answerSelectionRequest(X11Window& window, const x11::XSelectionRequestEvent& request);
struct SelectionData {
  bool ok = false;
  std::string data;
  x11::Atom type = 0;
};
SelectionData waitForSelection(X11Window& window, x11::Atom target);
// The property's bytes (format-32 items narrowed to 4 bytes each); ok false past the size cap.
SelectionData readSelectionProperty(X11Window& window);
std::string fetchSelection(X11Window& window, const char* target);
std::vector<std::string> clipboardTargets(X11Window& window);
std::vector<std::string> x11ClipboardTargets(X11Window& window);

// Fetched selections larger than this give the empty result.
inline constexpr size_t kSelectionSizeCap = size_t{256} << 20;

}  // namespace mirsel
