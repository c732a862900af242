#include "quotes/quotemath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "base/text.h"

namespace mirsel {

namespace {

// a when x < a, else b when x > b, else x (NaN passes through).
double clampTo(double x, double a, double b) {
  return x < a ? a : x > b ? b : x;
}

// A negative value counts as 0.
double notNegative(double x) {
  return x < 0 ? 0 : x;
}

// Adds one to a string of decimal digits.
void incrementDigits(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

double roundDecimals(double amount, int places) {
  if (!std::isfinite(amount) || amount == 0) return amount;
  // The shortest text that reads back as the amount, as d.ddde±x: the amount the user typed or the
  // file held, not the binary value next to it.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(amount), std::chars_format::scientific);
  if (ec != std::errc()) return amount;
  std::string_view text(buf, size_t(end - buf));
  const size_t e = text.find('e');
  std::string digits(1, text[0]);
  if (e > 1) digits.append(text.substr(2, e - 2));
  std::string_view expText = text.substr(e + 1);
  if (!expText.empty() && expText[0] == '+') expText.remove_prefix(1);
  int exponent = 0;
  std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
  // Digits that stand before the last kept decimal, the first digit being worth 10^exponent.
  const int keep = exponent + 1 + places;
  if (keep >= int(digits.size())) return amount;  // no more decimals than asked
  if (keep < 0) return 0;
  std::string kept = keep == 0 ? std::string("0") : digits.substr(0, size_t(keep));
  if (digits[size_t(keep)] >= '5') incrementDigits(kept);
  std::string scaled = kept + "e-" + std::to_string(places);
  double result = 0;
  std::from_chars(scaled.data(), scaled.data() + scaled.size(), result);
  if (result == 0) return 0;
  return amount < 0 ? -result : result;
}

double roundPrice(const ShopRates& rates, double amount) {
  if (rates.roundTo > 0.011) return rates.roundTo * std::ceil(amount / rates.roundTo - 0.000000001);
  return roundCents(amount);
}

double sheetCost(const QuoteSheet& sheet) {
  return sheet.costSet ? sheet.cost : sheet.autoCost;
}

double jobSeconds(const std::vector<QuoteSheet>& sheets) {
  double sum = 0;
  for (const QuoteSheet& s : sheets) {
    sum += s.seconds[0];
    sum += s.seconds[1];
  }
  return sum;
}

ToolWear toolWear(const ShopRates& rates, const QuoteTool& tool) {
  // A laser head wears only at the price and life it was given.
  if (tool.laser && !(tool.price > 0 && tool.life > 0)) return {tool.price, tool.life, 0};
  ToolWear w;
  w.price = tool.price > 0 ? tool.price : rates.toolPrice;
  w.life = tool.life > 0 ? tool.life : rates.toolLife;
  if (w.life > 0) w.cost = w.price * (tool.seconds / 3600 / w.life);
  return w;
}

double itemsTotal(const Quote& quote, int32_t parts) {
  double sum = 0;
  for (const QuoteItem& item : quote.items) {
    const double m = item.perPart ? double(parts) : 1.0;
    sum += roundCents(m * item.quantity * item.price);
  }
  return sum;
}

double breakPercent(const Quote& quote, int32_t parts) {
  const QuantityBreak* best = nullptr;
  for (const QuantityBreak& b : quote.breaks)
    if (b.quantity >= 1 && b.quantity <= parts && (!best || b.quantity >= best->quantity)) best = &b;
  return best ? clampTo(best->percent, 0, 100) : 0;
}

std::vector<int32_t> quantitiesShown(const Quote& quote) {
  std::vector<int32_t> out{std::max(quote.quantity, int32_t(1))};
  for (const QuantityBreak& b : quote.breaks)
    if (b.quantity > 0 && std::find(out.begin(), out.end(), b.quantity) == out.end()) out.push_back(b.quantity);
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

// What one run of the job takes: its setups, tool changes, material, machine hours and tool wear.
struct RunNeeds {
  int64_t setups = 0;
  int64_t toolChanges = 0;
  double material = 0;
  double machineHours = 0;
  double wear = 0;
};

RunNeeds runNeeds(const Quote& quote) {
  const ShopRates& r = quote.rates;
  RunNeeds n;
  for (const QuoteSheet& s : quote.job.sheets) {
    n.setups += s.setups;
    n.toolChanges += s.toolChanges;
    n.material += notNegative(sheetCost(s));
  }
  n.machineHours = (notNegative(r.timeAllowance) / 100 + 1) * (jobSeconds(quote.job.sheets) / 3600);
  for (const QuoteTool& t : quote.job.tools) n.wear += toolWear(r, t).cost;
  return n;
}

// Hours and the shop's costs of all runs and of the one-off work.
void costOfRuns(const Quote& quote, const RunNeeds& n, QuoteTotals& t) {
  const ShopRates& r = quote.rates;
  const double runs = t.runs;
  const double a = clampTo(r.attendance, 0, 100);
  t.machineHours = n.machineHours * runs;
  t.labourHours = (a * n.machineHours / 100 +
                   (double(n.setups) * r.loadMinutes + double(n.toolChanges) * r.toolChangeMinutes) / 60) *
                      runs +
                  notNegative(quote.finishMinutes) / 60 * t.parts;
  t.materialCost = n.material * runs;
  t.wasteCost = notNegative(r.wastePercent) * t.materialCost / 100;
  t.materialTotal = t.wasteCost + t.materialCost;
  t.machiningCost = r.machineRate * t.machineHours;
  t.toolWearCost = n.wear * runs;
  t.labourCost = t.labourHours * r.labourRate;
  t.overheadCost = (t.machineHours + t.labourHours) * r.overheadRate;
  t.setupCost = (r.labourRate + r.overheadRate) * notNegative(quote.setupHours);
  t.designCost = notNegative(quote.designHours) * r.designRate;
}

// The prices the customer sees, each rounded where it is made, down to the deposit.
void priceOfParts(const Quote& quote, QuoteTotals& t) {
  const ShopRates& r = quote.rates;
  const double p = t.parts;
  const double runCost = t.machiningCost + t.materialTotal + t.toolWearCost + t.labourCost + t.overheadCost;
  const double oneOff = t.designCost + t.setupCost;
  t.totalCost = runCost + oneOff;
  const double f = r.markup / 100 + 1;
  if (oneOff > 0 && quote.setupApart) {
    t.unitPrice = roundPrice(r, runCost * f / p);
    t.setupCharge = roundPrice(r, oneOff * f);
  } else {
    t.unitPrice = roundPrice(r, t.totalCost * f / p);
  }
  t.itemsTotal = itemsTotal(quote, t.parts);
  const double partsSum = roundCents(p * t.unitPrice + t.setupCharge);
  t.minimumTopUp = std::max(roundCents(r.minimumCharge - partsSum - t.itemsTotal), 0.0);
  t.subtotal = roundCents(partsSum + t.itemsTotal + t.minimumTopUp);
  t.breakPercent = breakPercent(quote, t.parts);
  t.breakDiscount = roundCents(t.breakPercent * t.subtotal / 100);
  t.discount =
      clampTo(roundCents(clampTo(quote.discountPercent, 0, 100) * t.subtotal / 100 + notNegative(quote.discountAmount)),
              0, t.subtotal - t.breakDiscount);
  t.net = roundCents(t.subtotal - t.breakDiscount - t.discount);
  t.tax1 = r.taxRate > 0 ? roundCents(r.taxRate * t.net / 100) : 0;
  t.tax2 = !trimSpace(r.tax2Name).empty() && r.tax2Rate > 0 ? roundCents(r.tax2Rate * t.net / 100) : 0;
  t.total = roundCents(t.net + t.tax1 + t.tax2);
  t.deposit = roundCents(clampTo(r.depositPercent, 0, 100) * t.total / 100);
}

}  // namespace

QuoteTotals computeQuote(const Quote& quote, int32_t quantity) {
  QuoteTotals t;
  t.parts = std::max(quantity >= 1 ? quantity : quote.quantity, int32_t(1));
  const int64_t runSize = std::max(quote.perRun, int32_t(1));
  // In 64 bits: p + runSize - 1 may pass 32 bits, the number of runs never passes p.
  t.runs = int32_t((int64_t(t.parts) + runSize - 1) / runSize);
  costOfRuns(quote, runNeeds(quote), t);
  priceOfParts(quote, t);
  t.costWithItems = t.totalCost + t.itemsTotal;
  t.profit = t.net - t.costWithItems;
  t.marginPercent = t.net > 0 ? t.profit / t.net * 100 : 0;
  return t;
}

}  // namespace mirsel
