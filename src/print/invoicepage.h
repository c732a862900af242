// The invoice made from a quote: its reference details and due date, who it is addressed to, what
// was made, the charges and totals, the payments received with the balance or credit left, a
// "PAID" stamp once nothing is owed, the payment request or thanks, and the invoice's notes.
#pragma once

#include "pdf/pdfdoc.h"
#include "quotes/quotemath.h"

namespace mirsel {

struct AppContext;
struct PageFlow;

// The stamp's green.
inline constexpr PdfColor paidStampColor{0.10, 0.50, 0.24};

// Starts a new page; the cursor ends below the last section. The payment state is worked out
// afresh for today each time; the quote is only read.
void drawInvoicePage(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& totals);

}  // namespace mirsel
