// The sections of the Quote window's form, drawn in the window's column in this order: the
// quote's own record (Details, Customer and, with an invoice, Invoice), then what sets its price
// and the look of its pages (Quantity to Pages). Each section draws its rows only while open.
// Main thread only.
#pragma once

#include <string>

#include "print/quotedoc.h"
#include "quotes/quote.h"

namespace mirsel {

struct AppContext;
struct QuoteTotals;

// "Details", "Customer" and "Invoice". True when the quote changed.
bool drawQuoteRecordSections(AppContext& app, const QuoteForm& form, Quote& quote);
// "Quantity" to "Pages"; totals are the ones the window worked out at the start of the frame, and
// moneyUnit the currency of the preferences' shop rates, shown after every money field. True when
// the quote changed; edits of the preferences save them and are not changes of the quote.
bool drawQuotePricingSections(AppContext& app, const QuoteForm& form, Quote& quote, const QuoteTotals& totals,
                              const std::string& moneyUnit);

}  // namespace mirsel
