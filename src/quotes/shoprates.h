// The prices and habits of one workshop from which a quote's price is worked out, and the money text
// with which every amount is shown and printed.
#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"

namespace mirsel {

// A plain value: the preferences keep the shop's own set, and every quote keeps a copy of its own,
// so a later change of the shop's rates leaves saved quotes as they were. Money is in `currency`,
// rates are per hour; nothing here checks ranges (the arithmetic clamps what it uses).
struct ShopRates {
  std::string currency = "CAD";
  std::string symbol = "$";
  double machineRate = 20;
  double labourRate = 35;
  double designRate = 50;
  double overheadRate = 10;  // per hour of machine time and per hour of labour
  double toolPrice = 30;     // for a tool without a price of its own
  double toolLife = 20;      // cutting hours, for a tool without a life of its own
  double timeAllowance = 10;  // percent added to the machining time
  double attendance = 25;     // percent of the machining time an operator stands by
  double loadMinutes = 5;     // per setup
  double toolChangeMinutes = 3;
  double wastePercent = 15;
  double markup = 30;
  double minimumCharge = 0;
  double roundTo = 0;  // step prices are rounded up to; 0.011 or less means cents
  std::string taxName = "HST";
  double taxRate = 13;
  std::string taxNumber;
  std::string tax2Name;  // blank: no second tax
  double tax2Rate = 0;
  int32_t validDays = 30;
  double depositPercent = 50;
  std::string terms =
      "The price is for the work as drawn and described in this quote. A change to the design, the material or "
      "the quantity may change it.";
  int32_t paymentDays = 30;  // 0: no due date
  std::string payInfo;

  bool operator==(const ShopRates&) const = default;
};

ShopRates defaultShopRates();

// Reading never fails on content: a value of another kind, a fraction where an integer belongs and
// an integer past 32 bits all keep the field's default. A node that is no object gives the defaults.
ShopRates shopRatesFromJson(const Json& node);
Json shopRatesToJson(const ShopRates& rates);

// The amount with two decimals, "," between groups of three digits and "." as the decimal point
// whatever the locale: 1,234.50; a minus sign only below -0.004.
std::string formatAmount(double amount);
// The amount with the rates' symbol in front: $1,234.50, -$1,234.50.
std::string moneyText(const ShopRates& rates, double amount);

}  // namespace mirsel
