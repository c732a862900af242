// The job snapshot a quote takes from the project: which toolpaths count, seconds per side, setups
// and tool changes, the tool list with its prices, the material cost, and which differences between
// two snapshots matter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "document/sheets.h"
#include "print/quotejob.h"
#include "sheetsfixture.h"
#include "state/machines.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using sheetstest::fixtureCut;
using sheetstest::fixtureTool;

// A single-sided 600 x 400 x 18 birch job of two sheets, the second active, with no toolpaths.
AppContextRef snapshotProject() {
  // Starts from the shared empty app, so what is set below is all that the tests of this file add
  // to the project.
  AppContextRef app = printtest::emptyApp();
  DocumentData& doc = *app->document;
  doc.job.material = "Birch";
  setStockSetup(doc, 600, 400, 18, Origin::bottomLeft, ZZero::materialSurface);
  doc.sheets = {"Sheet 1", "Offcuts"};
  // Sheets are indexed from zero, so this makes "Offcuts" the active one. Sheet 0 is left inactive
  // on purpose of the later checks: an index of 0 or 1 in the snapshot tells whether the toolpaths
  // or the active sheet chose it.
  doc.activeSheet = 1;
  auto birch = std::make_shared<MaterialData>();
  birch->name = "birch";  // the library is looked up without regard to case
  birch->price = 50;
  birch->priceBy = PriceUnit::perSheet;
  // The material goes into the app's library while the document holds only its name, so a snapshot
  // finds a price by looking the name up.
  app->materials.push_back(birch);
  return app;
}

// Expected times come from the program's own estimate for one toolpath. The tests therefore check
// how the snapshot groups and adds times, not the estimate itself.
double timeOf(AppContext& app, const Toolpath& tp) { return toolpathTime(app, *tp); }

// Every toolpath here lies on sheet 0, while the active sheet is 1. A row whose toolpath wrongly
// counted would give a sheet of index 0, with a setup and a tool entry, instead of the bare active
// sheet.
TEST(ProjectQuoteJob, WithoutCountingToolpathsTheActiveSheetStandsAlone) {
  AppContextRef app = snapshotProject();
  Tool mill = fixtureTool("6 mm end mill", ToolKind::endMill, 1, 6);
  struct Row {
    const char* name;
    std::function<void(DocumentData&)> add;
  };
  const Row rows[] = {
      {"no toolpaths", [](DocumentData&) {}},
      {"disabled",
       [&](DocumentData& d) {
         d.toolpaths.push_back(fixtureCut("Off", mill, 0, 0, -1));
         d.toolpaths.back()->enabled = false;
       }},
      {"no moves",
       [&](DocumentData& d) {
         d.toolpaths.push_back(fixtureCut("Empty", mill, 0, 0, -1));
         d.toolpaths.back()->moves.clear();
       }},
      {"no tool", [&](DocumentData& d) { d.toolpaths.push_back(fixtureCut("Toolless", nullptr, 0, 0, -1)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one app, so the previous row's toolpath has to go first; otherwise the "no
    // toolpaths" state would hold for the first row only.
    app->document->toolpaths.clear();
    row.add(*app->document);
    const QuoteJob job = projectQuoteJob(*app);
    // An assertion that stops the test, because the next line takes a reference to the first
    // sheet.
    ASSERT_EQ(job.sheets.size(), 1u);
    const QuoteSheet& s = job.sheets[0];
    EXPECT_EQ(s.index, 1);
    EXPECT_EQ(s.name, "Offcuts");
    EXPECT_EQ(s.material, "Birch");
    EXPECT_EQ(s.width, 600);
    EXPECT_EQ(s.height, 400);
    EXPECT_EQ(s.thickness, 18);
    // A per-sheet price passes through whatever the size, so 50 also proves that "Birch" in the
    // job found "birch" in the library.
    EXPECT_EQ(s.autoCost, 50);
    EXPECT_EQ(s.seconds[0], 0);
    EXPECT_EQ(s.seconds[1], 0);
    EXPECT_EQ(s.setups, 0);
    EXPECT_EQ(s.toolChanges, 0);
    // The library cost lands in autoCost and leaves costSet false, which keeps it apart from a
    // cost entered by hand.
    EXPECT_FALSE(s.costSet);
    EXPECT_TRUE(job.tools.empty());
  }
}

// The first tool counts as a change, then each toolpath whose tool differs from the one before.
// For a, b, a that is 1 + 1 + 1 = 3 changes, yet only 2 tool entries, since the second use of a
// adds to its first entry. For b, a, a, b the repeated a adds nothing, so again 3.
TEST(ProjectQuoteJob, ToolChangesCountEachSwitchOnASideAndTheFirstTool) {
  AppContextRef app = snapshotProject();
  Tool a = fixtureTool("6 mm end mill", ToolKind::endMill, 1, 6);
  Tool b = fixtureTool("V-Bit 90", ToolKind::vBit, 2, 12);
  struct Row {
    std::vector<Tool> tools;
    int32_t changes;
    size_t toolEntries;
  };
  const Row rows[] = {{{a, b, a}, 3, 2}, {{a, a}, 1, 1}, {{a}, 1, 1}, {{b, a, a, b}, 3, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tools.size());
    std::vector<Toolpath>& list = app->document->toolpaths;
    list.clear();
    // Two sums are kept: all the toolpaths for the sheet's seconds, and those cut with a for that
    // tool's entry.
    double total = 0, onA = 0;
    for (const Tool& t : row.tools) {
      list.push_back(fixtureCut("Cut", t, 0, 0, -1));
      total += timeOf(*app, list.back());
      if (t == a) onA += timeOf(*app, list.back());
    }
    const QuoteJob job = projectQuoteJob(*app);
    ASSERT_EQ(job.sheets.size(), 1u) << "the sheet without toolpaths stays out";
    // The active sheet is 1, so index 0 shows that once a toolpath counts, the sheets come from
    // the toolpaths alone.
    EXPECT_EQ(job.sheets[0].index, 0);
    EXPECT_EQ(job.sheets[0].toolChanges, row.changes);
    EXPECT_EQ(job.sheets[0].setups, 1);
    // Without this, an estimate of zero for every cut would let the comparisons of seconds pass
    // while proving nothing.
    EXPECT_GT(total, 0);
    EXPECT_DOUBLE_EQ(job.sheets[0].seconds[0], total);
    ASSERT_EQ(job.tools.size(), row.toolEntries);
    for (const QuoteTool& t : job.tools) {
      // The entry is found by name because its place depends on the row: in b, a, a, b the tool a
      // comes second.
      if (t.name == a->name) {
        EXPECT_DOUBLE_EQ(t.seconds, onA);
      }
    }
  }
}

// The side number matters only when the job is double-sided. Then side 0 goes to seconds[0], and
// both side 1 and the out-of-range side 5 go to seconds[1]; in a single-sided job all three cuts
// land in seconds[0].
TEST(ProjectQuoteJob, SidesCountApartOnlyInADoubleSidedJob) {
  AppContextRef app = snapshotProject();
  Tool a = fixtureTool("6 mm end mill", ToolKind::endMill, 1, 6);
  DocumentData& doc = *app->document;
  // The same tool on both sides: each side counts its own first tool.
  doc.toolpaths = {fixtureCut("Top", a, 0, 0, -1), fixtureCut("Bottom", a, 0, 1, -2), fixtureCut("Odd", a, 0, 5, -2)};
  // The times are taken once, before the rows switch doubleSided, so they also rely on a
  // toolpath's time not depending on that flag.
  const double top = timeOf(*app, doc.toolpaths[0]);
  const double under = timeOf(*app, doc.toolpaths[1]) + timeOf(*app, doc.toolpaths[2]);
  struct Row {
    bool doubleSided;
    double seconds0, seconds1;
    int32_t setups, changes;
  };
  // Single-sided, one tool runs throughout: 1 setup and 1 change. Double-sided, the bottom is a
  // setup of its own and its tool count starts afresh, giving 2 and 2 although the tool never
  // differs.
  const Row rows[] = {{false, top + under, 0, 1, 1}, {true, top, under, 2, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.doubleSided);
    doc.job.doubleSided = row.doubleSided;
    const QuoteJob job = projectQuoteJob(*app);
    ASSERT_EQ(job.sheets.size(), 1u);
    EXPECT_DOUBLE_EQ(job.sheets[0].seconds[0], row.seconds0);
    EXPECT_DOUBLE_EQ(job.sheets[0].seconds[1], row.seconds1);
    EXPECT_EQ(job.sheets[0].setups, row.setups);
    EXPECT_EQ(job.sheets[0].toolChanges, row.changes);
  }
}

// The two end mills share number, kind and size but not name, so they stay two entries. The tool
// of A and D is used on both sheets and still gets one entry, with the times of both cuts added.
TEST(ProjectQuoteJob, ToolsAreKeptApartByNameAndNumberAndPricedFromTheLibrary) {
  AppContextRef app = snapshotProject();
  Tool own = fixtureTool("6 mm end mill", ToolKind::endMill, 1, 6);
  own->price = 20;
  own->lifeHours = 4;
  Tool renamed = fixtureTool("6 mm spiral", ToolKind::endMill, 1, 6);
  renamed->price = 30;
  Tool laser = fixtureTool("Diode 5W", ToolKind::laser, 3, 0.2);
  // The library's copy of the end mill (same kind, size and name) sets its price and life.
  Tool library = fixtureTool("6 mm end mill", ToolKind::endMill, 7, 6 + 1e-7);
  // Price and life here differ from the 20 and 4 on the toolpath's own tool, so the expected 25
  // and 8 can only come from the library. Its number is 7 against 1 and its size is off by 1e-7:
  // neither may prevent the match.
  library->price = 25;
  library->lifeHours = 8;
  // The V-bit stands first with the same name, number and size, so a search that ignored the kind
  // would stop at it and miss the price of 25.
  app->tools = {fixtureTool("6 mm end mill", ToolKind::vBit, 1, 6), library};
  DocumentData& doc = *app->document;
  doc.toolpaths = {fixtureCut("A", own, 0, 0, -1), fixtureCut("B", renamed, 1, 0, -1), fixtureCut("C", laser, 1, 0, -1),
                   fixtureCut("D", own, 1, 0, -1)};
  const QuoteJob job = projectQuoteJob(*app);
  ASSERT_EQ(job.sheets.size(), 2u);
  EXPECT_EQ(job.sheets[0].index, 0);
  EXPECT_EQ(job.sheets[1].index, 1);
  EXPECT_EQ(job.sheets[1].name, "Offcuts");
  // Sheet 1 runs B, C and D with three different tools in turn: the first tool and two switches.
  EXPECT_EQ(job.sheets[1].toolChanges, 3);
  // The order is own, renamed, laser. The two tools without a library match keep their own values,
  // such as the price of 30.
  ASSERT_EQ(job.tools.size(), 3u) << "in order of first use";
  const struct {
    const char* name;
    int32_t number;
    double price, life;
    bool laser;
    double seconds;
  } rows[] = {
      {"6 mm end mill", 1, 25, 8, false, timeOf(*app, doc.toolpaths[0]) + timeOf(*app, doc.toolpaths[3])},
      {"6 mm spiral", 1, 30, 0, false, timeOf(*app, doc.toolpaths[1])},
      {"Diode 5W", 3, 0, 0, true, timeOf(*app, doc.toolpaths[2])},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(job.tools[i].name, rows[i].name);
    EXPECT_EQ(job.tools[i].number, rows[i].number);
    EXPECT_EQ(job.tools[i].price, rows[i].price);
    EXPECT_EQ(job.tools[i].life, rows[i].life);
    EXPECT_EQ(job.tools[i].laser, rows[i].laser);
    EXPECT_DOUBLE_EQ(job.tools[i].seconds, rows[i].seconds);
  }
}

// The material's cost by each price unit, against Python's double arithmetic in the same order.
TEST(ProjectQuoteJob, TheSheetCostFollowsTheMaterialsPriceUnit) {
  // For the 1000 x 500 x 20 sheet at a price of 10, square metres give 5,000,000 / 1,000,000 = 5,
  // and cubic metres give 100,000,000 / 1,000,000,000 = 0.1. The factors stay in the written
  // order, because another order may round the last bit differently.
  AppContextRef app = snapshotProject();
  setStockSetup(*app->document, 1000, 500, 20, Origin::bottomLeft, ZZero::materialSurface);
  const struct {
    PriceUnit unit;
    const char* python;
  } rows[] = {
      {PriceUnit::perSheet, "10"},
      {PriceUnit::perSquareMetre, "1000 * 10 * 500 / 1000000.0"},
      {PriceUnit::perSquareFoot, "1000 * 10 * 500 / 92903.04"},
      {PriceUnit::perCubicMetre, "1000 * 10 * 500 * 20 / 1000000000.0"},
      {PriceUnit::perBoardFoot, "1000 * 10 * 500 * 20 / 2359737.216"},
      {PriceUnit::noPrice, "0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.python);
    app->materials[0]->priceBy = row.unit;
    app->materials[0]->price = 10;
    std::string out;
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", std::string("print(repr(float(") + row.python + ")))"},
                                   &out, nullptr),
              0);
    // Python's repr prints enough digits to read back the very same double, which is what allows
    // the exact comparison below.
    const double expected = std::strtod(out.c_str(), nullptr);
    EXPECT_EQ(projectQuoteJob(*app).sheets[0].autoCost, expected);
    // One figure is also checked against a worked number, so a wrong divisor in the Python text
    // would show: 100,000,000 / 2,359,737.216 is about 42.3776.
    if (row.unit == PriceUnit::perBoardFoot) {
      EXPECT_NEAR(expected, 42.3776, 1e-4);
    }
  }
  app->materials.clear();
  EXPECT_EQ(projectQuoteJob(*app).sheets[0].autoCost, 0) << "a material the library lacks costs nothing";
}

// Each row changes one thing in a copy of the base. The hand-entered pair, cost and costSet, must
// leave the jobs the same; any other row must make them differ, even the change of 0.000000001 in
// autoCost, so no tolerance is applied.
TEST(SameQuoteJob, ComparesEveryFieldButTheHandEnteredCost) {
  QuoteJob base;
  base.sheets.resize(1);
  base.sheets[0].name = "Sheet 1";
  base.sheets[0].seconds[0] = 90;
  base.sheets[0].autoCost = 12.5;
  base.tools.resize(1);
  base.tools[0].name = "6 mm end mill";
  base.tools[0].seconds = 90;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* change;
    std::function<void(QuoteJob&)> apply;
    bool same;
  };
  const Row rows[] = {
      {"nothing", [](QuoteJob&) {}, true},
      {"costSet", [](QuoteJob& j) { j.sheets[0].costSet = true; }, true},
      {"cost", [](QuoteJob& j) { j.sheets[0].cost = 99; }, true},
      {"bottom seconds", [](QuoteJob& j) { j.sheets[0].seconds[1] = 1; }, false},
      {"NaN seconds", [&](QuoteJob& j) { j.sheets[0].seconds[0] = nan; }, false},
      {"autoCost", [](QuoteJob& j) { j.sheets[0].autoCost = 12.500000001; }, false},
      {"index", [](QuoteJob& j) { j.sheets[0].index = 1; }, false},
      {"extra sheet", [](QuoteJob& j) { j.sheets.push_back(j.sheets[0]); }, false},
      {"tool life", [](QuoteJob& j) { j.tools[0].life = 2; }, false},
      {"tool laser", [](QuoteJob& j) { j.tools[0].laser = true; }, false},
      {"no tools", [](QuoteJob& j) { j.tools.clear(); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    // A fresh copy for each row keeps one change from hiding behind another.
    QuoteJob other = base;
    row.apply(other);
    EXPECT_EQ(sameQuoteJob(base, other), row.same);
    // Both orders are tried because the lists may differ in length: "extra sheet" makes the second
    // job longer and "no tools" makes it shorter, and neither may be missed or read past its end.
    EXPECT_EQ(sameQuoteJob(other, base), row.same);
  }
  QuoteJob withNan = base;
  // Passing one object as both arguments rules out a shortcut that compares addresses. A job
  // holding a NaN thus counts as changed at every comparison.
  withNan.tools[0].price = nan;
  EXPECT_FALSE(sameQuoteJob(withNan, withNan)) << "a NaN equals nothing, itself included";
}

}  // namespace
}  // namespace mirsel
