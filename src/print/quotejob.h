// The job a quote prices, taken from the project: for every sheet with toolpaths its material,
// size, machining seconds per side, setups, tool changes and material cost; for every tool its
// machining seconds, price and life. A quote's stored snapshot is replaced only when a new one
// differs from it.
#pragma once

#include "quotes/quote.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;

// The snapshot of the current document, timed with the current machine settings.
QuoteJob projectQuoteJob(AppContext& app);
// Floats compare exactly and a NaN equals nothing; a sheet's hand-entered cost is not compared.
bool sameQuoteJob(const QuoteJob& a, const QuoteJob& b);
// The first tool of the library with the same kind, diameters and name; null when there is none.
Tool libraryToolFor(const AppContext& app, const Tool& tool);

}  // namespace mirsel
