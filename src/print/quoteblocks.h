// The blocks the quote and invoice pages are built of, drawn one below the other into the quote
// document's page flow: the customer with a column of details beside it, paragraphs, the
// description of what will be made, the priced lines and the totals box. Every amount is written
// with the quote's own rates, exactly as the quote's arithmetic gave it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdfdoc.h"
#include "print/pageflow.h"
#include "quotes/quotemath.h"

namespace mirsel {

// One line of the customer block.
struct AddressLine {
  std::string text;
  double size = 9;  // pt
  PdfFace face = PdfFace::regular;
};

struct TotalsRow {
  std::string label;
  std::string amount;       // already formatted
  bool emphasised = false;  // the final row: larger, bold, on a band
};

// " (CAD)", or nothing for a blank currency.
std::string currencySuffix(const ShopRates& rates);

// The label ("Quote for", "Invoice to"), the customer's lines on the left and the details on the
// right; the cursor ends 1 mm below the taller of the two columns.
void drawAddressBlock(PageFlow& flow, std::string_view label, const Customer& customer,
                      const std::vector<FieldItem>& rows);
void drawParagraph(AppContext& app, PageFlow& flow, std::string_view text, double size, PdfColor color,
                   PdfFace face);
// Each text as a 9 pt paragraph, 0.6 mm apart: terms, notes, payment details.
void drawParagraphLines(AppContext& app, PageFlow& flow, const std::vector<std::string>& texts);
// "Birch plywood, 600 x 400 x 18 mm" in the current document's units.
std::string sheetSizeText(AppContext& app, const QuoteSheet& sheet);
void drawDescription(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& totals,
                     bool showRuns);
void drawQuoteLines(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& totals);
// "12.5%", "10%".
std::string percentText(double value);
std::vector<TotalsRow> totalsRows(const Quote& quote, const QuoteTotals& totals, std::string_view finalLabel,
                                  bool emphasise);
// Reserves no room: the caller makes room for the rows first.
void drawTotals(PageFlow& flow, const std::vector<TotalsRow>& rows);

}  // namespace mirsel
