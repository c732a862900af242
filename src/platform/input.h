// The one stream of input that every window reports, whichever window system drives it: the event
// record, the numbering of its kinds, the key codes with their mapping from X keysyms, the modifier
// bits, the mouse buttons and the pointer shapes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirsel {

enum class InputEventKind : uint8_t {
  close = 1,
  resize = 2,
  pointerMove = 3,
  press = 4,
  release = 5,
  doubleClick = 6,
  wheel = 7,
  keyDown = 8,
  keyUp = 9,
  text = 10,
  focusIn = 11,
  focusOut = 12,
  pointerLeave = 13,
  fileDrop = 14,
  scale = 15,
  touchScroll = 20,
  turn = 21,
  keyboardInset = 22,
  caretNudge = 23,
};

enum class MouseButton : uint8_t { left = 1, middle = 2, right = 3, back = 4, forward = 5 };
// The slot of a button in per-button tables (slot 0 stands for no button).
inline constexpr size_t mouseButtonIndex(MouseButton b) { return size_t(b); }

enum Modifier : uint8_t { modShift = 1, modControl = 2, modAlt = 4, modSuper = 8 };

enum Key : uint8_t {
  keyUnknown = 0,
  keyA = 1, keyB, keyC, keyD, keyE, keyF, keyG, keyH, keyI, keyJ, keyK, keyL, keyM, keyN, keyO,
  keyP, keyQ, keyR, keyS, keyT, keyU, keyV, keyW, keyX, keyY, keyZ,
  key0 = 27, key1, key2, key3, key4, key5, key6, key7, key8, key9,
  keyF1 = 37, keyF2, keyF3, keyF4, keyF5, keyF6, keyF7, keyF8, keyF9, keyF10, keyF11, keyF12,
  keyEscape = 49,
  keyEnter = 50,
  keyTab = 51,
  keyBackspace = 52,
  keyDelete = 53,
  keyInsert = 54,
  keyHome = 55,
  keyEnd = 56,
  keyPageUp = 57,
  keyPageDown = 58,
  keyLeft = 59,
  keyRight = 60,
  keyUp = 61,
  keyDown = 62,
  keySpace = 63,
  keyShift = 64,
  keyControl = 65,
  keyAlt = 66,
  keySuper = 67,
  keyCapsLock = 68,
  keyPrint = 69,
  keyPause = 70,
  keyMinus = 71,
  keyEqual = 72,
  keyLeftBracket = 73,
  keyRightBracket = 74,
  keyBackslash = 75,
  keySemicolon = 76,
  keyApostrophe = 77,
  keyGrave = 78,
  keyComma = 79,
  keyPeriod = 80,
  keySlash = 81,
  keyPad0 = 82, keyPad1, keyPad2, keyPad3, keyPad4, keyPad5, keyPad6, keyPad7, keyPad8, keyPad9,
  keyPadAdd = 92,
  keyPadSubtract = 93,
  keyPadMultiply = 94,
  keyPadDivide = 95,
  keyPadDecimal = 96,
  keyPadEnter = 97,
};

enum class CursorKind : uint8_t {
  arrow = 0,
  iBeam = 1,
  crosshair = 2,
  hand = 3,
  sizeWE = 4,
  sizeNS = 5,
  sizeAll = 6,
  sizeNWSE = 7,
  sizeNESW = 8,
  wait = 9,
  none = 10,
};

// One input event. Fields that a kind does not use are zero and the text empty.
struct InputEvent {
  InputEventKind kind = {};
  double x = 0, y = 0;      // pointer position in drawing-surface pixels, origin top left
  MouseButton button = {};  // zero for no button
  double dx = 0, dy = 0;    // wheel steps, scroll pixels or turn angle
  uint8_t key = 0;          // a Key
  uint8_t modifiers = 0;    // Modifier bits
  uint8_t continues = 0;    // key repeat; a gesture event after the first
  int32_t rune = 0;         // typed code point
  int32_t width = 0, height = 0;  // new size; height is the inset of InputEventKind::keyboardInset
  double scale = 0;         // new content scale
  std::string text;         // path of a dropped file
  int32_t nudgeActive = 0;  // 1 while a caret-nudge drag goes on
  uint8_t fromTouch = 0;    // synthesised from a touch screen
};

// The key of an X (or xkb) keysym, looked up at shift level 0; keyUnknown for anything unmapped.
Key keyFromKeysym(uint32_t keysym);

// "curArrow" .. "curNone"; the empty text for a number outside the kinds.
std::string_view cursorKindName(int kind);

}  // namespace mirsel
