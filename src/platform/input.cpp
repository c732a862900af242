/*
 * Translates X keysyms into the program's own key codes and gives pointer shapes their names. Both
 * are stateless lookups that lean on the numbering in the header, so a change to the order of Key
 * or CursorKind must be matched here.
 */
#include "platform/input.h"

namespace mirsel {

Key keyFromKeysym(uint32_t ks) {
  // Upper and lower case give the same key. The offset within the run carries over: 0x64 is 3 past
  // 0x61, so it becomes Key::d, code 4.
  if (ks >= 0x61 && ks <= 0x7A) return keyAfter(Key::a, int(ks - 0x61));
  if (ks >= 0x41 && ks <= 0x5A) return keyAfter(Key::a, int(ks - 0x41));
  if (ks >= 0x30 && ks <= 0x39) return keyAfter(Key::digit0, int(ks - 0x30));
  // Twelve keysyms in a row: 0xFFC9 is 11 past the first and gives F12.
  if (ks >= 0xFFBE && ks <= 0xFFC9) return keyAfter(Key::f1, int(ks - 0xFFBE));
  if (ks >= 0xFFB0 && ks <= 0xFFB9) return keyAfter(Key::pad0, int(ks - 0xFFB0));
  switch (ks) {
    case 0xFF1B: return Key::escape;
    case 0xFF0D: return Key::enter;
    // 0xFE20 is ISO_Left_Tab, which X layouts commonly produce for Shift+Tab.
    case 0xFF09: case 0xFE20: return Key::tab;
    case 0xFF08: return Key::backspace;
    case 0xFFFF: return Key::del;
    case 0xFF63: case 0xFF9E: return Key::insert;
    case 0xFF50: return Key::home;
    case 0xFF57: return Key::end;
    case 0xFF55: return Key::pageUp;
    case 0xFF56: return Key::pageDown;
    case 0xFF51: return Key::left;
    case 0xFF53: return Key::right;
    case 0xFF52: return Key::up;
    case 0xFF54: return Key::down;
    case 0x20: return Key::space;
    // Left and right modifier keys share one code, so callers cannot tell them apart.
    case 0xFFE1: case 0xFFE2: return Key::shift;
    case 0xFFE3: case 0xFFE4: return Key::control;
    case 0xFFE9: case 0xFFEA: return Key::alt;
    case 0xFFEB: case 0xFFEC: return Key::super;
    case 0xFFE5: return Key::capsLock;
    case 0xFF61: return Key::print;
    case 0xFF13: return Key::pause;
    case 0x2D: return Key::minus;
    case 0x3D: return Key::equal;
    case 0x5B: return Key::leftBracket;
    case 0x5D: return Key::rightBracket;
    case 0x5C: return Key::backslash;
    case 0x3B: return Key::semicolon;
    case 0x27: return Key::apostrophe;
    case 0x60: return Key::grave;
    case 0x2C: return Key::comma;
    case 0x2E: return Key::period;
    case 0x2F: return Key::slash;
    case 0xFFAB: return Key::padAdd;
    case 0xFFAD: return Key::padSubtract;
    case 0xFFAA: return Key::padMultiply;
    case 0xFFAF: return Key::padDivide;
    case 0xFFAE: case 0xFFAC: return Key::padDecimal;
    case 0xFF8D: return Key::padEnter;
    default: return Key::unknown;
  }
}

std::string_view cursorKindName(int kind) {
  // The order must follow CursorKind, since the number is the index: 3 gives "curHand".
  static constexpr std::string_view names[] = {
      "curArrow",  "curIBeam",   "curCrosshair", "curHand",     "curSizeWE", "curSizeNS",
      "curSizeAll", "curSizeNWSE", "curSizeNESW", "curWait",     "curNone"};
  if (kind < 0 || kind > int(CursorKind::none)) return {};
  return names[kind];
}

}  // namespace mirsel
