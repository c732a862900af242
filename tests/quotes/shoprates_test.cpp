/*
 * Checks how the shop's rates are read from JSON, written back, and used to format money. Reading
 * is forgiving: a key that is absent or holds the wrong kind of value leaves that field at its
 * default without disturbing the others. Writing is pinned to the exact text, key order included,
 * and finite rates must survive the round trip unchanged. Amounts are turned into text with two
 * decimals and grouped thousands, and the currency symbol is put in front.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "base/jsontree.h"
#include "quotes/shoprates.h"

namespace mirsel {
namespace {

// A whole number is accepted for a rate, but 10.0 is refused for a count of days and leaves the
// default of 30. Null leaves the default name, while an empty string is kept as a real value. A
// negative paymentDays becomes 0; a negative validDays stays.
TEST(ShopRates, ReadingCases) {
  const struct {
    const char* json;
    std::function<bool(const ShopRates&)> holds;
  } cases[] = {
      {"{}", [](const ShopRates& r) { return r == defaultShopRates(); }},
      {"[1, 2]", [](const ShopRates& r) { return r == defaultShopRates(); }},
      {"null", [](const ShopRates& r) { return r == defaultShopRates(); }},
      {R"({"paymentDays": -5})", [](const ShopRates& r) { return r.paymentDays == 0; }},
      {R"({"validDays": -5})", [](const ShopRates& r) { return r.validDays == -5; }},
      {R"({"validDays": 10.0})", [](const ShopRates& r) { return r.validDays == 30; }},
      {R"({"labourRate": 40})", [](const ShopRates& r) { return r.labourRate == 40.0; }},
      {R"({"labourRate": 40.5e0})", [](const ShopRates& r) { return r.labourRate == 40.5; }},
      {R"({"labourRate": "40"})", [](const ShopRates& r) { return r.labourRate == 35; }},
      {R"({"taxName": null})", [](const ShopRates& r) { return r.taxName == "HST"; }},
      {R"({"taxName": ""})", [](const ShopRates& r) { return r.taxName.empty(); }},
      {R"({"markup": "nan", "toolLife": "inf", "roundTo": "-inf"})",
       [](const ShopRates& r) { return r.markup == 30 && r.toolLife == 20 && r.roundTo == 0; }},
      // Past 32 bits: the default, and the rest of the record is still read.
      {R"({"validDays": 2147483648, "paymentDays": -2147483649, "symbol": "€"})",
       [](const ShopRates& r) { return r.validDays == 30 && r.paymentDays == 30 && r.symbol == "€"; }},
      {R"({"validDays": 2147483647, "currency": 5, "tax2Rate": true})",
       [](const ShopRates& r) { return r.validDays == 2147483647 && r.currency == "CAD" && r.tax2Rate == 0; }},
  };
  // The predicate reports only true or false, so the JSON is printed to tell which case failed.
  for (const auto& c : cases) EXPECT_TRUE(c.holds(shopRatesFromJson(parseJson(c.json)))) << c.json;
  EXPECT_EQ(shopRatesFromJson(Json()), defaultShopRates());
}

TEST(ShopRates, WritesEveryKeyInOrderAndReadsBack) {
  ShopRates r;
  r.currency = "EUR";
  r.symbol = "€";
  r.labourRate = 42.5;
  r.validDays = -3;
  r.payInfo = "IBAN 1;BIC 2";
  const Json j = shopRatesToJson(r);
  // Rates are written with a decimal point even when whole, and days without one. The reader
  // depends on this, since it does not take a decimal number for days.
  EXPECT_EQ(jsonText(j),
            R"({"currency":"EUR","symbol":"€","machineRate":20.0,"labourRate":42.5,"designRate":50.0,)"
            R"("overheadRate":10.0,"toolPrice":30.0,"toolLife":20.0,"timeAllowance":10.0,"attendance":25.0,)"
            R"("loadMinutes":5.0,"toolChangeMinutes":3.0,"wastePercent":15.0,"markup":30.0,"minimumCharge":0.0,)"
            R"("roundTo":0.0,"taxName":"HST","taxRate":13.0,"taxNumber":"","tax2Name":"","tax2Rate":0.0,)"
            R"("validDays":-3,"depositPercent":50.0,"terms":"The price is for the work as drawn and described in )"
            R"(this quote. A change to the design, the material or the quantity may change it.","paymentDays":30,)"
            R"("payInfo":"IBAN 1;BIC 2"})");
  EXPECT_EQ(shopRatesFromJson(parseJson(jsonText(j))), r);

  // JSON has no numbers for these values, so they are written as strings. The reader takes no
  // strings for rates, so they come back as the defaults, not as what was written.
  r.markup = NAN;
  r.toolLife = INFINITY;
  r.roundTo = -INFINITY;
  const std::string text = jsonText(shopRatesToJson(r));
  EXPECT_NE(text.find(R"("toolLife":"inf")"), std::string::npos);
  EXPECT_NE(text.find(R"("markup":"nan")"), std::string::npos);
  EXPECT_NE(text.find(R"("roundTo":"-inf")"), std::string::npos);
  const ShopRates back = shopRatesFromJson(parseJson(text));
  EXPECT_EQ(back.markup, 30);
  EXPECT_EQ(back.toolLife, 20);
}

TEST(ShopRates, AmountAndMoneyText) {
  const struct {
    double amount;
    const char* text;
    const char* money;
  } cases[] = {
      {1234567.891, "1,234,567.89", "$1,234,567.89"},
      {0, "0.00", "$0.00"},
      {-12.5, "-12.50", "-$12.50"},
      {12.5, "12.50", "$12.50"},
      {-0.004, "0.00", "$0.00"},
      {-0.0, "0.00", "$0.00"},
      {-0.006, "-0.01", "-$0.01"},
      {999, "999.00", "$999.00"},
      {1000, "1,000.00", "$1,000.00"},
      {100000, "100,000.00", "$100,000.00"},
      {0.125, "0.12", "$0.12"},  // the float's exact value is a half: to even, as fixed notation rounds
      {1e21, "1,000,000,000,000,000,000,000.00", "$1,000,000,000,000,000,000,000.00"},
  };
  ShopRates r;
  ShopRates euro;
  // The symbol is used as it stands, so a space between code and amount has to be part of it. With
  // an empty symbol, moneyText gives the same text as formatAmount.
  euro.symbol = "EUR ";
  ShopRates none;
  none.symbol = "";
  for (const auto& c : cases) {
    EXPECT_EQ(formatAmount(c.amount), c.text) << c.amount;
    EXPECT_EQ(moneyText(r, c.amount), c.money) << c.amount;
    EXPECT_EQ(moneyText(none, c.amount), c.text) << c.amount;
  }
  EXPECT_EQ(moneyText(euro, -1234.5), "-EUR 1,234.50");
  EXPECT_EQ(formatAmount(NAN), "nan");
}

}  // namespace
}  // namespace mirsel
