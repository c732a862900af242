// The toolpath table: its cells, its columns, and a table long enough to break across pages read
// back from the written file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/toolpathtable.h"
#include "printtest.h"
#include "state/machines.h"

namespace mirsel {
namespace {

// Feed, plunge, spindle speed and power are the same for every kind, so a difference in the rates
// cell comes from the kind alone. The diameter is always 6, whatever size the name mentions.
Tool toolOf(const char* name, ToolKind kind, int32_t number) {
  Tool tool = std::make_shared<ToolData>();
  tool->name = name;
  tool->kind = kind;
  tool->toolNumber = number;
  tool->diameter = 6;
  tool->feedRate = 1500;
  tool->plungeRate = 500;
  tool->spindleSpeed = 18000;
  tool->power = 80;
  return tool;
}

// A short cut from the surface down to depth (negative) and along.
Toolpath cutTo(const std::string& name, double depth, Tool tool = toolOf("End Mill 6mm", ToolKind::endMill, 1)) {
  // Shared by all calls, so no two toolpaths made here have the same id, even across tests.
  static int32_t nextId = 100;
  Toolpath tp = newToolpath(name, "Profile", std::move(tool));
  tp->id = nextId++;
  // The Z range runs from depth up to the retract height of 5, which is where the "-18.4 mm .. 5
  // mm" cell comes from.
  tp->moves = {Move{MoveKind::rapid, 0, 0, 5}, Move{MoveKind::feed, 0, 0, depth}, Move{MoveKind::feed, 40, 0, depth},
               Move{MoveKind::rapid, 40, 0, 5}};
  return tp;
}

TEST(ToolpathTableColumns, A4PortraitWidths) {
  ToolpathTable t = toolpathTableColumns(210);
  // The table is 210 - 2 * 14 = 182 wide. The first and last columns are fixed at 8 and 16; the
  // next four take 0.21, 0.12, 0.19 and 0.13 of the table width, such as 0.21 * 182 = 38.22. The
  // rates column gets what is left, 39.7, so the widths add up to 182 exactly.
  const double want[] = {8, 38.22, 21.84, 34.58, 23.66, 39.7, 16};
  ASSERT_EQ(t.colWidths.size(), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(t.colWidths[i], want[i], 1e-9) << i;
  EXPECT_DOUBLE_EQ(t.tableWidth, 182);
  // Landscape gives the proportional columns the room.
  ToolpathTable wide = toolpathTableColumns(297);
  EXPECT_GT(wide.colWidths[1], t.colWidths[1]);
  EXPECT_DOUBLE_EQ(wide.colWidths[0], 8);
  EXPECT_DOUBLE_EQ(wide.colWidths[6], 16);
}

TEST(ToolpathTableCells, NotesAndRatesByToolpath) {
  AppContextRef app = printtest::emptyApp();
  app->document->job.thickness = 18;  // Z zero on the surface: the spoilboard starts at -18
  Toolpath off = cutTo("Outline", -6);
  off->enabled = false;
  Toolpath rubs = cutTo("Pocket", -6);
  // Both fields are set: rubs decides the wording, so the note says "rubs" here and "hits" for the
  // next toolpath, where only hit is set.
  rubs->shankCheck.hit = 2;
  rubs->shankCheck.rubs = 1;
  Toolpath hits = cutTo("Pocket 2", -6);
  hits->shankCheck.hit = 1;
  // 18.4 deep in stock of 18 leaves the 0.4 mm of the spoilboard note. The shank hit is set too,
  // to fix the order of the two notes.
  Toolpath through = cutTo("Cut out", -18.4);
  through->shankCheck.hit = 1;
  Toolpath laser = cutTo("Mark", -0.1, toolOf("Diode", ToolKind::laser, 3));
  Toolpath rapids = newToolpath("Moves only", "Drill", toolOf("Drill 3mm", ToolKind::drill, 7));
  // Without a feed move there is no cutting depth to show, so the Z cell reads "-".
  rapids->moves = {Move{MoveKind::rapid, 0, 0, 5}, Move{MoveKind::rapid, 10, 0, 5}};
  struct Case {
    Toolpath tp;
    size_t column;
    std::string text;
  };
  const Case cases[] = {
      {off, 1, "Outline (off)"},
      {rubs, 1, "Pocket - shank rubs the material!"},
      {hits, 1, "Pocket 2 - shank hits the material!"},
      {through, 1, "Cut out - shank hits the material! - cuts 0.4 mm into the spoilboard"},
      {through, 4, "-18.4 mm .. 5 mm"},
      {laser, 5, "1500 / 500 mm/min \u00b7 80%"},
      {off, 5, "1500 / 500 mm/min / 18000"},
      {off, 3, "T1 End Mill 6mm"},
      {rapids, 4, "-"},
      {off, 2, "Profile"},
  };
  for (const Case& c : cases) {
    // The row index counts from zero and the first cell from one: 4 is shown as "5".
    std::vector<std::string> cells = toolpathRowCells(*app, *c.tp, 4);
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(cells[0], "5");
    EXPECT_EQ(cells[c.column], c.text) << c.tp->name << " column " << c.column;
    EXPECT_EQ(cells[6], formatDuration(toolpathTime(*app, *c.tp)));
  }
}

// Finds the first item whose whole text matches; a part of a longer text does not count. The
// pointer leads into the page's own items, so it holds only while the page is left unchanged.
const PdfItem* textAt(const PdfPage& page, const std::string& text) {
  for (const PdfItem& item : page.items)
    if (item.kind == PdfItemKind::text && item.text == text) return &item;
  return nullptr;
}

TEST(ToolpathTableOnPages, RowsInListOrderOverABreakWithTheHeaderAgainAndStripesByPosition) {
  AppContextRef app = printtest::emptyApp();
  std::vector<Toolpath> list;
  double counted = 0;
  for (int i = 0; i < 40; ++i) {
    // Depths go from -3 to -6.9, so the rows are not all alike. Indices 3, 10, 17, 24, 31 and 38
    // are switched off, which makes Part4 the first disabled row.
    Toolpath tp = cutTo("Part" + std::to_string(i + 1), -3 - i * 0.1);
    if (i % 7 == 3) tp->enabled = false;
    list.push_back(tp);
  }
  // Takes the place of Part6, so that name is missing from both lists of "Part" names compared
  // below.
  list[5]->name = "A very long toolpath name that certainly wraps onto further lines of its cell";
  for (const Toolpath& tp : list)
    if (tp->enabled) counted += toolpathTime(*app, *tp);
  PageFlow flow = printtest::a4Flow();
  startPage(*app, flow);
  // Starting halfway down the page makes the 40 rows run over its end.
  flow.y = 150;
  drawToolpathTable(*app, flow, list);
  ASSERT_GE(flow.doc->pages.size(), 2u);

  // Stripes on the odd list positions only, on whatever page they fall.
  size_t stripes = 0;
  // The near-white threshold on red picks the stripe fill out from other filled rectangles. Of 40
  // rows 20 are at odd positions; a count restarted on a new page or a wrapped row striped twice
  // could change that.
  for (const PdfPage& page : flow.doc->pages)
    for (const PdfItem& item : page.items)
      if (item.kind == PdfItemKind::rect && item.fill && item.color.r > 0.98) ++stripes;
  EXPECT_EQ(stripes, 20u);
  // The total counts enabled toolpaths only.
  const std::string total = "Total estimated machining time: " + formatDuration(counted);
  EXPECT_NE(textAt(flow.doc->pages.back(), total), nullptr);
  // Every row ends above the page limit.
  for (const PdfPage& page : flow.doc->pages) {
    for (const PdfItem& item : page.items) {
      // Row rules are recognised by their line width of exactly 0.1; drawn with another width they
      // would pass this check unseen.
      if (item.kind == PdfItemKind::line && item.lineWidth == 0.1) {
        EXPECT_LE(item.y, 297 - 24 - 4 + 1e-9);
      }
    }
  }

  std::vector<printtest::PageWord> words = printtest::pageWords(printtest::renderChecked(*flow.doc, "table"));
  // Row names in list order, page by page, top to bottom.
  std::vector<std::string> names;
  for (const printtest::PageWord& w : words)
    if (w.text.rfind("Part", 0) == 0) names.push_back(w.text);
  std::vector<std::string> want;
  for (const Toolpath& tp : list)
    if (tp->name.rfind("Part", 0) == 0) want.push_back(tp->name);
  EXPECT_EQ(names, want);
  // The header row on both pages, the first cell of a row in column 0 and its tool in column 3.
  for (int32_t page = 0; page < 2; ++page) {
    printtest::PageWord head = printtest::findWord(words, "Operation", page);
    EXPECT_EQ(head.page, page);
    // The column starts at the left margin of 14 plus the 8 of the number column plus 0.21 * 182,
    // and the text is inset by 1: 61.22 mm. The tolerance is 0.2 of a PDF point.
    EXPECT_NEAR(head.xMin, 22 + 0.21 * 182 + 1, 0.2 / kPdfPointsPerMm);
  }
  printtest::PageWord tool = printtest::findWord(words, "T1");
  // The two proportional columns before it take 0.21 + 0.12 = 0.33 of the width.
  EXPECT_NEAR(tool.xMin, 22 + 0.33 * 182 + 1, 0.2 / kPdfPointsPerMm);
  // A disabled row reads "(off)" after its name.
  bool offSeen = false;
  // Words are read back one by one, so the name and its "(off)" are neighbours in the list and not
  // one text.
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i].text == "Part4" && words[i + 1].text == "(off)") offSeen = true;
  EXPECT_TRUE(offSeen);
}

TEST(ToolpathTableOnPages, AnEmptyListStillHasHeaderAndAZeroTotal) {
  AppContextRef app = printtest::emptyApp();
  PageFlow flow = printtest::a4Flow();
  startPage(*app, flow);
  drawToolpathTable(*app, flow, {});
  EXPECT_NE(textAt(flow.doc->pages[0], "Toolpath"), nullptr);
  EXPECT_NE(textAt(flow.doc->pages[0], "Total estimated machining time: " + formatDuration(0)), nullptr);
  EXPECT_EQ(flow.doc->pages.size(), 1u);
}

}  // namespace
}  // namespace mirsel
