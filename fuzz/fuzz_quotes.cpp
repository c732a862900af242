// Reads the bytes as JSON and then as a quote and as a set of shop rates, as the project reader and
// the preferences do: nothing in the content may make reading fail. What was read is written and read
// again until the text settles (a value that is not finite reads back as its default, so the first
// trip may change it; the second may not), and is priced, lined and dated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/errors.h"
#include "base/jsontree.h"
#include "quotes/quotedates.h"
#include "quotes/quotelines.h"
#include "quotes/quotemath.h"
#include "quotes/quote.h"
#include "quotes/shoprates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mirsel;
  Json node;
  try {
    node = parseJson(std::string_view(reinterpret_cast<const char*>(data), size), 200000);
  } catch (const ValueError&) {
    return 0;  // not JSON: the file reader refuses it before quotes are read
  }
  const ShopRates rates = shopRatesFromJson(node);
  const std::string ratesText = jsonText(shopRatesToJson(shopRatesFromJson(parseJson(jsonText(shopRatesToJson(rates))))));
  if (jsonText(shopRatesToJson(shopRatesFromJson(parseJson(ratesText)))) != ratesText) abort();
  moneyText(rates, rates.minimumCharge);
  if (!node.is_object()) return 0;

  Quote q = quoteFromJson(node);
  const std::string once = jsonText(quoteToJson(quoteFromJson(parseJson(jsonText(quoteToJson(q))))));
  if (jsonText(quoteToJson(quoteFromJson(parseJson(once)))) != once) abort();
  for (int32_t quantity : quantitiesShown(q)) {
    const QuoteTotals t = computeQuote(q, quantity);
    for (const QuoteLine& line : quoteLines(q, t)) formatAmount(line.amount);
    hoursText(t.machineHours);
  }
  validUntil(q);
  displayDate(q.date);
  quoteListLabel(q);
  payBalance(q, computeQuote(q), q.date, "");
  return 0;
}
