// The priced lines of the quote and invoice pages, and the small texts those pages share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quotes/quotemath.h"

namespace mirsel {

// amount is roundCents(quantity × unitPrice), or the unit price itself on a line of quantity 1.
struct QuoteLine {
  std::string text;
  double quantity = 0;
  double unitPrice = 0;
  double amount = 0;

  bool operator==(const QuoteLine&) const = default;
};

// The parts (one line, or material, machining and labour), the one-off charge, the extra items and
// the minimum order charge, in printing order, for totals of any quantity.
std::vector<QuoteLine> quoteLines(const Quote& quote, const QuoteTotals& totals);

// The trimmed title, or "Parts as drawn".
std::string quoteTitle(const Quote& quote);
// "Setup and design", "Design and programming" or "Setup".
std::string oneOffLabel(const Quote& quote);
// "30 min" below an hour, else "1.25 h".
std::string hoursText(double hours);
// The trimmed texts between ";", empty ones left out.
std::vector<std::string> splitList(std::string_view text);

}  // namespace mirsel
