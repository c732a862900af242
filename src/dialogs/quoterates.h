// The rows of a shop's rates that the Preferences' "Quote rates" page and the Quote window's form
// both show: the rates by the hour, and the currency and taxes. Each form passes its own label
// column and units; the rows edit the ShopRates they are given. Main thread only.
#pragma once

#include <string>

namespace mirsel {

struct ShopRates;
struct UiContext;

// "Machine rate", "Labour rate", "Design rate", "Overhead rate", 0 to 1e9 with two decimals;
// labelWidth in pixels, scale included. True when one changed this frame.
bool hourlyRateRows(UiContext& ui, ShopRates& rates, const std::string& units, double labelWidth);
// "Currency", "Symbol", "Tax name", "Tax rate", "Tax number", "Second tax name" and "Second tax
// rate" (rates 0 to 100 % with three decimals). True when one changed this frame.
bool currencyTaxRows(UiContext& ui, ShopRates& rates, double labelWidth);

}  // namespace mirsel
