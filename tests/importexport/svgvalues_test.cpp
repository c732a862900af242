// SVG values: numbers, lengths, tag names, style lookup, colours, paints and transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geometry/vec.h"
#include "importexport/svgvalues.h"

namespace mirsel {
namespace {

// An element viewing the given attributes, which must outlive it.
XmlNode element(const std::vector<XmlAttr>& attrs) {
  XmlNode n;
  n.name = "path";
  // The node refers to the caller's vector, so a braced list passed straight into a call lasts
  // until the end of that full expression. Storing the returned node for longer would leave its
  // attributes dangling.
  n.attrs = attrs;
  return n;
}

TEST(SvgValues, NumberLists) {
  struct Case {
    const char* text;
    std::vector<double> numbers;
  } cases[] = {
      {"1.5.5-2e1", {1.5, 0.5, -20}},
      {"-.5", {-0.5}},
      {"+3", {3}},
      {"10e", {10}},
      {"1e3", {1000}},
      {"1E+2,2e-1", {100, 0.2}},
      {"10px 20", {10}},
      {"3 4 5", {3, 4, 5}},
      {" ,\t\n\r7", {7}},
      {"1.", {1}},
      {".", {}},
      {"-", {}},
      {"", {}},
      {"1e-400", {0}},
      // Past the range of a double: no number, as a letter would be.
      {"1e400", {}},
      {"5 -1.8e308 6", {5}},
      {"123456789012345678901234567890e290", {}},
      {"0.0000000000001e-320 2", {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Comparing whole vectors catches a list that runs on too far as well as one that stops early.
    EXPECT_EQ(parseNumberList(c.text), c.numbers);
  }
}

TEST(SvgValues, ScannerStopsBehindSeparatorsOnFailure) {
  NumberScanner s{"  , x", 0};
  ScannedNumber n = scanNumber(s);
  EXPECT_FALSE(n.found);
  // The two blanks, the comma and the blank after it are consumed although no number follows,
  // which leaves the position on the x.
  EXPECT_EQ(s.pos, 4);
  NumberScanner t{"10e", 0};
  EXPECT_EQ(scanNumber(t).value, 10);
  // An e with no digits behind it isn't an exponent, so it stays unread and the scanner rests on
  // it.
  EXPECT_EQ(t.pos, 2);
  // The second argument is the fallback for a text with no leading number.
  EXPECT_EQ(firstNumber("x", 7), 7);
  EXPECT_EQ(firstNumber("2 3", 7), 2);
}

TEST(SvgValues, LengthsAndUnits) {
  // Factors turn a unit into user units at 96 to the inch: a point is 96/72, a pica 16. A unit
  // that isn't known counts as 1, percent and em among them, and "inch" shows that the whole unit
  // must match, not its first letters.
  struct Case {
    const char* unit;
    double factor;
  } units[] = {{"px", 1},    {"mm", 3.7795275590551185}, {"MM", 3.7795275590551185}, {"cm", 37.795275590551185},
               {"in", 96},   {"pt", 1.3333333333333333}, {"pc", 16}, {"", 1}, {"%", 1}, {"em", 1}, {"inch", 1}};
  for (const auto& u : units) EXPECT_EQ(unitFactor(u.unit), u.factor) << u.unit;

  // The -1 is the caller's fallback, returned when the attribute is absent, empty or holds no
  // number. " 3 PT " is 3 times 4/3, hence 4, and in "1e1px" the exponent is read before the unit.
  struct LengthCase {
    const char* value;  // nullptr: absent
    double user;
  } lengths[] = {{"10mm", 37.795275590551185}, {"10", 10}, {"10%", 10}, {"abc", -1}, {"", -1},
                 {nullptr, -1}, {"2in", 192}, {" 3 PT ", 4}, {"1e1px", 10}};
  for (const auto& l : lengths) {
    std::vector<XmlAttr> attrs;
    // A null value leaves the attribute out altogether, which is a different case from one present
    // but empty.
    if (l.value) attrs.push_back({"width", l.value});
    EXPECT_DOUBLE_EQ(lengthAttr(element(attrs), "width", -1), l.user) << (l.value ? l.value : "absent");
  }
  // A length attribute never reads the style.
  EXPECT_EQ(lengthAttr(element({{"style", "width:5"}}), "width", -1), -1);

  // A bare number counts as pixels, so 96 is one inch, 25.4 mm. A percentage has no size of its
  // own and is reported as not known, with 0 for the millimetres.
  struct MmCase {
    const char* text;
    double mm;
    bool known;
  } mms[] = {{"100mm", 100, true}, {"96", 25.4, true}, {"96px", 25.4, true}, {"1in", 25.4, true},
             {"50%", 0, false},    {"", 0, false},     {"wide", 0, false},   {"2.54cm", 25.4, true}};
  for (const auto& m : mms) {
    LengthMm l = parseLengthMm(m.text);
    EXPECT_NEAR(l.mm, m.mm, 1e-12) << m.text;
    EXPECT_EQ(l.known, m.known) << m.text;
  }
}

// Everything up to the last colon is dropped and the rest is lower-cased.
TEST(SvgValues, TagNames) {
  EXPECT_EQ(localTagName("svg:Path"), "path");
  EXPECT_EQ(localTagName("sodipodi:namedview"), "namedview");
  EXPECT_EQ(localTagName("a:b:RECT"), "rect");
  EXPECT_EQ(localTagName("G"), "g");
}

// A declaration in the style hides the attribute even when its value is empty. The first of two
// equal properties holds, names match whole and in either case, and "!important" is cut off the
// value.
TEST(SvgValues, StyleWinsOverTheAttribute) {
  struct Case {
    const char* style;  // nullptr: no style attribute
    const char* attr;   // nullptr: no fill attribute
    const char* value;
  } cases[] = {
      {"stroke:red; FILL : blue !important", "green", "blue"},
      {"fill:", "green", ""},
      {"stroke:red", " green ", "green"},
      {nullptr, nullptr, ""},
      {"fill:red;fill:blue", nullptr, "red"},
      {"fillx:red; nocolon; fill : url(#a) ", nullptr, "url(#a)"},
      {";;", "#fff", "#fff"},
  };
  for (const Case& c : cases) {
    std::vector<XmlAttr> attrs;
    if (c.style) attrs.push_back({"style", c.style});
    if (c.attr) attrs.push_back({"fill", c.attr});
    EXPECT_EQ(styleValue(element(attrs), "fill"), c.value) << (c.style ? c.style : "-");
  }
}

// Short forms double each digit and alpha is dropped, so "#f80c" is FF8800. A character that is no
// hex digit counts as 0: "#1x2" gives 11 00 22. Channels are clamped to 0..255 and rounded, so 50%
// is 127.5 and becomes 0x80. Texts that can't be read give 0, the same value as black.
TEST(SvgValues, Colours) {
  struct Case {
    const char* text;
    int32_t color;
  } cases[] = {
      {"#F80", 0xFF8800},      {"#f80c", 0xFF8800},      {"#ff880080", 0xFF8800},   {"#FF8800", 0xFF8800},
      {"#12345", 0},           {"#12", 0},               {"#", 0},                  {"#xyzxyz", 0},
      {"#1x2", 0x110022},      {"rgb(255, 0, 0)", 0xFF0000}, {"rgb(100%, 50%, 0%)", 0xFF8000},
      {"rgba(0,0,255,0.5)", 0x0000FF}, {"rgb(1,2)", 0}, {"rgb 1 2 3", 0}, {"rgb)1,2,3(", 0},
      {"rgb(300,-5,127.5)", 0xFF0080}, {"rgb(50% 0 0)", 0x800000}, {"RGB(0 0 1)", 0x000001},
      {"RED", 0xFF0000},       {" Red ", 0xFF0000},      {"currentColor", 0},       {"hsl(0,100%,50%)", 0},
      {"url(#g)", 0},          {"", 0},                  {"nosuchcolour", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parseColor(c.text), c.color) << c.text;

  // The 34 names.
  struct Named {
    const char* name;
    int32_t color;
  } names[] = {
      {"black", 0x000000},    {"white", 0xFFFFFF},    {"red", 0xFF0000},       {"lime", 0x00FF00},
      {"green", 0x008000},    {"blue", 0x0000FF},     {"yellow", 0xFFFF00},    {"cyan", 0x00FFFF},
      {"aqua", 0x00FFFF},     {"magenta", 0xFF00FF},  {"fuchsia", 0xFF00FF},   {"gray", 0x808080},
      {"grey", 0x808080},     {"silver", 0xC0C0C0},   {"maroon", 0x800000},    {"olive", 0x808000},
      {"tan", 0xD2B48C},      {"navy", 0x000080},     {"purple", 0x800080},    {"teal", 0x008080},
      {"orange", 0xFFA500},   {"brown", 0xA52A2A},    {"pink", 0xFFC0CB},      {"gold", 0xFFD700},
      {"darkgray", 0xA9A9A9}, {"darkgrey", 0xA9A9A9}, {"lightgray", 0xD3D3D3}, {"lightgrey", 0xD3D3D3},
      {"darkgreen", 0x006400}, {"darkblue", 0x00008B}, {"darkred", 0x8B0000}, {"violet", 0xEE82EE},
      {"indigo", 0x4B0082},   {"beige", 0xF5F5DC},
  };
  // Guards this table against a lost row; it doesn't count the names the parser knows.
  EXPECT_EQ(std::size(names), 34u);
  for (const Named& n : names) EXPECT_EQ(parseColor(n.name), n.color) << n.name;
}

TEST(SvgValues, Paints) {
  // A colour that none of the texts below spells out, so seeing it in a result proves it was
  // inherited.
  Paint inherited{false, 0x123456};
  struct Case {
    const char* text;
    bool none;
    int32_t color;
  } cases[] = {
      {"", false, 0x123456},       {"inherit", false, 0x123456}, {"none", true, 0},
      {"Transparent", true, 0},    {"currentColor", false, 0},   {"red", false, 0xFF0000},
      // Unicode white space around the value: no-break space, ideographic space, next line.
      {"\xC2\xA0none\xE3\x80\x80", true, 0}, {"\xC2\x85#00f \t", false, 0x0000FF},
      {"\xE2\x80\x80\xE2\x80\x8A", false, 0x123456},
  };
  for (const Case& c : cases) {
    Paint p = parsePaint(c.text, inherited);
    // Both fields are needed: no paint and black paint each carry colour 0.
    EXPECT_EQ(p.none, c.none) << c.text;
    EXPECT_EQ(p.color, c.color) << c.text;
  }
}

// The rightmost function acts on the point first: for "translate(10) scale(2)", (1,1) becomes
// (2,2) and then (12,2), the missing y shift being 0. A rotation takes a centre just when both
// coordinates are given, and a matrix of five numbers changes nothing.
TEST(SvgValues, Transforms) {
  struct Case {
    const char* text;
    Vec2 in, out;
  } cases[] = {
      {"translate(10) scale(2)", {1, 1}, {12, 2}},
      {"rotate(90 10 10)", {20, 10}, {10, 20}},
      {"rotate(90, 5)", {1, 0}, {0, 1}},
      {"matrix(1 2 3 4 5 6)", {1, 1}, {9, 12}},
      {"matrix(1 2 3 4 5)", {1, 1}, {1, 1}},
      {"scale(2,3)", {1, 1}, {2, 3}},
      {"skewX(45)", {0, 1}, {1, 1}},
      {"skewY(45)", {1, 0}, {1, 1}},
      {"SCALE (2)", {1, 1}, {2, 2}},
      {"translate(1,1),scale(2)", {1, 1}, {3, 3}},
      {"", {4, 5}, {4, 5}},
  };
  for (const Case& c : cases) {
    Vec2 p = applyAffine(parseTransform(c.text), c.in);
    // Quarter turns and 45 degree skews go through trigonometric functions, whose results aren't
    // exact.
    EXPECT_NEAR(p.x, c.out.x, 1e-12) << c.text;
    EXPECT_NEAR(p.y, c.out.y, 1e-12) << c.text;
  }
  // Lists that go wrong part-way keep what came before the fault.
  struct Same {
    // An unknown function such as foo is skipped and the list goes on after it; an unclosed
    // bracket, a name without arguments or a stray number ends it.
    const char* text;
    const char* equals;
  } same[] = {
      {"scale(2) foo(3) translate(1,1)", "scale(2) translate(1,1)"},
      {"translate(5,5) scale(2", "translate(5,5)"},
      {"translate(5,5) scale", "translate(5,5)"},
      {"translate(5,5) 7 scale(2)", "translate(5,5)"},
  };
  for (const Same& s : same) {
    Affine2 a = parseTransform(s.text), b = parseTransform(s.equals);
    // The coefficients can be compared exactly, since both texts should lead to the same sequence
    // of operations.
    EXPECT_EQ(std::vector<double>({a.a, a.b, a.c, a.d, a.e, a.f}), std::vector<double>({b.a, b.b, b.c, b.d, b.e, b.f}))
        << s.text;
  }
}

}  // namespace
}  // namespace mirsel
