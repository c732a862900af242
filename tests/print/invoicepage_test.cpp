// The invoice page over a table of invoices with "today" fixed: payments and refunds, the balance or
// credit, the paid stamp, the due date and its fallbacks, and a page too narrow for the stamp.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "print/invoicepage.h"
#include "quotepagestest.h"

namespace mirsel {
namespace {

// Draws invoices into a PDF document and checks both the text read back from the written file and
// the drawn items themselves. The table test edits a fresh example invoice for each case and
// compares its rows, its closing sentence and whether the paid stamp appears; the geometry test
// measures that stamp on a wide and a narrow page. Both hold a FixedToday while they draw.
struct InvoiceLine {
  std::string first;
  std::vector<std::string> also;
};

// The stamp flag is checked against the drawn frame, apart from the text lists. The page width
// defaults to A4 and is given just for the case where the stamp has no room.
struct InvoiceCase {
  const char* name;
  std::function<void(Quote&)> change;
  std::vector<InvoiceLine> lines;
  std::vector<std::string> absent;
  bool stamp;
  double pageWidth = 210;
};

PdfDocPtr invoicePages(AppContext& app, const Quote& q, double pageWidth) {
  PageFlow flow = quotepagetest::quoteFlow(q, true);
  // Set before drawing, since the page is laid out from the flow's width.
  flow.pageWidth = pageWidth;
  drawInvoicePage(app, flow, q, computeQuote(q));
  quotepagetest::addFooters(app, flow);
  return flow.doc;
}

TEST(InvoicePage, PaymentsBalanceAndStampOverATableOfInvoices) {
  quotepagetest::FixedToday today;
  const std::string payInfo = "E-transfer to pay@oakleaf.example";
  const InvoiceCase cases[] = {
      {"no payments",
       [](Quote& q) {
         // The order number is typed with blanks around it, and the notes hold an empty entry
         // between two semicolons; both notes are still expected on the page.
         q.invoice.purchaseOrder = " PO-77 ";
         q.invoice.notes = "Collected by van;;Keep the offcuts";
       },
       {{"Invoice to", {"Invoice number", "INV-0003"}},
        {"Date", {"1 March 2026"}},
        {"Payment due", {"31 March 2026"}},
        {"Purchase order", {"PO-77"}},
        {"Quote number", {"Q-0001"}},
        {"Project", {"Cabinet doors"}},
        {"HST number", {"81234 5678"}},
        {"Parts as drawn", {"10", "$33.22", "$332.20"}},
        {"Total due (CAD)", {"$588.39"}},
        {"Please pay $588.39 by 31 March 2026.", {}},
        {"E-transfer to pay@oakleaf.example", {}},
        {"Cheques to Oakleaf Joinery", {}},
        {"Collected by van", {}},
        {"Keep the offcuts", {}}},
       {"Paid", "PAID", "Balance due", "Made 4 at a time", "Thank you."},
       false},
      {"a cheque",
       [](Quote& q) {
         // $588.39 less $100.00 leaves $488.39. Once there is a payment the plain "Total due" row
         // gives way to a total, the payment and a balance.
         q.invoice.payments = {{"2026-03-05", 100, " cheque 114 "}};
       },
       {{"Total", {"$588.39"}},
        {"Paid 5 March 2026, cheque 114", {"-$100.00"}},
        {"Balance due (CAD)", {"$488.39"}},
        {"Please pay $488.39 by 31 March 2026.", {}},
        {"E-transfer to pay@oakleaf.example", {}}},
       {"Total due", "Total (CAD)", "PAID"},
       false},
      {"paid back and an undated payment",
       [](Quote& q) {
         // A date that can't be read leaves the row as a bare "Paid", a negative amount becomes
         // "Paid back", and a zero amount gets no row. The balance is 588.39 - 200 + 40 = 428.39.
         q.invoice.payments = {{"next week", 200, ""}, {"2026-03-06", -40, ""}, {"2026-03-07", 0, "x"}};
       },
       {{"Paid", {"-$200.00"}}, {"Paid back 6 March 2026", {"$40.00"}}, {"Balance due (CAD)", {"$428.39"}}},
       {"next week", "7 March 2026", "PAID"},
       false},
      {"overpaid by 20",
       [](Quote& q) {
         // $20.00 more than the total turns the balance into a credit, which still counts as paid:
         // the stamp appears and the payment instructions go.
         q.invoice.payments = {{"2026-03-10", 608.39, ""}};
       },
       {{"Paid 10 March 2026", {"-$608.39"}},
        {"Credit (CAD)", {"$20.00"}},
        {"PAID", {}},
        {"This invoice is paid, with $20.00 in credit. Thank you.", {}}},
       {"Balance due", "Please pay", "E-transfer"},
       true},
      {"paid exactly",
       [](Quote& q) {
         // 300 + 288.39 meets the total exactly. The zero payment gets no row of its own, yet its
         // date, the latest, is the one expected on the page.
         q.invoice.payments = {{"2026-03-10", 300, ""}, {"2026-03-12", 288.39, ""}, {"2026-03-15", 0, ""}};
       },
       {{"Balance due (CAD)", {"$0.00"}},
        {"PAID", {}},
        {"15 March 2026", {}},
        {"This invoice is paid in full. Thank you.", {}}},
       {"Please pay", "E-transfer", "Paid 15 March"},
       true},
      {"no payment days",
       [](Quote& q) { q.rates.paymentDays = 0; },
       {{"Payment due", {"1 March 2026"}}, {"Please pay $588.39 by 1 March 2026.", {}}},
       {"On receipt"},
       false},
      {"no payment days, no date",
       [](Quote& q) {
         // Zero payment days alone make the invoice due on its own date. When that date is missing
         // too, there is nothing to count from and the wording becomes "On receipt".
         q.rates.paymentDays = 0;
         q.invoice.date = "";
       },
       {{"Payment due", {"On receipt"}}, {"Please pay $588.39 when you receive this invoice.", {}}},
       {},
       false},
      {"nothing to pay",
       [](Quote& q) {
         // A total of zero with no payments is not treated as paid, so there is neither a stamp
         // nor thanks.
         Quote empty = newQuote(q.rates, "Q-0002", "2026-03-01");
         makeInvoice(empty, "INV-0004", "2026-03-01");
         q = empty;
       },
       {{"Total due (CAD)", {"$0.00"}}, {"Please pay $0.00 by 31 March 2026.", {}}},
       {"PAID", "Thank you."},
       false},
      {"narrow page, paid",
       [](Quote& q) {
         // Paid in full, but on a page 150 mm wide. The geometry test gets a 34 mm stamp at 160
         // mm; ten millimetres less leaves the closing sentence without the stamp.
         q.invoice.payments = {{"2026-03-10", 588.39, ""}};
       },
       {{"This invoice is paid in full. Thank you.", {}}},
       {"PAID"},
       false,
       150},
  };
  AppContextRef app = quotepagetest::shopApp();
  for (const InvoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Quote q = quotepagetest::exampleInvoice();
    c.change(q);
    // Taken after the change, to show that drawing doesn't alter the invoice.
    const Quote before = q;
    PdfDocPtr doc = invoicePages(*app, q, c.pageWidth);
    EXPECT_EQ(q, before);
    const std::string text = quotepagetest::joinPages(quotepagetest::layoutPages(*doc, "invoicepage"));
    EXPECT_TRUE(quotepagetest::hasLine(text, "Oakleaf Joinery", {"Invoice"})) << text;
    for (const InvoiceLine& line : c.lines)
      EXPECT_TRUE(quotepagetest::hasLine(text, line.first, line.also)) << line.first << "\n" << text;
    for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
    bool stamp = false;
    // The stamp is recognised by a rectangle in its colour on the first page, so a frame drawn
    // without its word is noticed too.
    for (const PdfItem& item : doc->pages[0].items)
      if (item.kind == PdfItemKind::rect && item.color.g == paidStampColor.g && item.color.r == paidStampColor.r)
        stamp = true;
    EXPECT_EQ(stamp, c.stamp);
  }
}

// The stamp stands left of the totals box, level with its top.
TEST(InvoicePage, PaidStampGeometry) {
  quotepagetest::FixedToday today;
  AppContextRef app = quotepagetest::shopApp();
  Quote q = quotepagetest::exampleInvoice();
  q.invoice.payments = {{"2026-03-12", 588.39, ""}};
  PdfDocPtr doc = invoicePages(*app, q, 210);
  std::vector<const PdfItem*> frames;
  // Unfilled rectangles on this page are the stamp's two frames, the outer one first.
  for (const PdfItem& item : doc->pages[0].items)
    if (item.kind == PdfItemKind::rect && !item.fill) frames.push_back(&item);
  ASSERT_EQ(frames.size(), 2u);
  const PdfItem* total = quotepagetest::itemWithText(*doc, 0, "Subtotal");
  ASSERT_NE(total, nullptr);
  const double top = total->y - 2.8;  // the totals' first row stands at their top
  EXPECT_DOUBLE_EQ(frames[0]->x, 14);
  EXPECT_NEAR(frames[0]->y, top, 1e-9);
  EXPECT_DOUBLE_EQ(frames[0]->w, 52);
  EXPECT_DOUBLE_EQ(frames[0]->h, 15);
  EXPECT_DOUBLE_EQ(frames[0]->lineWidth, 0.6);
  // The inner frame is inset by 1 mm on each side: 52 x 15 becomes 50 x 13.
  EXPECT_DOUBLE_EQ(frames[1]->x, 15);
  EXPECT_DOUBLE_EQ(frames[1]->w, 50);
  EXPECT_DOUBLE_EQ(frames[1]->h, 13);
  EXPECT_DOUBLE_EQ(frames[1]->lineWidth, 0.2);
  const PdfItem* paid = quotepagetest::itemWithText(*doc, 0, "PAID");
  ASSERT_NE(paid, nullptr);
  EXPECT_NEAR(paid->y, top + 8, 1e-9);
  EXPECT_EQ(paid->size, 17);
  // The word is centred on the frame: 14 + 52 / 2 = 40 mm.
  EXPECT_NEAR(paid->x + pdfTextWidth(*doc, "PAID", 17, PdfFace::bold) / 2, 14 + 26, 1e-6);
  const PdfItem* date = quotepagetest::itemWithText(*doc, 0, "12 March 2026");
  ASSERT_NE(date, nullptr);
  EXPECT_NEAR(date->y, top + 12.4, 1e-9);

  // Without a dated payment the word sits lower and stands alone. A page of 162 mm leaves the
  // stamp 34 mm wide: the narrowest it is drawn.
  q.invoice.payments = {{"", 588.39, ""}};
  doc = invoicePages(*app, q, 160);
  paid = quotepagetest::itemWithText(*doc, 0, "PAID");
  ASSERT_NE(paid, nullptr);
  // Looked up again because doc now holds a new document; the earlier item pointers belong to the
  // one it replaced.
  total = quotepagetest::itemWithText(*doc, 0, "Subtotal");
  EXPECT_NEAR(paid->y, total->y - 2.8 + 10, 1e-9);
  // The line width of 0.6 singles out the outer frame.
  for (const PdfItem& item : doc->pages[0].items)
    if (item.kind == PdfItemKind::rect && !item.fill && item.lineWidth == 0.6) {
      EXPECT_NEAR(item.w, 34, 1e-9);
    }
}

}  // namespace
}  // namespace mirsel
