/*
 * Turns a priced quote into its printed lines and supplies the texts around them. quoteLines puts
 * the parts first, then the one-off charge, the extra items and the minimum order charge, with
 * each amount rounded to cents.
 */
#include "quotes/quotelines.h"

#include <charconv>
#include <cmath>

#include "base/text.h"

namespace mirsel {

namespace {

// The parts' unit price split over material, machining, and labour and finishing, in proportion to
// what each cost the shop; the largest line takes the rounding difference so that the lines add up
// to the unit price. Empty when there is nothing to split.
std::vector<QuoteLine> splitPartsLines(const QuoteTotals& t) {
  const double p = t.parts;
  const double price = t.unitPrice;
  // With a separate setup charge these costs have their own line, so counting them here would
  // distort the split.
  const double oneOffShare = t.setupCharge > 0 ? 0 : t.setupCost + t.designCost;
  const double hours = t.labourHours + t.machineHours;
  // Overhead is shared by hours: 40 over 3 machine hours and 1 labour hour puts 30 on machining
  // and 10 on labour. Without hours it all goes to labour.
  const double machineOverhead = hours > 0 ? t.machineHours * t.overheadCost / hours : 0;
  const double bases[3] = {t.materialTotal, t.machiningCost + t.toolWearCost + machineOverhead,
                           oneOffShare + (t.overheadCost - machineOverhead + t.labourCost)};
  const char* const names[3] = {"Material", "Machining", "Labour and finishing"};
  const double whole = bases[0] + bases[1] + bases[2];
  std::vector<QuoteLine> lines;
  if (!(whole > 0)) return lines;
  double sum = 0;
  size_t largest = 0;
  for (int i = 0; i < 3; ++i) {
    if (!(bases[i] > 0)) continue;
    const double unit = roundCents(bases[i] * price / whole);
    sum += unit;
    // The size before the push is the new line's index; on a tie the earlier line stays the
    // largest.
    if (lines.empty() || unit > lines[largest].unitPrice) largest = lines.size();
    lines.push_back({names[i], p, unit, 0});
  }
  if (lines.empty()) return lines;
  // Three equal costs at a unit price of 10 give 3.33 each, 9.99 together, so the first becomes
  // 3.34. Amounts follow afterwards because they depend on this correction.
  lines[largest].unitPrice = roundCents(lines[largest].unitPrice + price - sum);
  for (QuoteLine& l : lines) l.amount = roundCents(l.unitPrice * p);
  return lines;
}

}  // namespace

std::vector<QuoteLine> quoteLines(const Quote& quote, const QuoteTotals& totals) {
  const double p = totals.parts;
  std::vector<QuoteLine> lines;
  if (quote.detail == PriceShownAs::breakdown && totals.unitPrice > 0) lines = splitPartsLines(totals);
  // Also reached when a breakdown was asked for but had nothing to split.
  if (lines.empty())
    lines.push_back({quoteTitle(quote), p, totals.unitPrice, roundCents(totals.unitPrice * p)});
  if (totals.setupCharge > 0) lines.push_back({oneOffLabel(quote), 1, totals.setupCharge, totals.setupCharge});
  for (const QuoteItem& item : quote.items) {
    const double n = (item.perPart ? p : 1.0) * item.quantity;
    std::string text(trimSpace(item.text));
    // An item without text is dropped only if it costs nothing; otherwise it appears as "Other".
    if (text.empty() && n * item.price == 0) continue;
    lines.push_back({text.empty() ? "Other" : text, n, item.price, roundCents(n * item.price)});
  }
  if (totals.minimumTopUp > 0)
    lines.push_back({"Minimum order charge", 1, totals.minimumTopUp, totals.minimumTopUp});
  return lines;
}

std::string quoteTitle(const Quote& quote) {
  std::string_view title = trimSpace(quote.title);
  return title.empty() ? "Parts as drawn" : std::string(title);
}

std::string oneOffLabel(const Quote& quote) {
  if (quote.setupHours > 0 && quote.designHours > 0) return "Setup and design";
  if (quote.designHours > 0) return "Design and programming";
  return "Setup";
}

std::string hoursText(double hours) {
  char buf[400];
  // The limit sits just under 1 so that an hour with a tiny rounding error prints as "1.00 h", not
  // "60 min".
  if (hours < 0.999999999) {
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, roundDecimals(hours * 60, 0), std::chars_format::fixed, 0);
    return std::string(buf, ec == std::errc() ? end : buf) + " min";
  }
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, roundCents(hours), std::chars_format::fixed, 2);
  return std::string(buf, ec == std::errc() ? end : buf) + " h";
}

std::vector<std::string> splitList(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view entry : splitText(text, ';')) {
    entry = trimSpace(entry);
    // Blank entries vanish: "a; ;b" gives a and b.
    if (!entry.empty()) out.emplace_back(entry);
  }
  return out;
}

}  // namespace mirsel
