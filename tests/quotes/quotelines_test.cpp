/*
 * Checks how a priced quote turns into the lines a customer reads, and the small texts that go
 * with them. The line tests change a worked example, run computeQuote and hand the quote and its
 * totals together to quoteLines, so the totals must be computed again after a change that moves a
 * price. The amounts of the lines have to add up to the subtotal to the cent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/quotes/quote_oracle.h"
#include "quotes/quotelines.h"

namespace mirsel {
namespace {

using quotetest::workedExample;

// Keeps only the texts, so that one comparison covers the wording, the order and the number of
// lines.
std::vector<std::string> lineTexts(const std::vector<QuoteLine>& lines) {
  std::vector<std::string> out;
  for (const QuoteLine& l : lines) out.push_back(l.text);
  return out;
}

TEST(QuoteLines, WorkedExampleAsOnePriceAndSplit) {
  Quote q = workedExample();
  QuoteTotals t = computeQuote(q);
  std::vector<QuoteLine> lines = quoteLines(q, t);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (QuoteLine{"Parts as drawn", 10, 33.22, 332.2}));
  EXPECT_EQ(lines[1], (QuoteLine{"Setup and design", 1, 188.5, 188.5}));
  EXPECT_EQ(roundCents(lines[0].amount + lines[1].amount), t.subtotal);

  // The earlier totals still serve, since only the wording and the split change. The shares must
  // add up to the rounded unit price: 17.94 + 6.73 + 8.55 = 33.22. The new title does not show
  // while the price is split.
  q.title = "  Sign boards ";
  q.detail = PriceShownAs::breakdown;
  lines = quoteLines(q, t);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (QuoteLine{"Material", 10, 17.94, 179.4}));
  EXPECT_EQ(lines[1], (QuoteLine{"Machining", 10, 6.73, 67.3}));
  EXPECT_EQ(lines[2], (QuoteLine{"Labour and finishing", 10, 8.55, 85.5}));
  EXPECT_EQ(lines[3].amount, 188.5);

  // Spreading the setup moves prices, so the totals are computed again. The setup's 188.50 over 10
  // parts is 18.85 each, and it lands in the labour line: 8.55 + 18.85 = 27.40.
  q.setupApart = false;
  t = computeQuote(q);
  lines = quoteLines(q, t);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].unitPrice, 17.94);
  EXPECT_EQ(lines[1].unitPrice, 6.73);
  EXPECT_EQ(lines[2].unitPrice, 27.4);
  EXPECT_EQ(roundCents(lines[0].unitPrice + lines[1].unitPrice + lines[2].unitPrice), 52.07);

  // Nothing to split: the single line with the trimmed title.
  t.unitPrice = 0;
  EXPECT_EQ(lineTexts(quoteLines(q, t)), (std::vector<std::string>{"Sign boards"}));
}

TEST(QuoteLines, ItemsMinimumAndMissingMaterial) {
  Quote q = workedExample();
  q.detail = PriceShownAs::breakdown;
  q.job.sheets[0].autoCost = 0;
  q.rates.minimumCharge = 2000;
  // An item with neither text nor price gives no line; one with a price but no text is called
  // "Other". A named item stays even when free or negative. The last flag multiplies by the parts:
  // 2 hinges for each of 10 parts make 20, at 3.50 that is 70.
  q.items = {{"  ", 3, 0, true}, {"", 1, 4.5, false}, {"Free", 2, 0, false}, {"Refund", 1, -12.5, false},
             {" Hinges ", 2, 3.5, true}};
  const QuoteTotals t = computeQuote(q);
  const std::vector<QuoteLine> lines = quoteLines(q, t);
  EXPECT_EQ(lineTexts(lines), (std::vector<std::string>{"Machining", "Labour and finishing", "Setup and design", "Other",
                                                        "Free", "Refund", "Hinges", "Minimum order charge"}));
  EXPECT_EQ(roundCents(lines[0].unitPrice + lines[1].unitPrice), t.unitPrice);
  EXPECT_EQ(lines[5].amount, -12.5);
  EXPECT_EQ(lines[6], (QuoteLine{"Hinges", 20, 3.5, 70}));
  EXPECT_EQ(lines[7].amount, t.minimumTopUp);
  double sum = 0;
  for (const QuoteLine& l : lines) sum += l.amount;
  EXPECT_EQ(roundCents(sum), t.subtotal);
}

TEST(QuoteLines, SmallTexts) {
  Quote q;
  const struct {
    double setup, design;
    const char* label;
  } labels[] = {{1, 2, "Setup and design"}, {1, 0, "Setup"}, {0, 2, "Design and programming"}, {0, 0, "Setup"}};
  for (const auto& c : labels) {
    q.setupHours = c.setup;
    q.designHours = c.design;
    EXPECT_EQ(oneOffLabel(q), c.label) << c.setup << " " << c.design;
  }

  // Below an hour the text is in whole minutes, so 0.999 h (59.94 min) reads "60 min". A value
  // within a hair of 1 already counts as an hour.
  const struct {
    double hours;
    const char* text;
  } hours[] = {{0.5, "30 min"}, {0.999, "60 min"}, {1, "1.00 h"}, {1.25, "1.25 h"}, {0, "0 min"},
               {0.0125, "1 min"},  // 0.75 min
               {0.00833, "0 min"}, {0.9999999995, "1.00 h"}, {12.345, "12.35 h"}, {0.1425, "9 min"}};
  for (const auto& c : hours) EXPECT_EQ(hoursText(c.hours), c.text) << c.hours;

  // Semicolons and line breaks both separate; pieces are trimmed and blank ones dropped.
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } lists[] = {{"1 Mill Lane; ;Town;", {"1 Mill Lane", "Town"}},
               {"", {}},
               {";;", {}},
               {" one ", {"one"}},
               {"a;b\t;\nc", {"a", "b", "c"}}};
  for (const auto& c : lists) EXPECT_EQ(splitList(c.text), c.lines) << c.text;

  q.title = " \t";
  EXPECT_EQ(quoteTitle(q), "Parts as drawn");
}

}  // namespace
}  // namespace mirsel
