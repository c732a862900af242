// One quote of the project: the parts priced for a customer, the extras, discounts and terms, a
// snapshot of the job's sheets and tools from which the price is worked out, and, once invoiced, the
// invoice with the payments received. Quotes are saved in the project file, one JSON object each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "quotes/shoprates.h"

namespace mirsel {

enum class QuoteStatus : int32_t { draft = 0, sent = 1, accepted = 2, declined = 3 };

// How the parts' price is printed: one line, or split into material, machining and labour.
enum class PriceShownAs : int32_t { onePrice = 0, breakdown = 1 };

struct Customer {
  std::string name;
  std::string company;
  std::string address;  // ";" separates lines
  std::string email;
  std::string phone;

  bool operator==(const Customer&) const = default;
};

// A discount from a number of parts on.
struct QuantityBreak {
  int32_t quantity = 0;
  double percent = 0;

  bool operator==(const QuantityBreak&) const = default;
};

// Hardware, a finish, delivery: charged per unit, once per part or once for the order.
struct QuoteItem {
  std::string text;
  double quantity = 1;
  double price = 0;
  bool perPart = false;

  bool operator==(const QuoteItem&) const = default;
};

struct QuoteSheet {
  int32_t index = 0;  // the sheet's index in the project: it identifies the sheet across updates
  std::string name;
  std::string material;
  double width = 0;
  double height = 0;
  double thickness = 0;
  double seconds[2] = {0, 0};  // machining seconds of the top side and of the bottom side
  int32_t setups = 0;          // in one run
  int32_t toolChanges = 0;     // in one run
  double autoCost = 0;         // worked out from the project
  bool costSet = false;        // a cost was entered by hand ...
  double cost = 0;             // ... and replaces autoCost

  bool operator==(const QuoteSheet&) const = default;
};

struct QuoteTool {
  std::string name;
  int32_t number = 0;
  double seconds = 0;  // cutting seconds in one run
  double price = 0;    // 0: none of its own
  double life = 0;     // cutting hours; 0: none of its own
  bool laser = false;

  bool operator==(const QuoteTool&) const = default;
};

struct QuoteJob {
  std::vector<QuoteSheet> sheets;
  std::vector<QuoteTool> tools;

  bool operator==(const QuoteJob&) const = default;
};

struct Payment {
  std::string date;
  double amount = 0;  // negative for money paid back
  std::string note;

  bool operator==(const Payment&) const = default;
};

struct Invoice {
  std::string number;
  std::string date;
  std::string purchaseOrder;  // the customer's order number
  std::string notes;          // ";" separates lines
  std::vector<Payment> payments;
  bool showPictures = false;

  bool operator==(const Invoice&) const = default;
};

// A plain value: a copy shares nothing with the quote it was copied from.
struct Quote {
  std::string number;
  std::string date;  // yyyy-MM-dd when the program made it; the user may write anything
  QuoteStatus status = QuoteStatus::draft;
  std::string title;  // blank prints as "Parts as drawn"
  Customer customer;
  int32_t quantity = 1;
  int32_t perRun = 1;  // parts made in one run of the job
  std::vector<QuantityBreak> breaks;
  double setupHours = 0;
  double designHours = 0;
  double finishMinutes = 0;  // per part
  std::vector<QuoteItem> items;
  double discountPercent = 0;
  double discountAmount = 0;
  std::string discountLabel;
  std::string leadTime;
  std::string notes;  // ";" separates lines
  ShopRates rates;
  QuoteJob job;
  bool setupApart = true;  // setup and design on a line of their own
  PriceShownAs detail = PriceShownAs::onePrice;
  bool showDrawings = true;
  bool showRenders = true;
  bool showToolpaths = false;
  bool showBreakdown = false;
  bool showSignature = true;
  bool hasInvoice = false;  // `invoice` holds the invoice
  Invoice invoice;

  bool operator==(const Quote&) const = default;
};

Quote newQuote(const ShopRates& rates, std::string number, std::string date);

// Reading never fails on content: values of another kind, fractions where integers belong and
// integers past 32 bits keep their defaults.
Json quoteToJson(const Quote& quote);
Quote quoteFromJson(const Json& node);
Json quoteJobToJson(const QuoteJob& job);
QuoteJob quoteJobFromJson(const Json& node);

// Takes a new snapshot of the job; costs entered by hand for a sheet of the same index survive it.
void setQuoteJob(Quote& quote, QuoteJob job);

// The prefix and the counter (at least 1) padded to four digits: Q-0007.
std::string numberText(std::string_view prefix, int32_t counter);

// "Draft", "Sent", "Accepted", "Declined"; empty for another value.
std::string quoteStatusText(QuoteStatus status);
// "One price for the parts", "Material, machining and labour"; empty for another value.
std::string priceShownAsText(PriceShownAs detail);
// The value a text names; a text that names none gives PriceShownAs::onePrice.
PriceShownAs parsePriceShownAs(std::string_view text);

}  // namespace mirsel
