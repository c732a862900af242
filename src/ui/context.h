// The immediate-mode UI state of one window: input gathered between frames, the frame bracket, widget
// identity and interaction (hot, active, focus), hit regions, layout boxes and rows, the one open
// popup, overlays, tooltips and the help hooks. Widgets are procedures called every frame; what
// outlives a frame lives here under the widget's id. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/types.h"
#include "gpu/glyphatlas.h"
#include "platform/input.h"
#include "platform/window.h"
#include "ui/canvas.h"
#include "ui/numbers.h"
#include "ui/pixels.h"
#include "ui/theme.h"

namespace mirsel {

using WidgetId = int64_t;

struct KeyPress {
  Key key = Key::unknown;
  uint8_t modifiers = 0;
  uint8_t repeat = 0;
  // How many of the frame's typed characters came before this press: a field that types and
  // edits takes both in the order the user gave them.
  int32_t textBefore = 0;
};

struct ButtonState {
  bool hovered = false;
  bool pressed = false;  // the button went down on the widget this frame
  bool held = false;     // the widget is active and the button is down
  bool clicked = false;  // released this frame while active and hovered
};

// One flag per mouse button, read and set by the button.
struct MouseButtonFlags {
  std::array<bool, 6> slots{};
  bool& operator[](MouseButton b) { return slots[mouseButtonIndex(b)]; }
  bool operator[](MouseButton b) const { return slots[mouseButtonIndex(b)]; }
  void fill(bool value) { slots.fill(value); }
  bool any() const {
    for (bool f : slots)
      if (f) return true;
    return false;
  }
};

// An overlay's area on a canvas layer.
struct HitRegion {
  Rect rect;
  int32_t layer = 0;
};

enum WindowRegionKind : uint8_t { wrSolid = 0, wrScroll = 1 };

struct WindowRegion {
  Rect rect;
  int32_t layer = 0;
  uint8_t kind = wrSolid;
};

// A drag handle, which wins over the widgets below it.
struct WidgetRegion {
  Rect rect;
  int32_t layer = 0;
  WidgetId id = 0;
};

enum class LayoutMode : uint8_t { column = 0, row = 1 };

// A pressable widget as a frame showed it: where the pointer reached it (its rect cut to its clip),
// its layer, and whether a modal dialog above it shut it off. A press is given to the widget the
// user saw under the pointer, whatever the next frame's layout has moved there.
struct SeenWidget {
  Rect rect;
  int32_t layer = 0;
  WidgetId id = 0;
  bool blocked = false;
  bool dragHandle = false;
};

struct LayoutBox {
  Rect rect;
  double cursorY = 0;
  LayoutMode mode = LayoutMode::column;
  double rowY = 0;
  double rowH = 0;
  double cellX = 0;
  std::vector<double> widths;  // > 0 pixels, 0 the rest of the line
  int32_t cellIndex = 0;
  bool stacked = false;
  bool labelLine = false;
  WidgetId rowId = 0;
  std::vector<double> measured;
  double contentBottom = 0;
  double contentRight = 0;
};

struct DialogState;

// One entry of the dialog stack, pushed by beginDialog and popped by endDialog.
struct UiWindow {
  WidgetId id = 0;
  bool narrow = false;  // squeezed: narrower than the dialog asks for (the layout reads it)
  std::string label;
  std::shared_ptr<DialogState> dialog;
  bool scrolls = false;  // the body is a scroll area this frame
  Rect body;             // the inner area, footer included
  Rect content;          // what dialogContentRect answers
  bool footerStarted = false;
  bool hiddenFrame = false;  // the dialog's first frame: laid out and measured, not seen
  WidgetId bodyId = 0;
};

// Per-id state objects; a getter asked for another kind than the one stored replaces it.
struct WidgetState {
  virtual ~WidgetState() = default;
};
struct FieldState : WidgetState {
  std::string editText;
  int32_t caret = 0, anchor = 0;
  double scrollX = 0;
  bool editing = false;
  bool dragging = false;
};
struct PopupState : WidgetState {
  bool flag = false;
  double height = 0, width = 0;
};
struct ScrollState : WidgetState {
  double offset = 0;
  double contentHeight = 0;
  Rect view;
  bool dragging = false;
  double grabY = 0, grabOffset = 0;
};

struct PopupItem {
  std::string label;
  Rect rect;
};

using HelpLookup = std::function<int32_t(const std::string& context, const std::string& label)>;
using WidgetReport = std::function<void(const std::string& context, const std::string& label)>;
// The same report with the rectangle the widget drew in, so that a caller finds a widget by its label.
using WidgetRectReport = std::function<void(const std::string& context, const std::string& label, const Rect& rect)>;

// The rows begun so far this frame in each id scope: an open-addressed table whose slots count only
// in the frame that stamped them, so that a frame starts with every counter at zero without a walk
// over the scopes of the last one. A tree of a thousand rows gives each row a scope of its own:
// sixteen bytes a slot keep the table small in the cache.
struct RowCounterSlot {
  WidgetId scope = 0;
  uint32_t frame = 0;  // 0: never stamped
  int32_t count = 0;
};
struct RowCounters {
  std::vector<RowCounterSlot> slots;  // a power of two, or empty
  size_t live = 0;                    // slots stamped this frame
  uint32_t frame = 1;                 // never 0
};
// The next frame's stamp: every counter back to zero.
void nextRowCounterFrame(RowCounters& c);

struct UiContext {
  std::shared_ptr<void> dialog;
  CanvasPtr canvas;
  WindowRef window;
  Theme theme;
  GlyphAtlasPtr font, boldFont;
  double scale = 1, zoom = 1;
  double windowW = 0, windowH = 0;
  double pointerX = 0, pointerY = 0;
  double prevPointerX = 0, prevPointerY = 0;
  bool touchInput = false;
  MouseButtonFlags buttonDown, buttonPressed, buttonReleased, doubleClicked;
  double pressX = 0, pressY = 0;
  double wheelX = 0, wheelY = 0;
  double gestureScroll = 0;
  double turnAmount = 0;
  bool turnStarted = false;
  WidgetId gestureOwner = 0;
  double gestureX = 0, gestureY = 0;
  std::vector<WindowRegion> windowRegions, frameRegions;
  std::vector<HitRegion> windowHitRegions;
  uint8_t modifiers = 0;
  std::vector<KeyPress> keyEvents;
  std::vector<int32_t> typedText;
  // Presses and characters a field left when a key ended its edit (Enter): the next frame's first.
  std::vector<KeyPress> carriedKeys;
  std::vector<int32_t> carriedText;
  std::array<bool, kKeyCount> keysDown{};
  std::array<double, 6> lastPressTime{};
  double lastPressX = 0, lastPressY = 0;
  WidgetId lastHotId = 0, hotId = 0;
  int32_t hotLayer = -1;
  WidgetId activeId = 0;
  int32_t activeLayer = 0;
  WidgetId focusId = 0, focusRequest = 0;
  std::vector<WidgetId> focusables, lastFocusables;
  bool tabPending = false, tabBackward = false;
  std::vector<WidgetId> idStack;
  int32_t disabledDepth = 0;  // open DisabledScopes that disable their widgets
  std::unordered_map<WidgetId, std::vector<double>> rowWidths;
  RowCounters rowCounters;
  int32_t stackedRows = 0;
  std::vector<LayoutBox> layoutStack;
  std::unordered_map<WidgetId, std::shared_ptr<WidgetState>> states;
  std::vector<HitRegion> lastHitRegions, hitRegions;
  std::vector<WidgetRegion> lastWidgetRegions, widgetRegions;
  std::vector<SeenWidget> lastSeenWidgets, seenWidgets;
  // This frame's press and who owns it: judged on the last frame's layout when the user saw one.
  bool pressJudged = false;
  WidgetId pressOwner = 0;
  Rect pressOwnerRect;
  // The rect the active widget had where the user pressed it: a release inside it still clicks,
  // though the layout has since moved the widget.
  Rect activePressRect;
  WidgetId testedId = 0;
  WidgetId popupId = 0;
  Rect popupRect;
  int32_t popupFrame = 0;
  Rect popupAnchor;
  int32_t viewMark = 0;
  int32_t popupLayer = INT32_MAX;
  bool menuBarArmed = false;
  double popupScrollY = 0;
  bool popupScrolls = false;
  Rect popupInner;
  double popupNeededWidth = 0;
  std::vector<PopupItem> popupItems;
  int32_t modalLayer = 0;
  WidgetId lastTopDialogId = 0, topDialogId = 0;
  bool modalActive = false;
  bool redraw = false;
  std::string pendingTooltip;
  Rect tooltipRect;
  double hotSince = 0;
  Rect hoverRect;
  double hoverSince = 0;
  std::string hoverText;
  std::string shownTooltip;
  HelpLookup helpLookup;
  std::string contextLabel;
  WidgetReport widgetReport;
  bool helpInPopup = false;
  std::string menuContext;
  NamedValues numberNames;  // the names a number expression may use (millimetres)
  int32_t helpIndex = -1;
  Rect helpRect;
  int32_t lastHelpIndex = -1;
  Rect lastHelpRect;
  double helpSince = 0;
  int32_t helpShown = -1;
  CursorKind cursor = CursorKind::arrow;
  double time = 0, dt = 0;
  int32_t frame = 0;
  Rect lastRect;
  WidgetId lastId = 0;
  bool wantTextInput = false;
  bool textInputOn = false;
  bool textInputDirty = false;
  Rect textFieldRect;
  double panY = 0, panTarget = 0;
  bool inputStateGiven = false;
  std::string inputText;
  int32_t inputSelStart = 0, inputSelEnd = 0;
  Rect caretRect;
  int32_t nudgeX = 0, nudgeY = 0;
  WidgetId tabOwner = 0;
  std::vector<UiWindow> windows;
  // The menu bar of this frame: where titles may end, how wide they were (also last frame), the
  // titles that did not fit and the place of the button that lists them.
  double menuBarLimit = 0, menuBarWidth = 0, lastMenuBarWidth = 0;
  std::vector<std::pair<std::string, WidgetId>> menuOverflow;
  Rect moreRect;
  // Named rectangles of widgets ("status:message" ...), filled while recordRects is set; tests and
  // automation read where a widget drew.
  bool recordRects = false;
  std::unordered_map<std::string, Rect> namedRects;
  WidgetRectReport widgetRectReport;
};

using UiContextPtr = std::shared_ptr<UiContext>;

// The state object of kind T kept under id, made on first use; one of another kind is replaced.
template <class T>
T& widgetStateOf(UiContext& ui, WidgetId id) {
  std::shared_ptr<WidgetState>& slot = ui.states[id];
  // Asked by every field, combo and scroll area of every frame: the kind is checked on the plain
  // pointer, with no count of owners taken and dropped.
  if (T* found = dynamic_cast<T*>(slot.get())) return *found;
  auto made = std::make_shared<T>();
  slot = made;
  return *made;
}

// ---- life and frame ----
UiContextPtr newUiContext(WindowRef window, CanvasPtr canvas, GlyphAtlasPtr font, GlyphAtlasPtr boldFont);
void handleUiEvent(UiContext& ui, const InputEvent& event);
void beginUiFrame(UiContext& ui, double dt);
void endUiFrame(UiContext& ui);
void dropFrameInput(UiContext& ui);

// ---- keys and modifiers ----
// Whether key was pressed this frame with at least these modifiers held (exactly these where exact);
// with the defaults, with any modifiers.
bool keyPressed(const UiContext& ui, Key key, uint8_t modifiers = 0, bool exact = false);
void consumeKey(UiContext& ui, Key key);
bool deletePressed(const UiContext& ui);
void consumeDelete(UiContext& ui);
bool keyHeld(const UiContext& ui, Key key);
bool shiftDown(const UiContext& ui);
bool ctrlDown(const UiContext& ui);
bool altDown(const UiContext& ui);

// ---- text input ----
void requestTextInput(UiContext& ui, const std::string& text, int32_t selStart, int32_t selEnd, const Rect& caret);
void markTextChanged(UiContext& ui);
void setTextFieldRect(UiContext& ui, const Rect& r);

// ---- metrics (pixels) ----
// Asked many times by every widget: written here so that each is a multiply and a rounding.
inline double fontSize(const UiContext& ui) { return roundPixel(ui.theme.fontSize * ui.scale); }
inline double smallFontSize(const UiContext& ui) { return roundPixel(ui.theme.smallFontSize * ui.scale); }
inline double headingSize(const UiContext& ui) { return roundPixel(ui.theme.headingSize * ui.scale); }
inline double rowHeight(const UiContext& ui) { return roundPixel(ui.theme.rowHeight * ui.scale); }
inline double itemHeight(const UiContext& ui) { return roundPixel(ui.theme.itemHeight * ui.scale); }
inline double spacing(const UiContext& ui) { return roundPixel(ui.theme.spacing * ui.scale); }
inline double padding(const UiContext& ui) { return roundPixel(ui.theme.padding * ui.scale); }
double cornerRadius(const UiContext& ui);
double tileHeight(const UiContext& ui);
double touchSize(const UiContext& ui, double size, double minimum);

// ---- what can show ----
// Whether nothing drawn within margin pixels of r can show: r lies wholly outside the clip a
// scroll area, panel or popup set on the current layer. A widget scrolled away still takes its
// place, keeps its id and answers the pointer; only its drawing is left out, which the clip would
// have cut away whole. With no clip set nothing is left out: a keyboard pan may bring what lies
// below the window into view.
inline bool clippedAway(const UiContext& ui, const Rect& r, double margin) {
  const Canvas& c = *ui.canvas;
  if (size_t(c.layer) >= c.clips.size() || c.clips[size_t(c.layer)].empty()) return false;
  const Rect& clip = c.clips[size_t(c.layer)].back();
  return r.y + r.h + margin <= clip.y || r.y - margin >= clip.y + clip.h || r.x + r.w + margin <= clip.x ||
         r.x - margin >= clip.x + clip.w;
}
// The same for what lies between top and bottom whatever its left and right: a text, whose width
// may run past its rect.
inline bool bandClippedAway(const UiContext& ui, double top, double bottom) {
  const Canvas& c = *ui.canvas;
  if (size_t(c.layer) >= c.clips.size() || c.clips[size_t(c.layer)].empty()) return false;
  const Rect& clip = c.clips[size_t(c.layer)].back();
  return bottom <= clip.y || top >= clip.y + clip.h;
}
// The margin a widget's frame may reach past its rect: strokes, rounding and a focus ring.
inline double frameMargin(const UiContext& ui) { return 4 * ui.scale + 2; }

// ---- text (font index 0 regular, 1 bold; a size <= 0 means fontSize) ----
double textWidth(UiContext& ui, std::string_view text, double size, int fontIndex);
void drawLabel(UiContext& ui, std::string_view text, const Rect& r, const Color& color, double align, double size,
               int fontIndex);
double drawTextAt(UiContext& ui, std::string_view text, double x, double baselineY, const Color& color, double size,
                  int fontIndex);
// drawTextAt of a text the caller has laid out already (shapedText's run in the atlas, with no
// other text asked of the atlas since), so that a widget that measured it does not look it up again.
void drawShapedAt(UiContext& ui, const GlyphAtlas& atlas, const TextRun& run, double x, double baselineY,
                  const Color& color, double size);
std::string ellipsize(UiContext& ui, std::string_view text, double maxWidth, double size);
// drawLabel of ellipsize's text (regular font), measured and drawn from one layout where it fits;
// answers the text drawn, the text itself or its shortened form in cut.
std::string_view drawLabelFitted(UiContext& ui, std::string_view text, double maxWidth, const Rect& r,
                                 const Color& color, double align, double size, std::string& cut);
// The text itself where it fits in maxWidth, else its shortened form written into cut: a row
// whose text fits, as nearly every one does, copies nothing.
std::string_view ellipsizeInto(UiContext& ui, std::string_view text, double maxWidth, double size, std::string& cut);

// ---- identity ----
WidgetId widgetId(const UiContext& ui, std::string_view label);
WidgetId widgetIdIndexed(const UiContext& ui, std::string_view label, int64_t index);
// The id of prefix, label and suffix written one after the other ("chk" and a check box's label), without
// building the joined text.
WidgetId widgetIdJoined(const UiContext& ui, std::string_view prefix, std::string_view label,
                        std::string_view suffix = {});
// The label's part of its id, and the id of a label by that part within the current scope: a
// widget that names the same label every frame hashes it once (widgetIdOfHash(ui, h) ==
// widgetId(ui, label) for h = idLabelHash(label)).
uint32_t idLabelHash(std::string_view label);
WidgetId widgetIdOfHash(const UiContext& ui, uint32_t labelHash);
void pushId(UiContext& ui, std::string_view label);
void pushIdIndex(UiContext& ui, int64_t index);
// The scope of the index'th entry of a list named label (the id widgetIdIndexed gives).
void pushIdIndexed(UiContext& ui, std::string_view label, int64_t index);
void popId(UiContext& ui);

// ---- pointer ----
// Whether (x, y) lies in r: its left and top edges belong to it, its right and bottom ones do not.
inline bool inRect(const Rect& r, double x, double y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }
ButtonState buttonBehavior(UiContext& ui, WidgetId id, const Rect& rect, MouseButton button);
struct DragResult {
  bool hovered = false;
  bool held = false;
};
DragResult dragBehavior(UiContext& ui, WidgetId id, const Rect& rect);
bool uiHitTestAt(const UiContext& ui, const Rect& rect, double x, double y);
bool mouseOver(const UiContext& ui, const Rect& rect);
void setHotId(UiContext& ui, WidgetId id);
void setActiveId(UiContext& ui, WidgetId id);
void addHitRegion(UiContext& ui, const Rect& rect);
double scrollBehavior(UiContext& ui, WidgetId id, const Rect& rect, double step, double barWidth);
bool uiHitTest(const UiContext& ui, double x, double y);

// ---- focus ----
bool isFocused(const UiContext& ui, WidgetId id);
void setFocus(UiContext& ui, WidgetId id);
void addFocusable(UiContext& ui, WidgetId id);

// ---- per-id state ----
FieldState& fieldState(UiContext& ui, WidgetId id);
PopupState& popupState(UiContext& ui, WidgetId id);
ScrollState& scrollState(UiContext& ui, WidgetId id);
void resetScrollStates(UiContext& ui);

// ---- layout ----
void pushLayoutRect(UiContext& ui, const Rect& r);
LayoutBox popLayout(UiContext& ui);
LayoutBox dropLayout(UiContext& ui);
LayoutBox& currentLayout(UiContext& ui);
Rect layoutRect(UiContext& ui);
Rect nextRect(UiContext& ui, double height, double width);
void beginRow(UiContext& ui, double height, std::span<const double> widths);
// The widths written in place ({120, -1}), read without building a list of them.
inline void beginRow(UiContext& ui, double height, std::initializer_list<double> widths) {
  beginRow(ui, height, std::span<const double>(widths.begin(), widths.size()));
}
// Rows numbered so far this frame in the current id scope, and a skip of n numbers, for a caller
// that leaves rows undrawn but keeps the numbers of the rows after them.
int32_t rowsNumbered(UiContext& ui);
void skipRowNumbers(UiContext& ui, int32_t n);
void endRow(UiContext& ui);
void noteCellWidth(UiContext& ui, double width);
void skipCell(UiContext& ui);
void addSpace(UiContext& ui, double amount);
void extendLayout(UiContext& ui, double y);
double layoutCursorY(UiContext& ui);
void setLayoutCursorY(UiContext& ui, double y);
double layoutRemainingWidth(UiContext& ui);
void indent(UiContext& ui, double amount);
void unindent(UiContext& ui, double amount);

// ---- popups, overlays, tooltips, help hooks ----
void openPopup(UiContext& ui, WidgetId id, const Rect& anchor);
bool isPopupOpen(const UiContext& ui, WidgetId id);
void closePopup(UiContext& ui);
void setPopupRect(UiContext& ui, const Rect& r);
int32_t beginOverlay(UiContext& ui, const Rect& r);
void endOverlay(UiContext& ui, int32_t layer);
void addBlockingRegion(UiContext& ui, const Rect& r);
// The panel of a popup: its shadow (spread pixels at scale 1, at the alpha), fill and border.
void drawPopupPanel(UiContext& ui, const Rect& r, double spread = 10, double shadowAlpha = 0.18);
void tooltip(UiContext& ui, std::string_view text);
void hoverTip(UiContext& ui, std::string_view text, const Rect& r);
void drawTooltip(UiContext& ui);
void clearTooltip(UiContext& ui);
void noteWidget(UiContext& ui, std::string_view label, const Rect& r);
int32_t helpTopicUnderPointer(const UiContext& ui);
double helpHoverTime(const UiContext& ui);

}  // namespace mirsel
