/*
 * Checks how X keysyms become the program's key codes, how those codes are numbered, what name a
 * cursor number gives, and that a copied input event stands alone. The tests share no state, so
 * they can run in any order.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

namespace mirsel {
namespace {

// Letters map without regard to case, so 0x41 and 0x61 both give Key::a, and left and right
// modifiers fold into one key. Some entries sit just outside a range: 0xFFBD is one below f1 and
// 0xFFCA one above f12, so a bound that is off by one fails here.
TEST(KeyFromKeysym, Table) {
  struct Case {
    uint32_t keysym;
    Key key;
  } cases[] = {
      {0x41, Key::a},          {0x61, Key::a},          {0x5A, Key::z},           {0x7A, Key::z},
      {0x30, Key::digit0},          {0x39, Key::digit9},          {0xFFBE, Key::f1},        {0xFFC9, Key::f12},
      {0xFF1B, Key::escape},   {0xFF0D, Key::enter},    {0xFF8D, Key::padEnter},  {0xFF09, Key::tab},
      {0xFE20, Key::tab},      {0xFF08, Key::backspace}, {0xFFFF, Key::del},   {0xFF63, Key::insert},
      {0xFF9E, Key::insert},   {0xFF9F, Key::unknown},  {0xFF95, Key::unknown},   {0xFF50, Key::home},
      {0xFF57, Key::end},      {0xFF55, Key::pageUp},   {0xFF56, Key::pageDown},  {0xFF51, Key::left},
      {0xFF53, Key::right},    {0xFF52, Key::up},       {0xFF54, Key::down},      {0x20, Key::space},
      {0xFFE1, Key::shift},    {0xFFE2, Key::shift},    {0xFFE3, Key::control},   {0xFFE4, Key::control},
      {0xFFE9, Key::alt},      {0xFFEA, Key::alt},      {0xFFEB, Key::super},     {0xFFEC, Key::super},
      {0xFFE5, Key::capsLock}, {0xFF61, Key::print},    {0xFF13, Key::pause},     {0x2D, Key::minus},
      {0x3D, Key::equal},      {0x5B, Key::leftBracket}, {0x5D, Key::rightBracket}, {0x5C, Key::backslash},
      {0x3B, Key::semicolon},  {0x27, Key::apostrophe}, {0x60, Key::grave},       {0x2C, Key::comma},
      {0x2E, Key::period},     {0x2F, Key::slash},      {0xFFB0, Key::pad0},      {0xFFB9, Key::pad9},
      {0xFFAB, Key::padAdd},   {0xFFAD, Key::padSubtract}, {0xFFAA, Key::padMultiply}, {0xFFAF, Key::padDivide},
      {0xFFAE, Key::padDecimal}, {0xFFAC, Key::padDecimal}, {0x21, Key::unknown},  {0x3F, Key::unknown},
      {0x40, Key::unknown},    {0x5E, Key::unknown},    {0xFFBD, Key::unknown},   {0xFFCA, Key::unknown},
      {0x1000000 + 0x41, Key::unknown}, {0x10000, Key::unknown}, {0, Key::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(keyFromKeysym(c.keysym), c.key) << std::hex << c.keysym;
  // The codes run without gaps from Key::a to Key::padEnter.
  EXPECT_EQ(keyIndex(Key::z), 26u);
  // Ten digits after z make 26 + 10 = 36, and twelve function keys then end at 48. A key inserted
  // before one of these shifts its index.
  EXPECT_EQ(keyIndex(Key::digit9), 36u);
  EXPECT_EQ(keyIndex(Key::f12), 48u);
  EXPECT_EQ(keyIndex(Key::pad9), 91u);
}

TEST(CursorKindName, NamesAndOutOfRange) {
  EXPECT_EQ(cursorKindName(int(CursorKind::arrow)), "curArrow");
  EXPECT_EQ(cursorKindName(int(CursorKind::sizeNESW)), "curSizeNESW");
  EXPECT_EQ(cursorKindName(int(CursorKind::none)), "curNone");
  // A number without a cursor, negative or too large, gives an empty name.
  EXPECT_EQ(cursorKindName(11), "");
  EXPECT_EQ(cursorKindName(-1), "");
  EXPECT_EQ(cursorKindName(255), "");
}

TEST(InputEvent, CopiesOwnText) {
  InputEvent a;
  a.kind = InputEventKind::fileDrop;
  a.text = "/tmp/a file.svg";
  InputEvent b = a;
  // If the copy shared its characters with a, b.text would now begin with X.
  a.text[0] = 'X';
  EXPECT_EQ(b.text, "/tmp/a file.svg");
  // The test sets neither x nor rune, so these zeros are the event's defaults carried through the
  // copy.
  EXPECT_EQ(b.x, 0);
  EXPECT_EQ(b.rune, 0);
}

}  // namespace
}  // namespace mirsel
