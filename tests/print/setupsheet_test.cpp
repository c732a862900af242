// The setup sheet: the Job grid's rows as data, the layout drawing on portrait and landscape pages,
// and the notes section.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "print/setupsheet.h"
#include "sheetsfixture.h"
#include "state/machines.h"

namespace mirsel {
namespace {

// Checks the setup sheet at two levels: the grid's rows are compared as label and value pairs
// straight from setupJobGrid, and the drawn sheet is checked by searching the items that
// drawSetupSheet leaves in a PageFlow's document. Small helpers turn a grid or a page into plain
// strings, and a row that is absent reads as a marker text, so one comparison covers a wrong value
// and a missing row alike. The tests share no app, but calls within a test often do, so a change
// to the job or the sheet options holds for the calls after it.
std::string gridValue(const std::vector<FieldItem>& grid, const std::string& label) {
  for (const FieldItem& item : grid)
    if (item.label == label) return item.value;
  return "<none>";
}

// Keeps the grid's order, so comparing the whole list catches a row that is extra, missing or out
// of place.
std::vector<std::string> gridLabels(const std::vector<FieldItem>& grid) {
  std::vector<std::string> out;
  for (const FieldItem& item : grid) out.push_back(item.label);
  return out;
}

// The texts of the page's items, in painting order.
std::vector<std::string> pageTexts(const PdfDoc& doc, size_t page) {
  std::vector<std::string> out;
  // at() throws for a page the document does not have, so a wrong page number fails the test
  // instead of reading past the end.
  for (const PdfItem& item : doc.pages.at(page).items)
    if (item.kind == PdfItemKind::text) out.push_back(item.text);
  return out;
}

// A section heading: 11 pt bold in the accent colour.
bool hasHeading(const PdfDoc& doc, size_t page, const std::string& text) {
  // Size and face are part of the match, so the same word in a table or a note does not count as a
  // heading.
  for (const PdfItem& item : doc.pages.at(page).items)
    if (item.kind == PdfItemKind::text && item.size == 11 && item.face == PdfFace::bold && item.text == text) return true;
  return false;
}

TEST(SetupJobGrid, OptionalRows) {
  AppContextRef one = printtest::emptyApp();
  one->document->job.material = "Birch";
  setStockSetup(*one->document, 600, 300, 18, Origin::bottomLeft, ZZero::materialSurface);
  // Even with no toolpaths passed, the Toolpaths and Est. time rows stay in the grid, while Sheet
  // and Side are left out.
  std::vector<FieldItem> single = setupJobGrid(*one, 0, 0, {});
  EXPECT_EQ(gridLabels(single), (std::vector<std::string>{"Job", "Project", "Material", "Size", "XY datum", "Z zero",
                                                          "Units", "Home", "Safe Z", "Toolpaths", "Est. time"}));
  EXPECT_EQ(gridValue(single, "Project"), "(unsaved)");
  EXPECT_EQ(gridValue(single, "Material"), "Birch");
  EXPECT_EQ(gridValue(single, "Size"), "600 mm x 300 mm x 18 mm");

  AppContextRef many = sheetstest::sheetsProject();
  many->document->path = "/work/jobs/door.mirsel";
  std::vector<Toolpath> top = sheetToolpaths(*many, 1, 0);
  std::vector<FieldItem> grid = setupJobGrid(*many, 1, 0, top);
  EXPECT_EQ(gridValue(grid, "Project"), "door.mirsel");
  EXPECT_EQ(gridValue(grid, "Material"), "- (Sheet 2)");
  // Sheets count from 0 in the calls and from 1 in the text: index 1 is the second of the three.
  EXPECT_EQ(gridValue(grid, "Sheet"), "Sheet 2 (2 of 3)");
  EXPECT_EQ(gridValue(grid, "Side"), "Top, flip vertical");
  EXPECT_EQ(gridValue(grid, "Post processor"), "<none>");
  EXPECT_EQ(gridValue(grid, "Toolpaths"), "3 using 2 tool(s)");
  // The expected time is summed here from the enabled toolpaths only, so it follows the fixture's
  // toolpaths without a fixed figure.
  double enabled = 0;
  for (const Toolpath& tp : top)
    if (tp->enabled) enabled += toolpathTime(*many, *tp);
  EXPECT_EQ(gridValue(grid, "Est. time"), formatDuration(enabled));
  many->document->job.flipHorizontal = true;
  EXPECT_EQ(gridValue(setupJobGrid(*many, 1, 1, {}), "Side"), "Bottom, flip horizontal");
}

TEST(SetupJobGrid, HomeAndSafeZFollowZZero) {
  struct Case {
    ZZero zero;
    std::string home, safe;
  };
  // With Z zero on the machine bed the 18 mm stock lies above zero, so both heights grow by it:
  // home 20 + 18 = 38 and safe Z 5 + 18 = 23.
  for (const Case& c : {Case{ZZero::materialSurface, "X0 mm Y0 mm Z20 mm", "5 mm"},
                        Case{ZZero::machineBed, "X0 mm Y0 mm Z38 mm", "23 mm"}}) {
    AppContextRef app = printtest::emptyApp();
    setStockSetup(*app->document, 600, 300, 18, Origin::bottomLeft, c.zero);
    app->homeZ = 20;
    app->safeZ = 5;
    std::vector<FieldItem> grid = setupJobGrid(*app, 0, 0, {});
    EXPECT_EQ(gridValue(grid, "Home"), c.home);
    EXPECT_EQ(gridValue(grid, "Safe Z"), c.safe);
  }
}

TEST(SetupNotes, JobAndOperatorNotes) {
  struct Case {
    const char* job;
    const char* op;
    const char* want;
  };
  // Each part is trimmed, and the line break between them is there only when both have text.
  for (const Case& c : {Case{"", "Clamp", "Clamp"}, Case{"  \n", " \t", ""}, Case{" Screws ", "", "Screws"},
                        Case{"Screws\n", " Clamp", "Screws\nClamp"}})
    EXPECT_EQ(setupNotesText(c.job, c.op), c.want) << c.job << "|" << c.op;

  AppContextRef app = sheetstest::sheetsProject();
  app->document->job.notes.clear();
  printOf(*app).sheetOptions.operatorNotes = "Clamp";
  PageFlow flow = printtest::a4Flow();
  drawSetupSheet(*app, flow, 0, 0, sheetToolpaths(*app, 0, 0));
  std::vector<std::string> texts = pageTexts(*flow.doc, size_t(flow.page));
  EXPECT_TRUE(hasHeading(*flow.doc, size_t(flow.page), "Notes"));
  EXPECT_EQ(texts.back(), "Clamp");
  printOf(*app).sheetOptions.operatorNotes = "   ";
  // A fresh flow is needed here, as the first one still holds the Notes heading.
  PageFlow bare = printtest::a4Flow();
  drawSetupSheet(*app, bare, 0, 0, sheetToolpaths(*app, 0, 0));
  EXPECT_FALSE(hasHeading(*bare.doc, size_t(bare.page), "Notes"));
}

TEST(SetupLayout, PortraitFollowsLandscapeStartsTheTableAfresh) {
  AppContextRef app = sheetstest::sheetsProject();
  PageFlow portrait = printtest::a4Flow();
  drawSetupSheet(*app, portrait, 1, 0, sheetToolpaths(*app, 1, 0));
  // The table follows the 110 mm drawing on the same page.
  EXPECT_TRUE(hasHeading(*portrait.doc, 0, "Layout"));
  EXPECT_TRUE(hasHeading(*portrait.doc, 0, "Toolpaths"));

  PageFlow landscape = printtest::a4Flow();
  // Swapped before anything is drawn, the page is 210 mm high instead of 297, and the table no
  // longer fits under the layout.
  std::swap(landscape.pageWidth, landscape.pageHeight);
  drawSetupSheet(*app, landscape, 1, 0, sheetToolpaths(*app, 1, 0));
  // Stops the test here when there is no second page, since the lookup on page 1 below would
  // throw.
  ASSERT_GE(landscape.doc->pages.size(), 2u);
  EXPECT_TRUE(hasHeading(*landscape.doc, 0, "Layout"));
  EXPECT_FALSE(hasHeading(*landscape.doc, 0, "Toolpaths"));
  EXPECT_TRUE(hasHeading(*landscape.doc, 1, "Toolpaths"));
}

}  // namespace
}  // namespace mirsel
