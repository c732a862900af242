// Quote and invoice dates, the date a quote stays valid until and the date an invoice is due,
// invoices and their payments, and the label of a quote in the list of quotes. Dates are texts
// written yyyy-MM-dd (which sorts as text in date order): calendar dates in the local time zone.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quotes/quotemath.h"

namespace mirsel {

enum class PayState : int32_t {
  open = 0,     // a balance remains and is not overdue, or nothing is due and nothing was paid
  overdue = 1,  // a balance remains after the due date
  paid = 2,
};

// Worked out whenever it is needed, never stored: an unpaid invoice becomes overdue by the passing
// of time alone.
struct PaymentState {
  double total = 0;
  double paid = 0;
  double balance = 0;
  std::string dueDate;  // empty when there is none
  PayState state = PayState::open;
};

// The clock todayText reads; tests replace it.
std::function<std::chrono::system_clock::time_point()>& quoteClock();

// The text, stripped of white space at both ends, when it is exactly yyyy-MM-dd and a date of the
// years 1 to 9999; nothing otherwise.
std::optional<std::chrono::year_month_day> tryParseDate(std::string_view text);
std::string isoDateText(std::chrono::year_month_day date);
// "5 March 2026" for a date, any other text unchanged.
std::string displayDate(std::string_view text);
// Today's local date as yyyy-MM-dd.
std::string todayText();
// The date plus the number of calendar days; empty when the text is no date, the days are not above
// 0, or the sum falls outside the years 1 to 9999.
std::string addDays(std::string_view date, int32_t days);
std::string validUntil(const Quote& quote);
std::string invoiceDueDate(const Quote& quote);

PaymentState paymentState(const Quote& quote, const QuoteTotals& totals, std::string_view today);
// Records a payment of the whole balance; false when there is no invoice or nothing is owed.
bool payBalance(Quote& quote, const QuoteTotals& totals, std::string date, std::string note);
// Makes the quote an invoice with the given number and date, replacing any invoice it held.
void makeInvoice(Quote& quote, std::string number, std::string date);

std::string quoteListLabel(const Quote& quote);

}  // namespace mirsel
