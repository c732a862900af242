/*
 * Prints the shop's own account of a quote: what one run uses, what the whole job costs and how
 * the price follows from that. The totals arrive already computed, and the code here mostly words
 * and formats them, with small sums and divisions for display. The sections share one PageFlow and
 * are drawn from top to bottom, each placing its heading and then its table or grid, so the order
 * of the calls is the order on paper. Material and tool wear are listed for a single run, while
 * the cost and price sections cover all runs.
 */
#include "print/costbreakdown.h"

#include <algorithm>
#include <string>
#include <vector>

#include "print/pageflow.h"
#include "print/pagetable.h"
#include "print/quoteblocks.h"
#include "quotes/quotelines.h"
#include "toolpaths/toolpath.h"
#include "ui/numbers.h"

namespace mirsel {

namespace {

// The rows built in drawMaterialSection must give their cells in this order; the same holds for
// the two column lists below and their sections.
const TableColumn kMaterialColumns[] = {
    {"Sheet", 34, false},
    {"Material", 0, false},
    {"Cost from", 44, false},
    {"Cost", 30, true},
};

const TableColumn kToolWearColumns[] = {
    {"Tool", 0, false}, {"Cutting", 26, true}, {"Price", 26, true}, {"Life", 22, true}, {"Wear", 26, true},
};

const TableColumn kCostColumns[] = {
    {"Cost", 34, false},
    {"From", 0, false},
    {"Amount", 32, true},
};

// Both words bring their own leading space: 1 with " part" and " parts" gives "1 part", and 0
// gives "0 parts".
std::string countOf(int32_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

void drawJobSection(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& t) {
  drawHeading(app, flow, "Job");
  std::string quantity = std::to_string(t.parts);
  // The share of each run is added only from two parts up: 12 parts at 4 a run read "12 (4 a
  // run)".
  if (quote.perRun >= 2) quantity += " (" + std::to_string(quote.perRun) + " a run)";
  drawFieldGrid(app, flow,
                {{"Quantity", quantity},
                 {"Runs", std::to_string(t.runs)},
                 {"Machining", formatDuration(jobSeconds(quote.job.sheets)) + " a run"},
                 {"Machine time", hoursText(t.machineHours) + " with " +
                                      formatNumber(quote.rates.timeAllowance, 2) + "% allowance"},
                 {"Operator", hoursText(t.labourHours)},
                 {"Setup, design", hoursText(quote.setupHours) + ", " + hoursText(quote.designHours)}},
                2);
}

// A typed cost wins even when the material also has a price, and a typed zero still reads "typed".
std::string costSource(const QuoteSheet& sheet) {
  if (sheet.costSet) return "typed";
  return sheet.autoCost > 0 ? "by the material's price" : "no price";
}

void drawMaterialSection(AppContext& app, PageFlow& flow, const Quote& quote) {
  drawHeading(app, flow, "Material for one run");
  std::vector<std::vector<std::string>> rows;
  for (const QuoteSheet& sheet : quote.job.sheets)
    rows.push_back(
        {sheet.name, sheetSizeText(app, sheet), costSource(sheet), moneyText(quote.rates, sheetCost(sheet))});
  drawTable(app, flow, kMaterialColumns, rows, {});
}

void drawToolWearSection(AppContext& app, PageFlow& flow, const Quote& quote) {
  // Without tools the heading is left out too, so no empty table appears.
  if (quote.job.tools.empty()) return;
  drawHeading(app, flow, "Tool wear in one run");
  std::vector<std::vector<std::string>> rows;
  for (const QuoteTool& tool : quote.job.tools) {
    const ToolWear wear = toolWear(quote.rates, tool);
    // A price or life that is not above zero shows as a dash, while the wear cost is printed in
    // any case.
    rows.push_back({"T" + std::to_string(tool.number) + "  " + tool.name, formatDuration(tool.seconds),
                    wear.price > 0 ? moneyText(quote.rates, wear.price) : std::string("-"),
                    wear.life > 0 ? formatNumber(wear.life, 1) + " h" : std::string("-"),
                    moneyText(quote.rates, wear.cost)});
  }
  drawTable(app, flow, kToolWearColumns, rows, {});
}

std::string atRate(const ShopRates& rates, double hours, double rate) {
  return hoursText(hours) + " at " + moneyText(rates, rate) + " an hour";
}

void drawCostSection(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& t) {
  const ShopRates& r = quote.rates;
  drawHeading(app, flow, "Cost of " + countOf(t.parts, " part", " parts"));
  std::vector<std::vector<std::string>> rows;
  // The cost of all runs is divided back to one: 90 over 3 runs reads as 30 a run x 3. The lower
  // bound of 1 prevents a division by zero when there are no runs. Waste is named in the text and
  // is part of the amount on the right, not of the figure for a run.
  rows.push_back({"Material",
                  moneyText(r, t.materialCost / std::max(t.runs, 1)) + " a run x " + std::to_string(t.runs) +
                      ", plus " + formatNumber(r.wastePercent, 2) + "% waste",
                  moneyText(r, t.materialTotal)});
  rows.push_back({"Machine", atRate(r, t.machineHours, r.machineRate), moneyText(r, t.machiningCost)});
  rows.push_back({"Tool wear", countOf(t.runs, " run", " runs"), moneyText(r, t.toolWearCost)});
  rows.push_back({"Labour", atRate(r, t.labourHours, r.labourRate), moneyText(r, t.labourCost)});
  // Overhead is charged on machine and labour hours together: 2 machine hours and 1 labour hour
  // show as 3 hours at the overhead rate.
  rows.push_back(
      {"Overhead", atRate(r, t.machineHours + t.labourHours, r.overheadRate), moneyText(r, t.overheadCost)});
  // Setup hours carry labour and overhead in one rate, so 20 and 5 an hour are shown as 25. The
  // row is left out when setup costs nothing, as is design below.
  if (t.setupCost > 0)
    rows.push_back({"Setup",
                    atRate(r, quote.setupHours, r.labourRate + r.overheadRate) + " (labour and overhead)",
                    moneyText(r, t.setupCost)});
  if (t.designCost > 0)
    rows.push_back({"Design", atRate(r, quote.designHours, r.designRate), moneyText(r, t.designCost)});
  // Tested against zero rather than for a positive sum, so typed items that add up to a credit
  // still get their row.
  if (t.itemsTotal != 0)
    rows.push_back({"Other items", "as typed, at their own prices", moneyText(r, t.itemsTotal)});
  // The cost of a part includes the other items; with no parts the divisor is 1.
  rows.push_back({"Total cost", moneyText(r, t.costWithItems / std::max(t.parts, 1)) + " a part",
                  moneyText(r, t.costWithItems)});
  // The index of the total row is passed along, so that row must stay last. It is 5 when no
  // optional row is present and 8 when setup, design and other items all are.
  drawTable(app, flow, kCostColumns, rows, {int32_t(rows.size() - 1)});
}

void drawPriceSection(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& t) {
  const ShopRates& r = quote.rates;
  std::vector<FieldItem> items;
  items.push_back({"Markup", formatNumber(r.markup, 2) + "%"});
  items.push_back({"Each part", moneyText(r, t.unitPrice)});
  // Charges that do not apply are left out, so the number of fields in the grid varies from quote
  // to quote.
  if (t.setupCharge > 0) items.push_back({oneOffLabel(quote), moneyText(r, t.setupCharge)});
  if (t.minimumTopUp > 0) items.push_back({"Minimum adds", moneyText(r, t.minimumTopUp)});
  items.push_back({"Subtotal", moneyText(r, t.subtotal)});
  // Both kinds of discount go into one field and are shown as a negative amount: 10 and 5 give
  // -15.
  const double discounts = t.breakDiscount + t.discount;
  if (discounts > 0) items.push_back({"Discounts", moneyText(r, -discounts)});
  items.push_back({"Price before tax", moneyText(r, t.net)});
  items.push_back({"Profit", moneyText(r, t.profit)});
  // The margin is rounded to one decimal before it is turned into text.
  items.push_back({"Margin", percentText(roundDecimals(t.marginPercent, 1)) + " of the price"});
  // The two taxes are printed as one sum, and the field disappears when that sum is zero.
  const double tax = t.tax1 + t.tax2;
  if (tax > 0) items.push_back({"Tax", moneyText(r, tax)});
  items.push_back({"Total", moneyText(r, t.total)});
  drawHeading(app, flow, "Price");
  drawFieldGrid(app, flow, items, 2);
}

}  // namespace

// The title and reference line are set before startPage, so they are in place when the first page
// begins; the sections need that page and follow it.
void drawCostBreakdown(AppContext& app, PageFlow& flow, const Quote& quote, const QuoteTotals& totals) {
  flow.title = "Cost Breakdown";
  flow.refLine = "No. " + quote.number + "  \u00b7  for the shop, not the customer";
  startPage(app, flow);
  drawJobSection(app, flow, quote, totals);
  drawMaterialSection(app, flow, quote);
  drawToolWearSection(app, flow, quote);
  drawCostSection(app, flow, quote, totals);
  drawPriceSection(app, flow, quote, totals);
}

}  // namespace mirsel
