/*
 * Parses, formats and adds calendar dates, and builds on that to tell how far an invoice is paid.
 * tryParseDate is the gate: date arithmetic and the overdue test act only on text it accepts, so
 * free text typed as a date yields no due date instead of an error. paymentState derives
 * everything from the quote, its totals and today's date; payBalance and quoteListLabel both go
 * through it, so they agree on what is owed.
 */
#include "quotes/quotedates.h"

#include <time.h>

#include <cstdio>
#include <utility>

#include "base/calendar.h"
#include "base/text.h"

namespace mirsel {

namespace {


bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Expects digits only, which tryParseDate checks first; with at most four of them the int can't
// overflow.
int digitsValue(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// The years a four-digit date text can hold.
bool inTextYears(std::chrono::year y) {
  return y >= std::chrono::year(1) && y <= std::chrono::year(9999);
}

}  // namespace

// Returns a reference to the one shared clock, so assigning to the result replaces it for later
// todayText calls too.
std::function<std::chrono::system_clock::time_point()>& quoteClock() {
  static std::function<std::chrono::system_clock::time_point()> clock = [] {
    return std::chrono::system_clock::now();
  };
  return clock;
}

std::optional<std::chrono::year_month_day> tryParseDate(std::string_view text) {
  text = trimSpace(text);
  // The length is tested first, which makes the fixed positions read here and below valid.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!isDigit(text[i])) return std::nullopt;
  const std::chrono::year_month_day d{std::chrono::year(digitsValue(text.substr(0, 4))),
                                      std::chrono::month(unsigned(digitsValue(text.substr(5, 2)))),
                                      std::chrono::day(unsigned(digitsValue(text.substr(8, 2))))};
  // ok() rejects month 13 or 2026-02-29, but it accepts year 0, so the year range needs its own
  // test.
  if (!d.ok() || !inTextYears(d.year())) return std::nullopt;
  return d;
}

std::string isoDateText(std::chrono::year_month_day date) {
  char buf[16];
  const int y = int(date.year());
  const unsigned m = unsigned(date.month());
  const unsigned d = unsigned(date.day());
  snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
  return buf;
}

std::string displayDate(std::string_view text) {
  const auto d = tryParseDate(text);
  if (!d) return std::string(text);
  const std::string iso = isoDateText(*d);
  // The day loses its leading zero, while the year is cut from the ISO text to keep its four
  // digits.
  return std::to_string(unsigned(d->day())) + " " + std::string(monthName(int(unsigned(d->month())))) + " " +
         iso.substr(0, 4);
}

// Empty when the local time can't be had or its year is out of range. paymentState then finds
// nothing overdue, since no text sorts before an empty one.
std::string todayText() {
  const time_t now = std::chrono::system_clock::to_time_t(quoteClock()());
  struct tm local {};
  if (!localtime_r(&now, &local)) return {};
  const std::chrono::year_month_day d{std::chrono::year(local.tm_year + 1900),
                                      std::chrono::month(unsigned(local.tm_mon + 1)),
                                      std::chrono::day(unsigned(local.tm_mday))};
  return d.ok() && inTextYears(d.year()) ? isoDateText(d) : std::string();
}

// Counts real calendar days: 2026-01-31 plus 30 gives 2026-03-02.
std::string addDays(std::string_view date, int32_t days) {
  const auto start = tryParseDate(date);
  if (!start || days <= 0) return {};
  // Compared as day counts first: a year far past the calendar's range would wrap.
  const std::chrono::sys_days end = std::chrono::sys_days(*start) + std::chrono::days(days);
  const std::chrono::sys_days last{std::chrono::year(9999) / std::chrono::December / 31};
  return end <= last ? isoDateText(std::chrono::year_month_day(end)) : std::string();
}

std::string validUntil(const Quote& quote) {
  return addDays(quote.date, quote.rates.validDays);
}

std::string invoiceDueDate(const Quote& quote) {
  return addDays(quote.invoice.date, quote.rates.paymentDays);
}

PaymentState paymentState(const Quote& quote, const QuoteTotals& totals, std::string_view today) {
  PaymentState s;
  s.total = totals.total;
  double paid = 0;
  // Each payment is rounded to cents before adding, and the sum again afterwards to drop binary
  // remainders.
  for (const Payment& pay : quote.invoice.payments) paid += roundCents(pay.amount);
  s.paid = roundCents(paid);
  s.balance = roundCents(s.total - s.paid);
  s.dueDate = invoiceDueDate(quote);
  // Without a due date, lateness is judged by the invoice date itself.
  const std::string& due = s.dueDate.empty() ? quote.invoice.date : s.dueDate;
  // The balance is in whole cents, so half a cent separates zero from one cent owed. An overpaid
  // invoice has a negative balance and counts as paid; one with no total and no payments stays
  // open. The overdue test is strict, so an invoice due today is still open.
  if (s.balance < 0.005 && (s.total > 0 || s.paid > 0))
    s.state = PayState::paid;
  else if (s.balance >= 0.005 && tryParseDate(due) && std::string_view(due) < today)
    s.state = PayState::overdue;
  else
    s.state = PayState::open;
  return s;
}

bool payBalance(Quote& quote, const QuoteTotals& totals, std::string date, std::string note) {
  if (!quote.hasInvoice) return false;
  const double balance = paymentState(quote, totals, todayText()).balance;
  // Written as a negation so that a balance that is not a number is refused too.
  if (!(balance >= 0.005)) return false;
  quote.invoice.payments.push_back({std::move(date), balance, std::move(note)});
  return true;
}

void makeInvoice(Quote& quote, std::string number, std::string date) {
  quote.hasInvoice = true;
  // Starting from an empty Invoice drops the payments and notes of an earlier one.
  quote.invoice = Invoice{};
  quote.invoice.number = std::move(number);
  quote.invoice.date = std::move(date);
  // A declined quote keeps its status.
  if (quote.status == QuoteStatus::draft || quote.status == QuoteStatus::sent) quote.status = QuoteStatus::accepted;
}

std::string quoteListLabel(const Quote& quote) {
  std::string label = quote.number.empty() ? "Quote" : quote.number;
  std::string_view who = trimSpace(quote.customer.company);
  if (who.empty()) who = trimSpace(quote.customer.name);
  if (!who.empty()) label += "  \u00b7  " + std::string(who);
  if (quote.hasInvoice) {
    // Open and overdue invoices share one label, and an invoice hides the quote's status.
    const PaymentState s = paymentState(quote, computeQuote(quote), todayText());
    label += s.state == PayState::paid ? "  (paid)" : "  (invoiced)";
  } else if (quote.status != QuoteStatus::draft) {
    label += "  (" + lowerText(quoteStatusText(quote.status)) + ")";
  }
  return label;
}

}  // namespace mirsel
