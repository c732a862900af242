/*
 * Checks the pricing arithmetic in two ways: against figures written out by hand, and against an
 * oracle that works out the same quotes on its own. Cases are collected as quotes with an optional
 * quantity, sent to the oracle in one batch as JSON, and then compared field by field through a
 * table of member pointers, together with tool wear and quote lines. The hand-written variants and
 * the random quotes share that comparison. The remaining tests pin down the rounding, the quantity
 * limits and the small helpers directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "quotes/quotelines.h"
#include "quotes/quotemath.h"
#include "support/quotes/quote_oracle.h"

namespace mirsel {
namespace {

using quotetest::runQuoteOracle;
using quotetest::workedExample;

// Ties a key in the oracle's answer to the QuoteTotals member it must match. customerSees picks
// the comparison: exact equality when true, EXPECT_DOUBLE_EQ, which allows 4 units in the last
// place, when false.
struct TotalsField {
  const char* key;
  double QuoteTotals::*member;
  bool customerSees;
};

// A figure is compared only if it has a row here, so a new member of QuoteTotals needs one, under
// the key the oracle writes. The integers parts and runs are compared separately.
const TotalsField kTotalsFields[] = {
    {"machineHours", &QuoteTotals::machineHours, false}, {"labourHours", &QuoteTotals::labourHours, false},
    {"materialCost", &QuoteTotals::materialCost, false}, {"wasteCost", &QuoteTotals::wasteCost, false},
    {"materialTotal", &QuoteTotals::materialTotal, false}, {"machiningCost", &QuoteTotals::machiningCost, false},
    {"toolWearCost", &QuoteTotals::toolWearCost, false}, {"labourCost", &QuoteTotals::labourCost, false},
    {"overheadCost", &QuoteTotals::overheadCost, false}, {"setupCost", &QuoteTotals::setupCost, false},
    {"designCost", &QuoteTotals::designCost, false}, {"totalCost", &QuoteTotals::totalCost, false},
    {"unitPrice", &QuoteTotals::unitPrice, true}, {"setupCharge", &QuoteTotals::setupCharge, true},
    {"itemsTotal", &QuoteTotals::itemsTotal, true}, {"minimumTopUp", &QuoteTotals::minimumTopUp, true},
    {"subtotal", &QuoteTotals::subtotal, true}, {"breakPercent", &QuoteTotals::breakPercent, true},
    {"breakDiscount", &QuoteTotals::breakDiscount, true}, {"discount", &QuoteTotals::discount, true},
    {"net", &QuoteTotals::net, true}, {"tax1", &QuoteTotals::tax1, true}, {"tax2", &QuoteTotals::tax2, true},
    {"total", &QuoteTotals::total, true}, {"deposit", &QuoteTotals::deposit, true},
    {"costWithItems", &QuoteTotals::costWithItems, false}, {"profit", &QuoteTotals::profit, false},
    {"marginPercent", &QuoteTotals::marginPercent, false},
};

// A quantity of 0 prices the quote at its own quantity; 25 prices it for 25 parts and leaves the
// quote as it is.
struct PricedCase {
  std::string name;
  Quote quote;
  int32_t quantity = 0;
};

// Every figure, every tool's wear and every line of the quote against the Python working. The
// customer's amounts must agree to the cent; both sides do the same float steps in the same order,
// so the shop's figures agree to the last bit as well.
void expectAgreesWithOracle(const std::vector<PricedCase>& cases) {
  // The whole batch goes over in one call, and the answers are matched to the cases by position
  // alone. Hence the size check before the loop.
  Json input = Json::array();
  for (const PricedCase& c : cases) input.push_back(Json{{"quote", quoteToJson(c.quote)}, {"quantity", c.quantity}});
  const Json oracle = runQuoteOracle("totals", jsonText(input));
  ASSERT_TRUE(oracle.is_array());
  ASSERT_EQ(oracle.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    // Adds the case's name to a failure inside the loop; without it a mismatch among thousands of
    // quotes could not be traced to its input.
    SCOPED_TRACE(cases[i].name);
    const Quote& q = cases[i].quote;
    const Json& want = oracle[i];
    const QuoteTotals t = computeQuote(q, cases[i].quantity);
    EXPECT_EQ(t.parts, want["parts"].get<int64_t>());
    EXPECT_EQ(t.runs, want["runs"].get<int64_t>());
    for (const TotalsField& f : kTotalsFields) {
      const double mine = t.*f.member;
      const double theirs = want[f.key].get<double>();
      if (f.customerSees)
        EXPECT_EQ(mine, theirs) << f.key;
      else
        EXPECT_DOUBLE_EQ(mine, theirs) << f.key;
    }
    // The sizes are asserted because the indexing below relies on them. A mismatch leaves the
    // function, so later cases are then not compared. Each wear entry is an array of price, life
    // and cost; each line further down is one of text, quantity, unit price and amount.
    ASSERT_EQ(want["wear"].size(), q.job.tools.size());
    for (size_t k = 0; k < q.job.tools.size(); ++k) {
      const ToolWear w = toolWear(q.rates, q.job.tools[k]);
      EXPECT_EQ(w.price, want["wear"][k][0].get<double>());
      EXPECT_EQ(w.life, want["wear"][k][1].get<double>());
      EXPECT_DOUBLE_EQ(w.cost, want["wear"][k][2].get<double>());
    }
    const std::vector<QuoteLine> lines = quoteLines(q, t);
    ASSERT_EQ(lines.size(), want["lines"].size());
    for (size_t k = 0; k < lines.size(); ++k) {
      const Json& l = want["lines"][k];
      EXPECT_EQ(lines[k].text, l[0].get<std::string>());
      EXPECT_EQ(lines[k].quantity, l[1].get<double>());
      EXPECT_EQ(lines[k].unitPrice, l[2].get<double>());
      EXPECT_EQ(lines[k].amount, l[3].get<double>()) << lines[k].text;
    }
  }
}

// The costs add up to 400.5625. Without the 145 for setup and design, 255.5625 plus 30 % over 10
// parts is 33.223, so 33.22 each; the 145 plus 30 % is the 188.50 charge. The subtotal is 10 x
// 33.22 + 188.50 = 520.70, and 13 % tax on it is 67.691, so 67.69. Profit is the subtotal less the
// costs: 520.70 - 400.5625 = 120.1375.
TEST(QuoteMath, WorkedExampleFigures) {
  const Quote q = workedExample();
  const QuoteTotals t = computeQuote(q);
  EXPECT_EQ(t.parts, 10);
  EXPECT_EQ(t.runs, 3);
  EXPECT_DOUBLE_EQ(t.machineHours, 1.65);
  EXPECT_DOUBLE_EQ(t.labourHours, 1.4625);
  EXPECT_DOUBLE_EQ(t.materialCost, 120);
  EXPECT_DOUBLE_EQ(t.wasteCost, 18);
  EXPECT_DOUBLE_EQ(t.machiningCost, 33);
  EXPECT_DOUBLE_EQ(t.toolWearCost, 2.25);
  EXPECT_DOUBLE_EQ(t.labourCost, 51.1875);
  EXPECT_DOUBLE_EQ(t.overheadCost, 31.125);
  EXPECT_DOUBLE_EQ(t.setupCost, 45);
  EXPECT_DOUBLE_EQ(t.designCost, 100);
  EXPECT_DOUBLE_EQ(t.totalCost, 400.5625);
  EXPECT_EQ(t.unitPrice, 33.22);
  EXPECT_EQ(t.setupCharge, 188.5);
  EXPECT_EQ(t.subtotal, 520.7);
  EXPECT_EQ(t.tax1, 67.69);
  EXPECT_EQ(t.total, 588.39);
  EXPECT_DOUBLE_EQ(t.profit, 120.1375);

  // With setup spread over the parts, 400.5625 plus 30 % over 10 parts is 52.073, so 52.07 each.
  // The subtotal comes out the same here.
  Quote spread = q;
  spread.setupApart = false;
  const QuoteTotals s = computeQuote(spread);
  EXPECT_EQ(s.unitPrice, 52.07);
  EXPECT_EQ(s.setupCharge, 0);
  EXPECT_EQ(s.subtotal, 520.7);
}

// The variants of the worked example, each with the figures that matter for it, and then all of
// their figures and lines against the oracle.
TEST(QuoteMath, VariantsAgreeWithOracle) {
  std::vector<PricedCase> cases;
  // Keeps the changed quote for the oracle run at the end and returns its totals for the checks in
  // between. The totals come from cases.back() because q has been moved from by then.
  auto add = [&](std::string name, auto change, int32_t quantity = 0) {
    Quote q = workedExample();
    change(q);
    cases.push_back({std::move(name), std::move(q), quantity});
    return computeQuote(cases.back().quote, quantity);
  };
  add("worked", [](Quote&) {});
  add("spread", [](Quote& q) { q.setupApart = false; });
  // Unit price and setup charge are each rounded up to the step before they are added: 33.22 to 35
  // and 188.50 to 190, so 10 x 35 + 190 = 540.
  QuoteTotals t = add("round to 5", [](Quote& q) { q.rates.roundTo = 5; });
  EXPECT_EQ(t.unitPrice, 35);
  EXPECT_EQ(t.setupCharge, 190);
  EXPECT_EQ(t.subtotal, 540);
  t = add("minimum 1000", [](Quote& q) { q.rates.minimumCharge = 1000; });
  EXPECT_EQ(t.minimumTopUp, 479.3);
  EXPECT_EQ(t.subtotal, 1000);
  t = add("minimum below", [](Quote& q) { q.rates.minimumCharge = 100; });
  EXPECT_EQ(t.minimumTopUp, 0);
  // The break with the largest quantity reached applies: 10 parts get 10 %, not the 15 % that
  // starts at 20.
  t = add("breaks", [](Quote& q) { q.breaks = {{5, 5}, {10, 10}, {20, 15}}; });
  EXPECT_EQ(t.breakPercent, 10);
  EXPECT_EQ(t.breakDiscount, 52.07);
  // The amount comes off after the break: 520.70 - 52.07 - 20 = 448.63. Tax is taken on that net.
  t = add("breaks and amount", [](Quote& q) {
    q.breaks = {{5, 5}, {10, 10}, {20, 15}};
    q.discountAmount = 20;
  });
  EXPECT_EQ(t.net, 448.63);
  EXPECT_EQ(t.tax1, 58.32);
  EXPECT_EQ(t.total, 506.95);
  // A discount beyond what is left after the break is cut to it, so the net stops at 0 instead of
  // going negative.
  t = add("discount 150 %", [](Quote& q) {
    q.breaks = {{10, 10}};
    q.discountPercent = 150;
  });
  EXPECT_EQ(t.net, 0);
  EXPECT_EQ(t.discount, t.subtotal - t.breakDiscount);
  // The second tax is taken on the net, not on the net plus the first tax: 7 % of 520.70 is
  // 36.449, so 36.45. A blank name in the next case switches it off whatever its rate.
  t = add("second tax", [](Quote& q) {
    q.rates.tax2Name = "PST";
    q.rates.tax2Rate = 7;
  });
  EXPECT_EQ(t.tax2, 36.45);
  t = add("blank second tax", [](Quote& q) {
    q.rates.tax2Name = "  ";
    q.rates.tax2Rate = 7;
  });
  EXPECT_EQ(t.tax2, 0);
  // The first item counts for each part, the second once: 2 x 10 x 3.50 + 25 = 95.
  t = add("items", [](Quote& q) { q.items = {{"Hinges", 2, 3.5, true}, {"Delivery", 1, 25, false}}; });
  EXPECT_EQ(t.itemsTotal, 95);
  // At 4 parts a run, 25 parts need 7 runs, the last one not full.
  t = add("quantity 25", [](Quote&) {}, 25);
  EXPECT_EQ(t.runs, 7);
  EXPECT_EQ(cases.back().quote.quantity, 10);
  t = add("laser without price", [](Quote& q) { q.job.tools[0].laser = true; });
  EXPECT_EQ(t.toolWearCost, 0);
  // The job's 1.5 hours of cutting use 1.5 / 50 of a 100 tool, which is 3. The same hours at the
  // shop's 30 for 20 hours give the worked example's 2.25.
  t = add("laser with price", [](Quote& q) {
    q.job.tools[0].laser = true;
    q.job.tools[0].price = 100;
    q.job.tools[0].life = 50;
  });
  EXPECT_DOUBLE_EQ(t.toolWearCost, 3);
  // costSet makes the hand-entered cost count even when it is 0; it does not fall back to the
  // automatic cost. A negative one, as in the next case, counts as 0.
  t = add("hand cost 0", [](Quote& q) { q.job.sheets[0].costSet = true; });
  EXPECT_EQ(t.materialCost, 0);
  t = add("negative cost", [](Quote& q) {
    q.job.sheets[0].costSet = true;
    q.job.sheets[0].cost = -40;
  });
  EXPECT_EQ(t.materialCost, 0);
  t = add("nothing to cut", [](Quote& q) { q.job = {}; });
  EXPECT_EQ(t.machineHours, 0);
  EXPECT_EQ(t.materialTotal, 0);
  EXPECT_EQ(t.toolWearCost, 0);
  EXPECT_DOUBLE_EQ(t.labourHours, 0.5);  // finishing alone: 3 minutes for each of 10 parts
  add("breakdown", [](Quote& q) { q.detail = PriceShownAs::breakdown; });
  add("breakdown spread", [](Quote& q) {
    q.detail = PriceShownAs::breakdown;
    q.setupApart = false;
  });
  add("breakdown without material", [](Quote& q) {
    q.detail = PriceShownAs::breakdown;
    q.job.sheets[0].autoCost = 0;
  });
  add("breakdown at no price", [](Quote& q) {
    q.detail = PriceShownAs::breakdown;
    q.job = {};
    q.setupHours = q.designHours = q.finishMinutes = 0;
  });
  add("item lines", [](Quote& q) {
    q.items = {{"  ", 1, 0, false}, {"", 2, 4.5, false}, {"Free", 1, 0, false}, {"Refund", 1, -12.5, false}};
  });
  expectAgreesWithOracle(cases);
}

// Thousands of quotes drawn at random, with amounts of whole cents and rates of the kinds shops use
// (so that halves come up), and every figure against the oracle.
TEST(QuoteMath, RandomQuotesAgreeWithOracle) {
  // The fixed seed gives the same quotes on each run with the same standard library; the
  // distribution's algorithm may differ between libraries. Adding or moving a draw changes the
  // quotes after it.
  std::mt19937 gen(20260305);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  // Dividing a whole number of cents gives the double nearest to the written amount, as if it had
  // been typed in.
  auto cents = [&](int hi) { return pick(0, hi * 100) / 100.0; };
  // The repeated zeros leave about three quotes in eight without a rounding step.
  const double steps[] = {0, 0, 0, 0.01, 0.05, 0.25, 1, 5};
  std::vector<PricedCase> cases;
  for (int n = 0; n < 3000; ++n) {
    Quote q = newQuote(defaultShopRates(), "Q", "");
    ShopRates& r = q.rates;
    r.machineRate = cents(120);
    r.labourRate = cents(80);
    r.designRate = pick(0, 150);
    r.overheadRate = pick(0, 40) / 2.0;
    r.toolPrice = cents(90);
    r.toolLife = pick(0, 60);
    // This and several ranges below run past the sensible ends, such as a deposit from -10 to 110
    // %, so that both sides must limit such values in the same way.
    r.timeAllowance = pick(-5, 30);
    r.attendance = pick(-10, 120);
    r.loadMinutes = pick(0, 20);
    r.toolChangeMinutes = pick(0, 8) / 2.0;
    r.wastePercent = pick(-5, 40);
    r.markup = pick(-20, 120);
    r.minimumCharge = pick(0, 3) == 0 ? cents(800) : 0;
    r.roundTo = steps[pick(0, 7)];
    r.taxRate = pick(0, 4) == 0 ? 0 : pick(0, 300) / 20.0;
    r.tax2Name = pick(0, 2) == 0 ? "PST" : "";
    r.tax2Rate = pick(0, 160) / 20.0;
    r.depositPercent = pick(-10, 110);
    q.quantity = pick(1, 300);
    q.perRun = pick(0, 24);
    // Breaks come unsorted, may repeat a quantity and may hold quantities or percentages below
    // zero.
    for (int k = pick(0, 3); k > 0; --k) q.breaks.push_back({pick(-2, 200), double(pick(-5, 40))});
    q.setupHours = pick(-1, 12) / 4.0;
    q.designHours = pick(-1, 16) / 4.0;
    q.finishMinutes = pick(-1, 20) / 2.0;
    for (int k = pick(0, 3); k > 0; --k)
      q.items.push_back({pick(0, 1) ? "Item" : "", double(pick(0, 6)), cents(60) - (pick(0, 9) ? 0 : 20), pick(0, 1) == 1});
    q.discountPercent = pick(0, 4) == 0 ? pick(0, 120) / 2.0 : 0;
    q.discountAmount = pick(0, 4) == 0 ? cents(200) - 20 : 0;
    q.setupApart = pick(0, 3) != 0;
    q.detail = pick(0, 1) ? PriceShownAs::breakdown : PriceShownAs::onePrice;
    for (int k = pick(0, 3); k > 0; --k) {
      QuoteSheet s;
      s.index = k;
      s.setups = pick(0, 2);
      s.toolChanges = pick(0, 6);
      s.autoCost = cents(150);
      // The hand cost is drawn even when costSet is false, so a price that wrongly used it would
      // show. It runs from -30 to 120.
      s.costSet = pick(0, 5) == 0;
      s.cost = cents(150) - 30;
      s.seconds[0] = pick(0, 7200);
      s.seconds[1] = pick(0, 3) == 0 ? pick(0, 3600) : 0;
      q.job.sheets.push_back(s);
    }
    for (int k = pick(0, 4); k > 0; --k) {
      QuoteTool tool;
      tool.seconds = pick(0, 9000);
      // Price and life are drawn apart, so a tool may have one without the other; the missing one
      // has to come from the shop's rates, except for a laser.
      tool.price = pick(0, 2) == 0 ? cents(120) : 0;
      tool.life = pick(0, 2) == 0 ? pick(0, 80) : 0;
      tool.laser = pick(0, 5) == 0;
      q.job.tools.push_back(tool);
    }
    cases.push_back({"random " + std::to_string(n), std::move(q), pick(0, 3) == 0 ? pick(-1, 400) : 0});
  }
  expectAgreesWithOracle(cases);
}

// A saved quantity at the top of the 32-bit range prices without overflow: the number of runs
// never exceeds the parts.
TEST(QuoteMath, LargestQuantityPrices) {
  // Rounding up with (parts + perRun - 1) / perRun in 32 bits would overflow for both values of
  // perRun. With 4 to a run, 536870911.75 becomes 536870912.
  Quote q = workedExample();
  q.quantity = 2147483647;
  q.perRun = 2147483647;
  EXPECT_EQ(computeQuote(q).runs, 1);
  q.perRun = 4;
  const QuoteTotals t = computeQuote(q);
  EXPECT_EQ(t.parts, 2147483647);
  EXPECT_EQ(t.runs, 536870912);
  EXPECT_GT(t.total, 0);
}

TEST(QuoteMath, RoundCentsHalvesAwayFromZeroAsWritten) {
  const struct {
    double in, want;
  } cases[] = {
      {0.125, 0.13},     {-0.125, -0.13}, {1.005, 1.01},     {0.285, 0.29},   {1127.985, 1127.99},
      {7 * 0.35 / 100, 0.02},            {0.005, 0.01},     {-0.005, -0.01}, {0.0049, 0},
      {-0.0049, 0},      {2.675, 2.68},   {1e-300, 0},       {123456789.125, 123456789.13},
      {1e20, 1e20},      {-999.995, -1000}, {0.994999, 0.99},
  };
  for (const auto& c : cases) EXPECT_EQ(roundCents(c.in), c.want) << c.in;
  EXPECT_EQ(roundCents(0.15 * 7519.90), 1127.99);  // 15 % tax on 7,519.90
  EXPECT_TRUE(std::isnan(roundCents(NAN)));
  EXPECT_EQ(roundCents(-INFINITY), -INFINITY);
  // EXPECT_EQ takes -0.0 and 0.0 as equal, so only the sign bit shows that no negative zero comes
  // back.
  EXPECT_FALSE(std::signbit(roundCents(-0.001)));
  EXPECT_EQ(roundDecimals(2.5, 0), 3);
  EXPECT_EQ(roundDecimals(33.35, 1), 33.4);
}

TEST(QuoteMath, RoundPriceAndHelpers) {
  ShopRates r;
  // Prices go up to the next multiple of the step, never to the nearest: 35.01 becomes 40.
  r.roundTo = 5;
  EXPECT_EQ(roundPrice(r, 35), 35);  // already a multiple stays
  EXPECT_EQ(roundPrice(r, 35.01), 40);
  EXPECT_EQ(roundPrice(r, 33.21), 35);
  r.roundTo = 0.011;  // cents
  EXPECT_EQ(roundPrice(r, 1.005), 1.01);

  Quote q = newQuote(r, "", "");
  q.quantity = 10;
  // The list shown merges the quote's own quantity with the breaks, sorted, each once and without
  // those below 1. The break at 0 gives no discount either: 4 parts get 0 %, not 50 %.
  q.breaks = {{5, 5}, {10, 10}, {20, 15}, {0, 50}, {5, 7}};
  EXPECT_EQ(quantitiesShown(q), (std::vector<int32_t>{5, 10, 20}));
  EXPECT_EQ(breakPercent(q, 9), 7);  // the later of two equal quantities
  EXPECT_EQ(breakPercent(q, 4), 0);
  // Percentages are held between 0 and 100. Below, a quote's quantity of -3 counts as 1.
  q.breaks = {{3, 150}, {1, -4}};
  EXPECT_EQ(breakPercent(q, 3), 100);
  EXPECT_EQ(breakPercent(q, 2), 0);
  q.quantity = -3;
  q.breaks = {};
  EXPECT_EQ(quantitiesShown(q), (std::vector<int32_t>{1}));

  QuoteSheet s;
  s.autoCost = 7;
  s.cost = 3;
  EXPECT_EQ(sheetCost(s), 7);
  s.costSet = true;
  EXPECT_EQ(sheetCost(s), 3);
  QuoteSheet other;
  other.seconds[0] = 10;
  other.seconds[1] = 5;
  s.seconds[1] = 2;
  // Both entries of each sheet's seconds count: 0 + 2 + 10 + 5 = 17.
  EXPECT_EQ(jobSeconds({s, other}), 17);

  const ShopRates shop;
  QuoteTool cutter;
  // Half an hour out of the default 20-hour life of a 30 tool costs 0.75.
  cutter.seconds = 1800;
  const ToolWear w = toolWear(shop, cutter);
  EXPECT_EQ(w.price, 30);
  EXPECT_EQ(w.life, 20);
  EXPECT_DOUBLE_EQ(w.cost, 0.75);
  cutter.laser = true;
  cutter.price = 100;
  EXPECT_EQ(toolWear(shop, cutter).cost, 0);  // a laser needs its own price and life to wear
  EXPECT_EQ(toolWear(shop, cutter).price, 100);
}

}  // namespace
}  // namespace mirsel
