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

using testing::generatedData;
using testing::readFileBytes;

std::string num(double x) {
  return trimmedDecimal(x, 4);
}

std::string ratesText(const ToolRates& r) {
  return r.material + "(" + num(r.passDepth) + " " + num(r.stepover) + " " + num(r.spindleSpeed) + " " +
         num(r.feedRate) + " " + num(r.plungeRate) + ")";
}

// One line per tool with the fields the readers set.
std::string summary(const ImportedTool& it) {
  const ToolData& t = *it.tool;
  std::string s = t.name + " | " + toolKindName(t.kind) + " D" + num(t.diameter);
  if (t.tipDiameter != 0) s += " tip" + num(t.tipDiameter);
  s += " A" + num(t.includedAngle);
  if (t.cornerRadius != 0) s += " cr" + num(t.cornerRadius);
  s += " fl" + num(t.fluteLength);
  if (t.neckLength != 0) s += " neck" + num(t.neckLength);
  if (t.shankDiameter != 0) s += " shank" + num(t.shankDiameter);
  if (t.overallLength != 0) s += " oal" + num(t.overallLength);
  if (t.inchUnits) s += " inch";
  s += " z" + std::to_string(t.numFlutes) + " T" + std::to_string(t.toolNumber) + " " +
       feedUnitsName(t.feedUnits);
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
  Tool t = newTool("t", tkEndMill, 6);
  ToolRates a{"ignored", 1, 2, 3, 4, 5, 6};
  mergeCutRates(*t, {"Hardwood", "hardwood"}, a);
  ASSERT_EQ(t->rates.size(), 1u);
  EXPECT_EQ(t->rates[0].material, "Hardwood");
  EXPECT_EQ(t->rates[0].power, 6);
  EXPECT_EQ(ratesText(toolDefaultRates(*t)), "(1 2 3 4 5)");
  EXPECT_EQ(t->power, 0);  // power is not copied
  ToolRates b{"", 9, 9, 9, 9, 9, 0};
  mergeCutRates(*t, {"MDF", "HARDWOOD"}, b);
  ASSERT_EQ(t->rates.size(), 2u);
  EXPECT_EQ(ratesText(t->rates[1]), "MDF(9 9 9 9 9)");
  EXPECT_EQ(t->rates[0].passDepth, 1);
  EXPECT_EQ(t->passDepth, 1);
  Tool u = newTool("u", tkEndMill, 6);
  mergeCutRates(*u, {}, b);
  EXPECT_TRUE(u->rates.empty());
  EXPECT_EQ(u->feedRate, 9);
}

TEST(ToolImportShared, TextsAndNames) {
  EXPECT_EQ(cleanFolderName("  Router   bits 1/4\tin "), "Router bits 1∕4 in");
  EXPECT_EQ(cleanFolderName("a//b"), "a∕∕b");
  struct Dec {
    double x;
    int n;
    const char* text;
  };
  const Dec decs[] = {{6.35, 3, "6.35"}, {6, 3, "6"},       {0.25, 4, "0.25"}, {1234.56789, 3, "1234.568"},
                      {0, 4, "0"},       {-1.5, 3, "-1.5"}, {100, 3, "100"}};
  for (const Dec& d : decs) EXPECT_EQ(trimmedDecimal(d.x, d.n), d.text) << d.x;
  EXPECT_EQ(defaultToolName(tkEndMill, 6.35, false), "End Mill 6.35mm");
  EXPECT_EQ(defaultToolName(tkBallNose, 6.35, true), "Ball Nose 0.25\"");
  EXPECT_EQ(collapseSpace(" a \t b\n"), "a b");
}

TEST(ToolImportShared, BulgeArcs) {
  struct Case {
    double bulge;
    size_t added;  // points appended, the end point included
  };
  const Case cases[] = {{1, 36}, {-1, 36}, {0.01, 2}, {0, 1}, {1e-10, 1}, {NAN, 1}, {INFINITY, 1}, {0.4, 18}};
  for (const Case& c : cases) {
    std::vector<Vec2> pts{{0, 0}};
    appendBulgeArc(pts, {0, 0}, {0, 10}, c.bulge);
    EXPECT_EQ(pts.size() - 1, c.added) << c.bulge;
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
  appendBulgeArc(same, {1, 1}, {1, 1}, 1);
  EXPECT_EQ(same.size(), 2u);
}

TEST(ToolImportShared, ConeFluteLengthAndCornerRound) {
  Tool v = newTool("v", tkVBit, 12.7);
  v->includedAngle = 90;
  v->fluteLength = 3;
  coneFluteLength(*v);
  EXPECT_NEAR(v->fluteLength, 6.35, 1e-9);
  v->fluteLength = 10;
  coneFluteLength(*v);
  EXPECT_EQ(v->fluteLength, 10);
  Tool e = newTool("e", tkEndMill, 12.7);
  e->fluteLength = 1;
  coneFluteLength(*e);
  EXPECT_EQ(e->fluteLength, 1);
  Tool flat = newTool("f", tkVBit, 12.7);
  flat->includedAngle = 180;
  flat->fluteLength = 1;
  coneFluteLength(*flat);
  EXPECT_EQ(flat->fluteLength, 1);

  std::vector<Vec2> p = cornerRoundProfile(0, 3, 0, 5);
  ASSERT_EQ(p.size(), 14u);
  EXPECT_EQ(p[0].x, 0);
  EXPECT_DOUBLE_EQ(p[1].x, 3 - 3 * std::cos(M_PI / 24));
  EXPECT_DOUBLE_EQ(p[1].y, 3 * std::sin(M_PI / 24));
  EXPECT_NEAR(p[12].x, 3, 1e-12);
  EXPECT_NEAR(p[12].y, 3, 1e-12);
  EXPECT_EQ(p[13].x, 3);
  EXPECT_EQ(p[13].y, 5);
  std::vector<Vec2> q = cornerRoundProfile(2, 3, 1, 0);
  ASSERT_EQ(q.size(), 16u);
  EXPECT_EQ(q[1].x, 1);
  EXPECT_EQ(q[2].y, 1);
  EXPECT_EQ(q.back().x, 4);
  EXPECT_NEAR(q.back().y, 3 + 1 + 1.2, 1e-12);  // R + c + 0.3 (r + R)
}

// ---- Vectric ----

std::string outlineBlob(const std::vector<std::vector<double>>& spans, uint32_t version = 1) {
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
  std::vector<Vec2> line = vectricOutline(outlineBlob({{1, 0, 0, 0.25, 0}, {1, 9, 9, 0.25, 0.5}}), 25.4);
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[1].x, 6.35);
  EXPECT_EQ(line[2].y, 12.7);  // later spans start where the last one ended
  EXPECT_EQ(vectricOutline(outlineBlob({{2, 0, 0, 0, 10, 1}}), 1).size(), 37u);
  struct Bad {
    std::string blob;
    const char* message;
  };
  std::string cut = outlineBlob({{1, 0, 0, 1, 1}});
  cut.pop_back();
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
  huge[15] = char(0x7F);
  EXPECT_EQ(errorOf([&] { vectricOutline(huge, 1); }), "the outline is cut short");
}

TEST(Vectric, NameTemplates) {
  Tool t = newTool("", tkVBit, 6.35);
  t->includedAngle = 22.5;
  t->tipDiameter = 0.5;
  t->cornerRadius = 0.125;
  t->numFlutes = 3;
  struct Case {
    const char* tmpl;
    bool inch;
    const char* name;
  };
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
  Tool big = newTool("", tkEndMill, 12);
  EXPECT_EQ(expandNameTemplate("{Diameter}", *big, false), "12");
}

TEST(Vectric, ImportsTheSyntheticDatabase) {
  std::string dir = generatedData("gen_vectric.py");
  ToolImport r = vectricToolDatabase(readFileBytes(dir + "/vectric.db"));
  const std::string router = "Router Bits ∕ 1∕4 in Shank";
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
  EXPECT_EQ(r.warnings, (std::vector<std::string>{
                            "Mystery: Vectric tool type 7 has no Mirsel kind",
                            "Broken form: its form tool outline does not read (not a version 1 outline)",
                            "Empty form: a form tool with no outline",
                        }));
  ASSERT_EQ(r.tools.size(), 7u);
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
  EXPECT_TRUE(r.tools[0].tool->rates.empty());
  EXPECT_EQ(r.tools[0].tool->feedRate, 1200);
  EXPECT_EQ(summary(r.tools[3]),
            // The first geometry's row had no material: its rates went to the tool and were cleared
            // again, so the merged geometry's row found no rates and set the tool's own once more.
            "Ball 6mm | Ball Nose D6 A90 fl18 z2 T1 mm/min own(3 2.4 14000 900 300) "
            "Softwood(3 2.4 14000 900 300) Hardwood(3 2.4 14000 900 300) | Router Bits ∕ 1∕4 in Shank");
  EXPECT_EQ(errorOf([&] { vectricToolDatabase(readFileBytes(dir + "/vectric-noentity.db")); }),
            "SQLite file: no table tool_entity");
  EXPECT_EQ(errorOf([&] { vectricToolDatabase("SQLite format 3"); }), "SQLite file: not a SQLite database");
}

}  // namespace
}  // namespace mirsel
