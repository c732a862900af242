// A quote page, a paid invoice and a cost breakdown drawn by poppler and compared with the pictures
// they gave when they were looked at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "print/costbreakdown.h"
#include "print/invoicepage.h"
#include "print/quotepage.h"
#include "quotepagestest.h"

namespace mirsel {
namespace {

// Renders the document to a PDF, has pdftoppm draw one page of it at 40 dpi and lets the Python
// oracle compare that with the stored PNG of the same name. Pages count from 1, as pdftoppm's -f
// and -l do. A failed ASSERT returns from this helper alone, so the caller goes on to its next
// picture.
void expectLooksAsBefore(const PdfDoc& doc, int page, const std::string& name) {
  const std::string pdf = printtest::renderChecked(doc, name);
  const std::string prefix = testsupport::scratchPath(name + "-drawn");
  std::string out;
  ASSERT_EQ(testsupport::runTool({"pdftoppm", "-png", "-r", "40", "-singlefile", "-f", std::to_string(page),
                                  "-l", std::to_string(page), pdf, prefix},
                                 out),
            0)
      << out;
  std::remove(pdf.c_str());
  const std::string reference = testsupport::dataPath(name + ".png");
  // With the variable set, the new drawing overwrites the reference before the comparison, so that
  // run compares the picture with itself and can't show a difference.
  if (std::getenv("MIRSEL_REGENERATE_GOLDEN"))
    testsupport::writeFile(reference, testsupport::readFile(prefix + ".png"));
  const std::string oracle = std::string(MIRSEL_TEST_DATA) + "/../../pdf/data/pdf_oracle.py";
  const auto answers = testsupport::askOracle(oracle, "compare", prefix + ".png " + reference, name + "cmp");
  std::remove((prefix + ".png").c_str());
  ASSERT_EQ(answers.count("sameSize"), 1u);
  EXPECT_EQ(answers.at("sameSize"), 1) << name;
  EXPECT_LT(answers.at("meanDiff"), 0.5) << name;
  EXPECT_LT(answers.at("farPixels"), 20) << name;
}

TEST(QuotePictures, DrawnByPopplerAsWhenLookedAt) {
  quotepagetest::FixedToday today;
  AppContextRef app = quotepagetest::shopApp();
  Quote q = quotepagetest::exampleQuote();
  q.breaks = {{50, 10}};
  q.leadTime = "3 weeks";
  q.notes = "Bring your own hardware;Pick up on Friday";
  const QuoteTotals totals = computeQuote(q);

  PageFlow quote = quotepagetest::quoteFlow(q, false);
  drawQuotePage(*app, quote, q, totals);
  // Taken before the breakdown is drawn: a quote that fills two pages puts the breakdown on page
  // 3.
  const int breakdownPage = int(quote.doc->pages.size()) + 1;
  drawCostBreakdown(*app, quote, q, totals);
  quotepagetest::addFooters(*app, quote);
  expectLooksAsBefore(*quote.doc, 1, "quote-page");
  expectLooksAsBefore(*quote.doc, breakdownPage, "breakdown-page");

  // The same quote becomes an invoice only now, after its quote pages are drawn. The totals worked
  // out above serve both.
  makeInvoice(q, "INV-0003", "2026-03-01");
  q.invoice.payments = {{"2026-03-05", 300, "cheque 114"}, {"2026-03-12", 288.39, ""}};
  PageFlow invoice = quotepagetest::quoteFlow(q, true);
  drawInvoicePage(*app, invoice, q, totals);
  quotepagetest::addFooters(*app, invoice);
  expectLooksAsBefore(*invoice.doc, 1, "invoice-page");
}

}  // namespace
}  // namespace mirsel
