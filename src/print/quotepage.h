// The quote a customer receives: who it is for and its reference details, what will be made, the
// priced lines and totals, the deposit asked, the prices at the other quantities of its breaks, the
// terms, notes and the lines for the customer's acceptance.
#pragma once

#include "quotes/quotemath.h"

namespace mirsel {

struct AppContext;
struct PageFlow;

// Starts a new page; the cursor ends below the last section. The quote is only read.
void drawQuotePage(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& totals);

}  // namespace mirsel
