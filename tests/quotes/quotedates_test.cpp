/*
 * Checks the date side of quotes: parsing, day arithmetic, validity and due dates, payment states
 * and list labels. Parsing and arithmetic are compared with Python over fixed edge cases and
 * random ones. Dates travel as ISO text, and an empty text stands for no date throughout. The
 * current day comes from a replaceable clock shared by the whole process, which a scoped guard
 * sets and puts back, while the payment functions take the day as an argument.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/quotes/quote_oracle.h"
#include "quotes/quotedates.h"

namespace mirsel {
namespace {

// Today is the day of the given instant (seconds since 1970) for todayText, until the scope ends.
class FixedQuoteClock {
 public:
  // The old clock is saved before the new one goes in, so guards in nested scopes undo each other
  // in reverse order.
  explicit FixedQuoteClock(int64_t seconds) : saved_(quoteClock()) {
    quoteClock() = [seconds] { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)); };
  }
  // Runs also when a failed ASSERT leaves the test early, so a fixed day cannot leak into the next
  // test.
  ~FixedQuoteClock() { quoteClock() = saved_; }

 private:
  std::function<std::chrono::system_clock::time_point()> saved_;
};

// Noon of 2026-03-10 in UTC: the same calendar day in every time zone of less than twelve hours.
constexpr int64_t kMarch10Noon = 1773144000;

TEST(QuoteDates, ParseShowAndAddAgainstPython) {
  // These sit on the edges: space around the date, one-digit parts, days the calendar lacks, year
  // 0, a sum past the last day of 9999, one before the first day of year 1, and a day count at the
  // limit of 32 bits.
  std::vector<std::pair<std::string, int32_t>> cases = {
      {" 2026-03-05\t", 1}, {"2026-3-5", 1},    {"2026-02-30", 1},  {"", 1},          {"5 March 2026", 1},
      {"next week", 1},     {"2024-02-29", 365}, {"2026-01-30", 30}, {"2026-01-30", 0}, {"0000-01-01", 1},
      {"9999-12-31", 1},    {"9999-12-30", 1},   {"2026-12-31", 1},  {"2026-13-01", 1}, {"2026-00-10", 1},
      {"2026-03-05x", 1},   {"+026-03-05", 1},   {"2026-03-05", 2147483647}, {"0001-01-01", -5}};
  // A fixed seed lets a failure be repeated. Months run from 0 to 13 and days from 0 to 32, so
  // impossible dates are mixed with real ones, and the added days range from -100 to 3899.
  std::mt19937 gen(7);
  for (int n = 0; n < 400; ++n) {
    char text[16];
    snprintf(text, sizeof text, "%04d-%02d-%02d", int(gen() % 10000), int(gen() % 14), int(gen() % 33));
    cases.emplace_back(text, int32_t(gen() % 4000) - 100);
  }
  const std::string today = "2026-03-10";
  Json input = Json::array();
  // All cases go to Python in one call, and the answers come back in the same order, which the
  // index below relies on.
  for (const auto& [text, days] : cases) input.push_back(Json::array({text, days, today}));
  const Json oracle = quotetest::runQuoteOracle("dates", jsonText(input));
  ASSERT_EQ(oracle.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& [text, days] = cases[i];
    const Json& want = oracle[i];
    const auto d = tryParseDate(text);
    // A date that does not parse is shown as empty, to match what the oracle gives for it.
    EXPECT_EQ(d ? isoDateText(*d) : "", want["date"].get<std::string>()) << text;
    EXPECT_EQ(addDays(text, days), want["added"].get<std::string>()) << text << " + " << days;
    EXPECT_EQ(displayDate(text), want["shown"].get<std::string>()) << text;
  }
  EXPECT_EQ(displayDate("2026-03-05"), "5 March 2026");
}

TEST(QuoteDates, ValidUntilAndDueDate) {
  Quote q = newQuote(defaultShopRates(), "Q-0001", "2026-01-30");
  // 30 days from 30 January: two reach 1 February, and 28 more reach 1 March. Zero valid days
  // means no end date, not the same day.
  EXPECT_EQ(validUntil(q), "2026-03-01");
  q.rates.validDays = 0;
  EXPECT_EQ(validUntil(q), "");
  // Set back to 30 so that the next empty result comes from the missing date alone.
  q.rates.validDays = 30;
  q.date = "";
  EXPECT_EQ(validUntil(q), "");

  makeInvoice(q, "INV-0001", "2026-02-10");
  EXPECT_EQ(invoiceDueDate(q), "2026-03-12");
  q.rates.paymentDays = 0;
  EXPECT_EQ(invoiceDueDate(q), "");
}

TEST(QuoteDates, TodayFollowsTheClock) {
  // The list needs a single type, hence the casts. Python's localtime and todayText must both work
  // in the machine's own time zone for the days to agree.
  for (int64_t t : {kMarch10Noon, int64_t(0), int64_t(951782400) /* 2000-02-29 */, int64_t(4102444799)}) {
    FixedQuoteClock clock(t);
    std::string want;
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                    "import sys, time; print(time.strftime('%Y-%m-%d', time.localtime(int(sys.argv[1]))), "
                                    "end='')",
                                    std::to_string(t)},
                                   &want, nullptr),
              0);
    EXPECT_EQ(todayText(), want) << t;
  }
}

TEST(QuoteDates, PaymentStates) {
  Quote q = newQuote(defaultShopRates(), "Q-0003", "2026-02-01");
  makeInvoice(q, "INV-0001", "2026-02-08");  // due 2026-03-10
  QuoteTotals t;
  t.total = 588.39;
  const std::string today = "2026-03-10";
  // The balance is the total less the payments, each first rounded to cents: 0.004 twice stays 0,
  // while a single 0.005 counts as 0.01 and leaves -0.01. Paid needs a positive sum received as
  // well as nothing left owing, so a zero total without payments stays open, and so does 10 with
  // -10.
  const struct {
    std::vector<double> payments;
    double total;
    std::string today;
    double balance;
    PayState state;
  } cases[] = {
      {{300, 288.39}, 588.39, today, 0, PayState::paid},
      {{300, 288.38}, 588.39, today, 0.01, PayState::open},  // due today: not yet late
      {{300, 288.38}, 588.39, "2026-03-11", 0.01, PayState::overdue},
      {{}, 588.39, "2026-03-09", 588.39, PayState::open},
      {{300, 300}, 588.39, today, -11.61, PayState::paid},
      {{}, 0, "2027-01-01", 0, PayState::open},
      {{10, -10}, 0, "2027-01-01", 0, PayState::open},
      {{0.004, 0.004}, 0, today, 0, PayState::open},  // each payment rounds to nothing
      {{0.005}, 0, today, -0.01, PayState::paid},
  };
  for (const auto& c : cases) {
    q.invoice.payments.clear();
    for (double a : c.payments) q.invoice.payments.push_back({"2026-03-01", a, ""});
    t.total = c.total;
    const PaymentState s = paymentState(q, t, c.today);
    EXPECT_EQ(s.total, c.total);
    // Compared exactly, so the balance itself has to be rounded; 588.39 - 588.38 in plain doubles
    // is not quite 0.01.
    EXPECT_EQ(s.balance, c.balance) << c.payments.size() << " " << c.today;
    EXPECT_EQ(s.state, c.state) << c.payments.size() << " " << c.today;
    EXPECT_EQ(s.dueDate, "2026-03-10");
  }

  // Without a due date the invoice date decides; a date that is no date never makes it late.
  q.invoice.payments.clear();
  q.rates.paymentDays = 0;
  t.total = 10;
  EXPECT_EQ(paymentState(q, t, "2026-02-09").state, PayState::overdue);
  EXPECT_EQ(paymentState(q, t, "2026-02-08").state, PayState::open);
  q.invoice.date = "soon";
  EXPECT_EQ(paymentState(q, t, "2099-01-01").state, PayState::open);
  EXPECT_EQ(paymentState(q, t, "2099-01-01").dueDate, "");
}

TEST(QuoteDates, PayBalanceAndMakeInvoice) {
  FixedQuoteClock clock(kMarch10Noon);
  Quote q = quotetest::workedExample();
  q.status = QuoteStatus::sent;
  const QuoteTotals t = computeQuote(q);
  EXPECT_FALSE(payBalance(q, t, "2026-03-10", "cash"));  // no invoice yet

  // Left over from before although there is no invoice yet; makeInvoice must start from a blank
  // one and drop it.
  q.invoice.notes = "old";
  makeInvoice(q, "INV-0002", "2026-03-01");
  EXPECT_TRUE(q.hasInvoice);
  EXPECT_EQ(q.status, QuoteStatus::accepted);
  EXPECT_EQ(q.invoice, (Invoice{"INV-0002", "2026-03-01", "", "", {}, false}));
  q.invoice.payments.push_back({"2026-03-02", 300, "deposit"});
  // Adds one payment for what is still owed: 588.39 - 300 = 288.39.
  ASSERT_TRUE(payBalance(q, t, "2026-03-10", "rest"));
  ASSERT_EQ(q.invoice.payments.size(), 2u);
  EXPECT_EQ(q.invoice.payments[1], (Payment{"2026-03-10", 288.39, "rest"}));
  EXPECT_EQ(paymentState(q, t, todayText()).state, PayState::paid);
  // With nothing owed it refuses and adds no zero payment.
  EXPECT_FALSE(payBalance(q, t, "2026-03-11", "again"));
  EXPECT_EQ(q.invoice.payments.size(), 2u);

  // Made again: a fresh invoice; a declined quote stays declined, an accepted one accepted.
  q.status = QuoteStatus::declined;
  makeInvoice(q, "INV-0003", "2026-03-09");
  EXPECT_EQ(q.status, QuoteStatus::declined);
  EXPECT_TRUE(q.invoice.payments.empty());
  q.status = QuoteStatus::draft;
  makeInvoice(q, "INV-0004", "");
  EXPECT_EQ(q.status, QuoteStatus::accepted);
}

TEST(QuoteDates, ListLabels) {
  FixedQuoteClock clock(kMarch10Noon);
  Quote q = quotetest::workedExample();
  q.number = "Q-0003";
  // The company is trimmed and goes before the name; one made of spaces alone counts as missing,
  // so the name steps in.
  q.customer.company = " Acme Ltd ";
  q.customer.name = "Ann";
  q.status = QuoteStatus::sent;
  EXPECT_EQ(quoteListLabel(q), "Q-0003  \u00b7  Acme Ltd  (sent)");
  q.customer.company = "  ";
  q.status = QuoteStatus::declined;
  EXPECT_EQ(quoteListLabel(q), "Q-0003  \u00b7  Ann  (declined)");
  // Once there is an invoice, its state replaces the quote's status, here even "declined".
  makeInvoice(q, "INV-0001", "2026-03-01");
  EXPECT_EQ(quoteListLabel(q), "Q-0003  \u00b7  Ann  (invoiced)");
  ASSERT_TRUE(payBalance(q, computeQuote(q), "2026-03-10", ""));
  EXPECT_EQ(quoteListLabel(q), "Q-0003  \u00b7  Ann  (paid)");

  Quote blank;
  // Without number or customer only the word remains, and a draft shows no status.
  EXPECT_EQ(quoteListLabel(blank), "Quote");
  blank.status = QuoteStatus::accepted;
  EXPECT_EQ(quoteListLabel(blank), "Quote  (accepted)");
}

}  // namespace
}  // namespace mirsel
