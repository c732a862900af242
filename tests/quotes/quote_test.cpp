/*
 * Checks that a quote survives the trip to JSON and back, and that reading is lenient: a value of
 * the wrong type, unknown or out of range falls back to its default while the rest is still read.
 * Written text is compared byte for byte and also handed to a Python oracle, which reports key
 * order and value types as another reader sees them. The remaining tests cover how a new job takes
 * over hand-entered costs from the old one, and the texts for numbers, statuses and price display.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "base/jsontree.h"
#include "support/quotes/quote_oracle.h"
#include "quotes/quote.h"

namespace mirsel {
namespace {

// A quote with something in every field, an invoice and two payments.
Quote fullQuote() {
  // The worked example must bring at least one sheet, because sheets[0] is changed in place below.
  Quote q = quotetest::workedExample();
  q.status = QuoteStatus::sent;
  q.title = "Sign boards";
  q.customer = {"Ann Lee", "Acme Ltd", "1 Mill Lane;Town", "ann@acme.test", "+1 555"};
  q.breaks = {{5, 5}, {20, 12.5}};
  q.items = {{"Hinges", 2, 3.5, true}, {"Delivery", 1, 25, false}};
  q.discountPercent = 2.5;
  q.discountAmount = 10;
  q.discountLabel = "Spring offer";
  q.leadTime = "two weeks";
  q.notes = "Oak;Oiled";
  q.rates.currency = "EUR";
  q.rates.tax2Name = "PST";
  q.rates.tax2Rate = 7;
  q.job.sheets[0].index = 2;
  q.job.sheets[0].name = "Front";
  q.job.sheets[0].material = "Oak";
  q.job.sheets[0].width = 600;
  q.job.sheets[0].height = 400.5;
  q.job.sheets[0].thickness = 18;
  q.job.sheets[0].seconds[1] = 42.25;
  // Copied only after the first sheet is filled in, so the two differ just in index and cost. This
  // is the sheet that must write a cost key.
  QuoteSheet bought = q.job.sheets[0];
  bought.index = 3;
  bought.costSet = true;
  bought.cost = 55.5;
  q.job.sheets.push_back(bought);
  // Price, life and the laser flag are all set, so each optional key of a tool gets written.
  QuoteTool laser;
  laser.name = "Diode";
  laser.number = 9;
  laser.seconds = 600;
  laser.price = 100;
  laser.life = 50;
  laser.laser = true;
  q.job.tools.push_back(laser);
  q.setupApart = false;
  q.detail = PriceShownAs::breakdown;
  q.showDrawings = false;
  q.showToolpaths = true;
  q.showBreakdown = true;
  q.showSignature = false;
  q.hasInvoice = true;
  // The second payment has no date or note and a negative amount; all of that has to come back
  // unchanged.
  q.invoice = {"INV-0004", "2026-03-09", "PO 77", "Thanks", {{"2026-03-10", 300, "deposit"}, {"", -20.5, ""}}, true};
  return q;
}

TEST(QuoteJson, EmptyObjectGivesANewQuote) {
  const Quote q = quoteFromJson(parseJson("{}"));
  // Equality alone would still hold if reading and newQuote changed together, so the defaults are
  // also spelled out below.
  EXPECT_EQ(q, newQuote(defaultShopRates(), "", ""));
  EXPECT_EQ(q.status, QuoteStatus::draft);
  EXPECT_EQ(q.quantity, 1);
  EXPECT_EQ(q.perRun, 1);
  EXPECT_TRUE(q.setupApart && q.showDrawings && q.showRenders && q.showSignature);
  EXPECT_FALSE(q.showToolpaths || q.showBreakdown || q.hasInvoice);
}

// Status and detail texts match only in their exact case: "sent" leaves a draft, "Declined" is
// understood, and the number 2 is not taken as a position in the list. Counts must be whole JSON
// integers, so 2.0 is ignored, and 0 or -3 gives 1.
TEST(QuoteJson, ReadingCases) {
  const struct {
    const char* json;
    std::function<bool(const Quote&)> holds;
  } cases[] = {
      {R"({"status": "sent"})", [](const Quote& q) { return q.status == QuoteStatus::draft; }},
      {R"({"status": "Declined"})", [](const Quote& q) { return q.status == QuoteStatus::declined; }},
      {R"({"status": 2})", [](const Quote& q) { return q.status == QuoteStatus::draft; }},
      {R"({"quantity": 0, "perRun": -3})", [](const Quote& q) { return q.quantity == 1 && q.perRun == 1; }},
      {R"({"quantity": 2.0})", [](const Quote& q) { return q.quantity == 1; }},
      {R"({"quantity": 12})", [](const Quote& q) { return q.quantity == 12; }},
      // Past 32 bits keeps the default; the rest of the quote is still read.
      {R"({"quantity": 2147483648, "perRun": 4, "title": "T"})",
       [](const Quote& q) { return q.quantity == 1 && q.perRun == 4 && q.title == "T"; }},
      {R"({"breaks": [{"quantity": 4294967296, "percent": 5}, 7]})",
       [](const Quote& q) {
         // A break's quantity that does not fit falls back to 0, not 1, and its percent is kept.
         // The entry 7 is no object but still becomes a default break, so the list keeps its
         // length.
         return q.breaks.size() == 2 && q.breaks[0].quantity == 0 && q.breaks[0].percent == 5 &&
                q.breaks[1] == QuantityBreak{};
       }},
      {R"({"items": [{"text": "a", "price": 2}, "x"]})",
       [](const Quote& q) {
         // An item without a quantity counts as one, and an entry that is no object becomes a
         // default item.
         return q.items.size() == 2 && q.items[0].quantity == 1 && q.items[0].price == 2 &&
                q.items[1] == QuoteItem{};
       }},
      {R"({"customer": {"name": "Ann", "company": 5}})",
       [](const Quote& q) { return q.customer.name == "Ann" && q.customer.company.empty(); }},
      {R"({"customer": "Ann"})", [](const Quote& q) { return q.customer == Customer{}; }},
      {R"({"detail": "Material, machining and labour"})", [](const Quote& q) { return q.detail == PriceShownAs::breakdown; }},
      {R"({"detail": "material, machining and labour"})", [](const Quote& q) { return q.detail == PriceShownAs::onePrice; }},
      {R"({"setupApart": 0, "showToolpaths": true})",
       [](const Quote& q) { return q.setupApart && q.showToolpaths; }},
      {R"({"job": {"sheets": [{"index": 2, "cost": null}, {"index": 3}]}})",
       [](const Quote& q) {
         // The presence of the cost key decides, not its value: null still marks the cost as
         // entered by hand, at 0, while a missing key leaves it unset.
         const auto& s = q.job.sheets;
         return s.size() == 2 && s[0].costSet && s[0].cost == 0 && !s[1].costSet;
       }},
      {R"({"job": {"sheets": [{"seconds": [90]}, {"seconds": 90}, {"seconds": [1, 2, 3]}]}})",
       [](const Quote& q) {
         // A sheet holds two times. [90] fills the first and leaves the second 0, a bare 90 is
         // ignored, and the third number of [1, 2, 3] has no place to go.
         const auto& s = q.job.sheets;
         return s[0].seconds[0] == 90 && s[0].seconds[1] == 0 && s[1].seconds[0] == 0 && s[2].seconds[1] == 2;
       }},
      {R"({"job": {"tools": [{"name": "V", "number": 3, "laser": true}, 1]}})",
       [](const Quote& q) {
         const auto& t = q.job.tools;
         return t.size() == 2 && t[0].name == "V" && t[0].number == 3 && t[0].laser && t[1] == QuoteTool{};
       }},
      {R"({"invoice": []})", [](const Quote& q) { return !q.hasInvoice && q.invoice == Invoice{}; }},
      {R"({"invoice": {}})", [](const Quote& q) { return q.hasInvoice && q.invoice == Invoice{}; }},
      {R"({"invoice": {"payments": [{"amount": 5}, 3], "showPictures": true}})",
       [](const Quote& q) {
         // Any object under "invoice" makes the quote invoiced, even the empty one above, whereas
         // an array does not.
         const auto& p = q.invoice.payments;
         return q.invoice.showPictures && p.size() == 2 && p[0].amount == 5 && p[1] == Payment{};
       }},
      {R"({"rates": {"validDays": 2147483648, "labourRate": 40}})",
       [](const Quote& q) { return q.rates.validDays == 30 && q.rates.labourRate == 40; }},
  };
  // The check yields a bare bool, so the JSON text is printed to show which case failed.
  for (const auto& c : cases) EXPECT_TRUE(c.holds(quoteFromJson(parseJson(c.json)))) << c.json;
}

TEST(QuoteJson, ToolsAndSheetsWriteOnlyWhatTheyHave) {
  QuoteJob job;
  // Price, life and laser are left out when zero or false. This tool writes none of them; the next
  // writes price and laser but not life.
  job.tools.push_back({"End mill", 1, 30, 0, 0, false});
  job.tools.push_back({"Laser", 2, 0.5, 10, 0, true});
  QuoteSheet s;
  s.index = 1;
  job.sheets.push_back(s);
  // The same sheet again, now with a hand-entered cost of 0. It must be written as "cost":0.0,
  // because leaving out a zero would turn it back into an automatic cost on reading.
  s.costSet = true;
  job.sheets.push_back(s);
  EXPECT_EQ(jsonText(quoteJobToJson(job)),
            R"({"sheets":[{"index":1,"name":"","material":"","width":0.0,"height":0.0,"thickness":0.0,)"
            R"("seconds":[0.0,0.0],"setups":0,"toolChanges":0,"autoCost":0.0},)"
            R"({"index":1,"name":"","material":"","width":0.0,"height":0.0,"thickness":0.0,)"
            R"("seconds":[0.0,0.0],"setups":0,"toolChanges":0,"autoCost":0.0,"cost":0.0}],)"
            R"("tools":[{"name":"End mill","number":1,"seconds":30.0},)"
            R"({"name":"Laser","number":2,"seconds":0.5,"price":10.0,"laser":true}]})");
  // Keys left out on writing come back as the defaults, so nothing is lost by omitting them.
  EXPECT_EQ(quoteJobFromJson(quoteJobToJson(job)), job);
  EXPECT_EQ(jsonText(quoteJobToJson({})), R"({"sheets":[],"tools":[]})");
}

// Written, read by Python's json with the key order kept, and read back equal; writing again gives
// the same bytes.
TEST(QuoteJson, RoundTripThroughPython) {
  Quote q = fullQuote();
  q.rates.minimumCharge = NAN;  // not equal after the trip, so checked apart below
  const std::string text = jsonPrettyText(quoteToJson(q));
  const Json seen = quotetest::runQuoteOracle("json", text);
  // The lookups by key below need an object, so anything else ends the test here.
  ASSERT_TRUE(seen.is_object());
  EXPECT_TRUE(seen["quoteKeysOk"].get<bool>());
  EXPECT_TRUE(seen["rateKeysOk"].get<bool>());
  // The order and number of keys are part of the format. Adding a key to the quote means changing
  // this count, and the invoice has to stay last.
  EXPECT_EQ(seen["keys"].back(), "invoice");
  EXPECT_EQ(seen["keys"].size(), 27u);
  EXPECT_EQ(jsonText(seen["customer"]), R"(["name","company","address","email","phone"])");
  // The percent is a whole 5 here but must still be written with a decimal point, or Python would
  // read an int.
  EXPECT_EQ(jsonText(seen["breaks"][0]), R"({"quantity":"int","percent":"float"})");
  EXPECT_EQ(jsonText(seen["items"][0]), R"({"text":"str","quantity":"float","price":"float","perPart":"bool"})");
  EXPECT_EQ(jsonText(seen["sheets"][1]),
            R"(["index","name","material","width","height","thickness","seconds","setups","toolChanges",)"
            R"("autoCost","cost"])");
  EXPECT_EQ(jsonText(seen["tools"][1]), R"(["name","number","seconds","price","life","laser"])");
  EXPECT_EQ(jsonText(seen["invoice"]), R"(["number","date","purchaseOrder","notes","payments","showPictures"])");
  EXPECT_EQ(jsonText(seen["payments"][1]), R"({"date":"str","amount":"float","note":"str"})");
  EXPECT_EQ(seen["kinds"]["quantity"], "int");
  EXPECT_EQ(seen["kinds"]["status"], "str");
  EXPECT_EQ(seen["kinds"]["setupApart"], "bool");
  EXPECT_EQ(seen["rateKinds"]["validDays"], "int");
  // JSON has no number for NaN, so it travels as a string.
  EXPECT_EQ(seen["rateKinds"]["minimumCharge"], "str");  // "nan"

  Quote back = quoteFromJson(parseJson(text));
  // That string does not read back as NaN but as 0. NaN is put back by hand so that the second
  // writing can match the first text exactly.
  EXPECT_EQ(back.rates.minimumCharge, 0);
  back.rates.minimumCharge = NAN;
  EXPECT_EQ(jsonPrettyText(quoteToJson(back)), text);
  // NaN is unequal even to itself, so both sides get a plain 0 before the quotes are compared
  // whole.
  q.rates.minimumCharge = 0;
  back.rates.minimumCharge = 0;
  EXPECT_EQ(back, q);
}

TEST(QuoteJson, NewJobKeepsHandEnteredCosts) {
  Quote q = newQuote(defaultShopRates(), "Q-0001", "2026-03-05");
  QuoteSheet old3;
  old3.index = 3;
  old3.costSet = true;
  old3.cost = 12;
  QuoteSheet later3 = old3;
  later3.cost = 14;
  QuoteSheet plain3;
  plain3.index = 3;
  // Three old sheets share index 3, with costs 12, none and 14. The unpriced one in the middle
  // must not wipe the 12, and the 14 after it wins.
  q.job.sheets = {old3, plain3, later3};
  q.job.tools = {{"old", 1, 5, 0, 0, false}};

  QuoteJob fresh;
  QuoteSheet new3;
  new3.index = 3;
  // The fresh automatic cost has to survive beside the carried-over one: the result holds 99 as
  // autoCost and 14 as cost.
  new3.autoCost = 99;
  QuoteSheet new4;
  // No old sheet has index 4, so this one keeps the cost it came with.
  new4.index = 4;
  new4.costSet = true;
  new4.cost = 7;
  fresh.sheets = {new3, new4};
  fresh.tools = {{"new", 2, 9, 0, 0, false}};
  // Sheets and tools are replaced outright; only hand-entered costs cross over, matched by sheet
  // index.
  setQuoteJob(q, fresh);
  ASSERT_EQ(q.job.sheets.size(), 2u);
  EXPECT_TRUE(q.job.sheets[0].costSet);
  EXPECT_EQ(q.job.sheets[0].cost, 14);  // the last hand-entered cost of that index
  EXPECT_EQ(q.job.sheets[0].autoCost, 99);
  EXPECT_EQ(q.job.sheets[1].cost, 7);
  EXPECT_EQ(q.job.tools, fresh.tools);

  // An old sheet without a hand-entered cost clears none that the new sheet has.
  QuoteJob again;
  QuoteSheet priced3;
  priced3.index = 3;
  priced3.costSet = true;
  priced3.cost = 1;
  again.sheets = {priced3};
  q.job.sheets = {plain3};
  setQuoteJob(q, again);
  EXPECT_TRUE(q.job.sheets[0].costSet);
  EXPECT_EQ(q.job.sheets[0].cost, 1);
}

TEST(QuoteJson, NumbersAndNames) {
  // Numbers are padded to four digits but never cut, so 12345 stays whole, and anything below 1
  // counts as 1. The smallest int is written as a subtraction because 2147483648 does not fit an
  // int before the minus is applied.
  EXPECT_EQ(numberText("Q-", 7), "Q-0007");
  EXPECT_EQ(numberText("Q-", 0), "Q-0001");
  EXPECT_EQ(numberText("Q-", -2147483647 - 1), "Q-0001");
  EXPECT_EQ(numberText("INV-", 12345), "INV-12345");
  EXPECT_EQ(numberText("", 2147483647), "2147483647");
  EXPECT_EQ(quoteStatusText(QuoteStatus::draft), "Draft");
  EXPECT_EQ(quoteStatusText(QuoteStatus::accepted), "Accepted");
  // Values outside the enum give an empty text.
  EXPECT_EQ(quoteStatusText(QuoteStatus(4)), "");
  EXPECT_EQ(quoteStatusText(QuoteStatus(-1)), "");
  EXPECT_EQ(priceShownAsText(PriceShownAs::breakdown), "Material, machining and labour");
  EXPECT_EQ(priceShownAsText(PriceShownAs(2)), "");
  EXPECT_EQ(parsePriceShownAs("One price for the parts"), PriceShownAs::onePrice);
}

}  // namespace
}  // namespace mirsel
