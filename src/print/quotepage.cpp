/*
 * Lays out the customer's quote from top to bottom on a page flow, whose cursor carries the
 * position from one section to the next. The totals arrive already worked out; the table of other
 * quantities prices the quote again for every quantity it lists. Terms, notes and other quantities
 * leave no heading behind when they are empty. The deposit note under the totals and the deposit
 * sentence in the terms share one test, so they appear together or not at all.
 */
#include "print/quotepage.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "print/pageflow.h"
#include "print/pagetable.h"
#include "print/quoteblocks.h"
#include "print/sheetdoc.h"
#include "quotes/quotedates.h"
#include "quotes/quotelines.h"
#include "ui/numbers.h"

namespace mirsel {

namespace {

// The rows built in drawOtherQuantities must give their cells in this order.
const TableColumn kOtherQuantityColumns[] = {
    {"Quantity", 0, false},
    {"Quantity discount", 36, true},
    {"Each", 34, true},
    {"Price before tax", 38, true},
};

// Validity and lead time are left out when they have no value; a lead time of white space alone
// counts as none.
std::vector<FieldItem> quoteDetails(const AppContext& app, const Quote& quote) {
  std::vector<FieldItem> rows;
  rows.push_back({"Quote number", quote.number});
  rows.push_back({"Date", displayDate(quote.date)});
  const std::string valid = validUntil(quote);
  if (!valid.empty()) rows.push_back({"Valid until", displayDate(valid)});
  rows.push_back({"Project", sheetsBaseName(app)});
  const std::string_view lead = trimSpace(quote.leadTime);
  if (!lead.empty()) rows.push_back({"Lead time", std::string(lead)});
  return rows;
}

// At 100 percent nothing is left to pay later, so termLines asks for payment in full instead of a
// deposit.
bool asksDeposit(const Quote& quote, const QuoteTotals& totals) {
  return totals.deposit > 0 && quote.rates.depositPercent < 100;
}

void drawQuoteTotals(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& totals) {
  const std::vector<TotalsRow> rows = totalsRows(quote, totals, "Total", true);
  // Room is claimed before anything is drawn: four rows ask for 28.4. The extra 6 matches what the
  // deposit note (5) and the closing gap (1) add to the cursor below.
  ensureRoom(app, flow, double(rows.size()) * 5.6 + 6);
  drawTotals(flow, rows);
  if (asksDeposit(quote, totals)) {
    const double cw = flow.pageWidth - 2 * kPageMargin;
    // The note's box ends at the right margin and is narrowed when the page has less than 92
    // between its margins.
    const double boxWidth = std::min(cw, 92.0);
    const std::string note = "Deposit with the order (" + formatNumber(quote.rates.depositPercent, 2) +
                             "%): " + moneyText(quote.rates, totals.deposit);
    addTextAligned(*flow.doc, flow.page, kPageMargin + cw - boxWidth, flow.y, boxWidth - 1.5, note, 8.5,
                   PdfAlign::right, PdfFace::regular, mutedColor);
    flow.y += 5;
  }
  flow.y += 1;
}

// The quote priced again at each quantity of its breaks, so the customer sees what more parts cost.
void drawOtherQuantities(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& totals) {
  const std::vector<int32_t> quantities = quantitiesShown(quote);
  // A single quantity would only repeat the totals printed above.
  if (quantities.size() <= 1) return;
  drawHeading(app, flow, "Other quantities");
  std::vector<std::vector<std::string>> rows;
  std::vector<int32_t> bold;
  for (int32_t q : quantities) {
    // Each quantity is priced as a quote of its own, so its discount and its share of the setup
    // are right for it. A net price of 200 at 10 parts shows 20 each.
    const QuoteTotals at = computeQuote(quote, q);
    std::string shown = std::to_string(q);
    if (q == totals.parts) {
      shown += "  (this quote)";
      // Taken before the row is added, so the size is the index that row will get.
      bold.push_back(int32_t(rows.size()));
    }
    rows.push_back({std::move(shown), at.breakPercent > 0 ? percentText(at.breakPercent) : std::string("-"),
                    moneyText(quote.rates, at.net / q), moneyText(quote.rates, at.net)});
  }
  drawTable(app, flow, kOtherQuantityColumns, rows, bold);
  drawParagraph(app, flow, "Each is the whole price shared over the parts, setup included.", 8, mutedColor,
                PdfFace::regular);
  flow.y += 2;
}

std::vector<std::string> termLines(const Quote& quote, const QuoteTotals& totals) {
  const ShopRates& rates = quote.rates;
  std::vector<std::string> lines;
  const std::string valid = validUntil(quote);
  if (!valid.empty()) lines.push_back("This quote is valid until " + displayDate(valid) + ".");
  const std::string_view lead = trimSpace(quote.leadTime);
  if (!lead.empty()) lines.push_back("Lead time: " + std::string(lead) + ".");
  if (asksDeposit(quote, totals))
    lines.push_back("A deposit of " + percentText(rates.depositPercent) + " (" +
                    moneyText(rates, totals.deposit) +
                    ") confirms the order; the balance is due when the work is done.");
  else if (rates.depositPercent >= 100 && totals.total > 0)
    lines.push_back("Payment in full confirms the order.");
  for (std::string& piece : splitList(rates.terms)) lines.push_back(std::move(piece));
  const std::string_view taxNumber = trimSpace(rates.taxNumber);
  // A tax name without a number prints nothing; a number without a name is introduced as "Tax".
  if (!taxNumber.empty()) {
    const std::string_view taxName = trimSpace(rates.taxName);
    lines.push_back((taxName.empty() ? std::string("Tax") : std::string(taxName)) +
                    " registration number: " + std::string(taxNumber));
  }
  return lines;
}

void drawAcceptanceLines(AppContext& app, PageFlow& flow) {
  // The lines need 15 of free height, else they go to a new page. Otherwise the cursor drops by
  // the room less 7, at most 12: 15 left gives 8, and 19 or more gives 12.
  const double room = flow.pageHeight - kPageBottomRoom - flow.y;
  if (room < 15) {
    startPage(app, flow);
    flow.y += 12;
  } else {
    flow.y += std::clamp(room - 7, 7.0, 12.0);
  }
  const double cw = flow.pageWidth - 2 * kPageMargin;
  // Three columns with two gaps of 6 between them: a width of 186 gives 58 each.
  const double c = (cw - 12) / 3;
  const char* const captions[3] = {"Accepted by (name)", "Signature", "Date"};
  for (int i = 0; i < 3; ++i) {
    const double x = kPageMargin + i * (c + 6);
    addLine(*flow.doc, flow.page, x, flow.y, x + c, flow.y, 0.25, inkColor, false);
    addText(*flow.doc, flow.page, x, flow.y + 4, captions[i], 8, PdfFace::regular, mutedColor);
  }
  flow.y += 8;
}

}  // namespace

void drawQuotePage(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& totals) {
  startPage(app, flow);
  drawAddressBlock(flow, "Quote for", quote.customer, quoteDetails(app, quote));
  drawDescription(app, flow, quote, totals, true);
  drawHeading(app, flow, "Price");
  drawQuoteLines(app, flow, quote, totals);
  drawQuoteTotals(app, flow, quote, totals);
  drawOtherQuantities(app, flow, quote, totals);
  const std::vector<std::string> terms = termLines(quote, totals);
  if (!terms.empty()) {
    drawHeading(app, flow, "Terms");
    drawParagraphLines(app, flow, terms);
  }
  // Notes of white space alone draw no heading.
  if (!trimSpace(quote.notes).empty()) {
    drawHeading(app, flow, "Notes");
    drawParagraphLines(app, flow, splitList(quote.notes));
  }
  if (quote.showSignature) drawAcceptanceLines(app, flow);
}

}  // namespace mirsel
