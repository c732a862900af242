/*
 * Turns quotes and their job snapshots into JSON and back, and does the small operations on a
 * quote: starting one, replacing its job, forming its number and its printed texts. Each record
 * type has one table pairing JSON keys with struct members, and that table serves both reading and
 * writing, so an entry added there takes effect in both directions. quoteTable nests the tables of
 * the customer, breaks, items, job and invoice, and the job and invoice nest their own. The public
 * functions just run the right table, so the saved format is decided almost entirely in these
 * tables.
 */
#include "quotes/quote.h"

#include <utility>

#include "quotes/quotes_internal.h"

namespace mirsel {

namespace {

// Indexed by the value of QuoteStatus, so the order must follow the enum. The texts are also what
// the project file stores: changing one makes quotes saved with the old text read back as drafts.
const char* const kQuoteStatusTexts[4] = {"Draft", "Sent", "Accepted", "Declined"};
// Indexed by PriceShownAs and stored in the file as well; parsePriceShownAs compares against entry
// 1 alone.
const char* const kPriceShownAsTexts[2] = {"One price for the parts", "Material, machining and labour"};

// Exact and case-sensitive; a text that names no status leaves a draft.
QuoteStatus parseQuoteStatus(std::string_view text) {
  for (int32_t i = 0; i < 4; ++i)
    if (text == kQuoteStatusTexts[i]) return QuoteStatus(i);
  return QuoteStatus::draft;
}

const JsonRecord<Customer>& customerTable() {
  using R = Customer;
  // Built on the first call and shared from then on; C++ guarantees that such a static is
  // initialised once even when threads race for it. The other tables work the same way, and one
  // that nests another builds the inner one first by calling its function.
  static const JsonRecord<R> table{kQuoteJsonRules,
                                   {jf::text("name", &R::name), jf::text("company", &R::company),
                                    jf::text("address", &R::address), jf::text("email", &R::email),
                                    jf::text("phone", &R::phone)}};
  return table;
}

const JsonRecord<QuantityBreak>& breakTable() {
  using R = QuantityBreak;
  static const JsonRecord<R> table{kQuoteJsonRules,
                                   {jf::integer("quantity", &R::quantity), jf::number("percent", &R::percent)}};
  return table;
}

const JsonRecord<QuoteItem>& itemTable() {
  using R = QuoteItem;
  static const JsonRecord<R> table{kQuoteJsonRules,
                                   {jf::text("text", &R::text), jf::number("quantity", &R::quantity),
                                    jf::number("price", &R::price), jf::flag("perPart", &R::perPart)}};
  return table;
}

const JsonRecord<QuoteSheet>& quoteSheetTable() {
  using R = QuoteSheet;
  static const JsonRecord<R> table{
      kQuoteJsonRules,
      {jf::integer("index", &R::index), jf::text("name", &R::name), jf::text("material", &R::material),
       jf::number("width", &R::width), jf::number("height", &R::height), jf::number("thickness", &R::thickness),
       // Top side first; further elements are ignored, a value that is no list gives 0 and 0.
       jf::custom<R>(
           "seconds",
           [](const Json* v, const Json&, R& s) {
             // Returning early leaves the defaults of 0 and 0. A shorter list fills what it has:
             // [120] gives 120 seconds for the top side and 0 for the bottom.
             if (!v || !v->is_array()) return;
             for (size_t i = 0; i < 2 && i < v->size(); ++i) s.seconds[i] = jsonAsNumber((*v)[i]);
           },
           [](const R& s) {
             Json a = Json::array();
             for (double d : s.seconds) a.push_back(jsonNumberValue(d, kQuoteJsonRules));
             return a;
           }),
       jf::integer("setups", &R::setups), jf::integer("toolChanges", &R::toolChanges),
       jf::number("autoCost", &R::autoCost),
       // The key itself says a cost was entered by hand, whatever its value.
       jf::writtenIf(jf::custom<R>(
                         "cost",
                         [](const Json* v, const Json&, R& s) {
                           // A stored cost of 0 therefore still counts as entered by hand and
                           // differs from having no key, where autoCost applies. The writer leaves
                           // the key out when costSet is false, so the distinction survives saving
                           // and loading.
                           s.costSet = v != nullptr;
                           s.cost = v ? jsonAsNumber(*v) : 0;
                         },
                         [](const R& s) { return jsonNumberValue(s.cost, kQuoteJsonRules); }),
                     [](const R& s) { return s.costSet; })}};
  return table;
}

const JsonRecord<QuoteTool>& quoteToolTable() {
  using R = QuoteTool;
  // Price, life and laser are written only when they differ from the struct's defaults of 0 and
  // false. If one of those defaults changes, its condition here must change with it, or the
  // omitted value would read back differently.
  static const JsonRecord<R> table{
      kQuoteJsonRules,
      {jf::text("name", &R::name), jf::integer("number", &R::number), jf::number("seconds", &R::seconds),
       jf::writtenIf(jf::number("price", &R::price), [](const R& t) { return t.price != 0; }),
       jf::writtenIf(jf::number("life", &R::life), [](const R& t) { return t.life != 0; }),
       jf::writtenIf(jf::flag("laser", &R::laser), [](const R& t) { return t.laser; })}};
  return table;
}

const JsonRecord<QuoteJob>& quoteJobTable() {
  using R = QuoteJob;
  static const JsonRecord<R> table{kQuoteJsonRules, {jf::records("sheets", &R::sheets, quoteSheetTable()),
                                                     jf::records("tools", &R::tools, quoteToolTable())}};
  return table;
}

const JsonRecord<Payment>& paymentTable() {
  using R = Payment;
  static const JsonRecord<R> table{
      kQuoteJsonRules,
      {jf::text("date", &R::date), jf::number("amount", &R::amount), jf::text("note", &R::note)}};
  return table;
}

const JsonRecord<Invoice>& invoiceTable() {
  using R = Invoice;
  static const JsonRecord<R> table{
      kQuoteJsonRules,
      {jf::text("number", &R::number), jf::text("date", &R::date), jf::text("purchaseOrder", &R::purchaseOrder),
       jf::text("notes", &R::notes), jf::records("payments", &R::payments, paymentTable()),
       jf::flag("showPictures", &R::showPictures)}};
  return table;
}

const JsonRecord<Quote>& quoteTable() {
  using R = Quote;
  // Both quantity and perRun carry a lower bound of 1, matching their defaults. The rates go
  // through their own pair of functions rather than a table here, and an absent key hands the
  // reader an empty Json.
  static const JsonRecord<R> table{
      kQuoteJsonRules,
      {jf::text("number", &R::number), jf::text("date", &R::date),
       jf::named("status", &R::status, quoteStatusText, parseQuoteStatus), jf::text("title", &R::title),
       jf::record("customer", &R::customer, customerTable()),
       jf::integer("quantity", &R::quantity, intRange(1)), jf::integer("perRun", &R::perRun, intRange(1)),
       jf::records("breaks", &R::breaks, breakTable()), jf::number("setupHours", &R::setupHours),
       jf::number("designHours", &R::designHours), jf::number("finishMinutes", &R::finishMinutes),
       jf::records("items", &R::items, itemTable()), jf::number("discountPercent", &R::discountPercent),
       jf::number("discountAmount", &R::discountAmount), jf::text("discountLabel", &R::discountLabel),
       jf::text("leadTime", &R::leadTime), jf::text("notes", &R::notes),
       jf::custom<R>(
           "rates", [](const Json* v, const Json&, R& q) { q.rates = shopRatesFromJson(v ? *v : Json()); },
           [](const R& q) { return shopRatesToJson(q.rates); }),
       jf::record("job", &R::job, quoteJobTable()), jf::flag("setupApart", &R::setupApart),
       jf::named("detail", &R::detail, priceShownAsText, parsePriceShownAs),
       jf::flag("showDrawings", &R::showDrawings), jf::flag("showRenders", &R::showRenders),
       jf::flag("showToolpaths", &R::showToolpaths), jf::flag("showBreakdown", &R::showBreakdown),
       jf::flag("showSignature", &R::showSignature),
       // Present only on a quote made into an invoice; a value that is no object is no invoice.
       jf::writtenIf(jf::custom<R>(
                         "invoice",
                         [](const Json* v, const Json&, R& q) {
                           // hasInvoice has no key of its own: the presence of an object under
                           // "invoice" stands for it. Returning here leaves it false, and the
                           // writer then omits the key.
                           if (!v || !v->is_object()) return;
                           q.hasInvoice = true;
                           q.invoice = recordFromJson(invoiceTable(), *v);
                         },
                         [](const R& q) { return jsonFromRecord(invoiceTable(), q.invoice); }),
                     [](const R& q) { return q.hasInvoice; })}};
  return table;
}

}  // namespace

// The quote takes its own copy of the rates, so later changes to the shop's rates don't alter it.
// Everything not set here keeps the struct's defaults, such as draft status and one part.
Quote newQuote(const ShopRates& rates, std::string number, std::string date) {
  Quote q;
  q.rates = rates;
  q.number = std::move(number);
  q.date = std::move(date);
  return q;
}

Json quoteToJson(const Quote& quote) {
  return jsonFromRecord(quoteTable(), quote);
}

Quote quoteFromJson(const Json& node) {
  return recordFromJson(quoteTable(), node, Quote{});
}

Json quoteJobToJson(const QuoteJob& job) {
  return jsonFromRecord(quoteJobTable(), job);
}

QuoteJob quoteJobFromJson(const Json& node) {
  return recordFromJson(quoteJobTable(), node);
}

// Sheets are matched by index alone, so a renamed sheet keeps its manual cost while autoCost comes
// from the new snapshot. The manual cost of a sheet that is no longer in the job is lost.
void setQuoteJob(Quote& quote, QuoteJob job) {
  for (QuoteSheet& fresh : job.sheets)
    for (const QuoteSheet& old : quote.job.sheets)
      if (old.index == fresh.index && old.costSet) {
        fresh.costSet = true;
        fresh.cost = old.cost;
      }
  // Must come after the loops, which still read the old sheets from quote.job.
  quote.job = std::move(job);
}

// Counters below 1 count as 1, and longer numbers are never cut: 12345 with the prefix "Q-" gives
// Q-12345.
std::string numberText(std::string_view prefix, int32_t counter) {
  std::string digits = std::to_string(counter < 1 ? 1 : counter);
  std::string out(prefix);
  // The size test is needed because the subtraction is unsigned: five digits would wrap to a huge
  // count of zeros.
  if (digits.size() < 4) out.append(4 - digits.size(), '0');
  return out + digits;
}

std::string quoteStatusText(QuoteStatus status) {
  // The unsigned cast turns a negative value into a very large one, so the single comparison below
  // rejects values on both sides of the range.
  const auto i = static_cast<size_t>(status);
  return i < 4 ? kQuoteStatusTexts[i] : "";
}

std::string priceShownAsText(PriceShownAs detail) {
  // Kept signed here, hence the test at both ends before the array is indexed.
  const auto n = static_cast<int32_t>(detail);
  return n >= 0 && n < 2 ? kPriceShownAsTexts[n] : "";
}

// Exact and case-sensitive; only the breakdown text needs comparing, since everything else falls
// back to one price.
PriceShownAs parsePriceShownAs(std::string_view text) {
  return text == kPriceShownAsTexts[1] ? PriceShownAs::breakdown : PriceShownAs::onePrice;
}

}  // namespace mirsel
