/*
 * Carries shop rates to and from JSON through one field table and turns amounts into money text.
 * Reading starts from the default rates, so a value the reader can't use leaves its default
 * standing. Money text is built in two steps: formatAmount makes the digits, separators and sign,
 * then moneyText puts the symbol between sign and digits. Nothing here depends on the locale or
 * changes the rates passed in.
 */
#include "quotes/shoprates.h"

#include <charconv>
#include <cmath>

#include "quotes/quotes_internal.h"

namespace mirsel {

namespace {

// Built at the first call and then shared by reader and writer, so a key can't be spelt one way
// when saving and another when loading.
const JsonRecord<ShopRates>& shopRatesTable() {
  using R = ShopRates;
  static const JsonRecord<R> table{
      kQuoteJsonRules,
      {jf::text("currency", &R::currency), jf::text("symbol", &R::symbol),
       jf::number("machineRate", &R::machineRate), jf::number("labourRate", &R::labourRate),
       jf::number("designRate", &R::designRate), jf::number("overheadRate", &R::overheadRate),
       jf::number("toolPrice", &R::toolPrice), jf::number("toolLife", &R::toolLife),
       jf::number("timeAllowance", &R::timeAllowance), jf::number("attendance", &R::attendance),
       jf::number("loadMinutes", &R::loadMinutes), jf::number("toolChangeMinutes", &R::toolChangeMinutes),
       jf::number("wastePercent", &R::wastePercent), jf::number("markup", &R::markup),
       jf::number("minimumCharge", &R::minimumCharge), jf::number("roundTo", &R::roundTo),
       jf::text("taxName", &R::taxName), jf::number("taxRate", &R::taxRate), jf::text("taxNumber", &R::taxNumber),
       jf::text("tax2Name", &R::tax2Name), jf::number("tax2Rate", &R::tax2Rate),
       jf::integer("validDays", &R::validDays), jf::number("depositPercent", &R::depositPercent),
       jf::text("terms", &R::terms), jf::integer("paymentDays", &R::paymentDays, intRange(0)),
       jf::text("payInfo", &R::payInfo)}};
  return table;
}

}  // namespace

ShopRates defaultShopRates() {
  return ShopRates{};
}

ShopRates shopRatesFromJson(const Json& node) {
  return recordFromJson(shopRatesTable(), node, defaultShopRates());
}

Json shopRatesToJson(const ShopRates& rates) {
  return jsonFromRecord(shopRatesTable(), rates);
}

std::string formatAmount(double amount) {
  if (std::isnan(amount)) return "nan";
  if (std::isinf(amount)) return amount > 0 ? "inf" : "-inf";
  // Fixed notation of the largest double is 309 digits before the point.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(amount), std::chars_format::fixed, 2);
  if (ec != std::errc()) return "nan";
  std::string_view text(buf, size_t(end - buf));
  const size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string out;
  out.reserve(text.size() + text.size() / 3 + 1);
  // The digits come from the absolute value, so the sign is added here; -0.003 prints as 0.00
  // without a minus.
  if (amount < -0.004) out += '-';
  // The first group takes the odd digits: 1234567 has lead 1 and gives 1,234,567. A remainder of 0
  // becomes 3, or 123456 would start with a comma.
  size_t lead = whole.size() % 3;
  if (lead == 0) lead = 3;
  out += whole.substr(0, lead);
  for (size_t i = lead; i < whole.size(); i += 3) {
    out += ',';
    out += whole.substr(i, 3);
  }
  out += text.substr(point);
  return out;
}

std::string moneyText(const ShopRates& rates, double amount) {
  std::string text = formatAmount(amount);
  // Moves the minus before the symbol: "-5.00" becomes "-$5.00", not "$-5.00".
  if (!text.empty() && text[0] == '-') return "-" + rates.symbol + text.substr(1);
  return rates.symbol + text;
}

}  // namespace mirsel
