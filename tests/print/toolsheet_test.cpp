// The tool sheet: grouping toolpaths by tool, the value rows of each kind, packing the "Used by"
// line, block sizes and page breaks, and the cutter diagram's painting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "print/tooldiagram.h"
#include "print/toolsheet.h"
#include "sheetsfixture.h"

namespace mirsel {
namespace {

// Keeps the order of the rows, so comparing whole vectors checks both which rows there are and
// where they stand.
std::vector<std::string> rowLabels(const std::vector<FieldItem>& rows) {
  std::vector<std::string> out;
  for (const FieldItem& row : rows) out.push_back(row.label);
  return out;
}

// Gives the texts in drawing order, which is why back() further down means the text drawn last.
// at() throws when the page does not exist, so a missing page fails the test instead of reading
// past the list.
std::vector<std::string> allPageTexts(const PdfDoc& doc, size_t page) {
  std::vector<std::string> out;
  for (const PdfItem& item : doc.pages.at(page).items)
    if (item.kind == PdfItemKind::text) out.push_back(item.text);
  return out;
}

// Only the second diameter varies. Against 6 mm, a difference of 0.0000000001 still counts as the
// same tool and 0.001 does not. The third toolpath differs in tool number alone and must always
// get its own group, hence the + 1 on the expected count.
TEST(ToolGrouping, SameNumberNameAndDiameter) {
  struct Case {
    double second;
    size_t groups;
  };
  for (const Case& c : {Case{6, 1}, Case{6.0000000001, 1}, Case{6.001, 2}}) {
    Toolpath a = sheetstest::fixtureCut("A", sheetstest::fixtureTool("End mill", ToolKind::endMill, 1, 6), 0, 0, -2);
    Toolpath b = sheetstest::fixtureCut("B", sheetstest::fixtureTool("End mill", ToolKind::endMill, 1, c.second), 0, 0, -2);
    Toolpath other = sheetstest::fixtureCut("C", sheetstest::fixtureTool("End mill", ToolKind::endMill, 2, 6), 0, 0, -2);
    // The odd one out stands between the two that may match. When they do match, b has to join the
    // first group across it, giving {a, b}, {other}; when they do not, b comes third.
    std::vector<ToolGroup> groups = groupToolpathsByTool({a, other, b});
    ASSERT_EQ(groups.size(), c.groups + 1) << c.second;
    EXPECT_EQ(groups[0].toolpaths.front(), a);
    EXPECT_EQ(groups[1].toolpaths.front(), other);  // groups keep the order of their first toolpath
    if (c.groups == 1) {
      EXPECT_EQ(groups[0].toolpaths.back(), b);
    }
  }
}

TEST(ToolRows, ByKind) {
  AppContextRef app = sheetstest::sheetsProject();
  struct Case {
    ToolKind kind;
    std::vector<std::string> labels;
  };
  const std::vector<std::string> lengths = {"Flute length", "Shank", "Spindle", "Pass depth"};
  // Builds the expected labels in row order: the rows of the kind, the shared lengths, Feed,
  // Plunge, Stepover. A laser has neither the lengths nor Plunge, so its list goes straight from
  // Power to Feed and Stepover.
  auto with = [&](std::vector<std::string> head, bool laser = false) {
    if (!laser) head.insert(head.end(), lengths.begin(), lengths.end());
    head.push_back("Feed");
    if (!laser) head.push_back("Plunge");
    head.push_back("Stepover");
    return head;
  };
  const Case cases[] = {
      {ToolKind::laser, with({"Type", "Beam width", "Power"}, true)},
      {ToolKind::vBit, with({"Type", "Diameter", "Included angle", "Tip diameter"})},
      {ToolKind::taperedBallNose, with({"Type", "Diameter", "Ball diameter", "Taper angle"})},
      {ToolKind::radiusedEndMill, with({"Type", "Diameter", "Corner radius"})},
      {ToolKind::threadMill, with({"Type", "Diameter", "Pitch", "Rows of teeth", "Flutes"})},
      {ToolKind::endMill, with({"Type", "Diameter", "Flutes"})},
  };
  for (const Case& c : cases) {
    Tool tool = sheetstest::fixtureTool("T", c.kind, 1, 6);
    EXPECT_EQ(rowLabels(toolValueRows(*app, *tool)), c.labels) << toolKindName(c.kind);
  }
  // Index 2 is the Pitch row, after Type and Diameter. The fixture's thread mill has no fixed
  // pitch and shows words; once a pitch is set, the row shows it with its unit.
  Tool thread = sheetstest::fixtureTool("T", ToolKind::threadMill, 1, 6);
  EXPECT_EQ(toolValueRows(*app, *thread)[2].value, "any (single point)");
  thread->threadPitch = 1.5;
  EXPECT_EQ(toolValueRows(*app, *thread)[2].value, "1.5 mm");
  Tool mill = sheetstest::fixtureTool("T", ToolKind::endMill, 1, 6);
  // These two rows are missing from the exact lists above, so they appear only for a tool that has
  // the lengths. They are looked up by label because their place is not under test.
  mill->neckLength = 10;
  mill->overallLength = 50;
  std::vector<std::string> labels = rowLabels(toolValueRows(*app, *mill));
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Neck length"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Overall"), labels.end());
  // Stepover is the last row, and its share is of the diameter: 40% of 6 mm is 2.4 mm.
  EXPECT_EQ(toolValueRows(*app, *mill).back().value, "2.4 mm (40%)");
}

TEST(ToolBlock, SizesAndColumns) {
  EXPECT_EQ(toolGridColumns(210), 2);  // grid 121 mm
  EXPECT_EQ(toolGridColumns(297), 3);  // grid 208 mm
  // The second argument is a column count, as toolGridColumns gives. 6 rows in 2 columns fill 3
  // lines and 12 rows in 3 columns fill 4, yet both blocks are 46 high, so a short block has a
  // least height. 14 rows in 2 columns need 7 lines and go beyond it.
  EXPECT_DOUBLE_EQ(toolBlockHeight(10, 2, 3), 56);
  EXPECT_DOUBLE_EQ(toolBlockHeight(6, 2, 1), 46);
  EXPECT_DOUBLE_EQ(toolBlockHeight(12, 3, 1), 46 + 0.0 * 4.6);
  EXPECT_NEAR(toolBlockHeight(14, 2, 1), 38 + 4 * 4.6, 1e-9);
}

TEST(ToolBlock, UsedByLinesNeverSplitAnEntry) {
  // Widths are handed in ready made and the first member stays null, so packing has to work from
  // the widths alone, without measuring text.
  auto entries = [](std::vector<double> widths) {
    std::vector<UsedByEntry> out;
    for (double w : widths) out.push_back({nullptr, "x", w});
    return out;
  };
  struct Case {
    std::vector<double> widths;
    std::vector<size_t> perLine;
  };
  // Each line holds up to 100, with 4 between neighbours and none after the last. 120 is placed
  // although it is too wide, and the 10 after it starts a new line. An empty list still gives one
  // line with no entries, not zero lines.
  const Case cases[] = {
      {{30, 30, 30}, {3}},        // 30 + 4 + 30 + 4 + 30 = 98
      {{30, 30, 40}, {2, 1}},     // 108 passes 100
      {{120, 10}, {1, 1}},        // a single wide entry takes its own line
      {{}, {0}},
  };
  for (const Case& c : cases) {
    auto lines = packUsedBy(entries(c.widths), 100);
    std::vector<size_t> sizes;
    for (const auto& line : lines) sizes.push_back(line.size());
    EXPECT_EQ(sizes, c.perLine);
  }
}

TEST(ToolSheetPages, EmptySideMovesAndBreaks) {
  AppContextRef app = sheetstest::sheetsProject();
  PageFlow flow = printtest::a4Flow("Tool Sheet");
  // Each flow needs its first page started before the sheet is drawn on it.
  startPage(*app, flow);
  drawToolSheet(*app, flow, {});
  EXPECT_EQ(allPageTexts(*flow.doc, 0).back(), "No toolpaths yet.");

  // Rapids only: the entry is the toolpath's name alone.
  Toolpath rapids = newToolpath("Moves only", "Drill", sheetstest::fixtureTool("Drill", ToolKind::drill, 4, 3));
  rapids->moves = {Move{MoveKind::rapid, 0, 0, 5}, Move{MoveKind::rapid, 10, 0, 5}};
  PageFlow one = printtest::a4Flow("Tool Sheet");
  startPage(*app, one);
  drawToolSheet(*app, one, {rapids});
  std::vector<std::string> texts = allPageTexts(*one.doc, 0);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Moves only"), texts.end());

  // Seven different tools do not fit one A4 page: the next block starts a page with the same title.
  std::vector<Toolpath> list;
  // The tools share name and diameter, so only the number i + 1 keeps them apart; with equal
  // numbers they would fold into a single block and never reach a second page.
  for (int32_t i = 0; i < 7; ++i)
    list.push_back(sheetstest::fixtureCut("Cut " + std::to_string(i),
                                          sheetstest::fixtureTool("Mill", ToolKind::endMill, i + 1, 6), 0, 0, -2));
  PageFlow many = printtest::a4Flow("Tool Sheet");
  startPage(*app, many);
  drawToolSheet(*app, many, list);
  ASSERT_EQ(many.doc->pages.size(), 2u);
  std::vector<std::string> second = allPageTexts(*many.doc, 1);
  EXPECT_NE(std::find(second.begin(), second.end(), "Tool Sheet"), second.end());
  // Rectangles drawn with this line width must end at 273 mm or higher on the page, since y grows
  // downwards. A block that would pass that limit has to move whole to the next page.
  for (const PdfPage& page : many.doc->pages)
    for (const PdfItem& item : page.items)
      if (item.kind == PdfItemKind::rect && item.lineWidth == 0.25) {
        EXPECT_LE(item.y + item.h, 297 - 24 + 1e-9);
      }
}

TEST(ToolDiagramPainting, OrderColoursAndLabels) {
  PdfDocPtr doc = printtest::dejaVuDoc();
  addPage(*doc, 210, 297);
  ToolDiagram d;
  d.width = 20;
  d.height = 40;
  d.silhouette = rectPolygon(0, 0, 10, 40);
  d.shank = rectPolygon(0, 0, 10, 20);
  d.cuttingPart = rectPolygon(0, 25, 10, 40);
  d.fluteCurves = {{{1, 26}, {9, 30}}};
  d.lines = {DiagramLine{0, 42, 10, 42, DiagramLineKind::dimension}, DiagramLine{5, -2, 5, 42, DiagramLineKind::centre}};
  d.labels = {DiagramLabel{"6 mm", 2, 43, 5, 2, DiagramLineKind::dimension}};
  drawToolDiagram(*doc, 0, d, 100, 50);
  const std::vector<PdfItem>& items = doc->pages[0].items;
  // Line widths in the diagram are multiples of this unit, which follows the 6 pt label size, so
  // strokes and text keep their proportion.
  double u = ptToMm(6) / 10.5;
  PdfColor cutterFill = mixColor(diagramFill, accentColor, 0.35);
  // The expected items stand in painting order, and later ones cover earlier ones. That is why the
  // outline is stroked after the body and shank fills, and the cutting part comes after that
  // outline, with its own stroke and flute curve on top.
  struct Want {
    PdfItemKind kind;
    bool fill;
    double width;
    PdfColor color;
  };
  // No neck: its band is simply left out.
  const Want want[] = {
      {PdfItemKind::path, true, 0, diagramFill},
      {PdfItemKind::path, true, 0, mixColor(diagramFill, diagramInk, 0.06)},
      {PdfItemKind::path, false, 1.2 * u, diagramInk},
      {PdfItemKind::path, true, 0, cutterFill},
      {PdfItemKind::path, false, 1.2 * u, accentColor},
      {PdfItemKind::path, false, 0.9 * u, mixColor(cutterFill, accentColor, 0.7)},
      {PdfItemKind::line, false, 0.8 * u, mutedColor},
      {PdfItemKind::line, false, 0.6 * u, mixColor(mutedColor, PdfColor{1, 1, 1}, 0.7)},
      {PdfItemKind::text, false, 0, mutedColor},
  };
  // The loop indexes both lists together, so a differing count has to stop the test here.
  ASSERT_EQ(items.size(), std::size(want));
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].kind, want[i].kind) << i;
    EXPECT_EQ(items[i].fill, want[i].fill) << i;
    EXPECT_NEAR(items[i].lineWidth, want[i].width, 1e-12) << i;
    EXPECT_NEAR(items[i].color.r, want[i].color.r, 1e-12) << i;
    EXPECT_NEAR(items[i].color.b, want[i].color.b, 1e-12) << i;
  }
  EXPECT_FALSE(items[6].dashed);
  EXPECT_TRUE(items[7].dashed);
  // The diagram's origin lands on the given 100, 50 and its millimetres are not scaled: the
  // label's x of 2 becomes 102.
  EXPECT_DOUBLE_EQ(items[0].points[0].x, 100);
  EXPECT_DOUBLE_EQ(items[0].points[0].y, 50);
  // The label's y is 43 below the origin, and the text item sits a further 0.92 of the text height
  // down.
  EXPECT_NEAR(items[8].y, 50 + 43 + 0.92 * ptToMm(6), 1e-12);
  EXPECT_DOUBLE_EQ(items[8].x, 102);
  EXPECT_DOUBLE_EQ(items[8].size, 6);
  // The outline must close on itself, while a flute curve stays an open stroke.
  EXPECT_TRUE(items[2].closed);
  EXPECT_FALSE(items[5].closed);
}

TEST(ToolDiagramPainting, LaidOutForTheBox) {
  AppContextRef app = sheetstest::sheetsProject();
  PdfDocPtr doc = printtest::dejaVuDoc();
  Tool vbit = sheetstest::fixtureTool("V", ToolKind::vBit, 1, 12);
  vbit->includedAngle = 90;
  ToolDiagram d = layoutToolDiagram(*app, *doc, *vbit, 50, 42);
  // An empty layout would also meet the two upper limits below, so the width has to be above zero.
  EXPECT_GT(d.width, 0);
  EXPECT_LE(d.width, 50 + 1e-9);
  EXPECT_LE(d.height, 42 + 1e-9);
  for (const DiagramLine& line : d.lines) EXPECT_NE(line.kind, DiagramLineKind::reach);
}

}  // namespace
}  // namespace mirsel
