// The shop's own page appended to a quote: how the price was reached, from the job's figures through
// material, tool wear and the cost lines to markup, discounts, profit and margin. Every figure is the
// quote arithmetic's own, so the page explains exactly the numbers of the quote page.
#pragma once

#include "quotes/quotemath.h"

namespace mirsel {

struct AppContext;
struct PageFlow;

// Sets the header texts of this and every later page of the flow, starts a new page and draws the
// job, material, tool wear, cost and price sections.
void drawCostBreakdown(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& totals);

}  // namespace mirsel
