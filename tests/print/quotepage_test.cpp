// The quote page over a table of quotes, rendered and read back by poppler: the texts, amounts and
// sections a customer reads, the other quantities, the terms, and the acceptance lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "print/quotepage.h"
#include "quotepagestest.h"

namespace mirsel {
namespace {

// Each line that must be on the page: its first text, and what else stands on the same line.
struct PageLine {
  // The texts of one line are matched in order from left to right, each searched for after the end
  // of the one before, so a value under the wrong column title can fail the check.
  std::string first;
  std::vector<std::string> also;
};

// The change is made to a fresh example quote. The lines must be found on the pages; the absent
// texts must not occur anywhere on them, not even inside a longer line.
struct QuotePageCase {
  const char* name;
  std::function<void(Quote&)> change;
  std::vector<PageLine> lines;
  std::vector<std::string> absent;
};

// Footers are added after the drawing, because "Page 1 of 2" needs the final number of pages.
PdfDocPtr quotePages(AppContext& app, const Quote& q) {
  PageFlow flow = quotepagetest::quoteFlow(q, false);
  drawQuotePage(app, flow, q, computeQuote(q));
  quotepagetest::addFooters(app, flow);
  return flow.doc;
}

TEST(QuotePage, SectionsOverATableOfQuotes) {
  const std::string deposit =
      "A deposit of 50% ($294.20) confirms the order; the balance is due when the work is done.";
  // The amounts of the worked example follow from one another: 332.20 + 188.50 = 520.70, 13% of
  // that is 67.69, the total is 588.39, and half of it, 294.195, rounds to the deposit of 294.20.
  const QuotePageCase cases[] = {
      {"worked example",
       [](Quote&) {},
       {{"Quote for", {"Quote number", "Q-0001"}},
        {"Ann Smith", {"Date", "30 January 2026"}},
        {"Smith Cabinets", {"Valid until", "1 March 2026"}},
        {"12 Mill Road", {"Project", "Cabinet doors"}},
        {"Springfield", {}},
        {"Birch plywood, 600 x 400 x 18 mm", {}},
        {"Made 4 at a time, in 3 runs.", {}},
        {"Description", {"Quantity", "Each", "Amount"}},
        {"Parts as drawn", {"10", "$33.22", "$332.20"}},
        {"Setup and design", {"1", "$188.50", "$188.50"}},
        {"Subtotal", {"$520.70"}},
        {"HST 13%", {"$67.69"}},
        {"Total (CAD)", {"$588.39"}},
        {"Deposit with the order (50%): $294.20", {}},
        {"This quote is valid until 1 March 2026.", {}},
        {"A deposit of 50% ($294.20) confirms the order;", {}},
        {"Prices are in Canadian dollars", {}},
        {"Delivery is charged apart", {}},
        {"HST registration number: 81234 5678", {}},
        {"Accepted by (name)", {"Signature", "Date"}},
        {"Thank you for your business", {"Page 1 of 1"}}},
       {"Other quantities", "Notes", "Lead time", "Quantity discount"}},
      {"material, machining and labour",
       [](Quote& q) { q.detail = PriceShownAs::breakdown; },
       {{"Material", {"10"}},
        {"Machining", {"10"}},
        {"Labour and finishing", {"10"}},
        {"Total (CAD)", {"$588.39"}}},
       {"Parts as drawn  "}},
      {"break at 50",
       [](Quote& q) {
         // The quote is for 10 parts, so a break at 50 leaves its own row without a discount:
         // 520.70 / 10 = 52.07 each.
         q.breaks = {{50, 10}};
       },
       {{"Other quantities", {}},
        {"Quantity", {"Quantity discount", "Each", "Price before tax"}},
        {"10  (this quote)", {"-", "$52.07", "$520.70"}},
        {"50", {"10%"}},
        {"Each is the whole price shared over the parts, setup included.", {}}},
       {}},
      {"break at the quote's own quantity",
       [](Quote& q) {
         // A break at the quote's own quantity applies to the price itself: 5% of 520.70 is
         // 26.035, shown as -$26.04. It adds no other quantity, so that table is not drawn.
         q.breaks = {{10, 5}};
       },
       {{"Quantity discount (5%)", {"-$26.04"}}},
       {"Other quantities"}},
      {"full payment asked",
       [](Quote& q) { q.rates.depositPercent = 100; },
       {{"Payment in full confirms the order.", {}}},
       {"Deposit with the order", "A deposit of"}},
      {"no deposit",
       [](Quote& q) { q.rates.depositPercent = 0; },
       {},
       {"Deposit with the order", "A deposit of", "Payment in full"}},
      {"no terms at all",
       [](Quote& q) {
         // All four settings are emptied together, because each can put a line of its own under
         // the terms, and the heading goes only when none is left.
         q.rates.terms = "";
         q.rates.validDays = 0;
         q.rates.depositPercent = 0;
         q.rates.taxNumber = "";
       },
       {},
       {"Terms", "Valid until", "valid until"}},
      {"unparsable date",
       [](Quote& q) { q.date = "soon"; },
       {{"Ann Smith", {"Date", "soon"}}},
       {"Valid until", "valid until"}},
      {"lead time and notes",
       [](Quote& q) {
         // The blanks around the text must be trimmed: the terms line puts a full stop right after
         // "weeks".
         q.leadTime = "  3 weeks ";
         // Semicolons separate the lines of a note, and the doubled one must not keep the second
         // line from being printed.
         q.notes = "Bring your own hardware;;Pick up on Friday";
       },
       {{"Lead time", {"3 weeks"}},
        {"Lead time: 3 weeks.", {}},
        {"Notes", {}},
        {"Bring your own hardware", {}},
        {"Pick up on Friday", {}}},
       {}},
      {"no acceptance lines", [](Quote& q) { q.showSignature = false; }, {}, {"Accepted by", "Signature"}},
      {"blank currency", [](Quote& q) { q.rates.currency = ""; }, {{"Total", {"$588.39"}}}, {"Total ("}},
      {"nobody yet", [](Quote& q) { q.customer = Customer{}; }, {{"(no customer yet)", {}}}, {"Ann Smith"}},
  };
  AppContextRef app = quotepagetest::shopApp();
  for (const QuotePageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Quote q = quotepagetest::exampleQuote();
    c.change(q);
    // Kept to prove that pricing and drawing leave the quote as it was.
    const Quote before = q;
    PdfDocPtr doc = quotePages(*app, q);
    EXPECT_EQ(q, before);
    const std::string text = quotepagetest::joinPages(quotepagetest::layoutPages(*doc, "quotepage"));
    // The header is checked for every row, since none of the changes may disturb it.
    EXPECT_TRUE(quotepagetest::hasLine(text, "Oakleaf Joinery", {"Quote"}));
    // The date goes through the same formatting as the page, so this also holds for the row whose
    // date is "soon", which is shown as typed.
    EXPECT_TRUE(quotepagetest::hasLine(text, "12 Mill Lane", {displayDate(q.date)}));
    EXPECT_TRUE(quotepagetest::hasLine(text, "No. Q-0001", {}));
    for (const PageLine& line : c.lines)
      EXPECT_TRUE(quotepagetest::hasLine(text, line.first, line.also)) << line.first << "\n" << text;
    for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a;
  }
}

// The breaks are out of order and name 50 twice. The table must still list 5, 10 and 50 in rising
// order, once each, with the quote's own 10 placed among them.
TEST(QuotePage, TheQuotesOwnQuantityIsTheBoldRow) {
  AppContextRef app = quotepagetest::shopApp();
  Quote q = quotepagetest::exampleQuote();
  q.breaks = {{50, 10}, {5, 0}, {50, 12}};
  PdfDocPtr doc = quotePages(*app, q);
  std::vector<std::string> quantities;
  // Only texts that start at the left edge of the first column are taken, so equal numbers
  // elsewhere, such as the 10 in the price table, stay out.
  for (const PdfItem& item : doc->pages[0].items)
    if (item.kind == PdfItemKind::text && item.x == 15.5 &&
        (item.text == "5" || item.text.rfind("10", 0) == 0 || item.text == "50"))
      quantities.push_back(item.text);
  EXPECT_EQ(quantities, (std::vector<std::string>{"5", "10  (this quote)", "50"}));
  // Bold marks the quote's own row, while the row for 50 stays regular; the column titles are bold
  // as well.
  EXPECT_EQ(quotepagetest::itemWithText(*doc, 0, "10  (this quote)")->face, PdfFace::bold);
  EXPECT_EQ(quotepagetest::itemWithText(*doc, 0, "50")->face, PdfFace::regular);
  EXPECT_EQ(quotepagetest::itemWithText(*doc, 0, "Quantity discount")->face, PdfFace::bold);
}

// A long list of extra items: the price table runs onto a second page with its titles again, and
// the totals follow it there.
TEST(QuotePage, LongPriceTableBreaksWithRepeatedTitles) {
  AppContextRef app = quotepagetest::shopApp();
  Quote q = quotepagetest::exampleQuote();
  for (int i = 1; i <= 45; ++i)
    q.items.push_back({"Brass hinge, pattern " + std::to_string(i), 2, 3.5, false});
  PdfDocPtr doc = quotePages(*app, q);
  const std::vector<std::string> pages = quotepagetest::layoutPages(*doc, "quotelong");
  // The rendered pages must match the laid-out ones in number, because the page index and the "of"
  // count below are taken from the rendered text.
  ASSERT_EQ(pages.size(), doc->pages.size());
  // Stops here if the table fitted on one page, since the checks below read the second.
  ASSERT_GE(pages.size(), 2u);
  for (size_t p = 0; p < 2; ++p) {
    EXPECT_TRUE(quotepagetest::hasLine(pages[p], "Description", {"Quantity", "Each", "Amount"})) << p;
    EXPECT_NE(pages[p].find("Page " + std::to_string(p + 1) + " of " + std::to_string(pages.size())),
              std::string::npos);
  }
  // The blank after the 1 matters: without it, patterns 10 to 19 would match too.
  EXPECT_NE(pages[0].find("Brass hinge, pattern 1 "), std::string::npos);
  // The last item and the total are both expected on the second page, so the totals follow the
  // rows instead of staying behind.
  EXPECT_NE(pages[1].find("Brass hinge, pattern 45"), std::string::npos);
  EXPECT_NE(pages[1].find("Total (CAD)"), std::string::npos);
  // Each item once, whole: the 45 amounts of $7.00.
  size_t count = 0;
  // Each item is 2 x 3.50 = 7.00, so a row lost or drawn twice at the page break changes the count
  // of 45.
  for (const std::string& page : pages)
    for (size_t at = page.find("$7.00"); at != std::string::npos; at = page.find("$7.00", at + 1)) ++count;
  EXPECT_EQ(count, 45u);
}

// Notes push the acceptance lines down the page; once less than 15 mm is left they move to a new
// page, 12 mm under its header.
TEST(QuotePage, AcceptanceLinesMoveToANewPageWhenTheRoomIsShort) {
  // Adds one note per pass until the acceptance lines leave the page that holds the notes, so
  // every position on the way down is checked, including the last one that still fits.
  AppContextRef app = quotepagetest::shopApp();
  bool sawLow = false;
  bool sawMoved = false;
  for (int notes = 0; notes < 80 && !sawMoved; ++notes) {
    Quote q = quotepagetest::exampleQuote();
    for (int i = 0; i < notes; ++i) q.notes += "Note " + std::to_string(i) + ";";
    // The flow is built here instead of through quotePages, because the test needs the page on
    // which drawing ended.
    PageFlow flow = quotepagetest::quoteFlow(q, false);
    drawQuotePage(*app, flow, q, computeQuote(q));
    const int32_t last = flow.page;
    const PdfItem* caption = quotepagetest::itemWithText(*flow.doc, last, "Signature");
    ASSERT_NE(caption, nullptr);
    // Stays null when the page with the acceptance lines holds no note. That is how the move is
    // recognised.
    const PdfItem* lastNote = nullptr;
    for (const PdfItem& item : flow.doc->pages[size_t(last)].items)
      if (item.kind == PdfItemKind::text && item.text.rfind("Note ", 0) == 0) lastNote = &item;
    // The signature line lies 4 mm above the baseline of its caption.
    const double lineY = caption->y - 4;
    // The first pass has no notes at all, so a missing note proves nothing there; it takes neither
    // branch.
    if (lastNote == nullptr && notes > 0) {
      // The lines alone on a fresh page.
      EXPECT_DOUBLE_EQ(lineY, 42 + 12);
      sawMoved = true;
    } else if (lastNote != nullptr) {
      // The cursor after the last note is its baseline + 4.68 + 0.6; the lines stay 7 to 12 below.
      const double cursor = lastNote->y + 0.52 * 9 + 0.6;
      // Room is what remains between the cursor and 24 mm above the foot of an A4 page, which is
      // 297 mm high.
      const double room = 297 - 24 - cursor;
      ASSERT_GE(room, 15) << notes;
      // The gap shrinks as the room does: 23 mm of room gives the full 12, 17 mm gives 17 - 7 =
      // 10, and 15 mm, the least allowed, gives 8.
      EXPECT_NEAR(lineY - cursor, std::clamp(room - 7, 7.0, 12.0), 1e-9) << notes;
      // Records that some pass came close to the limit before the move, with between 15 and 21 mm
      // of room.
      if (room < 21) sawLow = true;
    }
  }
  // Both flags must be set, or the loop could end without having tried the move or the tight
  // positions before it.
  EXPECT_TRUE(sawMoved);
  EXPECT_TRUE(sawLow);
}

}  // namespace
}  // namespace mirsel
