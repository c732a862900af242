// The UI context: creation, input events, the frame bracket, keys, text input, metrics and text.
#include "ui/context.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "ui/pixels.h"

namespace mirsel {

namespace {

constexpr double kOutside = -1e6;
constexpr double kDoubleClickSeconds = 0.35;

bool isPointerEvent(InputEventKind kind) {
  return kind == InputEventKind::pointerMove || kind == InputEventKind::press || kind == InputEventKind::release || kind == InputEventKind::wheel ||
         kind == InputEventKind::touchScroll || kind == InputEventKind::turn;
}

// What a field left last frame comes before this frame's input, in the order it was given.
void takeCarriedInput(UiContext& ui) {
  if (ui.carriedKeys.empty() && ui.carriedText.empty()) return;
  const int32_t carried = int32_t(ui.carriedText.size());
  for (KeyPress& k : ui.keyEvents) k.textBefore += carried;
  ui.keyEvents.insert(ui.keyEvents.begin(), ui.carriedKeys.begin(), ui.carriedKeys.end());
  ui.typedText.insert(ui.typedText.begin(), ui.carriedText.begin(), ui.carriedText.end());
  ui.carriedKeys.clear();
  ui.carriedText.clear();
  // A Tab held back from the last frame moves the focus now.
  for (const KeyPress& k : ui.keyEvents)
    if (k.key == Key::tab) {
      ui.tabPending = true;
      ui.tabBackward = (k.modifiers & modShift) != 0;
      break;
    }
}

void removeKeyPresses(UiContext& ui, Key key) {
  std::erase_if(ui.keyEvents, [key](const KeyPress& k) { return k.key == key; });
}

void appendKeyPresses(UiContext& ui, Key key, int32_t count) {
  for (int32_t i = 0; i < count; ++i) ui.keyEvents.push_back({key, 0, 0});
}

void press(UiContext& ui, const InputEvent& e) {
  const MouseButton b = e.button;
  ui.pointerX = e.x;
  ui.pointerY = e.y;
  ui.touchInput = e.fromTouch != 0;
  ui.buttonDown[b] = true;
  ui.buttonPressed[b] = true;
  ui.pressX = ui.pointerX;
  ui.pressY = ui.pointerY;
  const double distance = std::hypot(ui.pointerX - ui.lastPressX, ui.pointerY - ui.lastPressY);
  if (ui.time - ui.lastPressTime[mouseButtonIndex(b)] < kDoubleClickSeconds && distance < 4 * ui.scale) {
    ui.doubleClicked[b] = true;
    ui.lastPressTime[mouseButtonIndex(b)] = 0;  // a third quick press starts a new pair
  } else {
    ui.lastPressTime[mouseButtonIndex(b)] = ui.time;
  }
  ui.lastPressX = ui.pointerX;
  ui.lastPressY = ui.pointerY;
  ui.modifiers = e.modifiers;
}

// A caret-nudge drag of an on-screen keyboard becomes arrow keys, one per character or line moved.
void caretNudge(UiContext& ui, const InputEvent& e) {
  if (e.nudgeActive != 1 || !ui.textInputOn) {
    ui.nudgeX = ui.nudgeY = 0;
    return;
  }
  const double size = std::round(ui.theme.fontSize * ui.scale);
  const double cw = std::max(measureText(*ui.font, "0", size), 1.0);
  const double lh = std::max(1.5 * size, 1.0);
  const double fx = std::round(e.dx / cw), fy = std::round(e.dy / lh);
  // A step count past the int32 range would make no sense as key presses.
  if (!(std::abs(fx) < 1e6 && std::abs(fy) < 1e6)) return;
  const int32_t sx = int32_t(fx), sy = int32_t(fy);
  appendKeyPresses(ui, sx < ui.nudgeX ? Key::left : Key::right, std::abs(sx - ui.nudgeX));
  appendKeyPresses(ui, sy < ui.nudgeY ? Key::up : Key::down, std::abs(sy - ui.nudgeY));
  ui.nudgeX = sx;
  ui.nudgeY = sy;
}

// ---- frame phases ----

void startFrameClock(UiContext& ui, double dt) {
  ui.dt = dt;
  ui.time += dt;
  ui.frame += 1;
  ui.windowW = ui.window->width;
  ui.windowH = ui.window->height;
  ui.scale = ui.window->scale * ui.zoom;
  beginCanvas(*ui.canvas, ui.window->width, ui.window->height);
}

void resetFrameLists(UiContext& ui) {
  ui.layoutStack.clear();
  ui.idStack.clear();
  ui.windows.clear();  // a frame that failed inside a dialog left its entry behind
  nextRowCounterFrame(ui.rowCounters);
  ui.stackedRows = 0;
  pushLayoutRect(ui, {0, 0, ui.windowW, ui.windowH});
  ui.lastHitRegions = std::move(ui.hitRegions);
  ui.hitRegions.clear();
  ui.lastWidgetRegions = std::move(ui.widgetRegions);
  ui.widgetRegions.clear();
  std::swap(ui.lastSeenWidgets, ui.seenWidgets);
  ui.seenWidgets.clear();
  ui.lastHotId = ui.hotId;
  ui.hotId = 0;
  ui.hotLayer = -1;
  ui.cursor = CursorKind::arrow;
  ui.wantTextInput = false;
  ui.textFieldRect = {};
  ui.modalActive = false;
  ui.redraw = false;
  ui.modalLayer = 0;
  ui.lastTopDialogId = ui.topDialogId;
  ui.topDialogId = 0;
  ui.viewMark = 0;
  ui.lastHelpIndex = ui.helpIndex;
  ui.lastHelpRect = ui.helpRect;
  ui.helpIndex = -1;
  ui.helpRect = {};
  ui.helpInPopup = false;
  ui.contextLabel.clear();
  ui.lastFocusables = std::move(ui.focusables);
  ui.focusables.clear();
}

// Whether the user could press the widget at (x, y) in the frame that showed it: the hit test of
// that frame, against the overlays and drag handles it drew.
bool reachableThen(const UiContext& ui, const SeenWidget& w, double x, double y) {
  if (w.blocked || !inRect(w.rect, x, y)) return false;
  for (const HitRegion& r : ui.lastHitRegions)
    if (r.layer > w.layer && inRect(r.rect, x, y)) return false;
  for (const WidgetRegion& r : ui.lastWidgetRegions) {
    if ((w.dragHandle && r.id == w.id) || r.layer < w.layer) continue;
    if (inRect(r.rect, x, y)) return false;
  }
  return true;
}

// A press belongs to the widget that was under the pointer in the frame the user saw, not to
// whatever this frame lays out there: a progress row appearing must not turn a click on Cancel
// into a click on the button that slid under it.
void judgePress(UiContext& ui) {
  ui.pressJudged = false;
  ui.pressOwner = 0;
  ui.pressOwnerRect = {};
  const bool pressed = ui.buttonPressed.any();
  // lastSeenWidgets holds the frame just ended once resetFrameLists has run; a frame that showed no
  // widget at all (the first one, or one drawn by other code) leaves the press to this frame.
  if (!pressed || ui.activeId != 0 || ui.lastSeenWidgets.empty()) return;
  ui.pressJudged = true;
  for (const SeenWidget& w : ui.lastSeenWidgets) {
    if (!reachableThen(ui, w, ui.pressX, ui.pressY)) continue;
    ui.pressOwner = w.id;
    ui.pressOwnerRect = w.rect;
    return;
  }
}

// A click outside the popup two frames after it opened closes it (and does nothing else), unless it
// landed on an overlay above the popup; an Escape closes a popup that is still open.
void closePopupByInput(UiContext& ui) {
  if (ui.popupId == 0) return;
  const bool clicked = ui.buttonPressed[MouseButton::left] || ui.buttonPressed[MouseButton::right];
  if (clicked && ui.popupFrame < ui.frame - 1 && !inRect(ui.popupRect, ui.pointerX, ui.pointerY)) {
    bool onHigherOverlay = false;
    for (const HitRegion& r : ui.lastHitRegions)
      if (r.layer > ui.popupLayer && inRect(r.rect, ui.pointerX, ui.pointerY)) onHigherOverlay = true;
    if (!onHigherOverlay) {
      ui.popupId = 0;
      ui.menuBarArmed = false;
      ui.buttonPressed[MouseButton::left] = ui.buttonPressed[MouseButton::right] = false;
      return;
    }
  }
  if (keyPressed(ui, Key::escape)) {
    ui.popupId = 0;
    ui.menuBarArmed = false;
    removeKeyPresses(ui, Key::escape);
  }
}

// Characters typed before a Tab in the same frame belong to the widget that has the keyboard now:
// a fast typist's "300<Tab>" fills this field, not the next one. The Tab and what followed it wait
// for the next frame, which moves the focus first.
void holdBackTabAfterText(UiContext& ui) {
  if (!ui.tabPending || ui.focusId == 0) return;
  const auto tab = std::find_if(ui.keyEvents.begin(), ui.keyEvents.end(), [](const KeyPress& k) { return k.key == Key::tab; });
  if (tab == ui.keyEvents.end() || tab->textBefore <= 0) return;
  const int32_t cut = std::min(tab->textBefore, int32_t(ui.typedText.size()));
  for (auto it = tab; it != ui.keyEvents.end(); ++it) {
    KeyPress k = *it;
    k.textBefore = std::max(k.textBefore - cut, 0);
    ui.carriedKeys.push_back(k);
  }
  ui.keyEvents.erase(tab, ui.keyEvents.end());
  ui.carriedText.insert(ui.carriedText.end(), ui.typedText.begin() + cut, ui.typedText.end());
  ui.typedText.resize(size_t(cut));
  ui.tabPending = false;
}

void moveFocusByTab(UiContext& ui) {
  if (ui.buttonPressed[MouseButton::left] && ui.popupId == 0) {
    ui.focusId = 0;
    ui.focusRequest = 0;
  }
  if (ui.tabOwner != 0 && ui.tabOwner == ui.focusId) ui.tabPending = false;
  ui.tabOwner = 0;
  holdBackTabAfterText(ui);
  if (ui.tabPending && !ui.lastFocusables.empty()) {
    const int64_t n = int64_t(ui.lastFocusables.size());
    int64_t o = -1;
    for (int64_t i = 0; i < n; ++i)
      if (ui.lastFocusables[size_t(i)] == ui.focusId) o = i;
    int64_t next;
    if (ui.tabBackward)
      next = o <= 0 ? n - 1 : o - 1;
    else
      next = (o == -1 || o == n - 1) ? 0 : o + 1;
    ui.focusId = ui.lastFocusables[size_t(next)];
    removeKeyPresses(ui, Key::tab);
  }
  ui.tabPending = false;
}

// Returns whether the focus is valid after dropping a focused widget that stopped being drawn.
bool checkFocus(UiContext& ui) {
  if (ui.focusId == 0) return false;
  const auto has = [](const std::vector<WidgetId>& v, WidgetId id) { return std::find(v.begin(), v.end(), id) != v.end(); };
  if (!has(ui.focusables, ui.focusId) && has(ui.lastFocusables, ui.focusId)) {
    ui.focusId = 0;
    return false;
  }
  return true;
}

void reportTextInput(UiContext& ui, bool want) {
  Window& w = *ui.window;
  if (want != ui.textInputOn) {
    ui.textInputOn = want;
    wantTextInput(w, want);
  } else if (want && ui.textInputDirty) {
    renewTextInput(w);
  }
  ui.textInputDirty = false;
  if (want) {
    if (!ui.inputStateGiven) {
      ui.inputText.clear();
      ui.inputSelStart = ui.inputSelEnd = 0;
      ui.caretRect = {};
    }
    setTextInputState(w, ui.inputText, ui.inputSelStart, ui.inputSelEnd);
    // The caret rectangle has no use on this platform; the window is only told to update.
    updateTextInput(w);
  }
  ui.inputStateGiven = false;
}

// Keeps a focused text field above an on-screen keyboard by panning the whole UI up.
void keyboardPan(UiContext& ui, bool want) {
  const double inset = ui.window->keyboardInset;
  if (want && inset > 0) {
    const Rect& f = ui.textFieldRect;
    if (f.h > 0)
      ui.panTarget = std::clamp(std::min(inset - ui.windowH + f.y + f.h + 12 * ui.scale, f.y - 12 * ui.scale), 0.0, inset);
  } else {
    ui.panTarget = 0;
  }
  if (ui.panTarget != ui.panY) {
    const bool held = ui.buttonDown[MouseButton::left] || ui.buttonDown[MouseButton::right] || ui.buttonDown[MouseButton::middle];
    if (!held) {
      if (std::abs(ui.panTarget - ui.panY) <= std::max(ui.scale, 1.0) || ui.dt <= 0)
        ui.panY = ui.panTarget;
      else
        ui.panY += (ui.panTarget - ui.panY) * std::min(14 * ui.dt, 1.0);
    }
  }
  if (ui.panY != ui.panTarget) ui.redraw = true;
}

// Forgets the presses, wheel, gestures, keys and text of the frame that has ended.
void forgetFrameEvents(UiContext& ui) {
  ui.buttonPressed.fill(false);
  ui.buttonReleased.fill(false);
  ui.doubleClicked.fill(false);
  ui.wheelX = ui.wheelY = 0;
  ui.gestureScroll = 0;
  ui.turnAmount = 0;
  ui.turnStarted = false;
  ui.keyEvents.clear();
  ui.typedText.clear();
  ui.prevPointerX = ui.pointerX;
  ui.prevPointerY = ui.pointerY;
}

void clearFrameInput(UiContext& ui) {
  forgetFrameEvents(ui);
  ui.windowRegions = std::move(ui.frameRegions);
  ui.frameRegions.clear();
  ui.windowHitRegions = ui.hitRegions;
}

// The UI's fonts share one page, where the canvas's icons take a block too, so that a form of
// labels, bold headings and icons draws from one texture. A second window of the program gets the
// first one's fonts, already on such a page, and leaves them there; an atlas without a texture (one
// for measuring) stays as it is.
void shareUiGlyphPage(GlyphAtlas* font, GlyphAtlas* bold) {
  if (!font || !font->page->texture) return;
  if (font->page->width < kUiGlyphPageSide) useGlyphPage(*font, newGlyphPage(kUiGlyphPageSide));
  if (bold && bold != font) shareGlyphPage(*bold, *font);
}

GlyphAtlas& atlasOf(UiContext& ui, int fontIndex) { return fontIndex == 1 ? *ui.boldFont : *ui.font; }
double sizeOrBody(const UiContext& ui, double size) { return size <= 0 ? fontSize(ui) : size; }

}  // namespace

UiContextPtr newUiContext(WindowRef window, CanvasPtr canvas, GlyphAtlasPtr font, GlyphAtlasPtr boldFont) {
  auto ui = std::make_shared<UiContext>();
  ui->window = std::move(window);
  ui->canvas = std::move(canvas);
  ui->font = std::move(font);
  ui->boldFont = std::move(boldFont);
  shareUiGlyphPage(ui->font.get(), ui->boldFont.get());
  ui->theme = lightTheme();
  ui->scale = ui->window->scale;
  ui->zoom = 1.0;
  ui->canvas->font = ui->font;
  ui->canvas->boldFont = ui->boldFont;
  // The window keeps the closure; it must not keep the context alive.
  std::weak_ptr<UiContext> weak = ui;
  setHitTest(*ui->window, [weak](double x, double y) {
    const UiContextPtr held = weak.lock();
    return held && uiHitTest(*held, x, y + held->panY);
  });
  return ui;
}

void handleUiEvent(UiContext& ui, const InputEvent& event) {
  InputEvent e = event;
  // Buttons above 5 and keys above 97 would index past the per-button and per-key tables.
  const bool buttonEvent = e.kind == InputEventKind::press || e.kind == InputEventKind::release || e.kind == InputEventKind::doubleClick;
  if (buttonEvent && mouseButtonIndex(e.button) > 5) return;
  if ((e.kind == InputEventKind::keyDown || e.kind == InputEventKind::keyUp) && keyIndex(e.key) >= kKeyCount) return;
  if (ui.panY != 0 && isPointerEvent(e.kind)) e.y += ui.panY;
  switch (e.kind) {
    case InputEventKind::pointerMove:
      ui.pointerX = e.x;
      ui.pointerY = e.y;
      ui.touchInput = e.fromTouch != 0;
      break;
    case InputEventKind::press:
      press(ui, e);
      break;
    case InputEventKind::release:
      ui.pointerX = e.x;
      ui.pointerY = e.y;
      ui.buttonDown[e.button] = false;
      ui.buttonReleased[e.button] = true;
      ui.modifiers = e.modifiers;
      break;
    case InputEventKind::doubleClick:
      ui.doubleClicked[e.button] = true;
      break;
    case InputEventKind::wheel:
      ui.wheelX += e.dx;
      ui.wheelY += e.dy;
      ui.modifiers = e.modifiers;
      break;
    case InputEventKind::keyDown:
      ui.keyEvents.push_back({e.key, e.modifiers, e.continues, int32_t(ui.typedText.size())});
      ui.keysDown[keyIndex(e.key)] = true;
      ui.modifiers = e.modifiers;
      if (e.key == Key::tab) {
        ui.tabPending = true;
        ui.tabBackward = (e.modifiers & modShift) != 0;
      }
      break;
    case InputEventKind::keyUp:
      ui.keysDown[keyIndex(e.key)] = false;
      ui.modifiers = e.modifiers;
      break;
    case InputEventKind::text:
      ui.typedText.push_back(e.rune);
      break;
    case InputEventKind::focusOut:
      ui.buttonDown.fill(false);
      ui.keysDown.fill(false);
      ui.popupId = 0;
      ui.menuBarArmed = false;
      break;
    case InputEventKind::pointerLeave:
      ui.pointerX = ui.pointerY = kOutside;
      break;
    case InputEventKind::scale:
      ui.scale = e.scale * ui.zoom;
      break;
    case InputEventKind::touchScroll:
      ui.gestureX = e.x;
      ui.gestureY = e.y;
      ui.pointerX = ui.pointerY = kOutside;
      if (e.continues == 0) ui.gestureOwner = 0;
      ui.gestureScroll += e.dy;
      break;
    case InputEventKind::turn:
      ui.pointerX = e.x;
      ui.pointerY = e.y;
      if (e.continues == 0) ui.turnStarted = true;
      ui.turnAmount += e.dx;
      break;
    case InputEventKind::caretNudge:
      caretNudge(ui, e);
      break;
    default:
      break;  // close, resize, focus in, drops and the keyboard inset belong to the window and shell
  }
}

void beginUiFrame(UiContext& ui, double dt) {
  takeCarriedInput(ui);
  startFrameClock(ui, dt);
  resetFrameLists(ui);
  if (ui.focusRequest != 0) {
    ui.focusId = ui.focusRequest;
    ui.focusRequest = 0;
  }
  closePopupByInput(ui);
  moveFocusByTab(ui);
  judgePress(ui);
}

void endUiFrame(UiContext& ui) {
  const bool focusValid = checkFocus(ui);
  const bool want = ui.wantTextInput || focusValid;
  reportTextInput(ui, want);
  keyboardPan(ui, want);
  if (ui.lastHotId != ui.hotId) ui.hotSince = ui.time;
  if (ui.helpIndex != ui.helpShown) {
    ui.helpShown = ui.helpIndex;
    ui.helpSince = ui.time;
  }
  if (!ui.buttonDown[MouseButton::left] && !ui.buttonDown[MouseButton::middle] && !ui.buttonDown[MouseButton::right]) ui.activeId = 0;
  clearFrameInput(ui);
  setCursor(*ui.window, ui.cursor);
  ui.canvas->panY = ui.panY;
  flushCanvas(*ui.canvas);
}

void dropFrameInput(UiContext& ui) {
  forgetFrameEvents(ui);
  ui.activeId = 0;
  ui.popupId = 0;
  ui.menuBarArmed = false;
}

bool keyPressed(const UiContext& ui, Key key, uint8_t modifiers, bool exact) {
  for (const KeyPress& k : ui.keyEvents) {
    if (k.key != key) continue;
    if (exact ? k.modifiers == modifiers : (k.modifiers & modifiers) == modifiers) return true;
  }
  return false;
}

void consumeKey(UiContext& ui, Key key) { removeKeyPresses(ui, key); }
bool deletePressed(const UiContext& ui) { return keyPressed(ui, Key::del); }
void consumeDelete(UiContext& ui) { removeKeyPresses(ui, Key::del); }
bool keyHeld(const UiContext& ui, Key key) { return keyIndex(key) < ui.keysDown.size() && ui.keysDown[keyIndex(key)]; }
bool shiftDown(const UiContext& ui) { return (ui.modifiers & modShift) != 0 || ui.keysDown[keyIndex(Key::shift)]; }
bool ctrlDown(const UiContext& ui) { return (ui.modifiers & modControl) != 0 || ui.keysDown[keyIndex(Key::control)]; }
bool altDown(const UiContext& ui) { return (ui.modifiers & modAlt) != 0 || ui.keysDown[keyIndex(Key::alt)]; }

void requestTextInput(UiContext& ui, const std::string& text, int32_t selStart, int32_t selEnd, const Rect& caret) {
  // The text field's own cutting of long texts around the selection belongs with the field; the
  // whole text goes to the window until then.
  ui.inputStateGiven = true;
  ui.inputText = text;
  ui.inputSelStart = selStart;
  ui.inputSelEnd = selEnd;
  ui.caretRect = caret;
}

void markTextChanged(UiContext& ui) { ui.textInputDirty = true; }
void setTextFieldRect(UiContext& ui, const Rect& r) { ui.textFieldRect = r; }

double cornerRadius(const UiContext& ui) { return ui.theme.radius * ui.scale; }
double tileHeight(const UiContext& ui) { return 66 * ui.scale; }
double touchSize(const UiContext& ui, double size, double minimum) {
  return ui.touchInput ? std::max(size, minimum) * ui.scale : size * ui.scale;
}

double textWidth(UiContext& ui, std::string_view text, double size, int fontIndex) {
  return measureText(atlasOf(ui, fontIndex), text, sizeOrBody(ui, size));
}

namespace {

// The glyphs of a kept layout from the pen at x on the baseline y, placed as the atlas's drawing
// contract says: one lookup of the text serves both its measure and its glyphs.
// A kept layout in a rect, vertically centred; align 0 left, 0.5 centre, 1 right.
void drawKeptRunIn(Canvas& c, const GlyphAtlas& atlas, const TextRun& run, const Rect& r, double size,
                   const Color& color, double align) {
  if (!(color.a > 0)) return;
  const double a = fontAscent(atlas, size), d = fontDescent(atlas, size);
  const double baseline = r.y + (r.h - (a - d)) / 2 + a;
  drawRun(c, atlas, run, r.x + (r.w - run.width) * align, baseline, color);
}

// Whether a text vertically centred in r at the size lies wholly outside the clip. Glyphs reach a
// little past the ascent and descent (accents, tails): a whole size either side is spared.
bool labelClippedAway(const UiContext& ui, const Rect& r, double size) {
  const double middle = r.y + r.h / 2;
  return bandClippedAway(ui, middle - 2 * size, middle + 2 * size);
}

// The same for a text drawn on the baseline y.
bool lineClippedAway(const UiContext& ui, double baselineY, double size) {
  return bandClippedAway(ui, baselineY - 2 * size, baselineY + size);
}

}  // namespace

void drawLabel(UiContext& ui, std::string_view text, const Rect& r, const Color& color, double align, double size,
               int fontIndex) {
  if (text.empty()) return;
  GlyphAtlas& atlas = atlasOf(ui, fontIndex);
  size = sizeOrBody(ui, size);
  if (labelClippedAway(ui, r, size)) return;
  if (const TextRun* run = shapedText(atlas, text, size))
    drawKeptRunIn(*ui.canvas, atlas, *run, r, size, color, align);
  else
    drawTextAligned(*ui.canvas, atlas, text, r, size, color, align);
}

std::string_view drawLabelFitted(UiContext& ui, std::string_view text, double maxWidth, const Rect& r,
                                 const Color& color, double align, double size, std::string& cut) {
  size = sizeOrBody(ui, size);
  if (!text.empty()) {
    if (const TextRun* run = shapedText(*ui.font, text, size); run && run->width <= maxWidth) {
      if (!labelClippedAway(ui, r, size)) drawKeptRunIn(*ui.canvas, *ui.font, *run, r, size, color, align);
      return text;
    }
  }
  const std::string_view shown = ellipsizeInto(ui, text, maxWidth, size, cut);
  drawLabel(ui, shown, r, color, align, size, 0);
  return shown;
}

double drawTextAt(UiContext& ui, std::string_view text, double x, double baselineY, const Color& color, double size,
                  int fontIndex) {
  GlyphAtlas& atlas = atlasOf(ui, fontIndex);
  size = sizeOrBody(ui, size);
  // Its width is still answered, though nothing of it would show.
  if (lineClippedAway(ui, baselineY, size)) return measureText(atlas, text, size);
  if (color.a > 0 && !text.empty())
    if (const TextRun* run = shapedText(atlas, text, size)) {
      drawRun(*ui.canvas, atlas, *run, x, baselineY, color);
      return run->width;
    }
  return drawText(*ui.canvas, atlas, text, x, baselineY, size, color);
}

void drawShapedAt(UiContext& ui, const GlyphAtlas& atlas, const TextRun& run, double x, double baselineY,
                  const Color& color, double size) {
  if (color.a > 0 && !lineClippedAway(ui, baselineY, sizeOrBody(ui, size)))
    drawRun(*ui.canvas, atlas, run, x, baselineY, color);
}

std::string ellipsize(UiContext& ui, std::string_view text, double maxWidth, double size) {
  std::string cut;
  const std::string_view shown = ellipsizeInto(ui, text, maxWidth, size, cut);
  return shown.data() == cut.data() ? std::move(cut) : std::string(shown);
}

std::string_view ellipsizeInto(UiContext& ui, std::string_view text, double maxWidth, double size, std::string& cut) {
  if (textWidth(ui, text, size, 0) <= maxWidth) return text;
  const std::string_view ellipsis = "\xe2\x80\xa6";
  const double ellipsisWidth = textWidth(ui, ellipsis, size, 0);
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = end + size_t(decodeUtf8At(text, end).length);
    if (textWidth(ui, text.substr(0, next), size, 0) + ellipsisWidth > maxWidth) break;
    end = next;
  }
  cut.assign(text.substr(0, end));
  cut += ellipsis;
  return cut;
}

}  // namespace mirsel
