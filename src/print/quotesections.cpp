// The quote's own record in the Quote window's form: "Details", "Customer" and, once it is an
// invoice, "Invoice" with its payments and the state of the account.
#include "print/quotesections.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "print/printstate.h"
#include "print/quotesections_internal.h"
#include "quotes/quotedates.h"
#include "quotes/quotemath.h"
#include "state/appcontext.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"

namespace mirsel {

namespace {

constexpr const char* kQuoteDateHint = "2026-11-14";
constexpr double kPaymentDateWidth = 104;
constexpr double kMostPayment = 1e9;

// Stores what was typed when it is a date, without the white space round it; anything else leaves
// the date as it was. True when the stored date changed.
bool storeTypedDate(std::string& date, const std::string& typed) {
  if (!tryParseDate(typed)) return false;
  std::string trimmed(trimSpace(typed));
  if (trimmed == date) return false;
  date = std::move(trimmed);
  return true;
}

// A text row over a copy of the date: the field's editing buffer holds the characters while they
// are typed, and the quote sees them only once they make a date.
bool quoteDateRow(const std::string& label, std::string& date, const QuoteForm& form) {
  std::string typed = date;
  if (!quoteTextRow(label, typed, kQuoteDateHint, form)) return false;
  return storeTypedDate(date, typed);
}

// A quote whose job snapshot no longer follows the project says why and offers a fresh one.
bool snapshotNotice(AppContext& app, UiContext& ui, Quote& quote) {
  const char* why = nullptr;
  if (quote.status != QuoteStatus::draft) why = "Its times, tools and material are kept as they were when it left Draft.";
  else if (quote.hasInvoice) why = "Its times, tools and material are kept as they were when it was invoiced.";
  if (!why) return false;
  quoteFormParagraph(ui, why, TextTone::muted);
  if (!button(ui, "Update from the Project", ButtonKind::normal, Icon::reset)) return false;
  return refreshFromProject(app, quote, true);
}

bool detailsSection(AppContext& app, const QuoteForm& form, Quote& quote) {
  UiContext& ui = *form.ui;
  bool changed = quoteTextRow("Number", quote.number, "", form);
  changed |= quoteDateRow("Date", quote.date, form);
  changed |= quoteIntRow("Valid for", quote.rates.validDays, 0, "days", form);
  int32_t status = std::clamp(static_cast<int32_t>(quote.status), 0, 3);
  const std::vector<std::string> statuses = {quoteStatusText(QuoteStatus::draft), quoteStatusText(QuoteStatus::sent),
                                             quoteStatusText(QuoteStatus::accepted), quoteStatusText(QuoteStatus::declined)};
  if (comboRow(ui, "Status", status, statuses, form.labelWidth)) {
    quote.status = static_cast<QuoteStatus>(status);
    changed = true;
  }
  changed |= snapshotNotice(app, ui, quote);
  changed |= quoteTextRow("Title", quote.title, "what is being made", form);
  changed |= quoteTextRow("Lead time", quote.leadTime, "2 weeks from the order", form);
  changed |= quoteTextRow("Notes", quote.notes, "for the customer (use ; for a new line)", form);
  smallSpace(ui);
  return changed;
}

bool customerSection(const QuoteForm& form, Customer& customer) {
  bool changed = quoteTextRow("Name", customer.name, "", form);
  changed |= quoteTextRow("Company", customer.company, "", form);
  changed |= quoteTextRow("Address", customer.address, "Street, town (use ; for a new line)", form);
  changed |= quoteTextRow("Email", customer.email, "", form);
  changed |= quoteTextRow("Phone", customer.phone, "", form);
  smallSpace(*form.ui);
  return changed;
}

// One payment, scoped by the caller: its date, amount and remove button, then what it was for.
// True when it changed; remove is set when its button was clicked.
bool paymentRow(UiContext& ui, Payment& payment, const std::string& moneyUnit, bool& remove) {
  const double s = ui.scale, h = rowHeight(ui);
  bool changed = false;
  beginRow(ui, h, {kPaymentDateWidth * s, -1, h});
  const Rect dateRect = nextRect(ui, h, 0);
  std::string typed = payment.date;
  const TextInputResult typedResult =
      textInput(ui, widgetId(ui, "paid on"), typed, dateRect, kQuoteDateHint, false, false, "", false);
  noteWidget(ui, "paid on", dateRect);
  if (typedResult == TextInputResult::committed || typedResult == TextInputResult::submitted) changed |= storeTypedDate(payment.date, typed);
  const Rect amountRect = nextRect(ui, h, 0);
  changed |= numberFieldAt(ui, widgetId(ui, "amount"), payment.amount, amountRect, -kMostPayment, kMostPayment, 1, 2,
                           moneyUnit, false, false);
  noteWidget(ui, "amount", amountRect);
  remove = quoteRemoveButton(ui, "Remove this payment");
  endRow(ui);
  const Rect noteRect = nextRect(ui, h, 0);
  const std::string before = payment.note;
  textInput(ui, widgetId(ui, "for"), payment.note, noteRect, "deposit, e-transfer, a cheque's number...", false, false,
            "", false);
  noteWidget(ui, "for", noteRect);
  return changed || payment.note != before;
}

bool paymentRows(UiContext& ui, Invoice& invoice, const std::string& moneyUnit) {
  label(ui, "Payments");
  return quoteListRows(ui, "pay", invoice.payments,
                       [&](Payment& payment, bool& remove) { return paymentRow(ui, payment, moneyUnit, remove); });
}

// "$300.00 due on receipt  ($200.00 paid)", "Overdue: ...", "Paid in full, with $10.00 in credit".
std::string accountLine(const Quote& quote, const PaymentState& state) {
  const ShopRates& r = quote.rates;
  std::string line;
  switch (state.state) {
    case PayState::overdue:
      line = "Overdue: " + moneyText(r, state.balance) + " was due " +
             displayDate(state.dueDate.empty() ? quote.invoice.date : state.dueDate);
      break;
    case PayState::paid:
      line = "Paid in full";
      if (state.balance < -0.004) line += ", with " + moneyText(r, -state.balance) + " in credit";
      break;
    case PayState::open:
    default:
      line = moneyText(r, state.balance) + " due " +
             (state.dueDate.empty() ? std::string("on receipt") : "by " + displayDate(state.dueDate));
      break;
  }
  if (state.paid != 0 && state.state != PayState::paid) line += "  (" + moneyText(r, state.paid) + " paid)";
  return line;
}

// The two payment buttons, then the state of the account with what they added.
bool accountRows(UiContext& ui, Quote& quote) {
  const QuoteTotals totals = computeQuote(quote);
  const std::string today = todayText();
  const PaymentState before = paymentState(quote, totals, today);
  bool changed = false;
  beginRow(ui, rowHeight(ui), {-1, -1});
  if (button(ui, "Add Payment", ButtonKind::normal, Icon::plus)) {
    quote.invoice.payments.push_back({today, 0, ""});
    changed = true;
  }
  if (button(ui, "Paid in Full", ButtonKind::normal, Icon::none, 0, before.balance < 0.005))
    changed |= payBalance(quote, totals, today, "");
  endRow(ui);
  const PaymentState now = paymentState(quote, totals, today);
  quoteFormParagraph(ui, accountLine(quote, now), now.state == PayState::overdue ? TextTone::normal : TextTone::muted);
  return changed;
}

// Two clicks: the first arms the button, the second takes the quote back to a plain quote.
bool deleteInvoiceButton(AppContext& app, UiContext& ui, Quote& quote) {
  QuoteWindowState& window = printOf(app).quoteWindow;
  const bool clicked =
      button(ui, window.confirmInvoiceDelete ? "Really Delete Invoice?" : "Delete Invoice", ButtonKind::danger);
  noteWidget(ui, "Delete Invoice", ui.lastRect);
  if (!clicked) return false;
  if (!window.confirmInvoiceDelete) {
    window.confirmInvoiceDelete = true;
    return false;
  }
  quote.hasInvoice = false;
  quote.invoice = Invoice{};
  window.showInvoice = false;
  window.confirmInvoiceDelete = false;
  return true;
}

bool invoiceSection(AppContext& app, const QuoteForm& form, Quote& quote) {
  UiContext& ui = *form.ui;
  Invoice& invoice = quote.invoice;
  bool changed = quoteTextRow("Invoice number", invoice.number, "", form);
  changed |= quoteDateRow("Invoice date", invoice.date, form);
  changed |= quoteIntRow("Payment due in", quote.rates.paymentDays, 0, "days", form);
  changed |= quoteTextRow("Purchase order", invoice.purchaseOrder, "your customer's order number", form);
  changed |= quoteTextRow("How to pay", quote.rates.payInfo, "e-transfer, cheque... (use ; for a new line)", form);
  changed |= quoteTextRow("Invoice notes", invoice.notes, "for the customer (use ; for a new line)", form);
  changed |= paymentRows(ui, invoice, app.settings.quoting.rates.currency);
  changed |= accountRows(ui, quote);
  changed |= checkbox(ui, "Pictures on the invoice", invoice.showPictures);
  changed |= deleteInvoiceButton(app, ui, quote);
  smallSpace(ui);
  return changed;
}

}  // namespace

void quoteFormParagraph(UiContext& ui, const std::string& text, TextTone tone) {
  paragraph(ui, text, tone);
  noteWidget(ui, text, ui.lastRect);
}

bool quoteRemoveButton(UiContext& ui, const std::string& tooltipText) {
  return iconButton(ui, Icon::deleteItem, tooltipText, rowHeight(ui), false, false, ButtonKind::flat);
}

bool drawQuoteRecordSections(AppContext& app, const QuoteForm& form, Quote& quote) {
  bool changed = false;
  if (quoteSection(app, form, "Details")) changed |= detailsSection(app, form, quote);
  if (quoteSection(app, form, "Customer")) changed |= customerSection(form, quote.customer);
  if (quote.hasInvoice && quoteSection(app, form, "Invoice")) changed |= invoiceSection(app, form, quote);
  return changed;
}

}  // namespace mirsel
