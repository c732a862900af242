#include "platform/input.h"

namespace mirsel {

Key keyFromKeysym(uint32_t ks) {
  if (ks >= 0x61 && ks <= 0x7A) return static_cast<Key>(keyA + (ks - 0x61));
  if (ks >= 0x41 && ks <= 0x5A) return static_cast<Key>(keyA + (ks - 0x41));
  if (ks >= 0x30 && ks <= 0x39) return static_cast<Key>(key0 + (ks - 0x30));
  if (ks >= 0xFFBE && ks <= 0xFFC9) return static_cast<Key>(keyF1 + (ks - 0xFFBE));
  if (ks >= 0xFFB0 && ks <= 0xFFB9) return static_cast<Key>(keyPad0 + (ks - 0xFFB0));
  switch (ks) {
    case 0xFF1B: return keyEscape;
    case 0xFF0D: return keyEnter;
    case 0xFF09: case 0xFE20: return keyTab;
    case 0xFF08: return keyBackspace;
    case 0xFFFF: return keyDelete;
    case 0xFF63: case 0xFF9E: return keyInsert;
    case 0xFF50: return keyHome;
    case 0xFF57: return keyEnd;
    case 0xFF55: return keyPageUp;
    case 0xFF56: return keyPageDown;
    case 0xFF51: return keyLeft;
    case 0xFF53: return keyRight;
    case 0xFF52: return keyUp;
    case 0xFF54: return keyDown;
    case 0x20: return keySpace;
    case 0xFFE1: case 0xFFE2: return keyShift;
    case 0xFFE3: case 0xFFE4: return keyControl;
    case 0xFFE9: case 0xFFEA: return keyAlt;
    case 0xFFEB: case 0xFFEC: return keySuper;
    case 0xFFE5: return keyCapsLock;
    case 0xFF61: return keyPrint;
    case 0xFF13: return keyPause;
    case 0x2D: return keyMinus;
    case 0x3D: return keyEqual;
    case 0x5B: return keyLeftBracket;
    case 0x5D: return keyRightBracket;
    case 0x5C: return keyBackslash;
    case 0x3B: return keySemicolon;
    case 0x27: return keyApostrophe;
    case 0x60: return keyGrave;
    case 0x2C: return keyComma;
    case 0x2E: return keyPeriod;
    case 0x2F: return keySlash;
    case 0xFFAB: return keyPadAdd;
    case 0xFFAD: return keyPadSubtract;
    case 0xFFAA: return keyPadMultiply;
    case 0xFFAF: return keyPadDivide;
    case 0xFFAE: case 0xFFAC: return keyPadDecimal;
    case 0xFF8D: return keyPadEnter;
    default: return keyUnknown;
  }
}

std::string_view cursorKindName(int kind) {
  static constexpr std::string_view names[] = {
      "curArrow",  "curIBeam",   "curCrosshair", "curHand",     "curSizeWE", "curSizeNS",
      "curSizeAll", "curSizeNWSE", "curSizeNESW", "curWait",     "curNone"};
  if (kind < 0 || kind > int(CursorKind::none)) return {};
  return names[kind];
}

}  // namespace mirsel
