// The page table's geometry read back from the page's items: the title band, row heights from the
// wrapped cells, the flexible column, bold rows, and rows moving onto a new page under repeated
// column titles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/pagetable.h"
#include "quotepagestest.h"

namespace mirsel {
namespace {

const TableColumn kTwoColumns[] = {{"Name", 0, false}, {"Price", 30, true}};

std::vector<const PdfItem*> itemsOfKind(const PdfDoc& doc, int32_t page, PdfItemKind kind) {
  std::vector<const PdfItem*> out;
  for (const PdfItem& item : doc.pages[size_t(page)].items)
    if (item.kind == kind) out.push_back(&item);
  return out;
}

TEST(PageTable, TitleBandAloneWithoutRows) {
  AppContextRef app = printtest::emptyApp();
  PageFlow flow = printtest::a4Flow();
  startPage(*app, flow);
  flow.y = 60;
  drawTable(*app, flow, kTwoColumns, {}, {});
  EXPECT_DOUBLE_EQ(flow.y, 60 + 6.5 + 2);
  const auto rects = itemsOfKind(*flow.doc, 0, PdfItemKind::rect);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_TRUE(rects[0]->fill);
  EXPECT_DOUBLE_EQ(rects[0]->x, 14);
  EXPECT_DOUBLE_EQ(rects[0]->y, 56);
  EXPECT_DOUBLE_EQ(rects[0]->w, 182);
  EXPECT_DOUBLE_EQ(rects[0]->h, 6);
  EXPECT_DOUBLE_EQ(rects[0]->lineWidth, 0);
  const PdfItem* name = quotepagetest::itemWithText(*flow.doc, 0, "Name");
  const PdfItem* price = quotepagetest::itemWithText(*flow.doc, 0, "Price");
  ASSERT_TRUE(name && price);
  EXPECT_EQ(name->face, PdfFace::bold);
  EXPECT_DOUBLE_EQ(name->x, 15.5);
  EXPECT_DOUBLE_EQ(name->y, 60);
  // Right-aligned: the title ends 1.5 mm before the table's right edge.
  EXPECT_NEAR(price->x + pdfTextWidth(*flow.doc, "Price", 8.5, PdfFace::bold), 196 - 1.5, 1e-6);
  // Only the header's own rule: no row rules.
  EXPECT_EQ(itemsOfKind(*flow.doc, 0, PdfItemKind::line).size(), 1u);
}

TEST(PageTable, RowHeightFollowsTheTallestCell) {
  struct Case {
    const char* name;
    std::vector<std::string> cells;
    bool bold;
    double height;
  };
  const Case cases[] = {
      {"empty cells", {"", ""}, false, 5.8},
      {"missing cells", {}, false, 5.8},
      {"one line", {"Oak", "$1.00"}, false, 5.8},
      {"three lines", {"Top\nSides\nBack", "$2.00"}, false, 13.6},
      {"three lines, bold", {"Top\nSides\nBack", "$2.00"}, true, 13.6},
      {"extra cells left out", {"Oak", "$1.00", "never drawn"}, false, 5.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppContextRef app = printtest::emptyApp();
    PageFlow flow = printtest::a4Flow();
    startPage(*app, flow);
    const size_t before = flow.doc->pages[0].items.size();
    drawTable(*app, flow, kTwoColumns, {c.cells}, c.bold ? std::vector<int32_t>{0} : std::vector<int32_t>{});
    EXPECT_NEAR(flow.y, 42 + 6.5 + c.height + 2, 1e-9);
    const auto lines = itemsOfKind(*flow.doc, 0, PdfItemKind::line);
    ASSERT_EQ(lines.size(), 2u);  // the header rule and the row's rule
    EXPECT_NEAR(lines[1]->y, 48.5 - 4 + c.height, 1e-9);
    EXPECT_DOUBLE_EQ(lines[1]->x, 14);
    EXPECT_DOUBLE_EQ(lines[1]->w, 182);
    EXPECT_DOUBLE_EQ(lines[1]->lineWidth, 0.1);
    EXPECT_EQ(quotepagetest::itemWithText(*flow.doc, 0, "never drawn"), nullptr);
    // Every cell's first line sits on the row's first baseline, in the row's face.
    for (size_t i = before; i < flow.doc->pages[0].items.size(); ++i) {
      const PdfItem& item = flow.doc->pages[0].items[i];
      if (item.kind != PdfItemKind::text || item.y < 45) continue;
      EXPECT_EQ(item.face, c.bold ? PdfFace::bold : PdfFace::regular) << item.text;
      if (item.text == "Top" || item.text == "Oak" || item.text[0] == '$') {
        EXPECT_DOUBLE_EQ(item.y, 48.5);
      }
      if (item.text == "Back") {
        EXPECT_NEAR(item.y, 48.5 + 2 * 3.9, 1e-9);
      }
    }
  }
}

TEST(PageTable, FlexibleColumnTakesTheRestButNeverLessThan20mm) {
  const TableColumn columns[] = {{"Rest", 0, false}, {"B", 30, false}, {"C", 58, false}};
  struct Case {
    double pageWidth;
    double restWidth;
  };
  const Case cases[] = {{210, 182 - 88}, {100, 20}, {116, 20}, {130, 20}, {137, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pageWidth);
    AppContextRef app = printtest::emptyApp();
    PageFlow flow = printtest::a4Flow();
    flow.pageWidth = c.pageWidth;
    startPage(*app, flow);
    drawTable(*app, flow, columns, {{"x", "y", "z"}}, {});
    EXPECT_NEAR(quotepagetest::itemWithText(*flow.doc, 0, "B")->x, 14 + c.restWidth + 1.5, 1e-9);
    EXPECT_NEAR(quotepagetest::itemWithText(*flow.doc, 0, "C")->x, 14 + c.restWidth + 30 + 1.5, 1e-9);
    EXPECT_NEAR(quotepagetest::itemWithText(*flow.doc, 0, "z")->x, 14 + c.restWidth + 30 + 1.5, 1e-9);
  }
}

// Sixty rows cannot stand on one A4 page: the rows that do not fit go on the next page, under the
// same titles, each row drawn once and whole.
TEST(PageTable, RowsBreakOntoANewPageUnderTheSameTitles) {
  AppContextRef app = printtest::emptyApp();
  PageFlow flow = printtest::a4Flow();
  startPage(*app, flow);
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 60; ++i) rows.push_back({"Row " + std::to_string(i), "$" + std::to_string(i) + ".00"});
  drawTable(*app, flow, kTwoColumns, rows, {});
  const PdfDoc& doc = *flow.doc;
  ASSERT_EQ(doc.pages.size(), 2u);
  // Rows of page 1 start at 48.5 and stop before passing 297 - 24.
  const int firstPageRows = int((273 - 48.5) / 5.8);
  const PdfItem* last = quotepagetest::itemWithText(doc, 0, "Row " + std::to_string(firstPageRows - 1));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(quotepagetest::itemWithText(doc, 0, "Row " + std::to_string(firstPageRows)), nullptr);
  const PdfItem* moved = quotepagetest::itemWithText(doc, 1, "Row " + std::to_string(firstPageRows));
  ASSERT_NE(moved, nullptr);
  EXPECT_DOUBLE_EQ(moved->y, 42 + 6.5);
  for (int page = 0; page < 2; ++page) {
    const PdfItem* title = quotepagetest::itemWithText(doc, page, "Name");
    ASSERT_NE(title, nullptr) << page;
    EXPECT_DOUBLE_EQ(title->y, 42);
    EXPECT_EQ(title->face, PdfFace::bold);
    EXPECT_EQ(itemsOfKind(doc, page, PdfItemKind::rect).size(), 1u) << page;
  }
  // One rule per row (the header rules aside), the last one of page 1 kept under its row.
  const auto rules1 = itemsOfKind(doc, 0, PdfItemKind::line);
  const auto rules2 = itemsOfKind(doc, 1, PdfItemKind::line);
  EXPECT_EQ(rules1.size() - 1 + rules2.size() - 1, 60u);
  EXPECT_NEAR(rules1.back()->y, last->y - 4 + 5.8, 1e-9);
  EXPECT_LE(rules1.back()->y, 273);
  EXPECT_NEAR(flow.y, 48.5 + (60 - firstPageRows) * 5.8 + 2, 1e-9);

  // And as poppler reads the file: two pages, the titles on both.
  const std::vector<std::string> pages = quotepagetest::layoutPages(doc, "pagetable");
  ASSERT_GE(pages.size(), 2u);
  for (int page = 0; page < 2; ++page) {
    EXPECT_NE(quotepagetest::lineWith(pages[size_t(page)], "Name").find("Price"), std::string::npos) << page;
  }
  EXPECT_NE(pages[1].find("Row 59"), std::string::npos);
}

// A row taller than a whole page moves once, to a fresh page under the titles, and is drawn there
// in one piece running past the bottom.
TEST(PageTable, RowTallerThanAPageMovesOnceAndStaysWhole) {
  AppContextRef app = printtest::emptyApp();
  PageFlow flow = printtest::a4Flow();
  startPage(*app, flow);
  std::string tall;
  for (int i = 0; i < 70; ++i) tall += "Line " + std::to_string(i) + "\n";
  drawTable(*app, flow, kTwoColumns, {{"Short", "$1.00"}, {tall, "$2.00"}}, {});
  const PdfDoc& doc = *flow.doc;
  ASSERT_EQ(doc.pages.size(), 2u);
  EXPECT_NE(quotepagetest::itemWithText(doc, 0, "Short"), nullptr);
  for (int i = 0; i < 70; ++i) {
    const PdfItem* line = quotepagetest::itemWithText(doc, 1, "Line " + std::to_string(i));
    ASSERT_NE(line, nullptr) << i;
    EXPECT_NEAR(line->y, 48.5 + i * 3.9, 1e-9);
  }
  EXPECT_NE(quotepagetest::itemWithText(doc, 1, "Name"), nullptr);
  EXPECT_NEAR(flow.y, 48.5 + 69 * 3.9 + 5.8 + 2, 1e-9);
}

}  // namespace
}  // namespace mirsel
