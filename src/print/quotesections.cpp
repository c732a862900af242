#include "print/quotesections.h"

#include "quotes/quotemath.h"
#include "state/appcontext.h"

namespace mirsel {

bool drawQuoteRecordSections(AppContext&, const QuoteForm&, Quote&) { return false; }

bool drawQuotePricingSections(AppContext&, const QuoteForm&, Quote&, const QuoteTotals&, const std::string&) {
  return false;
}

}  // namespace mirsel
