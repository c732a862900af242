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

enum class Key : uint8_t {
  unknown = 0,
  a = 1, b, c, d, e, f, g, h, i, j, k, l, m, n, o,
  p, q, r, s, t, u, v, w, x, y, z,
  digit0 = 27, digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9,
  f1 = 37, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  escape = 49,
  enter = 50,
  tab = 51,
  backspace = 52,
  del = 53,
  insert = 54,
  home = 55,
  end = 56,
  pageUp = 57,
  pageDown = 58,
  left = 59,
  right = 60,
  up = 61,
  down = 62,
  space = 63,
  shift = 64,
  control = 65,
  alt = 66,
  super = 67,
  capsLock = 68,
  print = 69,
  pause = 70,
  minus = 71,
  equal = 72,
  leftBracket = 73,
  rightBracket = 74,
  backslash = 75,
  semicolon = 76,
  apostrophe = 77,
  grave = 78,
  comma = 79,
  period = 80,
  slash = 81,
  pad0 = 82, pad1, pad2, pad3, pad4, pad5, pad6, pad7, pad8, pad9,
  padAdd = 92,
  padSubtract = 93,
  padMultiply = 94,
  padDivide = 95,
  padDecimal = 96,
  padEnter = 97,
};
// The number of keys, for tables indexed by key, and a key's slot in them.
inline constexpr size_t kKeyCount = 98;
inline constexpr size_t keyIndex(Key key) { return size_t(key); }
static_assert(keyIndex(Key::padEnter) + 1 == kKeyCount, "the count follows the last key");
// The key `steps` places after `first` in one of the runs the codes keep in order: the letters, the
// digits, F1..F12 and the keypad digits.
constexpr Key keyAfter(Key first, int steps) { return static_cast<Key>(int(first) + steps); }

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
  Key key = Key::unknown;
  uint8_t modifiers = 0;    // Modifier bits
  uint8_t continues = 0;    // key repeat; a gesture event after the first
  int32_t rune = 0;         // typed code point
  int32_t width = 0, height = 0;  // new size; height is the inset of InputEventKind::keyboardInset
  double scale = 0;         // new content scale
  std::string text;         // path of a dropped file
  int32_t nudgeActive = 0;  // 1 while a caret-nudge drag goes on
  uint8_t fromTouch = 0;    // synthesised from a touch screen
};

// The key of an X (or xkb) keysym, looked up at shift level 0; Key::unknown for anything unmapped.
Key keyFromKeysym(uint32_t keysym);

// "curArrow" .. "curNone"; the empty text for a number outside the kinds.
std::string_view cursorKindName(int kind);

}  // namespace mirsel
