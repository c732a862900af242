// The application's extra windows: top-level children of the main window, each with its own UI
// state and canvas, sharing the main window's fonts and theme. The main loop polls, draws and closes
// them once per pass through pumpOwnWindows. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "codecs/image.h"
#include "geometry/types.h"
#include "state/appcontext.h"
#include "state/ownwindowlist.h"

namespace mirsel {

enum class InputEventKind : uint8_t;

using OwnWindowRef = std::shared_ptr<OwnWindow>;
// Draws one extra window's content into the UI that stands in the context; the rectangle is the
// whole window in UI units.
using OwnWindowDraw = std::function<void(AppContext&, OwnWindow&, const Rect&)>;
using OwnWindowClose = std::function<void(AppContext&, OwnWindow&)>;
using OwnWindowDrop = std::function<void(AppContext&, OwnWindow&, const std::string& path)>;

// A new extra window of width x height logical pixels, appended to ownWindowList; null when the
// window system or the graphics could not open it (nothing is left open then). Other errors pass
// on. The main window is current again afterwards in every case.
OwnWindowRef openOwnWindow(AppContext& app, const std::string& title, int32_t width, int32_t height);
// Raises the window opened with this key and asks it for a frame, or opens one with the key.
OwnWindowRef openOrRaiseOwnWindow(AppContext& app, int32_t key, const std::string& title, int32_t width,
                                  int32_t height);
// Raises the window that shows the dialog and asks it for a frame, or opens one that shows it over
// its whole area, with `content` for the application's drawing procedure.
OwnWindowRef openOwnWindowFor(AppContext& app, const std::shared_ptr<DialogState>& owner, const std::string& title,
                              int32_t width, int32_t height, std::function<void(AppContext&)> content);

// The first window with the key, no owner object and not closing.
OwnWindowRef findOwnWindow(AppContext& app, int32_t key);
// The window of the first extra window that has focus and is not closing; else the main window.
std::shared_ptr<Window> focusedWindow(AppContext& app);

// Closes the window, or marks it closing when it is the one being drawn (the pump closes it after
// its frame). Focus passes to its parent when that is still open, else to the main window.
void closeOwnWindow(AppContext& app, OwnWindow& own);
// Closes every extra window, the last first. Between frames only.
void closeAllOwnWindows(AppContext& app);

// One pass over the extra windows: closes those whose owner closed, polls each, hands its events to
// its UI (dropped files to `drop`, discarded without one), passes a close request to `close`, and
// draws those that are due. True when a window saw input other than pointer moves, wheel and
// touch scrolling or turning, or when a window closed.
bool pumpOwnWindows(AppContext& app, const OwnWindowDraw& draw, const OwnWindowClose& close,
                    const OwnWindowDrop& drop);
// One frame of the window: its UI and canvas stand in the context while `draw` runs, and the main
// ones are back afterwards even when `draw` raises.
void drawOwnWindow(AppContext& app, const OwnWindowRef& own, const OwnWindowDraw& draw);
// Pointer moves, wheel, touch scrolling and turning: input that only looks, which neither counts as
// activity in a window nor changes what the other windows show.
bool passiveInput(InputEventKind kind);
// Asks every extra window for a frame (input in the main window may change what they show).
void markOwnWindowsForRedraw(AppContext& app);
// Seconds until an extra window wants its next frame (0 when one wants it now, infinity without
// any), so that an idle main loop wakes for it.
double secondsUntilOwnWindowDraw(const AppContext& app, double now);

// The extra window whose frame is being drawn; null between frames.
OwnWindowRef currentOwnWindow();

// Gives the window the picture of the assets folder's "icon.png" and returns it; a missing or
// unusable picture gives the window no icon and returns null.
Image loadWindowIcon(AppContext& app, Window& window);

}  // namespace mirsel
