// Amounts no customer should misread: every money text on the quote, invoice and breakdown pages is
// the money text of a figure the independent Python working of the quote arithmetic
// (tests/quotes/data/quote_oracle.py) gives for the same quote, so the pages never round again.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "print/costbreakdown.h"
#include "print/invoicepage.h"
#include "print/quotepage.h"
#include "quotepagestest.h"

namespace mirsel {
namespace {

// Prices a whole batch in one Python run: the input goes to a scratch file, the script writes its
// answers to a second one, and the parsed answers come back. A failed run returns a null value,
// which the caller's is_array check turns into a stop.
Json pricedByOracle(const Json& input) {
  const std::string in = testsupport::freshScratchPath("moneyoracle") + ".json";
  const std::string out = in + ".out";
  EXPECT_TRUE(testsupport::writeFile(in, jsonText(input)));
  std::string log;
  const int rc = testsupport::runTool(
      {"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/../../quotes/data/quote_oracle.py", "totals", in,
       out},
      &log, &log);
  EXPECT_EQ(rc, 0) << log;
  Json result = rc == 0 ? parseJson(testsupport::readFile(out)) : Json();
  // Both files go whether or not the run succeeded; removing an output that was never written is
  // not an error.
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return result;
}

// The name labels the case in failure messages; the quote is complete, so each case can be priced
// and drawn by itself.
struct MoneyCase {
  const char* name;
  Quote quote;
};

// Each case starts again from the base invoice, so its settings do not leak into the next one.
std::vector<MoneyCase> moneyCases() {
  std::vector<MoneyCase> cases;
  const Quote base = quotepagetest::exampleInvoice();
  cases.push_back({"worked example", base});
  Quote q = base;
  q.detail = PriceShownAs::breakdown;
  q.quantity = 7;
  q.perRun = 3;
  cases.push_back({"material, machining and labour", q});
  q = base;
  // The quantity of 25 set below sits exactly on the middle break, so 12.5% applies there, and the
  // fixed discount percentage and a second tax come on top.
  q.breaks = {{5, 7.5}, {25, 12.5}, {100, 20}};
  q.quantity = 25;
  q.discountPercent = 3;
  q.rates.tax2Name = "PST";
  q.rates.tax2Rate = 7;
  cases.push_back({"breaks, discount and two taxes", q});
  q = base;
  q.items = {{"Hinges", 4, 2.35, true}, {"Delivery", 1, 45, false}, {"Rebate", 1, -10, false}};
  // An amount with half a cent, together with the negative item above, tests that figures are
  // rounded once and in one place.
  q.discountAmount = 12.345;
  q.rates.roundTo = 0.25;
  q.rates.depositPercent = 33.3;
  q.setupApart = false;
  cases.push_back({"items, rounding up, a third deposit", q});
  q = base;
  q.rates.minimumCharge = 2500;
  q.rates.symbol = "\u20ac";
  q.rates.currency = "EUR";
  q.job.tools.push_back({"Diode laser", 2, 600, 0, 0, true});
  q.job.tools.push_back({"Engraver", 3, 4000, 48.5, 12, false});
  // The second payment is negative, as a refund would be: 1000 - 33.33 leaves 966.67 paid.
  q.invoice.payments = {{"2026-03-05", 1000, ""}, {"2026-03-06", -33.33, ""}};
  cases.push_back({"minimum charge, euros, payments", q});
  return cases;
}

// The money texts of every figure the pages may show for the quote, worked out from the oracle's
// numbers; the rates and the typed prices are the quote's own.
std::set<std::string> allowedMoney(const Quote& q, const Json& own, const std::vector<Json>& others) {
  const ShopRates& r = q.rates;
  std::set<std::string> allowed;
  // Both signs are allowed because a page may print a figure as a deduction, for example a
  // discount as -$26.04.
  auto add = [&](double v) {
    allowed.insert(moneyText(r, v));
    allowed.insert(moneyText(r, -v));
  };
  for (const auto& [key, value] : own.items())
    if (value.is_number()) add(value.get<double>());
  for (const Json& line : own["lines"]) {
    add(line[2].get<double>());
    add(line[3].get<double>());
  }
  for (const Json& wear : own["wear"]) {
    add(wear[0].get<double>());
    add(wear[2].get<double>());
  }
  // The material cost of one run. The lower bound of 1 keeps a quote with no runs from dividing by
  // zero.
  add(own["materialCost"].get<double>() / std::max<int64_t>(own["runs"].get<int64_t>(), 1));
  add(own["costWithItems"].get<double>() / own["parts"].get<int64_t>());
  // Sums of two figures are added here from the oracle's own parts, since a page may show both
  // discounts, or both taxes, as one amount.
  add(own["breakDiscount"].get<double>() + own["discount"].get<double>());
  add(own["tax1"].get<double>() + own["tax2"].get<double>());
  for (const Json& at : others) {
    add(at["net"].get<double>());
    // The price of one part at another quantity is the whole net price shared over its parts,
    // setup included.
    add(at["net"].get<double>() / at["parts"].get<int64_t>());
  }
  for (double rate :
       {r.machineRate, r.labourRate, r.designRate, r.overheadRate, r.labourRate + r.overheadRate})
    add(rate);
  for (const QuoteSheet& sheet : q.job.sheets) add(sheetCost(sheet));
  double paid = 0;
  for (const Payment& p : q.invoice.payments) {
    add(p.amount);
    // Each payment is rounded to cents before it is added, and the sum is rounded again below, so
    // binary remainders cannot shift the balance by a cent.
    paid += roundCents(p.amount);
  }
  add(roundCents(own["total"].get<double>() - roundCents(paid)));
  return allowed;
}

std::vector<std::string> moneyOnPages(const PdfDoc& doc, const std::string& symbol) {
  // The symbol is escaped first, because a plain $ would mean the end of the text in a regular
  // expression. What follows must have comma groups and two decimals, so "$1,234.50" matches whole
  // and a bare count does not match.
  const std::regex money("-?" + std::regex_replace(symbol, std::regex(R"([$^.|?*+()\[\]{}\\])"), R"(\$&)") +
                         "[0-9]{1,3}(,[0-9]{3})*\\.[0-9]{2}");
  std::vector<std::string> found;
  for (const PdfPage& page : doc.pages)
    for (const PdfItem& item : page.items)
      for (std::sregex_iterator it(item.text.begin(), item.text.end(), money), end; it != end; ++it)
        found.push_back(it->str());
  return found;
}

// The check runs both ways: no amount on the pages may lie outside the allowed set, and the main
// amounts must appear on them.
TEST(QuoteMoney, EveryAmountOnThePagesIsTheArithmeticsOwn) {
  quotepagetest::FixedToday today;
  const std::vector<MoneyCase> cases = moneyCases();
  Json input = Json::array();
  std::vector<std::vector<int32_t>> shown;
  for (const MoneyCase& c : cases) {
    input.push_back(Json{{"quote", quoteToJson(c.quote)}, {"quantity", c.quote.quantity}});
    shown.push_back(quantitiesShown(c.quote));
    // For each case the batch holds the quote at its own quantity, then at each other quantity
    // shown. The loop below reads the answers back with one running index, so both loops must keep
    // this order.
    for (int32_t n : shown.back()) input.push_back(Json{{"quote", quoteToJson(c.quote)}, {"quantity", n}});
  }
  const Json oracle = pricedByOracle(input);
  ASSERT_TRUE(oracle.is_array());
  ASSERT_EQ(oracle.size(), input.size());
  AppContextRef app = quotepagetest::shopApp();
  size_t at = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Quote& q = cases[i].quote;
    const Json& own = oracle[at++];
    std::vector<Json> others;
    for (size_t k = 0; k < shown[i].size(); ++k) others.push_back(oracle[at++]);
    const std::set<std::string> allowed = allowedMoney(q, own, others);

    // One set of totals feeds all three drawings, so the quote, the breakdown and the invoice are
    // held to the same figures.
    const QuoteTotals totals = computeQuote(q);
    PageFlow quoteFlow = quotepagetest::quoteFlow(q, false);
    drawQuotePage(*app, quoteFlow, q, totals);
    drawCostBreakdown(*app, quoteFlow, q, totals);
    PageFlow invoiceFlow = quotepagetest::quoteFlow(q, true);
    drawInvoicePage(*app, invoiceFlow, q, totals);

    std::vector<std::string> found = moneyOnPages(*quoteFlow.doc, q.rates.symbol);
    const std::vector<std::string> onInvoice = moneyOnPages(*invoiceFlow.doc, q.rates.symbol);
    found.insert(found.end(), onInvoice.begin(), onInvoice.end());
    // With no amounts found, the loop below would pass without checking anything, so an empty
    // result stops the test.
    ASSERT_FALSE(found.empty());
    for (const std::string& m : found) EXPECT_EQ(allowed.count(m), 1u) << m;
    // And the amounts the customer pays are there.
    const std::set<std::string> seen(found.begin(), found.end());
    for (const char* key : {"subtotal", "total", "net"})
      EXPECT_EQ(seen.count(moneyText(q.rates, own[key].get<double>())), 1u) << key;
    for (const Json& line : own["lines"])
      EXPECT_EQ(seen.count(moneyText(q.rates, line[3].get<double>())), 1u);
    // A deposit of 100% is left out because the quote page then asks for payment in full and names
    // no deposit amount.
    if (own["deposit"].get<double>() > 0 && q.rates.depositPercent < 100) {
      EXPECT_EQ(seen.count(moneyText(q.rates, own["deposit"].get<double>())), 1u);
    }
  }
}

}  // namespace
}  // namespace mirsel
