// The figures of a quote for one quantity of parts: runs, hours, each kind of cost, the prices the
// customer sees (rounded to cents where they are made), taxes, total and deposit, and the shop's own
// cost, profit and margin. A pure function of the quote and its own rates.
#pragma once

#include <cstdint>
#include <vector>

#include "quotes/quote.h"

namespace mirsel {

struct QuoteTotals {
  int32_t parts = 0;
  int32_t runs = 0;
  double machineHours = 0;  // all runs, allowance included
  double labourHours = 0;   // all runs plus finishing
  double materialCost = 0;
  double wasteCost = 0;
  double materialTotal = 0;
  double machiningCost = 0;
  double toolWearCost = 0;
  double labourCost = 0;
  double overheadCost = 0;
  double setupCost = 0;
  double designCost = 0;
  double totalCost = 0;
  double unitPrice = 0;
  double setupCharge = 0;  // the one-off charge when it is shown apart
  double itemsTotal = 0;
  double minimumTopUp = 0;
  double subtotal = 0;
  double breakPercent = 0;
  double breakDiscount = 0;
  double discount = 0;
  double net = 0;
  double tax1 = 0;
  double tax2 = 0;
  double total = 0;
  double deposit = 0;
  double costWithItems = 0;
  double profit = 0;
  double marginPercent = 0;  // 0 when net is not positive
};

// The price and life a tool is worn at, and the wear cost of one run.
struct ToolWear {
  double price = 0;
  double life = 0;
  double cost = 0;
};

// A quantity below 1 means the quote's own quantity.
QuoteTotals computeQuote(const Quote& quote, int32_t quantity = 0);

double sheetCost(const QuoteSheet& sheet);
// Machining seconds of one run: both sides of every sheet.
double jobSeconds(const std::vector<QuoteSheet>& sheets);
ToolWear toolWear(const ShopRates& rates, const QuoteTool& tool);

// The amount rounded to `places` decimals, halves away from zero, as its shortest decimal text reads:
// 1.005 gives 1.01 although the float lies a little below it. Non-finite amounts come back unchanged.
double roundDecimals(double amount, int places);
inline double roundCents(double amount) {
  return roundDecimals(amount, 2);
}
// Up to the rates' step when it is above 0.011, else to cents.
double roundPrice(const ShopRates& rates, double amount);
double itemsTotal(const Quote& quote, int32_t parts);
// The percentage of the largest break that the number of parts reaches, 0 to 100.
double breakPercent(const Quote& quote, int32_t parts);
// The quote's quantity and every break quantity, once each, ascending.
std::vector<int32_t> quantitiesShown(const Quote& quote);

}  // namespace mirsel
