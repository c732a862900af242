#include "platform/input.h"

#include <gtest/gtest.h>

namespace mirsel {
namespace {

TEST(KeyFromKeysym, Table) {
  struct Case {
    uint32_t keysym;
    int key;
  } cases[] = {
      {0x41, keyA},          {0x61, keyA},          {0x5A, keyZ},           {0x7A, keyZ},
      {0x30, key0},          {0x39, key9},          {0xFFBE, keyF1},        {0xFFC9, keyF12},
      {0xFF1B, keyEscape},   {0xFF0D, keyEnter},    {0xFF8D, keyPadEnter},  {0xFF09, keyTab},
      {0xFE20, keyTab},      {0xFF08, keyBackspace}, {0xFFFF, keyDelete},   {0xFF63, keyInsert},
      {0xFF9E, keyInsert},   {0xFF9F, keyUnknown},  {0xFF95, keyUnknown},   {0xFF50, keyHome},
      {0xFF57, keyEnd},      {0xFF55, keyPageUp},   {0xFF56, keyPageDown},  {0xFF51, keyLeft},
      {0xFF53, keyRight},    {0xFF52, keyUp},       {0xFF54, keyDown},      {0x20, keySpace},
      {0xFFE1, keyShift},    {0xFFE2, keyShift},    {0xFFE3, keyControl},   {0xFFE4, keyControl},
      {0xFFE9, keyAlt},      {0xFFEA, keyAlt},      {0xFFEB, keySuper},     {0xFFEC, keySuper},
      {0xFFE5, keyCapsLock}, {0xFF61, keyPrint},    {0xFF13, keyPause},     {0x2D, keyMinus},
      {0x3D, keyEqual},      {0x5B, keyLeftBracket}, {0x5D, keyRightBracket}, {0x5C, keyBackslash},
      {0x3B, keySemicolon},  {0x27, keyApostrophe}, {0x60, keyGrave},       {0x2C, keyComma},
      {0x2E, keyPeriod},     {0x2F, keySlash},      {0xFFB0, keyPad0},      {0xFFB9, keyPad9},
      {0xFFAB, keyPadAdd},   {0xFFAD, keyPadSubtract}, {0xFFAA, keyPadMultiply}, {0xFFAF, keyPadDivide},
      {0xFFAE, keyPadDecimal}, {0xFFAC, keyPadDecimal}, {0x21, keyUnknown},  {0x3F, keyUnknown},
      {0x40, keyUnknown},    {0x5E, keyUnknown},    {0xFFBD, keyUnknown},   {0xFFCA, keyUnknown},
      {0x1000000 + 0x41, keyUnknown}, {0x10000, keyUnknown}, {0, keyUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(keyFromKeysym(c.keysym), c.key) << std::hex << c.keysym;
  // The codes run without gaps from keyA to keyPadEnter.
  EXPECT_EQ(keyZ, 26);
  EXPECT_EQ(key9, 36);
  EXPECT_EQ(keyF12, 48);
  EXPECT_EQ(keyPad9, 91);
}

TEST(CursorKindName, NamesAndOutOfRange) {
  EXPECT_EQ(cursorKindName(int(CursorKind::arrow)), "curArrow");
  EXPECT_EQ(cursorKindName(int(CursorKind::sizeNESW)), "curSizeNESW");
  EXPECT_EQ(cursorKindName(int(CursorKind::none)), "curNone");
  EXPECT_EQ(cursorKindName(11), "");
  EXPECT_EQ(cursorKindName(-1), "");
  EXPECT_EQ(cursorKindName(255), "");
}

TEST(InputEvent, CopiesOwnText) {
  InputEvent a;
  a.kind = InputEventKind::fileDrop;
  a.text = "/tmp/a file.svg";
  InputEvent b = a;
  a.text[0] = 'X';
  EXPECT_EQ(b.text, "/tmp/a file.svg");
  EXPECT_EQ(b.x, 0);
  EXPECT_EQ(b.rune, 0);
}

}  // namespace
}  // namespace mirsel
