// The quote page blocks read back from the page's items: the customer's lines and the details
// beside them, the totals rows a quote gives and the totals box, and the description's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/quoteblocks.h"
#include "quotepagestest.h"

namespace mirsel {
namespace {

// One text item of a page, cut down to the properties the tests compare. What y counts from
// depends on the use: leftColumn gives page positions in millimetres, while the tables of expected
// lines count from the block's top.
struct DrawnLine {
  std::string text;
  double y;
  double size;
  PdfFace face;
};

// The left column's texts under the block label, top to bottom.
std::vector<DrawnLine> leftColumn(const PdfDoc& doc, double fromY) {
  // Takes texts of the first page that start exactly on the 14 mm left margin. The label's
  // baseline is at fromY + 2, so the strict comparison leaves it out. Nothing is sorted: the
  // result is in the order the items were drawn, and the callers compare it index by index.
  std::vector<DrawnLine> out;
  for (const PdfItem& item : doc.pages[0].items)
    if (item.kind == PdfItemKind::text && item.x == 14 && item.y > fromY + 2)
      out.push_back({item.text, item.y, item.size, item.face});
  return out;
}

// Draws the block with no detail rows, so the customer column alone decides where the cursor ends.
TEST(QuoteBlocks, CustomerLinesByWhatIsTyped) {
  struct Case {
    const char* name;
    Customer customer;
    std::vector<DrawnLine> want;  // baselines counted from the block's top
  };
  // Values are in the order name, company, address, e-mail, telephone. The padded ones come out
  // trimmed, and the address is split at semicolons with blank pieces dropped. A line advances by
  // half its size in millimetres: after the 11-point line at 7.5 the next baseline is 13, and
  // 9-point lines then follow 4.5 apart at 17.5, 22 and 26.5.
  const Case cases[] = {
      {"company alone", {"", "  Smith Cabinets ", "", "", ""}, {{"Smith Cabinets", 7.5, 11, PdfFace::bold}}},
      {"name and company",
       {"Ann Smith", "Smith Cabinets", "", "", ""},
       {{"Ann Smith", 7.5, 11, PdfFace::bold}, {"Smith Cabinets", 13, 9.5, PdfFace::regular}}},
      {"address pieces, e-mail and telephone",
       {"Ann Smith", "", "12 Mill Road; ; Springfield ", "ann@smith.example", " 555 0100 "},
       {{"Ann Smith", 7.5, 11, PdfFace::bold},
        {"12 Mill Road", 13, 9, PdfFace::regular},
        {"Springfield", 17.5, 9, PdfFace::regular},
        {"ann@smith.example", 22, 9, PdfFace::regular},
        {"555 0100", 26.5, 9, PdfFace::regular}}},
      {"nobody", {" ", "", " ; ", "", ""}, {{"(no customer yet)", 7.5, 9, PdfFace::italic}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageFlow flow = printtest::a4Flow("Quote");
    startPage(*printtest::emptyApp(), flow);
    const double y0 = 50;
    // Set after startPage, so the block's top is a known height whatever the page start did to the
    // cursor.
    flow.y = y0;
    drawAddressBlock(flow, "Quote for", c.customer, {});
    const PdfItem* label = quotepagetest::itemWithText(*flow.doc, 0, "Quote for");
    ASSERT_NE(label, nullptr);
    EXPECT_DOUBLE_EQ(label->y, y0 + 2);
    EXPECT_EQ(label->size, 8.5);
    const std::vector<DrawnLine> got = leftColumn(*flow.doc, y0);
    // Fatal on purpose, since the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.want[i].text);
      EXPECT_NEAR(got[i].y, y0 + c.want[i].y, 1e-9) << got[i].text;
      EXPECT_EQ(got[i].size, c.want[i].size) << got[i].text;
      EXPECT_EQ(got[i].face, c.want[i].face) << got[i].text;
    }
    const PdfItem* first = quotepagetest::itemWithText(*flow.doc, 0, c.want[0].text);
    // The italic face occurs only in the row for an empty customer, so it tells the placeholder,
    // drawn in the muted colour, from a real name in ink.
    const bool muted = c.want[0].face == PdfFace::italic;
    EXPECT_DOUBLE_EQ(first->color.r, muted ? mutedColor.r : inkColor.r);
    // The cursor ends 1 mm below the next baseline of the customer column.
    const DrawnLine& last = c.want.back();
    // For the row with address and telephone this is 50 + 26.5 + 4.5 + 1 = 82.
    EXPECT_NEAR(flow.y, y0 + last.y + 0.5 * last.size + 1, 1e-9);
  }
}

// A long value in the first detail row has to move the second row down by its wrapped lines. The
// line count comes from the same font metrics the page is drawn with, not from a fixed number.
TEST(QuoteBlocks, DetailsColumnWrapsAndPushesRowsDown) {
  struct Case {
    const char* name;
    std::string value;
    int lines;
  };
  const Case cases[] = {
      {"short", "Q-0001", 1},
      {"long",
       "Cabinet doors for the kitchen of the house on the hill, with the hinges bored and the edges "
       "rounded over",
       0},  // counted from the wrapping below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageFlow flow = printtest::a4Flow("Quote");
    startPage(*printtest::emptyApp(), flow);
    flow.y = 50;
    // The content width: 210 mm of page less two margins of 14. Labels then start at 14 + 101.92 =
    // 115.92 and values 30 further right at 145.92, which leaves 50.08 mm for a value before it
    // wraps.
    const double cw = 182;
    const double valueX = 14 + 0.56 * cw + 30;
    const int lines =
        c.lines > 0 ? c.lines : int(wrapToWidth(*flow.doc, c.value, cw + 14 - valueX, 9, PdfFace::bold).size());
    // Makes sure the long text really wraps; with a single line the case would test no more than
    // the short one.
    if (c.lines == 0) {
      ASSERT_GE(lines, 3);
    }
    drawAddressBlock(flow, "Quote for", Customer{}, {{"Project", c.value}, {"Date", "1 March 2026"}});
    const PdfItem* first = quotepagetest::itemWithText(*flow.doc, 0, "Project");
    const PdfItem* second = quotepagetest::itemWithText(*flow.doc, 0, "Date");
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(first->x, 14 + 0.56 * cw, 1e-9);
    EXPECT_DOUBLE_EQ(first->y, 52);
    // Each line takes 4.6 mm and each row adds 0.6: one line puts the second row at 57.2, three
    // lines put it at 66.4.
    EXPECT_NEAR(second->y, 52 + 4.6 * lines + 0.6, 1e-9);
    const PdfItem* value = quotepagetest::itemWithText(*flow.doc, 0, "1 March 2026");
    EXPECT_NEAR(value->x, valueX, 1e-9);
    EXPECT_EQ(value->face, PdfFace::bold);
    // The block is as tall as the taller column: the details here.
    const double detailsEnd = 52 + 4.6 * lines + 0.6 + 4.6 + 0.6;
    // The blank customer still takes one 9-point placeholder line, ending at 62. Even the short
    // details reach 62.4, so they win in both cases and the short one leaves the cursor at 63.4.
    EXPECT_NEAR(flow.y, std::max(detailsEnd, 50 + 7.5 + 4.5) + 1, 1e-9);
  }
}

// Each row changes a fresh example quote, which starts with a 13% HST, no discount and CAD as
// currency.
TEST(QuoteBlocks, TotalsRowsForDiscountsAndTaxes) {
  struct Case {
    const char* name;
    void (*change)(Quote&);
    std::vector<std::string> labels;
  };
  // The subtotal appears once there is a discount or a tax, and the price before tax only when
  // there are both. A discount label carries its percentage when that is the whole discount; with
  // an amount added it is plain. Names of blanks only count as empty: the tax falls back to "Tax",
  // and the currency loses its brackets too.
  const Case cases[] = {
      {"no discounts, no taxes", [](Quote& q) { q.rates.taxRate = 0; }, {"Total (CAD)"}},
      {"tax only", [](Quote&) {}, {"Subtotal", "HST 13%", "Total (CAD)"}},
      {"blank tax name",
       [](Quote& q) {
         q.rates.taxName = " ";
         q.rates.taxRate = 12.5;
       },
       {"Subtotal", "Tax 12.5%", "Total (CAD)"}},
      {"percentage discount",
       [](Quote& q) {
         q.rates.taxRate = 0;
         q.discountPercent = 5;
       },
       {"Subtotal", "Discount (5%)", "Total (CAD)"}},
      {"labelled percentage",
       [](Quote& q) {
         q.discountPercent = 5;
         q.discountLabel = " Spring offer ";
       },
       {"Subtotal", "Spring offer (5%)", "Price before tax", "HST 13%", "Total (CAD)"}},
      {"percentage and amount",
       [](Quote& q) {
         q.discountPercent = 5;
         q.discountAmount = 12;
       },
       {"Subtotal", "Discount", "Price before tax", "HST 13%", "Total (CAD)"}},
      {"break and second tax",
       [](Quote& q) {
         q.breaks = {{5, 10}};
         q.rates.tax2Name = "PST";
         q.rates.tax2Rate = 7;
       },
       {"Subtotal", "Quantity discount (10%)", "Price before tax", "HST 13%", "PST 7%", "Total (CAD)"}},
      {"blank currency", [](Quote& q) { q.rates.currency = "  "; }, {"Subtotal", "HST 13%", "Total"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Quote q = quotepagetest::exampleQuote();
    c.change(q);
    const QuoteTotals t = computeQuote(q);
    const std::vector<TotalsRow> rows = totalsRows(q, t, "Total", true);
    std::vector<std::string> labels;
    for (const TotalsRow& row : rows) labels.push_back(row.label);
    EXPECT_EQ(labels, c.labels);
    // Only the last row, the total, is emphasised.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].emphasised, i + 1 == rows.size()) << i;
    EXPECT_EQ(rows.back().amount, moneyText(q.rates, t.total));
    // Searching for "iscount" finds both "Discount" and "Quantity discount"; "offer" finds the row
    // with the quote's own label.
    for (const TotalsRow& row : rows)
      if (row.label.find("iscount") != std::string::npos || row.label.find("offer") != std::string::npos) {
        EXPECT_EQ(row.amount.substr(0, 2), "-$") << row.label;
      }
  }
  // Not emphasised: no currency.
  Quote q = quotepagetest::exampleQuote();
  EXPECT_EQ(totalsRows(q, computeQuote(q), "Total", false).back().label, "Total");
  // A discount of 12 in dollars reads as minus twelve.
  q.discountAmount = 12;
  // Index 1 is the row right after the subtotal.
  EXPECT_EQ(totalsRows(q, computeQuote(q), "Total", true)[1].amount, "-$12.00");
}

TEST(QuoteBlocks, TotalsBoxAtTheRightMargin) {
  PageFlow flow = printtest::a4Flow("Quote");
  startPage(*printtest::emptyApp(), flow);
  flow.y = 100;
  const std::string longLabel = "Discount for the customers who came back after the spring fair of the guild";
  drawTotals(flow, {{longLabel, "-$12.00", false}, {"Total (CAD)", "$588.39", true}});
  // An ordinary row moves the cursor by 5.4 and the emphasised one by 7.5, ending at 112.9.
  EXPECT_DOUBLE_EQ(flow.y, 100 + 5.4 + 7.5);
  const PdfDoc& doc = *flow.doc;
  // The box is 92 mm wide and ends at the right margin, 196, so it starts at 104.
  const double boxX = 14 + 182 - 92;
  const PdfItem* cut = nullptr;
  // The label is looked up by its place, 1.5 mm inside the box on the first baseline, because its
  // text is expected to be shortened.
  for (const PdfItem& item : doc.pages[0].items)
    if (item.kind == PdfItemKind::text && item.y == 100 && item.x == boxX + 1.5) cut = &item;
  ASSERT_NE(cut, nullptr);
  EXPECT_NE(cut->text, longLabel);
  // The ellipsis takes three bytes in UTF-8, hence the last three chars of the string.
  EXPECT_EQ(cut->text.substr(cut->text.size() - 3), "\u2026");
  EXPECT_LE(pdfTextWidth(doc, cut->text, 9, PdfFace::regular), 92 - 32 + 1e-9);
  const PdfItem* band = nullptr;
  for (const PdfItem& item : doc.pages[0].items)
    if (item.kind == PdfItemKind::rect) band = &item;
  ASSERT_NE(band, nullptr);
  EXPECT_DOUBLE_EQ(band->x, boxX);
  // The total's baseline is 105.4 and the band starts 4.6 above it, so it covers 100.8 to 107.8.
  EXPECT_NEAR(band->y, 105.4 - 4.6, 1e-9);
  EXPECT_DOUBLE_EQ(band->w, 92);
  EXPECT_DOUBLE_EQ(band->h, 7);
  const PdfItem* total = quotepagetest::itemWithText(doc, 0, "$588.39");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->face, PdfFace::bold);
  EXPECT_EQ(total->size, 10.5);
  // Amounts are aligned right: the text's start plus its width, measured in the same size and
  // face, ends 1.5 mm inside the box at 194.5.
  EXPECT_NEAR(total->x + pdfTextWidth(doc, "$588.39", 10.5, PdfFace::bold), 196 - 1.5, 1e-6);
  EXPECT_EQ(quotepagetest::itemWithText(doc, 0, "Total (CAD)")->size, 10.5);

  // A content width under 92 mm makes the box as wide as the content.
  PageFlow narrow = printtest::a4Flow("Quote");
  narrow.pageWidth = 100;
  startPage(*printtest::emptyApp(), narrow);
  drawTotals(narrow, {{"Total", "$1.00", true}});
  for (const PdfItem& item : narrow.doc->pages[0].items)
    if (item.kind == PdfItemKind::rect) {
      // 100 mm of page less the two 14 mm margins.
      EXPECT_DOUBLE_EQ(item.w, 72);
    }
}

TEST(QuoteBlocks, DescriptionSheetsAndRuns) {
  struct Case {
    const char* name;
    int32_t quantity;
    int32_t perRun;
    int sheets;
    bool showRuns;
    std::vector<std::string> want;
    std::vector<std::string> absent;
  };
  // Runs are rounded up, so 10 parts at 4 a time need 3. The sentence about them is left out for a
  // single part, for one part a run and when runs are not asked for. Sheet names come first only
  // when there are several sheets.
  const Case cases[] = {
      {"one part", 1, 4, 1, true, {"Birch plywood, 600 x 400 x 18 mm"}, {"Made", "Sheet 1:"}},
      {"eight made four at a time", 8, 4, 1, true, {"Made 4 at a time, in 2 runs."}, {}},
      {"three, one a run", 3, 1, 1, true, {}, {"Made"}},
      {"runs not asked for", 8, 4, 1, false, {}, {"Made"}},
      {"two sheets",
       10,
       4,
       2,
       true,
       {"Sheet 1: Birch plywood, 600 x 400 x 18 mm", "Sheet 2: 300 x 200.5 x 6 mm, machined on both sides",
        "Made 4 at a time, in 3 runs."},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppContextRef app = quotepagetest::shopApp();
    Quote q = quotepagetest::exampleQuote();
    q.quantity = c.quantity;
    q.perRun = c.perRun;
    // The example quote already has one sheet, so only the second is added, before the flow and
    // the totals are made from the quote.
    if (c.sheets == 2) {
      QuoteSheet second;
      second.name = "Sheet 2";
      second.width = 300;
      second.height = 200.5;
      second.thickness = 6;
      // Two setups are what the text calls machined on both sides.
      second.setups = 2;
      q.job.sheets.push_back(second);
    }
    PageFlow flow = quotepagetest::quoteFlow(q, false);
    startPage(*app, flow);
    drawDescription(*app, flow, q, computeQuote(q), c.showRuns);
    EXPECT_NE(quotepagetest::itemWithText(*flow.doc, 0, "Parts as drawn"), nullptr);
    for (const std::string& w : c.want) EXPECT_NE(quotepagetest::itemWithText(*flow.doc, 0, w), nullptr) << w;
    // The absent pieces are searched for inside every item of the page, so they may not appear
    // even as part of a longer line.
    for (const PdfItem& item : flow.doc->pages[0].items)
      for (const std::string& a : c.absent) EXPECT_EQ(item.text.find(a), std::string::npos) << item.text;
  }
  // Inches: only the thickness carries the unit.
  AppContextRef app = quotepagetest::shopApp();
  app->document->job.units = Units::inches;
  QuoteSheet sheet;
  // Sizes stay in millimetres whatever the job's units: 609.6, 304.8 and 19.05 divided by 25.4
  // give 24, 12 and 0.75.
  sheet.width = 609.6;
  sheet.height = 304.8;
  sheet.thickness = 19.05;
  EXPECT_EQ(sheetSizeText(*app, sheet), "24 x 12 x 0.75 in");
}

// At most two decimals, with no trailing zeros or bare decimal point.
TEST(QuoteBlocks, PercentText) {
  EXPECT_EQ(percentText(12.5), "12.5%");
  EXPECT_EQ(percentText(10), "10%");
  EXPECT_EQ(percentText(33.333), "33.33%");
  EXPECT_EQ(percentText(0), "0%");
}

}  // namespace
}  // namespace mirsel
