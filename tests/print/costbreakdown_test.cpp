// The cost breakdown after a quote page, over a table of quotes: the job figures, the material and
// tool wear tables, the costs and the price, and its own header on every page it starts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "print/costbreakdown.h"
#include "print/quotepage.h"
#include "quotepagestest.h"
#include "quotes/quotelines.h"

namespace mirsel {
namespace {

// Builds a quote document in memory, writes it out, reads its text back and compares the cost
// breakdown's rows with expected strings. Each case edits a fresh example quote, breakdownPages
// draws the quote page and then the breakdown into one flow, and the quote's own pages are cut
// away before the text is searched. Two further tests pin the rounding of the margin and the table
// titles once a long sheet table spills over pages.
struct BreakdownLine {
  std::string first;
  std::vector<std::string> also;
};

// The change runs on a fresh example quote, so cases don't build on one another. The absent
// strings are searched as plain substrings of the breakdown's text, which makes a short entry such
// as "typed" forbid that word anywhere in it.
struct BreakdownCase {
  const char* name;
  std::function<void(Quote&)> change;
  std::vector<BreakdownLine> lines;
  std::vector<std::string> absent;
};

// The quote page, then the breakdown, as the quote document lays them out; the breakdown's pages.
std::vector<std::string> breakdownPages(AppContext& app, const Quote& q, size_t& quotePageCount) {
  PageFlow flow = quotepagetest::quoteFlow(q, false);
  const QuoteTotals totals = computeQuote(q);
  // The quote page has to come first and the count be taken before the breakdown is drawn: both
  // share the flow, and the count is the index of the breakdown's first page.
  drawQuotePage(app, flow, q, totals);
  quotePageCount = flow.doc->pages.size();
  drawCostBreakdown(app, flow, q, totals);
  quotepagetest::addFooters(app, flow);
  std::vector<std::string> pages = quotepagetest::layoutPages(*flow.doc, "breakdown");
  EXPECT_EQ(pages.size(), flow.doc->pages.size());
  for (size_t p = 0; p < pages.size(); ++p) {
    // Pages from the count onwards belong to the breakdown. The header must be there on those and
    // missing on the earlier ones, so a header leaking onto the quote page fails as well.
    const bool ours = p >= quotePageCount;
    EXPECT_EQ(quotepagetest::hasLine(pages[p], "Oakleaf Joinery", {"Cost Breakdown"}), ours) << p;
    EXPECT_EQ(quotepagetest::hasLine(pages[p], "No. Q-0001  \u00b7  for the shop, not the customer", {}),
              ours)
        << p;
    // Looks for the same wording among the document's own items, apart from the text read back
    // from the written file.
    const PdfItem* ref = quotepagetest::itemWithText(*flow.doc, int32_t(p),
                                                     "No. Q-0001  \u00b7  for the shop, not the customer");
    EXPECT_EQ(ref != nullptr, ours) << p;
  }
  // The page count check above doesn't stop the function, so the erase is capped at the number of
  // pages read; without the cap a short read would erase past the end.
  pages.erase(pages.begin(), pages.begin() + std::ptrdiff_t(std::min(quotePageCount, pages.size())));
  return pages;
}

TEST(CostBreakdown, SectionsOverATableOfQuotes) {
  // The worked example follows from 10 parts at 4 a run, which takes 3 runs. Machine time is 3 x
  // 30 min = 1.5 h, plus 10% = 1.65 h, and at $20.00 an hour $33.00. Material is $40.00 x 3 plus
  // 15% = $138.00. Tool wear is 0.5 h of a 20 h life on a $30.00 tool, $0.75 a run and $2.25 for
  // three.
  const BreakdownCase cases[] = {
      {"worked example",
       [](Quote&) {},
       {{"Quantity", {"10 (4 a run)", "Machine time", "1.65 h with 10% allowance"}},
        {"Runs", {"3", "Operator", "1.46 h"}},
        {"Machining", {"30m 0s a run", "Setup, design", "1.00 h, 2.00 h"}},
        {"Material for one run", {}},
        {"Sheet", {"Material", "Cost from", "Cost"}},
        {"Sheet 1", {"Birch plywood, 600 x 400 x 18 mm", "by the material's price", "$40.00"}},
        {"Tool wear in one run", {}},
        {"T1  6 mm end mill", {"30m 0s", "$30.00", "20 h", "$0.75"}},
        {"Cost of 10 parts", {}},
        {"Material", {"$40.00 a run x 3, plus 15% waste", "$138.00"}},
        {"Machine", {"1.65 h at $20.00 an hour", "$33.00"}},
        {"Tool wear", {"3 runs", "$2.25"}},
        {"Labour", {"1.46 h at $35.00 an hour"}},
        {"Overhead", {"3.11 h at $10.00 an hour"}},
        {"Setup", {"1.00 h at $45.00 an hour (labour and overhead)", "$45.00"}},
        {"Design", {"2.00 h at $50.00 an hour", "$100.00"}},
        {"Total cost", {"a part"}},
        {"Markup", {"30%"}},
        {"Each part", {"$33.22"}},
        {"Setup and design", {"$188.50"}},
        {"Subtotal", {"$520.70"}},
        {"Price before tax", {"$520.70"}},
        {"Tax", {"$67.69"}},
        {"Total", {"$588.39"}}},
       {"Other items", "Discounts", "Minimum adds", "typed"}},
      {"one part",
       [](Quote& q) {
         // One part made one at a time must read in the singular, and the quantity must lose its
         // "a run" note.
         q.quantity = 1;
         q.perRun = 1;
       },
       {{"Cost of 1 part", {}}, {"Tool wear", {"1 run"}}, {"Runs", {"1"}}},
       {"a run)", "Cost of 1 parts"}},
      {"twelve, four a run",
       [](Quote& q) { q.quantity = 12; },
       {{"Quantity", {"12 (4 a run)"}}, {"Runs", {"3"}}, {"Material", {"$40.00 a run x 3, plus 15% waste"}}},
       {}},
      {"laser without price or life, sheet cost typed",
       [](Quote& q) {
         // The 600 is seconds, shown as 10m 0s. With price and life both zero the row shows dashes
         // and a wear of $0.00.
         q.job.tools = {{"Diode laser", 2, 600, 0, 0, true}};
         // A typed cost takes the place of the price worked out from the material, and the row
         // says so.
         q.job.sheets[0].costSet = true;
         q.job.sheets[0].cost = 25;
       },
       {{"T2  Diode laser", {"10m 0s", "-", "-", "$0.00"}}, {"Sheet 1", {"typed", "$25.00"}}},
       {}},
      {"no setup or design",
       [](Quote& q) {
         q.setupHours = 0;
         q.designHours = 0;
         // With neither a typed cost nor an automatic one, the sheet stays in the table as "no
         // price" at $0.00.
         q.job.sheets[0].autoCost = 0;
       },
       {{"Setup, design", {"0 min, 0 min"}}, {"Sheet 1", {"no price", "$0.00"}}},
       {"Setup and design", "(labour and overhead)", "at $50.00 an hour"}},
      {"no sheets, no tools",
       [](Quote& q) { q.job = QuoteJob{}; },
       {{"Material for one run", {}}, {"Sheet", {"Material", "Cost from", "Cost"}}},
       {"Tool wear in one run"}},
      {"items, discounts and a minimum",
       [](Quote& q) {
         // Four hinges at $2.50 make the $10.00 of the "Other items" row.
         q.items = {{"Hinges", 4, 2.5, false}};
         q.discountAmount = 12;
         q.rates.minimumCharge = 1000;
       },
       {{"Other items", {"as typed, at their own prices", "$10.00"}},
        {"Minimum adds", {}},
        {"Discounts", {"-$12.00"}}},
       {}},
      {"nothing priced",
       [](Quote& q) { q = newQuote(q.rates, "Q-0001", "2026-01-30"); },
       {{"Margin", {"0% of the price"}}, {"Cost of 1 part", {}}},
       {"Tax  "}},
  };
  AppContextRef app = quotepagetest::shopApp();
  for (const BreakdownCase& c : cases) {
    SCOPED_TRACE(c.name);
    Quote q = quotepagetest::exampleQuote();
    c.change(q);
    // Copied after the change, so the comparison below shows that computing and drawing leave the
    // quote as it was.
    const Quote before = q;
    size_t firstPages = 0;
    const std::string text = quotepagetest::joinPages(breakdownPages(*app, q, firstPages));
    EXPECT_EQ(q, before);
    for (const BreakdownLine& line : c.lines)
      EXPECT_TRUE(quotepagetest::hasLine(text, line.first, line.also)) << line.first << "\n" << text;
    for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
  }
}

// The margin is shown to one decimal, halves away from zero, of the arithmetic's own figure.
TEST(CostBreakdown, MarginToOneDecimal) {
  AppContextRef app = quotepagetest::shopApp();
  Quote q = quotepagetest::exampleQuote();
  // A markup of 30.65% gives a margin of 30.65 / 130.65, about 23.46%. The two range checks make
  // sure the figure really has to be rounded up to read 23.5%; cutting it off would give 23.4%.
  q.rates.markup = 30.65;
  const QuoteTotals t = computeQuote(q);
  ASSERT_GE(t.marginPercent, 23.45);
  ASSERT_LT(t.marginPercent, 23.5);
  size_t firstPages = 0;
  const std::string text = quotepagetest::joinPages(breakdownPages(*app, q, firstPages));
  EXPECT_TRUE(quotepagetest::hasLine(text, "Margin", {"23.5% of the price"})) << text;
}

// Forty sheets make the material table run over pages: each page the breakdown starts carries its
// own header, and the table its titles.
TEST(CostBreakdown, LaterPagesKeepTheBreakdownHeader) {
  AppContextRef app = quotepagetest::shopApp();
  Quote q = quotepagetest::exampleQuote();
  // Copies the first sheet as Sheet 2 to Sheet 60, with index and name kept in step.
  for (int i = 2; i <= 60; ++i) {
    QuoteSheet sheet = q.job.sheets[0];
    sheet.index = i;
    sheet.name = "Sheet " + std::to_string(i);
    q.job.sheets.push_back(sheet);
  }
  size_t firstPages = 0;
  const std::vector<std::string> pages = breakdownPages(*app, q, firstPages);
  ASSERT_GE(pages.size(), 2u);
  // The blank after "Sheet 2" keeps Sheet 20 to Sheet 29 from matching. The pages holding the
  // first and the last copy are the ones checked for the table's titles.
  for (const std::string& page : pages)
    if (page.find("Sheet 60") != std::string::npos || page.find("Sheet 2 ") != std::string::npos) {
      EXPECT_TRUE(quotepagetest::hasLine(page, "Sheet", {"Material", "Cost from", "Cost"})) << page;
    }
  EXPECT_NE(pages.back().find("Total cost"), std::string::npos);
}

}  // namespace
}  // namespace mirsel
