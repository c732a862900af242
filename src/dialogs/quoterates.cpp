/*
 * Draws two groups of edit rows over a ShopRates, one for the hourly rates and one for currency
 * and taxes. Both go through two local wrappers: the number wrapper fixes the lower bound at 0 and
 * the step at 1, and the text wrapper converts the label width. The rows get the record's fields
 * by reference, and each group returns whether one of its rows reported a change.
 */
#include "dialogs/quoterates.h"

#include "dialogs/preferences.h"
#include "quotes/shoprates.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

constexpr double kMostRateMoney = 1e9;

bool rateNumberRow(UiContext& ui, const std::string& label, double& value, double max, int32_t decimals,
                   const std::string& units, double labelWidth) {
  return numberRow(ui, label, value, 0, max, 1, decimals, units, labelWidth);
}

// The preferences' text row takes its label column at scale 1.
bool rateTextRow(UiContext& ui, const std::string& label, const std::string& id, std::string& text,
                 const std::string& hint, double labelWidth) {
  // Callers give pixels with the scale included, so it is divided out here: 240 pixels at scale 2
  // go on as 120.
  return textSettingRow(ui, label, id, text, hint, labelWidth / ui.scale);
}

}  // namespace

bool hourlyRateRows(UiContext& ui, ShopRates& r, const std::string& units, double labelWidth) {
  // The |= calls each row whatever changed already holds. A short-circuiting || would leave out
  // the rows after an edited one for that frame.
  bool changed = false;
  changed |= rateNumberRow(ui, "Machine rate", r.machineRate, kMostRateMoney, 2, units, labelWidth);
  changed |= rateNumberRow(ui, "Labour rate", r.labourRate, kMostRateMoney, 2, units, labelWidth);
  changed |= rateNumberRow(ui, "Design rate", r.designRate, kMostRateMoney, 2, units, labelWidth);
  changed |= rateNumberRow(ui, "Overhead rate", r.overheadRate, kMostRateMoney, 2, units, labelWidth);
  return changed;
}

bool currencyTaxRows(UiContext& ui, ShopRates& r, double labelWidth) {
  bool changed = false;
  changed |= rateTextRow(ui, "Currency", "qcur", r.currency, "CAD", labelWidth);
  changed |= rateTextRow(ui, "Symbol", "qsym", r.symbol, "$", labelWidth);
  changed |= rateTextRow(ui, "Tax name", "qtax", r.taxName, "HST", labelWidth);
  changed |= rateNumberRow(ui, "Tax rate", r.taxRate, 100, 3, "%", labelWidth);
  changed |= rateTextRow(ui, "Tax number", "qtaxno", r.taxNumber, "your registration number", labelWidth);
  changed |= rateTextRow(ui, "Second tax name", "qtax2", r.tax2Name, "none", labelWidth);
  changed |= rateNumberRow(ui, "Second tax rate", r.tax2Rate, 100, 3, "%", labelWidth);
  return changed;
}

}  // namespace mirsel
