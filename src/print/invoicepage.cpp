/*
 * Draws one invoice from top to bottom, with flow.y as the cursor that the sections move down. The
 * payment state is worked out once at the start and passed to the details, the totals rows and the
 * payment sentence, so due date, balance and wording agree; it also decides between the stamp and
 * the payment instructions. Amounts and dates become text in the small helpers, and the drawing
 * itself is left to the shared quote blocks. The totals must be drawn before the stamp, which is
 * placed beside them and may push the cursor further down.
 */
#include "print/invoicepage.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "print/pageflow.h"
#include "print/quoteblocks.h"
#include "print/sheetdoc.h"
#include "quotes/quotedates.h"
#include "quotes/quotelines.h"

namespace mirsel {

namespace {

// The date by which the invoice asks to be paid: the due date, or, without payment days, the
// invoice's own date (the date lateness is judged by); empty when there is neither.
std::string askedDueText(const Quote& quote, const PaymentState& state) {
  if (!state.dueDate.empty()) return state.dueDate;
  return std::string(trimSpace(quote.invoice.date));
}

std::vector<FieldItem> invoiceDetails(const AppContext& app, const Quote& quote, const PaymentState& state) {
  const Invoice& invoice = quote.invoice;
  const ShopRates& rates = quote.rates;
  std::vector<FieldItem> rows;
  rows.push_back({"Invoice number", invoice.number});
  rows.push_back({"Date", displayDate(invoice.date)});
  const std::string due = askedDueText(quote, state);
  // Agrees with paymentSentence, which asks for payment on receipt in the same case.
  rows.push_back({"Payment due", due.empty() ? std::string("On receipt") : displayDate(due)});
  const std::string_view order = trimSpace(invoice.purchaseOrder);
  if (!order.empty()) rows.push_back({"Purchase order", std::string(order)});
  const std::string_view quoteNumber = trimSpace(quote.number);
  if (!quoteNumber.empty()) rows.push_back({"Quote number", std::string(quoteNumber)});
  rows.push_back({"Project", sheetsBaseName(app)});
  const std::string_view taxNumber = trimSpace(rates.taxNumber);
  if (!taxNumber.empty()) {
    const std::string_view taxName = trimSpace(rates.taxName);
    // A tax name of "VAT" gives the label "VAT number"; a blank name falls back to "Tax number".
    rows.push_back({taxName.empty() ? std::string("Tax number") : std::string(taxName) + " number",
                    std::string(taxNumber)});
  }
  return rows;
}

std::string paymentLabel(const Payment& payment) {
  std::string label = payment.amount < 0 ? "Paid back" : "Paid";
  // A date that cannot be read is left out of the label, but the payment keeps its row.
  if (tryParseDate(payment.date)) label += " " + displayDate(payment.date);
  const std::string_view note = trimSpace(payment.note);
  if (!note.empty()) label += ", " + std::string(note);
  return label;
}

std::vector<TotalsRow> invoiceTotalsRows(const Quote& quote, const QuoteTotals& totals,
                                         const PaymentState& state) {
  // Payments of 0 get no row. The pointers refer into the quote's own list and hold only while
  // that is unchanged.
  std::vector<const Payment*> counted;
  for (const Payment& payment : quote.invoice.payments)
    if (payment.amount != 0) counted.push_back(&payment);
  // With nothing paid or paid back, the total is itself the amount due and no balance row is
  // needed.
  if (counted.empty()) return totalsRows(quote, totals, "Total due", true);
  std::vector<TotalsRow> rows = totalsRows(quote, totals, "Total", false);
  for (const Payment* payment : counted)
    rows.push_back({paymentLabel(*payment), moneyText(quote.rates, -payment->amount), false});
  // The small tolerance keeps a rounding remainder such as -0.003 from being called a credit. A
  // balance of -120 becomes "Credit" with 120, the sign being carried by the label.
  const bool owed = state.balance >= -0.004;
  rows.push_back({(owed ? "Balance due" : "Credit") + currencySuffix(quote.rates),
                  moneyText(quote.rates, std::fabs(state.balance)), true});
  return rows;
}

// The latest date among the payments whose date text is a date; a payment of 0 still counts here.
std::optional<std::string> latestPaymentDate(const Invoice& invoice) {
  std::optional<std::string> latest;
  for (const Payment& payment : invoice.payments) {
    const auto date = tryParseDate(payment.date);
    if (!date) continue;
    // ISO text starts with the year, then month and day, so comparing the strings compares the
    // dates.
    std::string text = isoDateText(*date);
    if (!latest || text > *latest) latest = std::move(text);
  }
  return latest;
}

// The stamp stands left of the totals box; on a page too narrow for it beside the box it is left
// out and the paid texts alone say it.
void drawPaidStamp(PageFlow& flow, const Invoice& invoice, double totalsTop) {
  const double cw = flow.pageWidth - 2 * kPageMargin;
  // What is left of the content width beside a box of at most 92 and a gap of 6. A content width
  // of 180 leaves 82, capped to 52; one of 130 leaves 32, which is below 34, so there is no stamp.
  double width = cw - std::min(cw, 92.0) - 6;
  // std::min would pass a width that is not a number straight through, so that case is given the
  // full 52.
  width = std::isnan(width) ? 52 : std::min(width, 52.0);
  if (width < 34) return;
  PdfDoc& doc = *flow.doc;
  const std::optional<std::string> latest = latestPaymentDate(invoice);
  const double top = totalsTop - 2.8;
  addRect(doc, flow.page, kPageMargin, top, width, 15, false, paidStampColor, 0.6);
  addRect(doc, flow.page, kPageMargin + 1, top + 1, width - 2, 13, false, paidStampColor, 0.2);
  // The word moves up by 2 when a date has to fit beneath it.
  addTextAligned(doc, flow.page, kPageMargin, latest ? top + 8 : top + 10, width, "PAID", 17, PdfAlign::center,
                 PdfFace::bold, paidStampColor);
  if (latest)
    addTextAligned(doc, flow.page, kPageMargin, top + 12.4, width, displayDate(*latest), 7.5, PdfAlign::center,
                   PdfFace::regular, paidStampColor);
  // The stamp may reach lower than a short totals box; the next section starts below whichever
  // ends later, 3 under the stamp's frame.
  flow.y = std::max(flow.y, top + 18);
}

std::string paymentSentence(const Quote& quote, const PaymentState& state) {
  const ShopRates& rates = quote.rates;
  if (state.state == PayState::paid) {
    // Uses the same tolerance as the "Credit" row, so sentence and totals name a credit in the
    // same cases.
    if (state.balance < -0.004)
      return "This invoice is paid, with " + moneyText(rates, -state.balance) + " in credit. Thank you.";
    return "This invoice is paid in full. Thank you.";
  }
  const std::string due = askedDueText(quote, state);
  if (!due.empty()) return "Please pay " + moneyText(rates, state.balance) + " by " + displayDate(due) + ".";
  return "Please pay " + moneyText(rates, state.balance) + " when you receive this invoice.";
}

}  // namespace

void drawInvoicePage(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& totals) {
  const PaymentState state = paymentState(quote, totals, todayText());
  startPage(app, flow);
  drawAddressBlock(flow, "Invoice to", quote.customer, invoiceDetails(app, quote, state));
  drawDescription(app, flow, quote, totals, false);
  drawHeading(app, flow, "Charges");
  drawQuoteLines(app, flow, quote, totals);

  const std::vector<TotalsRow> rows = invoiceTotalsRows(quote, totals, state);
  // Room for the rows and the stamp is asked for before totalsTop is read, because a new page
  // would move the cursor. Two rows need 17.2 and are raised to 22; four rows need 28.4.
  ensureRoom(app, flow, std::max(double(rows.size()) * 5.6 + 6, 22.0));
  const double totalsTop = flow.y;
  drawTotals(flow, rows);
  const bool paid = state.state == PayState::paid;
  if (paid) drawPaidStamp(flow, quote.invoice, totalsTop);

  flow.y += 2;
  drawHeading(app, flow, "Payment");
  drawParagraph(app, flow, paymentSentence(quote, state), 9, inkColor, PdfFace::regular);
  flow.y += 0.6;
  // Payment instructions are left out once the invoice is paid.
  if (!paid) drawParagraphLines(app, flow, splitList(quote.rates.payInfo));
  if (!trimSpace(quote.invoice.notes).empty()) {
    drawHeading(app, flow, "Notes");
    drawParagraphLines(app, flow, splitList(quote.invoice.notes));
  }
}

}  // namespace mirsel
