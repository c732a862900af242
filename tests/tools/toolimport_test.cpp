/*
 * Tests the readers that turn Vectric, Fusion 360, Carveco and Carbide Create libraries into
 * tools, together with the helpers they share, the recognition of a format from its bytes and the
 * guessing of shank diameters. Each reader takes a file's bytes and returns a ToolImport, whose
 * tools and warnings are compared in order. To keep those comparisons readable, summary turns an
 * imported tool into one line of text, and errorOf turns a thrown exception into its message. The
 * library files come from directories returned by generatedData, while small or malformed inputs
 * are written in the tests themselves.
 */
#include "tools/toolimport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "base/jsontree.h"
#include "generated.h"
#include "tools/cutter.h"

namespace mirsel {
namespace {

using toolstest::generatedData;
using toolstest::readFileBytes;

// At most four decimals with trailing zeros dropped, so a third of 100 shows as 33.3333 and 6.0 as
// 6. Smaller differences do not show in the summaries.
std::string num(double x) {
  return trimmedDecimal(x, 4);
}

// Power is not part of the text, so tests that care about it check the field directly.
std::string ratesText(const ToolRates& r) {
  return r.material + "(" + num(r.passDepth) + " " + num(r.stepover) + " " + num(r.spindleSpeed) + " " +
         num(r.feedRate) + " " + num(r.plungeRate) + ")";
}

// One line per tool with the fields the readers set.
std::string summary(const ImportedTool& it) {
  const ToolData& t = *it.tool;
  std::string s = t.name + " | " + toolKindName(t.kind) + " D" + num(t.diameter);
  // Optional fields appear only when they are not 0, so a value set by mistake adds a word to the
  // line and fails the comparison just as a missing one does.
  if (t.tipDiameter != 0) s += " tip" + num(t.tipDiameter);
  s += " A" + num(t.includedAngle);
  if (t.cornerRadius != 0) s += " cr" + num(t.cornerRadius);
  s += " fl" + num(t.fluteLength);
  if (t.neckLength != 0) s += " neck" + num(t.neckLength);
  if (t.shankDiameter != 0) s += " shank" + num(t.shankDiameter);
  if (t.overallLength != 0) s += " oal" + num(t.overallLength);
  if (t.threadPitch != 0) s += " pitch" + num(t.threadPitch) + " teeth" + std::to_string(t.threadTeeth);
  if (t.inchUnits) s += " inch";
  if (t.shankGuessed) s += " guessed";
  s += " z" + std::to_string(t.numFlutes) + " T" + std::to_string(t.toolNumber) + " " +
       feedUnitsName(t.feedUnits);
  // The tool's own rates come first under the label "own", then the material entries in list
  // order. This shows whether a reader filled in the tool itself, the materials or both.
  ToolRates own = toolDefaultRates(t);
  own.material = "own";
  s += " " + ratesText(own);
  for (const ToolRates& r : t.rates) s += " " + ratesText(r);
  s += " | " + it.folder;
  return s;
}

std::vector<std::string> summaries(const ToolImport& r) {
  std::vector<std::string> out;
  for (const ImportedTool& it : r.tools) out.push_back(summary(it));
  return out;
}

// Returning a fixed text when nothing is thrown lets one table hold both failing and working
// inputs.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// ---- Shared operations ----

TEST(ToolImportShared, MaterialCategories) {
  struct Case {
    const char* name;
    std::vector<std::string> cats;
  };
  // The categories follow the order in which the name's words bring them up, each listed once.
  // Plain "Wood" stands for softwood and hardwood; in "Oak, Walnut, Woods" the hardwood is already
  // there, so only softwood is added. Signs such as + and _ separate words, but a tab does not, so
  // "Aluminium\tsheet" matches nothing.
  const Case cases[] = {
      {"MDF/HDF board", {"MDF"}},
      {"Pine (softwood)", {"Softwood"}},
      {"Hardwood & Plywood", {"Hardwood", "Plywood"}},
      {"Wood", {"Softwood", "Hardwood"}},
      {"Solid-Surface", {"Solid surface"}},
      {"Surface, solid", {"Solid surface"}},
      {"6061 Aluminum", {"Aluminium"}},
      {"Aluminium\tsheet", {}},
      {"Oak veneered MDF", {"Hardwood", "MDF"}},
      {"hardtwood+corian_granite", {"Hardwood", "Solid surface", "Stone"}},
      {"Oak, Walnut, Woods", {"Hardwood", "Softwood"}},
      {"Plexiglass 3.5mm", {"Acrylic"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(materialCategories(c.name), c.cats) << c.name;
}

TEST(ToolImportShared, MergeCutRates) {
  Tool t = newTool("t", ToolKind::endMill, 6);
  ToolRates a{"ignored", 1, 2, 3, 4, 5, 6};
  // Names are compared without regard to case, so the second spelling adds no entry. As the tool
  // had no material rates before, these numbers also become its own.
  mergeCutRates(*t, {"Hardwood", "hardwood"}, a);
  ASSERT_EQ(t->rates.size(), 1u);
  EXPECT_EQ(t->rates[0].material, "Hardwood");
  EXPECT_EQ(t->rates[0].power, 6);
  EXPECT_EQ(ratesText(toolDefaultRates(*t)), "(1 2 3 4 5)");
  EXPECT_EQ(t->power, 0);  // power is not copied
  ToolRates b{"", 9, 9, 9, 9, 9, 0};
  // Rates already present win: Hardwood keeps depth 1 and only MDF is added. The tool's own rates
  // are also left alone, since its list was no longer empty.
  mergeCutRates(*t, {"MDF", "HARDWOOD"}, b);
  ASSERT_EQ(t->rates.size(), 2u);
  EXPECT_EQ(ratesText(t->rates[1]), "MDF(9 9 9 9 9)");
  EXPECT_EQ(t->rates[0].passDepth, 1);
  EXPECT_EQ(t->passDepth, 1);
  Tool u = newTool("u", ToolKind::endMill, 6);
  // With no material to file them under, the rates go to the tool itself and the list stays empty.
  mergeCutRates(*u, {}, b);
  EXPECT_TRUE(u->rates.empty());
  EXPECT_EQ(u->feedRate, 9);
}

TEST(ToolImportShared, TextsAndNames) {
  // An ordinary slash separates the levels of a folder path, as in "Wood/Softwood", so one inside
  // a folder's name is swapped for the similar division slash U+2215. Without that, "1/4" would
  // split into two levels.
  EXPECT_EQ(cleanFolderName("  Router   bits 1/4\tin "), "Router bits 1∕4 in");
  EXPECT_EQ(cleanFolderName("a//b"), "a∕∕b");
  struct Dec {
    double x;
    int n;
    const char* text;
  };
  // The second number is the most decimals kept. The text is rounded, not cut off (1234.56789
  // gives 1234.568), and a whole number such as 100 keeps its zeros.
  const Dec decs[] = {{6.35, 3, "6.35"}, {6, 3, "6"},       {0.25, 4, "0.25"}, {1234.56789, 3, "1234.568"},
                      {0, 4, "0"},       {-1.5, 3, "-1.5"}, {100, 3, "100"}};
  for (const Dec& d : decs) EXPECT_EQ(trimmedDecimal(d.x, d.n), d.text) << d.x;
  EXPECT_EQ(defaultToolName(ToolKind::endMill, 6.35, false), "End Mill 6.35mm");
  // The diameter is in millimetres whatever the flag says; the flag only affects the text: 6.35 /
  // 25.4 = 0.25 inch.
  EXPECT_EQ(defaultToolName(ToolKind::ballNose, 6.35, true), "Ball Nose 0.25\"");
  EXPECT_EQ(collapseSpace(" a \t b\n"), "a b");
}

TEST(ToolImportShared, BulgeArcs) {
  struct Case {
    double bulge;
    size_t added;  // points appended, the end point included
  };
  // A bulge is the tangent of a quarter of the arc's angle. Bulge 1 is a half circle, drawn as 36
  // steps of 5 degrees; 0.4 is about 87.2 degrees, which needs 18 steps. A slight arc such as 0.01
  // still gets two steps. Zero, nearly zero and non-finite bulges give a straight line, which is
  // one point.
  const Case cases[] = {{1, 36}, {-1, 36}, {0.01, 2}, {0, 1}, {1e-10, 1}, {NAN, 1}, {INFINITY, 1}, {0.4, 18}};
  for (const Case& c : cases) {
    std::vector<Vec2> pts{{0, 0}};
    appendBulgeArc(pts, {0, 0}, {0, 10}, c.bulge);
    EXPECT_EQ(pts.size() - 1, c.added) << c.bulge;
    // Exact equality on purpose: the last point must be the end point as given, not one computed
    // from the angle, so that the next span joins without a gap.
    EXPECT_EQ(pts.back().x, 0);
    EXPECT_EQ(pts.back().y, 10);
  }
  // A counter-clockwise half circle from (0,0) to (0,10) swings out to x = 5 halfway.
  std::vector<Vec2> pts{{0, 0}};
  appendBulgeArc(pts, {0, 0}, {0, 10}, 1);
  EXPECT_NEAR(pts[18].x, 5, 1e-12);
  EXPECT_NEAR(pts[18].y, 5, 1e-12);
  for (const Vec2& p : pts) EXPECT_NEAR(std::hypot(p.x, p.y - 5), 5, 1e-9);
  std::vector<Vec2> cw{{0, 0}};
  appendBulgeArc(cw, {0, 0}, {0, 10}, -1);
  EXPECT_NEAR(cw[18].x, -5, 1e-12);
  std::vector<Vec2> same{{1, 1}};
  // Start and end coincide, so there is no chord to build a circle on; the end point is still
  // added once.
  appendBulgeArc(same, {1, 1}, {1, 1}, 1);
  EXPECT_EQ(same.size(), 2u);
}

TEST(ToolImportShared, ConeFluteLengthAndCornerRound) {
  Tool v = newTool("v", ToolKind::vBit, 12.7);
  v->includedAngle = 90;
  v->fluteLength = 3;
  // A 90 degree cone of diameter 12.7 is 6.35 / tan 45 = 6.35 high, so a flute length of 3 is
  // raised to that. A longer one is kept, as are those of an end mill and of a flat 180 degree
  // tip.
  coneFluteLength(*v);
  EXPECT_NEAR(v->fluteLength, 6.35, 1e-9);
  v->fluteLength = 10;
  coneFluteLength(*v);
  EXPECT_EQ(v->fluteLength, 10);
  Tool e = newTool("e", ToolKind::endMill, 12.7);
  e->fluteLength = 1;
  coneFluteLength(*e);
  EXPECT_EQ(e->fluteLength, 1);
  Tool flat = newTool("f", ToolKind::vBit, 12.7);
  flat->includedAngle = 180;
  flat->fluteLength = 1;
  coneFluteLength(*flat);
  EXPECT_EQ(flat->fluteLength, 1);

  // A concave quarter circle centred on (3,0), in 12 steps of 7.5 degrees: 13 points from the axis
  // to (3,3), and then the top at the requested height 5.
  std::vector<Vec2> p = cornerRoundProfile(0, 3, 0, 5);
  ASSERT_EQ(p.size(), 14u);
  EXPECT_EQ(p[0].x, 0);
  EXPECT_DOUBLE_EQ(p[1].x, 3 - 3 * std::cos(M_PI / 24));
  EXPECT_DOUBLE_EQ(p[1].y, 3 * std::sin(M_PI / 24));
  EXPECT_NEAR(p[12].x, 3, 1e-12);
  EXPECT_NEAR(p[12].y, 3, 1e-12);
  EXPECT_EQ(p[13].x, 3);
  EXPECT_EQ(p[13].y, 5);
  // The first argument is a diameter: 2 gives a flat of radius 1, followed by a step of height 1,
  // which adds two points before the arc. The height of 0 asks for a computed top, here 3 + 1 +
  // 0.3 * (1 + 3) = 5.2.
  std::vector<Vec2> q = cornerRoundProfile(2, 3, 1, 0);
  ASSERT_EQ(q.size(), 16u);
  EXPECT_EQ(q[1].x, 1);
  EXPECT_EQ(q[2].y, 1);
  EXPECT_EQ(q.back().x, 4);
  EXPECT_NEAR(q.back().y, 3 + 1 + 1.2, 1e-12);  // R + c + 0.3 (r + R)
}

// ---- Vectric ----

std::string outlineBlob(const std::vector<std::vector<double>>& spans, uint32_t version = 1) {
  // Builds the binary outline: a 20-byte header with the version at byte 0 and the span count at
  // byte 12, then for each span a 32-bit kind followed by 8-byte doubles. The first number of a
  // span is its kind, so an inner list must not be empty. Nothing checks how many numbers follow,
  // which lets the tests build spans that are too short.
  std::string b(20, '\0');
  std::memcpy(b.data(), &version, 4);
  uint32_t n = uint32_t(spans.size());
  std::memcpy(b.data() + 12, &n, 4);
  for (const auto& s : spans) {
    uint32_t kind = uint32_t(s[0]);
    b.append(reinterpret_cast<const char*>(&kind), 4);
    for (size_t k = 1; k < s.size(); ++k) b.append(reinterpret_cast<const char*>(&s[k]), 8);
  }
  return b;
}

TEST(Vectric, Outline) {
  // A kind 1 span is a line given by start and end, and the second argument scales the
  // coordinates: 0.25 * 25.4 = 6.35. The second span claims to start at (9,9), which is ignored.
  std::vector<Vec2> line = vectricOutline(outlineBlob({{1, 0, 0, 0.25, 0}, {1, 9, 9, 0.25, 0.5}}), 25.4);
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[1].x, 6.35);
  EXPECT_EQ(line[2].y, 12.7);  // later spans start where the last one ended
  // Kind 2 adds a bulge as a fifth number. A half circle is 36 points plus the start.
  EXPECT_EQ(vectricOutline(outlineBlob({{2, 0, 0, 0, 10, 1}}), 1).size(), 37u);
  struct Bad {
    std::string blob;
    const char* message;
  };
  std::string cut = outlineBlob({{1, 0, 0, 1, 1}});
  cut.pop_back();
  // The header is checked before the spans, so 19 bytes or a wrong version give the first message.
  // A span is cut short when one byte is missing or when an arc has no bulge.
  const Bad bad[] = {
      {"", "not a version 1 outline"},
      {outlineBlob({}, 2), "not a version 1 outline"},
      {outlineBlob({}).substr(0, 19), "not a version 1 outline"},
      {cut, "the outline is cut short"},
      {outlineBlob({{2, 0, 0, 1, 1}}), "the outline is cut short"},
      {outlineBlob({{3, 0, 0, 1, 1}}), "outline span kind 3 is not known"},
  };
  for (const Bad& b : bad) EXPECT_EQ(errorOf([&] { vectricOutline(b.blob, 1); }), b.message);
  // A span count far beyond the blob stops at its end.
  std::string huge = outlineBlob({{1, 0, 0, 1, 1}});
  // Byte 15 is the highest byte of the little-endian count, so the count becomes 0x7F000001 while
  // the data still holds one span.
  huge[15] = char(0x7F);
  EXPECT_EQ(errorOf([&] { vectricOutline(huge, 1); }), "the outline is cut short");
}

TEST(Vectric, NameTemplates) {
  Tool t = newTool("", ToolKind::vBit, 6.35);
  t->includedAngle = 22.5;
  t->tipDiameter = 0.5;
  t->cornerRadius = 0.125;
  t->numFlutes = 3;
  struct Case {
    const char* tmpl;
    bool inch;
    const char* name;
  };
  // Inside the braces, outer spaces and whatever follows a bar are ignored, but case matters:
  // {diameter} is as unknown as {Nope}, and both vanish. The side angle is half the included angle
  // (22.5 / 2 = 11.25) and the tip radius half the flat. A brace that is never closed stays as
  // text, and runs of spaces shrink to one in the result.
  const Case cases[] = {
      {"{Diameter}{Units Short} End Mill", true, "0.25\" End Mill"},
      {"{Diameter}{Units Short} End Mill", false, "6.35mm End Mill"},
      {"  plain   name ", false, "plain name"},
      {"{Tool Type} {Included Angle}° {Side Angle|x} {Num Flutes}F", false, "V-Bit 22.5° 11.25 3F"},
      {"{Flat Diameter}/{Tip Radius}/{Corner Radius} {Units}", false, "0.5/0.25/0.125 mm"},
      {"{Units} { Diameter } {Nope} {diameter}", true, "inch 0.25"},
      {"open {Diameter", false, "open {Diameter"},
      {"a } b {Diameter}", false, "a } b 6.35"},
  };
  for (const Case& c : cases) EXPECT_EQ(expandNameTemplate(c.tmpl, *t, c.inch), c.name) << c.tmpl;
  Tool big = newTool("", ToolKind::endMill, 12);
  EXPECT_EQ(expandNameTemplate("{Diameter}", *big, false), "12");
}

TEST(Vectric, ImportsTheSyntheticDatabase) {
  std::string dir = generatedData("gen_vectric.py");
  ToolImport r = vectricToolDatabase(readFileBytes(dir + "/vectric.db"));
  const std::string router = "Router Bits ∕ 1∕4 in Shank";
  // The expected values include derived ones. The 60 degree V-bit has flute length 6 / tan 30 =
  // 10.3923, the full height of its cone. The tapered ball nose has 5.4 degrees per side in its
  // name and twice that, 10.8, as its included angle.
  EXPECT_EQ(
      summaries(r),
      (std::vector<std::string>{
          "0.25\" End Mill | End Mill D6.35 A90 fl19.05 inch z2 T3 inch/min own(3.175 2.54 18000 1200 360) "
          "Unobtainium(3.175 2.54 18000 1200 360) | ",
          "Radiused End Mill 1R 3F | Radiused End Mill D8 A90 cr1 fl12 neck5 z3 T1 mm/sec own(4 3 10000 700 "
          "100) | ",
          "Form Tool 10 | Form Tool D10 A90 fl10 z2 T1 mm/min own(0 0 18000 1500 500) | " + router,
          "Ball 6mm | Ball Nose D6 A90 fl18 z2 T1 mm/min own(1.5 2.4 12000 800 200) MDF(1.5 2.4 12000 800 "
          "200) "
          "Softwood(3 2.4 14000 900 300) Hardwood(3 2.4 14000 900 300) | " +
              router,
          "TBN 0.5mm 5.4deg | Tapered Ball Nose D3 tip1 A10.8 fl20 z2 T1 mm/min own(0.5 0.3 20000 3000 1000) "
          "Softwood(0.5 0.3 20000 3000 1000) Hardwood(0.5 0.3 20000 3000 1000) | Wood",
          "Engraver 0 | V-Bit D6 A90 fl3 z1 T1 mm/min own(6 2.4 18000 1500 500) | Wood/Softwood",
          "60 V-Bit 12 mm | V-Bit D12 A60 fl10.3923 z2 T1 mm/min own(2 0.5 16000 1500 400) "
          "Softwood(2 0.5 16000 1500 400) Hardwood(2 0.5 16000 1500 400) | Wood/Softwood",
      }));
  // A tool that cannot be used costs one warning with its name and is left out; the others are
  // still imported.
  EXPECT_EQ(r.warnings, (std::vector<std::string>{
                            "Mystery: Vectric tool type 7 has no Mirsel kind",
                            "Broken form: its form tool outline does not read (not a version 1 outline)",
                            "Empty form: a form tool with no outline",
                        }));
  ASSERT_EQ(r.tools.size(), 7u);
  // The name is expanded, but notes and description keep the template as stored. Where there are
  // notes of the tool's own, they follow the template on a new line, as for the sixth and later
  // checks below.
  EXPECT_EQ(r.tools[0].tool->notes, "{Diameter}{Units Short} End Mill");
  EXPECT_EQ(r.tools[0].sourceKind, "Vectric type 1");
  EXPECT_EQ(r.tools[0].description, "{Diameter}{Units Short} End Mill");
  EXPECT_EQ(r.tools[1].tool->notes, "see {Tool Type} {Corner Radius}R {Num Flutes}F here");
  EXPECT_EQ(r.tools[2].tool->profile.size(), 37u);
  EXPECT_EQ(r.tools[3].tool->notes, "Ball 6mm\nfrom router folder");
  EXPECT_EQ(r.tools[6].tool->notes, "{ Included Angle | deg } V-Bit {Diameter} {Units}\nSharp");
  EXPECT_EQ(r.tools[6].description, "{ Included Angle | deg } V-Bit {Diameter} {Units}");
}

TEST(Vectric, WithoutMaterialTableOrEntities) {
  std::string dir = generatedData("gen_vectric.py");
  ToolImport r = vectricToolDatabase(readFileBytes(dir + "/vectric-nomat.db"));
  ASSERT_EQ(r.tools.size(), 7u);
  // Without material names there is nothing to file the rates under, so the numbers end up only in
  // the tool's own fields.
  EXPECT_TRUE(r.tools[0].tool->rates.empty());
  EXPECT_EQ(r.tools[0].tool->feedRate, 1200);
  EXPECT_EQ(summary(r.tools[3]),
            // The first geometry's row had no material: its rates went to the tool and were cleared
            // again, so the merged geometry's row found no rates and set the tool's own once more.
            "Ball 6mm | Ball Nose D6 A90 fl18 z2 T1 mm/min own(3 2.4 14000 900 300) "
            "Softwood(3 2.4 14000 900 300) Hardwood(3 2.4 14000 900 300) | Router Bits ∕ 1∕4 in Shank");
  // Materials are optional but this table is not: without it the whole import fails instead of
  // returning an empty list.
  EXPECT_EQ(errorOf([&] { vectricToolDatabase(readFileBytes(dir + "/vectric-noentity.db")); }),
            "SQLite file: no table tool_entity");
  EXPECT_EQ(errorOf([&] { vectricToolDatabase("SQLite format 3"); }), "SQLite file: not a SQLite database");
}

// ---- Fusion 360 ----

TEST(Fusion, ReadsTheLibrary) {
  std::string dir = generatedData("gen_libraries.py");
  ToolImport r = fusionToolLibrary(readFileBytes(dir + "/fusion.json"));
  // Some sizes are computed. "Taper" has a tip of 1 and 5.4 degrees per side over 20 mm of flute,
  // so its diameter is 1 + 2 * 20 * tan 5.4 = 4.7811. "Sink" gets flute length 6.35, the height of
  // a 90 degree cone of diameter 12.7.
  EXPECT_EQ(
      summaries(r),
      (std::vector<std::string>{
          "End Mill 0.25\" | End Mill D6.35 A90 fl19.05 shank6.35 oal63.5 inch z3 T5 inch/min "
          "own(2.54 1.27 18000 100 33.3333) Hardwood(2.54 1.27 18000 100 33.3333) MDF(2.54 1.27 18000 100 "
          "33.3333) "
          "Unobtainium(6.35 2.54 0 60 20) | ",
          "Bull 6 | Radiused End Mill D6 A90 cr3 fl20 neck10 shank6 z2 T1 mm/min own(6 2.4 18000 1500 500) "
          "| ",
          "Sink | V-Bit D12.7 A90 fl6.35 z2 T1 mm/min own(12.7 5.08 18000 1500 500) | ",
          "Drill zero | Drill D5 A0 fl30 z2 T1 mm/min own(5 2 18000 1500 500) | ",
          "Spot | Drill D5 A118 fl30 z2 T1 mm/min own(5 2 18000 1500 500) | ",
          "Thread | Thread Mill D4.8 A60 fl12 pitch1.5 teeth4 z2 T1 mm/min own(4.8 1.92 18000 1500 500) | ",
          "Beam | Laser D0.1 A90 fl0 z2 T1 mm/min own(0.1 0.04 18000 1500 500) | ",
          "Taper | Tapered Ball Nose D4.7811 tip1 A10.8 fl20 z2 T1 mm/min own(4.7811 1.9124 18000 1500 500) "
          "| ",
          "Taper bull | Form Tool D7.2047 A90 fl10 shank6 z2 T1 mm/min own(7.2047 2.8819 18000 1500 500) | ",
          "Taper ball | Ball Nose D6 A90 fl10 z2 T1 mm/min own(6 2.4 18000 1500 500) | ",
          "Dove | Form Tool D12.7 A90 fl12.7 shank6.35 z2 T1 mm/min own(12.7 5.08 18000 1500 500) | ",
          "Form | Form Tool D15 A90 fl5 shank6 z2 T1 mm/min own(10 4 18000 1500 500) | ",
          "Round | Form Tool D12.7 A90 fl10 shank12.7 z2 T1 mm/min own(12.7 5.08 18000 1500 500) | ",
      }));
  // Each entry that gives no tool explains itself in one warning, and the warnings keep the same
  // order from run to run, so the whole list can be compared.
  EXPECT_EQ(r.warnings, (std::vector<std::string>{
                            "No section: a form mill with no section",
                            "Bad point: its form mill section does not read (a profile point is not [x, z])",
                            "Tap: Mirsel does not cut with taps (a thread mill cuts the thread)",
                            "Bar: a boring bar needs a boring head, which Mirsel does not drive",
                            "Lens: a five-axis barrel cutter, which Mirsel's three-axis toolpaths cannot use",
                            "Torch: Mirsel has no plasma cutter tools",
                            "Lathe: a lathe tool",
                            "Odd: a Fusion \"mystery mill\" has no Mirsel kind",
                            "No geo: no geometry",
                        }));
  ASSERT_EQ(r.tools.size(), 13u);
  const ImportedTool& em = r.tools[0];
  EXPECT_EQ(em.productId, "EM-1");
  EXPECT_EQ(em.productLink, "https://example.com/em");
  // The newline that separates the text from the link is there even when no text comes before it.
  EXPECT_EQ(em.tool->notes, "\nhttps://example.com/em");
  EXPECT_EQ(em.sourceKind, "flat end mill");
  EXPECT_EQ(em.folder, "");
  // The dovetail steps in to the neck at its top; the form mill is cut where it leaves the flutes.
  const std::vector<Vec2>& dove = r.tools[10].tool->profile;
  ASSERT_EQ(dove.size(), 4u);
  // The flank leans 14 degrees over a height of 12.7, which leaves a radius of about 3.1835; the
  // last point then moves in to 3.175, half of the 6.35 shank.
  EXPECT_NEAR(dove[2].x, 6.35 - 12.7 * std::tan(14 * M_PI / 180), 1e-12);
  EXPECT_EQ(dove[3].x, 3.175);
  EXPECT_EQ(dove[3].y, 12.7);
  EXPECT_EQ(r.tools[11].tool->profile.back().y, 5);

  // The same function accepts plain JSON and a zip that contains it. A readable zip without the
  // JSON is an error of its own.
  ToolImport zipped = fusionToolLibrary(readFileBytes(dir + "/fusion.zip"));
  ASSERT_EQ(zipped.tools.size(), 3u);
  EXPECT_EQ(zipped.tools[2].tool->name, "Sink");
  EXPECT_EQ(errorOf([&] { fusionToolLibrary(readFileBytes(dir + "/fusion-nojson.zip")); }),
            "no tools JSON in the Fusion 360 library");
}

TEST(Fusion, DocumentShapes) {
  struct Case {
    const char* json;
    const char* error;
  };
  // A library is either an object with an array under "data" or a bare array. An empty array is
  // valid, and entries that are not objects do not make the read fail.
  const Case cases[] = {
      {R"({"data":5})", "not a Fusion 360 tool library"},
      {R"({"tools":[]})", "not a Fusion 360 tool library"},
      {R"("x")", "not a Fusion 360 tool library"},
      {R"({"data":[]})", "(no error)"},
      {R"([{"type":"ball end mill","geometry":{"DC":6}}])", "(no error)"},
      {R"({"data":[1, "x", null]})", "(no error)"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf([&] { fusionToolLibrary(c.json); }), c.error) << c.json;
  // Odd values do not stop the import. A flute count too large for the field leaves the default 2,
  // while the tool number 4.5 is not whole and gives 0, not the default 1. With no description,
  // the name is made from the kind and the diameter.
  ToolImport r = fusionToolLibrary(
      R"({"data":[{"type":"ball end mill","geometry":{"DC":6,"NOF":99999999999},"post-process":{"number":4.5}},)"
      R"({"type":"drill","geometry":{"DC":3,"SIG":"x"}}]})");
  ASSERT_EQ(r.tools.size(), 2u);
  EXPECT_EQ(r.tools[0].tool->name, "Ball Nose 6mm");
  EXPECT_EQ(r.tools[0].tool->numFlutes, 2);
  EXPECT_EQ(r.tools[0].tool->toolNumber, 0);
  EXPECT_EQ(r.tools[1].tool->includedAngle, 0);  // SIG is present, whatever its value
}

TEST(Fusion, SegmentsAndClipping) {
  // The first segment only supplies the starting point. The half circle then adds 36 points, so
  // index 18 is its middle.
  Json cw = parseJson(R"([{"end":[0,0]},{"end":[0,10],"arc":true,"center":[0,5],"ccw":false}])");
  std::vector<Vec2> p = fusionSegments(cw, 1);
  ASSERT_EQ(p.size(), 37u);
  EXPECT_NEAR(p[18].x, -5, 1e-12);  // clockwise from the bottom swings to the left
  EXPECT_TRUE(fusionSegments(parseJson("{}"), 1).empty());
  EXPECT_EQ(errorOf([&] { fusionSegments(parseJson(R"([{"end":"x"}])"), 1); }),
            "a profile point is not [x, z]");
  // An arc whose angles are not numbers (infinity less infinity) ends on its end point.
  EXPECT_EQ(
      fusionSegments(parseJson(R"([{"end":[0,0]},{"end":[1e300,1],"arc":true,"center":[1e300,0]}])"), 1e10)
          .size(),
      2u);
  // Starts at a value the function does not return here, so the first check proves that it sets d
  // even when nothing is cut.
  double d = -1;
  std::vector<Vec2> pts = {{0, 0}, {2, 0}, {2, 3}, {1, 6}, {0, 7}, {0, 8}};
  // The closing points on the axis, (0,7) and (0,8), are dropped in each case, leaving four.
  // Height 0 means no cut and 100 lies above the profile, so both give d = 0. A cut at 3 keeps the
  // three points up to (2,3) and sets d to 2.
  EXPECT_EQ(clipProfileAtHeight(pts, 0, d).size(), 4u);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(clipProfileAtHeight(pts, 3, d).size(), 3u);
  EXPECT_EQ(d, 2);
  EXPECT_EQ(clipProfileAtHeight(pts, 100, d).size(), 4u);
  EXPECT_EQ(d, 0);
}

// ---- Carveco ----

TEST(Carveco, ReadsTheArchive) {
  std::string dir = generatedData("gen_libraries.py");
  ToolImport r = carvecoToolDatabase(readFileBytes(dir + "/carveco.tdb"));
  // More than 255 characters, so the length does not fit in one byte, and a character that takes
  // two units in UTF-16, so the surrogate pair must be joined into one.
  const std::string longName = "Long " + std::string(300, 'x') + " \U0001F600 end";
  // "Engraver" has a flat tip of 0.5, so its cone is (5 - 0.25) / tan 15 = 17.7272 high, not the
  // height of a full point. The slash in the folder "MDF∕HDF" is the division slash, whereas
  // "Router Bits/Hardwood" is a real path of two levels.
  EXPECT_EQ(
      summaries(r),
      (std::vector<std::string>{
          "V 90 | V-Bit D6.35 A90 fl3.175 inch z2 T4 inch/min own(3.175 1.27 18000 1200 360) "
          "Hardwood(3.175 1.27 18000 1200 360) | Router Bits/Hardwood",
          "Ball by radius | Ball Nose D6 A90 fl18 z2 T1 mm/min own(2 2.4 18000 1500 500) | Router Bits",
          "Flat by radius | End Mill D6 A90 fl18 z2 T1 mm/min own(2 2.4 18000 1500 500) | Router Bits",
          "Corner | Radiused End Mill D6 A90 cr1 fl18 z2 T1 mm/sec own(2 2.4 18000 1500 500) | Router Bits",
          "Flat cone | V-Bit D10 A60 fl8.6603 z2 T1 mm/min own(2 2.4 18000 1500 500) | Router Bits",
          "Engraver | Engraving D10 tip0.5 A30 fl17.7272 z2 T1 mm/min own(2 2.4 18000 1500 500) | Router "
          "Bits",
          "Round 3 | Form Tool D8 A90 fl4.2 z2 T1 mm/min own(2 2.4 18000 1500 500) | Router Bits",
          longName + " | End Mill D3 A90 fl9 z2 T1 mm/min own(2 2.4 18000 1500 500) | MDF∕HDF",
          "Custom | Form Tool D20 A90 fl12 z2 T1 mm/min own(2 2.4 18000 1500 500) | MDF∕HDF",
          "Cone ball | Tapered Ball Nose D3 tip1 A10.8 fl9 z2 T1 inch/sec own(2 2.4 18000 1500 500) | "
          "MDF∕HDF",
          "Ball | Ball Nose D12 A90 fl36 z2 T1 inch/min own(2 2.4 18000 1500 500) | MDF∕HDF",
      }));
  // The first three warnings each cost one tool and reading goes on. The last one ends the
  // reading, because a kind that is not known cannot be stepped over, but the tools already read
  // are kept.
  EXPECT_EQ(r.warnings,
            (std::vector<std::string>{
                "No segments: a form tool with no section",
                "Round none: a roundover bit with no radius",
                "Ogee: an ogee or panel raiser bit; the file has only its maker's sizes, so draw it in the "
                "Form Tool Designer",
                "the rest of the file does not read (the tool kind tpmDB_DrillTool is not known)",
            }));
  ASSERT_EQ(r.tools.size(), 11u);
  EXPECT_EQ(r.tools[0].tool->notes, "V 90\nsharp");
  EXPECT_EQ(r.tools[0].sourceKind, "VBitTool");
  EXPECT_EQ(r.tools[8].sourceKind, "CustomFormTool");
  EXPECT_EQ(r.tools[8].tool->profile.size(), 39u);
  EXPECT_EQ(r.tools[6].tool->profile.back().y, 4.2);  // roundover of radius 3 over a 1 mm flat: 3 + 0.3 * 4
}

TEST(Carveco, DamagedArchives) {
  std::string dir = generatedData("gen_libraries.py");
  struct Case {
    const char* file;
    size_t tools;
    const char* lastWarning;  // nullptr: no warnings
  };
  // Damage inside the entries keeps the tools read before it and adds one warning. An archive
  // holding only groups is valid and gives neither tools nor warnings.
  const Case cases[] = {
      {"carveco-seg5.tdb", 1, "the rest of the file does not read (form tool segment kind 5 is not known)"},
      {"carveco-badtext.tdb", 1, "the rest of the file does not read (a text field does not read)"},
      {"carveco-badtag.tdb", 1, "the rest of the file does not read (entry 2)"},
      {"carveco-groups.tdb", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ToolImport r = carvecoToolDatabase(readFileBytes(dir + "/" + c.file));
    EXPECT_EQ(r.tools.size(), c.tools);
    if (c.lastWarning) {
      ASSERT_EQ(r.warnings.size(), 1u);
      EXPECT_EQ(r.warnings.back(), c.lastWarning);
    } else {
      EXPECT_TRUE(r.warnings.empty());
    }
  }
  // An archive that ends too early throws instead, so the caller gets no partial list.
  EXPECT_EQ(errorOf([&] { carvecoToolDatabase(readFileBytes(dir + "/carveco-cut.tdb")); }),
            "the file is cut short");
  EXPECT_EQ(errorOf([&] { carvecoToolDatabase("\x01"); }), "the file is cut short");
  // A lone half of a surrogate pair becomes the replacement character.
  ToolImport u = carvecoToolDatabase(readFileBytes(dir + "/carveco-surrogate.tdb"));
  ASSERT_EQ(u.tools.size(), 1u);
  EXPECT_EQ(u.tools[0].folder, "\uFFFDA \uFFFD");
}

// ---- Carbide Create ----

TEST(CarbideCreate, ReadsTheList) {
  std::string dir = generatedData("gen_libraries.py");
  ToolImport r = carbideCreateToolDatabase(readFileBytes(dir + "/carbide.csv"));
  // "Corner round" shows the computed height: diameter 19.05 gives an outer radius of 9.525, and
  // with a rounding of 6.35 the top is 6.35 + 0.3 * 9.525 = 9.2075. The last row has no name of
  // its own and takes one made from its kind and diameter.
  EXPECT_EQ(
      summaries(r),
      (std::vector<std::string>{
          "1/4\" End, Downcut | End Mill D6.35 A90 fl19.05 shank6.35 inch z2 T3 inch/min own(2.54 2.54 18000 "
          "100 30) "
          "Hardwood(2.54 2.54 18000 100 30) | Acme ∕ Tools",
          "Taper A | Tapered Ball Nose D4.5 tip1 A10 fl20 shank4.5 z3 T1 mm/min own(2.25 1.8 20000 1000 300) "
          "MDF(2.25 1.8 20000 1000 300) | ",
          "Taper B | Tapered Ball Nose D6.35 tip1 A20 fl20 shank6.35 z3 T1 mm/min own(3.175 2.54 20000 1000 "
          "300) | ",
          "Corner round | Form Tool D19.05 A90 fl9.2075 z2 T1 mm/min own(2 7.62 16000 1200 400) | ",
          "Vee | V-Bit D12 A90 fl6 z2 T1 mm/min own(2 4.8 16000 1200 400) | ",
          "Round end | Radiused End Mill D8 A90 cr2 fl25 shank8 z2 T1 mm/min own(2 0.8 16000 1200 400) "
          "Plywood(2 0.8 16000 1200 400) | ",
          "Ball 10 | Ball Nose D6 A90 fl18 z2 T1 mm/min own(2 0.6 16000 1200 400) | ",
          "End Mill 6.35mm | End Mill D6.35 A90 fl19.05 z2 T1 mm/min own(3.175 2.54 0 0 0) | ",
      }));
  EXPECT_EQ(r.warnings, (std::vector<std::string>{"NoDia: no diameter",
                                                  "Knife: a Carbide Create \"drag\" has no Mirsel kind"}));
  ASSERT_EQ(r.tools.size(), 8u);
  // Name, notes and link are joined by newlines. The line break inside the quoted notes keeps its
  // carriage return, since the parser does not alter quoted text.
  EXPECT_EQ(r.tools[0].tool->notes, "1/4\" End, Downcut\nline1\r\nline2\nhttps://x.example/em");
  EXPECT_EQ(r.tools[0].productId, "EM-14");
  EXPECT_EQ(r.tools[0].productLink, "https://x.example/em");
  EXPECT_EQ(r.tools[0].sourceKind, "Carbide Create end");
  EXPECT_EQ(r.tools[3].sourceKind, "Carbide Create ");

  ToolImport cr = carbideCreateToolDatabase(readFileBytes(dir + "/carbide-cr.csv"));
  ASSERT_EQ(cr.tools.size(), 1u);
  EXPECT_EQ(cr.tools[0].tool->name, "Fräser");
  EXPECT_EQ(cr.tools[0].folder, "Bits");
  EXPECT_EQ(cr.tools[0].tool->rates.size(), 1u);
  ToolImport lf = carbideCreateToolDatabase(readFileBytes(dir + "/carbide-lf.csv"));
  ASSERT_EQ(lf.tools.size(), 2u);
  EXPECT_EQ(lf.tools[0].tool->name, "Two lines");
  EXPECT_EQ(lf.tools[1].tool->name, "Last");
  // A proper header with no rows is an empty library, not an error. Other columns or an empty file
  // are refused below.
  ToolImport header = carbideCreateToolDatabase(readFileBytes(dir + "/carbide-header.csv"));
  EXPECT_TRUE(header.tools.empty());
  EXPECT_TRUE(header.warnings.empty());
  EXPECT_EQ(errorOf([&] { carbideCreateToolDatabase("name,type\n1,2\n"); }),
            "not a Carbide Create tool library");
  EXPECT_EQ(errorOf([&] { carbideCreateToolDatabase(""); }), "not a Carbide Create tool library");
}

TEST(CarbideCreate, CsvAndText) {
  using Rows = std::vector<std::vector<std::string>>;
  struct Case {
    const char* text;
    Rows rows;
  };
  // CR, LF and CRLF each end a row, and a blank line gives none, but a line with a single comma
  // gives two empty fields. A quote in the middle of a field also switches quoting on, so in
  // x"y,z"w the comma is text. A doubled quote inside quotes is one quote, and a quote left open
  // runs to the end of the text.
  const Case cases[] = {
      {"a,b\r\nc\rd\n\ne", {{"a", "b"}, {"c"}, {"d"}, {"e"}}},
      {"\"1/4\"\", Downcut\",x", {{"1/4\", Downcut", "x"}}},
      {"x\"y,z\"w,v\n", {{"xy,zw", "v"}}},
      {"\"a\nb\",\n,\n", {{"a\nb", ""}, {"", ""}}},
      {"\"open", {{"open"}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseCsv(c.text), c.rows) << c.text;
  // Latin-1 byte values equal the Unicode code points, so 0xE4 becomes U+00E4, which takes two
  // bytes in UTF-8.
  EXPECT_EQ(latin1ToUtf8("Fr\xe4ser \xff"), "Fräser ÿ");
  // The check must see through a byte order mark, quotes and upper case. It looks at the first
  // line only, so the column name on the second line below does not count.
  EXPECT_TRUE(looksLikeToolCsv("\xef\xbb\xbf\"Name\",\"TYPE\",Diameter,CornerRadius\r\n"));
  EXPECT_FALSE(looksLikeToolCsv("name,type,diameter\ncornerradius"));
}

// ---- Recognising a library and guessing shanks ----

TEST(ToolLibraryImport, RecognisesTheFormat) {
  std::string dir = generatedData("gen_libraries.py");
  std::string vdir = generatedData("gen_vectric.py");
  struct Case {
    std::string bytes;
    const char* expect;  // first tool's source kind, or the error
  };
  std::string carveco = readFileBytes(dir + "/carveco-badtag.tdb");
  std::string late = carveco;
  late.insert(4, 57, '\0');  // "tpmDB" now starts after byte 59
  // Leading white space is skipped before the JSON is recognised, but only an object counts: a
  // bare array, which fusionToolLibrary accepts when called directly, is refused here. The SQLite
  // text is refused because the real file header has a zero byte after it.
  const Case cases[] = {
      {readFileBytes(vdir + "/vectric.db"), "Vectric type 1"},
      {readFileBytes(dir + "/fusion.zip"), "flat end mill"},
      {"  \n{\"data\":[{\"type\":\"drill\",\"geometry\":{\"DC\":3}}]}", "drill"},
      {"[{\"type\":\"drill\",\"geometry\":{\"DC\":3}}]", "not a tool library Mirsel reads"},
      {carveco, "SlotDrillTool"},
      {late, "not a tool library Mirsel reads"},
      {readFileBytes(dir + "/carbide.csv"), "Carbide Create end"},
      {"PK\x03\x04junk", "*"},
      {"", "not a tool library Mirsel reads"},
      {"hello", "not a tool library Mirsel reads"},
      {"SQLite format 3", "not a tool library Mirsel reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    std::string got;
    // Only ValueError is caught, so an error of another type escapes and fails the test. Callers
    // can rely on that one type for these inputs.
    try {
      ToolImport r = importToolLibrary(c.bytes, "");
      got = r.tools.empty() ? "(none)" : r.tools[0].sourceKind;
    } catch (const ValueError& e) {
      got = e.what();
    }
    if (std::string(c.expect) == "*")
      EXPECT_NE(got, "not a tool library Mirsel reads");  // a zip goes to the Fusion reader and fails there
    else
      EXPECT_EQ(got, c.expect);
  }
}

TEST(ToolLibraryImport, ShankFromText) {
  struct Case {
    const char* text;
    double mm;
  };
  // A size counts only when number, unit and the word "shank" follow in that order, so "shank 6
  // mm" and "12.7 shank" give 0. A whole number may precede a fraction: 1 1/4 inch is 1.25 * 25.4
  // = 31.75. The first match that reads wins, and an unreadable one before it is passed over. 150
  // mm is too large to be accepted, and neither a zero denominator nor a double fraction is a
  // number.
  const Case cases[] = {
      {"1/4in shank", 6.35},
      {"6 mm shank", 6},
      {"1 1/4 inch shank", 31.75},
      {"shank 6 mm", 0},
      {"12.7 shank", 0},
      {"150 mm shank", 0},
      {"Upcut 1/4 in Shank", 6.35},
      {"Upcut 1/4\" Shank", 6.35},
      {"1∕2 in Shank", 12.7},
      {"1/2 INCHES SHANK", 12.7},
      {"8mm shank, 1/4in shank", 8},
      {"x shank, 3mm shank", 3},
      {"1/0 in shank", 0},
      {"1/2/3 in shank", 0},
      {"", 0},
      {". mm shank", 0},
      {"shankshank", 0},
      {"2 in shank 3mm shank", 50.8},
  };
  for (const Case& c : cases) EXPECT_NEAR(shankFromText(c.text), c.mm, 1e-12) << c.text;
}

TEST(ToolLibraryImport, GuessesShanks) {
  // Builds an end mill with just the properties the guess looks at: diameter, inch flag and the
  // three texts that may mention a shank.
  auto imported = [](const char* name, double d, bool inch, const char* desc, const char* folder) {
    ImportedTool it;
    it.tool = newTool(name, ToolKind::endMill, d);
    it.tool->inchUnits = inch;
    it.description = desc;
    it.folder = folder;
    return it;
  };
  ToolImport r;
  r.tools.push_back(imported("Upcut 1/4 in Shank", 6, false, "", ""));
  r.tools.push_back(imported("Wide", 19, false, "", ""));
  r.tools.push_back(imported("Wide inch", 19, true, "", ""));
  r.tools.push_back(imported("Small", 6, false, "", ""));
  r.tools.push_back(imported("Foldered", 6, false, "", "Router Bits/1∕2 in Shank/Deep"));
  r.tools.push_back(imported("Described", 6, false, "8mm shank", "Router Bits/1∕2 in Shank"));
  r.tools.push_back(imported("Known", 6, false, "8mm shank", ""));
  // Index 6 is "Known", the tool just added. Its shank is already set, so the 8 mm in its
  // description must not replace it.
  r.tools[6].tool->shankDiameter = 5;
  ImportedTool laser = imported("Beam 1/4 in shank", 0.1, false, "", "");
  // A laser has no shank, so it stays at 0 and unmarked although its name mentions one.
  laser.tool->kind = ToolKind::laser;
  r.tools.push_back(laser);
  guessShankDiameters(r, "");
  struct Expect {
    double shank;
    bool guessed;
  };
  // Rows follow the order in which the tools were added. A size found in text is not marked as
  // guessed. Without text, a 19 mm cutter gets 12, or 12.7 if it is an inch tool, and a 6 mm one
  // stays at 0; all three are marked. "Described" shows that the description, 8, comes before the
  // folder, 12.7, and "Foldered" that a level in the middle of the path is searched too.
  const Expect expect[] = {{6.35, false}, {12, true}, {12.7, true}, {0, true},
                           {12.7, false}, {8, false}, {5, false},   {0, false}};
  for (size_t k = 0; k < r.tools.size(); ++k) {
    SCOPED_TRACE(r.tools[k].tool->name);
    EXPECT_NEAR(r.tools[k].tool->shankDiameter, expect[k].shank, 1e-12);
    EXPECT_EQ(r.tools[k].tool->shankGuessed, expect[k].guessed);
  }
  ToolImport f;
  f.tools.push_back(imported("Plain", 6, false, "", ""));
  // The file name is used when the tool's own texts say nothing, and a size found there also
  // counts as read, not guessed.
  guessShankDiameters(f, "bits 3mm shank.csv");
  EXPECT_EQ(f.tools[0].tool->shankDiameter, 3);
  EXPECT_FALSE(f.tools[0].tool->shankGuessed);
}

}  // namespace
}  // namespace mirsel
