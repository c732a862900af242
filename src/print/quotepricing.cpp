// The sections of the Quote window's form that decide the price and the look of the pages:
// "Quantity" to "Pages". Each shows beside its inputs the figures they produce, so that the user
// sees why the price is what it is.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/errors.h"
#include "dialogs/preferences.h"
#include "dialogs/quoterates.h"
#include "print/printstate.h"
#include "print/quoteblocks.h"
#include "print/quotesections.h"
#include "print/quotesections_internal.h"
#include "quotes/quotemath.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "toolpaths/toolpath.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/numbers.h"

namespace mirsel {

namespace {

constexpr double kMostMoney = 1e9;
// Must stay within 32 bits, because quantityBreakRow casts a value clamped to it to int32_t.
constexpr double kMostBreakParts = 1000000;
// This width and the four below are for UI scale 1; the rows multiply them by ui.scale where they
// use them.
constexpr double kBreakLabelWidth = 40;
constexpr double kSheetButtonWidth = 74;
constexpr double kItemQuantityWidth = 74;
constexpr double kItemCheckWidth = 96;
constexpr double kPageComboLabel = 96;
constexpr int kQuoteRatesPage = 7;
// The preview's zoom steps in pixels per millimetre at UI scale 1: fit, 50 %, 75 %, 100 %, 150 %.
constexpr double kQuoteZoomSteps[] = {0, 1.89, 2.83, 3.78, 5.67};

// "3 runs of the job, 5% quantity discount".
std::string runsLine(const QuoteTotals& totals) {
  std::string line = totals.runs == 1 ? std::string("1 run of the job") : std::to_string(totals.runs) + " runs of the job";
  if (totals.breakPercent > 0) line += ", " + percentText(totals.breakPercent) + " quantity discount";
  return line;
}

// Twice the last break, or twice the quote's quantity without breaks, 5 % more off. A doubled
// quantity past 32 bits is refused before anything is added.
void addQuantityBreak(Quote& quote) {
  // With a last break of 50 parts at 10 %, the new one is 100 parts at 15 %. Without breaks, a
  // quote for 10 parts gets 20 parts at 5 %.
  const int32_t base = !quote.breaks.empty() ? quote.breaks.back().quantity : std::max(quote.quantity, 1);
  int32_t doubled = 0;
  // The check comes before the list is touched, so a refusal leaves the quote as it was. The
  // smallest base refused is 1,073,741,824, whose double is one more than an int32_t holds.
  if (__builtin_mul_overflow(base, 2, &doubled))
    throw OverflowError("A quantity discount cannot start past 2,147,483,647 parts");
  const double percent = quote.breaks.empty() ? 5 : quote.breaks.back().percent + 5;
  // A last break of zero or fewer parts cannot be raised by doubling, so the new one starts at 2
  // at least.
  quote.breaks.push_back({std::max(doubled, 2), percent});
}

// One break, scoped by the caller: from how many parts, how much off, and its remove button.
bool quantityBreakRow(UiContext& ui, QuantityBreak& brk, bool& remove) {
  const double s = ui.scale, h = rowHeight(ui);
  bool changed = false;
  beginRow(ui, h, {kBreakLabelWidth * s, -1, -1, h});
  label(ui, "From", 0, 0, TextTone::muted);
  const Rect fromRect = nextRect(ui, h, 0);
  // The field edits a double, so the quantity goes through a copy and is written back when the
  // field reports a change. It is rounded and clamped before the cast: 12.6 becomes 13, and the
  // cast cannot overflow.
  double from = brk.quantity;
  if (numberFieldAt(ui, widgetId(ui, "from"), from, fromRect, 1, kMostBreakParts, 1, 0, "parts", false, false)) {
    brk.quantity = static_cast<int32_t>(std::clamp(std::round(from), 1.0, kMostBreakParts));
    changed = true;
  }
  noteWidget(ui, "from", fromRect);
  const Rect offRect = nextRect(ui, h, 0);
  changed |= numberFieldAt(ui, widgetId(ui, "off"), brk.percent, offRect, 0, 100, 1, 2, "% off", false, false);
  noteWidget(ui, "off", offRect);
  // The click is only reported to the caller. The row does not touch the list itself, so brk stays
  // a valid reference until the function ends.
  remove = quoteRemoveButton(ui, "Remove this quantity discount");
  endRow(ui);
  return changed;
}

bool quantitySection(const QuoteForm& form, Quote& quote, const QuoteTotals& totals) {
  UiContext& ui = *form.ui;
  bool changed = quoteIntRow("Parts wanted", quote.quantity, 1, "", form);
  changed |= quoteIntRow("Parts in a run", quote.perRun, 1, "", form);
  // The totals were worked out by the caller, so this line still shows the runs from before an
  // edit made in the two rows above.
  label(ui, runsLine(totals), 0, 0, TextTone::muted);
  label(ui, "Quantity discounts");
  changed |= quoteListRows(ui, "brk", quote.breaks,
                           [&](QuantityBreak& brk, bool& remove) { return quantityBreakRow(ui, brk, remove); });
  if (button(ui, "Add Quantity Discount", ButtonKind::normal, Icon::plus)) {
    addQuantityBreak(quote);
    changed = true;
  }
  smallSpace(ui);
  return changed;
}

// The sheet's cost as typed or as worked out from its material's price, scoped by the caller.
bool sheetCostRow(const QuoteForm& form, QuoteSheet& sheet, const std::string& moneyUnit) {
  UiContext& ui = *form.ui;
  const double h = rowHeight(ui);
  bool changed = false;
  beginRow(ui, h, {form.labelWidth, -1, kSheetButtonWidth * ui.scale});
  label(ui, "Sheet cost");
  const Rect costRect = nextRect(ui, h, 0);
  // The field works on a copy, so showing the worked-out cost does not turn it into a typed one.
  // The sheet is marked as set by hand when the field reports a change, and from then on the typed
  // figure is kept with it.
  double cost = sheetCost(sheet);
  if (numberFieldAt(ui, widgetId(ui, "cost"), cost, costRect, 0, kMostMoney, 1, 2, moneyUnit, false, false)) {
    sheet.cost = cost;
    sheet.costSet = true;
    changed = true;
  }
  noteWidget(ui, "cost", costRect);
  if (button(ui, "By Price", ButtonKind::normal, Icon::none, 0, !sheet.costSet)) {
    // Clears the mark and leaves the typed figure in sheet.cost. The button is disabled while the
    // cost is not set by hand, as there is nothing to undo.
    sheet.costSet = false;
    changed = true;
  }
  endRow(ui);
  return changed;
}

bool materialSection(AppContext& app, const QuoteForm& form, Quote& quote, const std::string& moneyUnit) {
  UiContext& ui = *form.ui;
  bool changed = false;
  // A lone sheet is shown by its size without a name; from two sheets on, the name tells them
  // apart.
  const bool named = quote.job.sheets.size() >= 2;
  for (size_t i = 0; i < quote.job.sheets.size(); ++i) {
    QuoteSheet& sheet = quote.job.sheets[i];
    // The cost field has the same id text on every sheet, so the index is what keeps their ids
    // apart. The scope must be closed again before the next sheet.
    pushIdIndexed(ui, "sheet", int64_t(i));
    label(ui, (named ? sheet.name + ": " : std::string()) + sheetSizeText(app, sheet), 0, 0, TextTone::muted);
    changed |= sheetCostRow(form, sheet, moneyUnit);
    popId(ui);
    // Tested after the cost row, so a price typed in this frame takes the hint away at once.
    if (sheetCost(sheet) <= 0)
      quoteFormParagraph(ui,
                         (sheet.material.empty() ? std::string("The material has") : sheet.material + " has") +
                             " no price in the Material Database: type what the sheet costs.",
                         TextTone::muted);
  }
  changed |= quoteNumberRow("Waste and handling", quote.rates.wastePercent, "%", 1000, 2, 1, form);
  smallSpace(ui);
  return changed;
}

bool timeSection(const QuoteForm& form, Quote& quote) {
  UiContext& ui = *form.ui;
  // A reference into the quote, so edits here leave the shop's own rates alone. Setup, design and
  // finishing times lie on the quote outside its rates, and therefore survive "Use Shop Rates";
  // the other rows of this section are overwritten by it.
  ShopRates& r = quote.rates;
  // Worked out from the sheets alone, so the time allowance edited just below is not part of this
  // figure.
  label(ui, "Machining: " + formatDuration(jobSeconds(quote.job.sheets)) + " a run", 0, 0, TextTone::muted);
  bool changed = quoteNumberRow("Time allowance", r.timeAllowance, "%", 1000, 2, 1, form);
  changed |= quoteNumberRow("Setup time", quote.setupHours, "h", 100000, 2, 0.25, form);
  changed |= quoteNumberRow("Design time", quote.designHours, "h", 100000, 2, 0.25, form);
  changed |= quoteNumberRow("Load and unload", r.loadMinutes, "min", 100000, 2, 1, form);
  changed |= quoteNumberRow("Tool change", r.toolChangeMinutes, "min", 100000, 2, 1, form);
  changed |= quoteNumberRow("Operator stands by", r.attendance, "%", 100, 2, 1, form);
  changed |= quoteNumberRow("Finishing", quote.finishMinutes, "min a part", 100000, 2, 1, form);
  smallSpace(ui);
  return changed;
}

// "45s a run of 20 h, at $30.00: $1.13", or ": no wear counted" for a tool worn at no life.
std::string toolWearLine(const ShopRates& rates, const QuoteTool& tool) {
  const ToolWear wear = toolWear(rates, tool);
  std::string line = formatDuration(tool.seconds) + " a run";
  // Without a positive life there is no share of it to charge, so life, price and cost are all
  // left out of the line.
  if (wear.life > 0)
    line += " of " + formatNumber(wear.life, 1) + " h, at " + moneyText(rates, wear.price) + ": " +
            moneyText(rates, wear.cost);
  else
    line += ": no wear counted";
  return line;
}

bool toolsSection(const QuoteForm& form, Quote& quote, const std::string& moneyUnit) {
  UiContext& ui = *form.ui;
  if (quote.job.tools.empty()) label(ui, "No toolpaths yet.", 0, 0, TextTone::muted);
  // The tools are read and not edited here. The two fields below change the price and life held in
  // the quote's rates, and they are shown even when the job has no tools.
  for (const QuoteTool& tool : quote.job.tools) {
    label(ui, "T" + std::to_string(tool.number) + " " + tool.name, 0, 0, TextTone::normal, true);
    label(ui, toolWearLine(quote.rates, tool), 0, 0, TextTone::muted);
  }
  quoteFormParagraph(ui, "A tool's own price and life are set in the Tool Database. The others use these:", TextTone::muted);
  bool changed = quoteNumberRow("Tool price", quote.rates.toolPrice, moneyUnit, kMostMoney, 2, 1, form);
  changed |= quoteNumberRow("Tool life", quote.rates.toolLife, "h", 1000000, 2, 1, form);
  smallSpace(ui);
  return changed;
}

// One extra item, scoped by the caller: its text and remove button, then quantity, price and
// whether it is charged for every part.
bool quoteItemRows(UiContext& ui, QuoteItem& item, const std::string& moneyUnit, bool& remove) {
  const double s = ui.scale, h = rowHeight(ui);
  beginRow(ui, h, {-1, h});
  const Rect textRect = nextRect(ui, h, 0);
  // The text is edited in place and the input's result is not used, so comparing with this copy is
  // what tells whether it changed.
  const std::string before = item.text;
  textInput(ui, widgetId(ui, "text"), item.text, textRect, "hardware, a finish, delivery...", false, false,
            "", false);
  noteWidget(ui, "text", textRect);
  remove = quoteRemoveButton(ui, "Remove this item");
  endRow(ui);
  bool changed = item.text != before;
  beginRow(ui, h, {kItemQuantityWidth * s, -1, kItemCheckWidth * s});
  const Rect qtyRect = nextRect(ui, h, 0);
  changed |= numberFieldAt(ui, widgetId(ui, "qty"), item.quantity, qtyRect, 0, 1000000, 1, 2, "x", false, false);
  noteWidget(ui, "qty", qtyRect);
  const Rect priceRect = nextRect(ui, h, 0);
  // The price may be negative, so an item can take money off the quote; the quantity stops at
  // zero.
  changed |=
      numberFieldAt(ui, widgetId(ui, "price"), item.price, priceRect, -kMostMoney, kMostMoney, 1, 2, moneyUnit, false,
                    false);
  noteWidget(ui, "price", priceRect);
  changed |= checkbox(ui, "Each part", item.perPart);
  endRow(ui);
  return changed;
}

bool otherItemsSection(const QuoteForm& form, Quote& quote, const std::string& moneyUnit) {
  UiContext& ui = *form.ui;
  bool changed = quoteListRows(ui, "item", quote.items, [&](QuoteItem& item, bool& remove) {
    return quoteItemRows(ui, item, moneyUnit, remove);
  });
  if (button(ui, "Add Item", ButtonKind::normal, Icon::plus)) {
    // The values are matched to QuoteItem's members by position, so reordering those members would
    // change what a new item starts with.
    quote.items.push_back({"", 1, 0, false});
    changed = true;
  }
  smallSpace(ui);
  return changed;
}

bool priceSection(const QuoteForm& form, Quote& quote, const std::string& moneyUnit) {
  UiContext& ui = *form.ui;
  // Markup, minimum charge, rounding and deposit are part of the rates and travel with them to and
  // from the shop's. The discount and the separate setup line belong to this quote alone.
  ShopRates& r = quote.rates;
  bool changed = quoteNumberRow("Markup", r.markup, "%", 10000, 2, 1, form);
  changed |= quoteNumberRow("Minimum charge", r.minimumCharge, moneyUnit, kMostMoney, 2, 1, form);
  changed |= quoteNumberRow("Round up to", r.roundTo, moneyUnit, kMostMoney, 2, 1, form);
  changed |= checkbox(ui, "Setup and design on their own line", quote.setupApart);
  changed |= quoteNumberRow("Discount", quote.discountPercent, "%", 100, 2, 1, form);
  changed |= quoteNumberRow("Discount amount", quote.discountAmount, moneyUnit, kMostMoney, 2, 1, form);
  changed |= quoteTextRow("Discount name", quote.discountLabel, "Discount", form);
  changed |= quoteNumberRow("Deposit", r.depositPercent, "%", 100, 2, 1, form);
  smallSpace(ui);
  return changed;
}

bool taxTermsSection(const QuoteForm& form, Quote& quote) {
  bool changed = currencyTaxRows(*form.ui, quote.rates, form.labelWidth);
  // The terms are kept as one string; termLines splits it into separate lines when the customer's
  // page is drawn.
  changed |= quoteTextRow("Terms", quote.rates.terms, "use ; for a new line", form);
  smallSpace(*form.ui);
  return changed;
}

// Copies between the quote's rates and the shop's: saving them changes no quote.
bool shopRatesSection(AppContext& app, const QuoteForm& form, Quote& quote) {
  UiContext& ui = *form.ui;
  bool changed = false;
  quoteFormParagraph(ui,
                     "Every rate, percentage, tax and term above belongs to this quote. Your shop's own are what a new "
                     "quote starts with.",
                     TextTone::muted);
  beginRow(ui, rowHeight(ui), {-1, -1});
  if (button(ui, "Save as Shop Rates")) {
    // Copies the whole set, terms and payment details included, and saves the settings straight
    // away. The quote itself is not altered, so this branch does not report a change.
    app.settings.quoting.rates = quote.rates;
    saveSettings(app);
    setStatus(app, "New quotes start with these rates");
  }
  if (button(ui, "Use Shop Rates")) {
    // Replaces every rate of the quote at once, including those edited earlier in the same frame,
    // and reports the change.
    quote.rates = app.settings.quoting.rates;
    changed = true;
  }
  endRow(ui);
  if (button(ui, "Quote defaults...", ButtonKind::normal, Icon::settings)) openPreferences(app, false, kQuoteRatesPage);
  smallSpace(ui);
  return changed;
}

// The item the zoom combo shows for a scale in pixels per millimetre, UI scale included.
int32_t quoteZoomItem(double zoom, double uiScale) {
  if (zoom <= 0) return 0;
  // Taking the UI scale out makes the value comparable with kQuoteZoomSteps. The limits lie
  // between neighbouring steps, so a zoom slightly off a step still finds its item: 5.66 at UI
  // scale 2 gives 2.83, which is item 2, or 75 %.
  const double z = zoom / uiScale;
  return z < 2.5 ? 1 : z < 3.3 ? 2 : z < 4.5 ? 3 : 4;
}

// The paper, orientation and footer the preferences keep for every quote: saved at once.
void sharedPageRows(AppContext& app, const QuoteForm& form) {
  UiContext& ui = *form.ui;
  Settings& st = app.settings;
  const double labelWidth = kPageComboLabel * ui.scale;
  bool save = false;
  // A stored value outside the list is shown as the nearest item, and is written back once the
  // user picks another.
  int32_t paper = std::clamp(st.sheetPaper, 0, 1);
  if (comboRow(ui, "Paper", paper, {"A4", "Letter"}, labelWidth)) {
    st.sheetPaper = paper;
    save = true;
  }
  int32_t orientation = st.sheetLandscape ? 1 : 0;
  if (comboRow(ui, "Orientation", orientation, {"Portrait", "Landscape"}, labelWidth)) {
    st.sheetLandscape = orientation == 1;
    save = true;
  }
  // The row edits the setting directly; comparing with this copy avoids a save when the text is
  // the same.
  const std::string footer = st.quoting.footer;
  quoteTextRow("Footer", st.quoting.footer, "e.g. Thank you for your business", form);
  save |= st.quoting.footer != footer;
  // One save covers whichever of the three rows changed in this frame.
  if (save) saveSettings(app);
}

bool pagesSection(AppContext& app, const QuoteForm& form, Quote& quote) {
  UiContext& ui = *form.ui;
  const double labelWidth = kPageComboLabel * ui.scale;
  bool changed = false;
  int32_t detail = std::clamp(static_cast<int32_t>(quote.detail), 0, 1);
  if (comboRow(ui, "Price shown as", detail, {priceShownAsText(PriceShownAs::onePrice), priceShownAsText(PriceShownAs::breakdown)},
               labelWidth)) {
    // The combo's index is cast straight to the enum, so the labels must stand in the order of the
    // values of PriceShownAs.
    quote.detail = static_cast<PriceShownAs>(detail);
    changed = true;
  }
  changed |= checkbox(ui, "Drawings", quote.showDrawings);
  changed |= checkbox(ui, "3D pictures", quote.showRenders);
  // Disabled while drawings are off, since there is then nothing to show toolpaths on.
  changed |= checkbox(ui, "Toolpaths on the drawings", quote.showToolpaths, !quote.showDrawings);
  changed |= checkbox(ui, "Signature line", quote.showSignature);
  changed |= checkbox(ui, "Cost breakdown for the shop", quote.showBreakdown);
  sharedPageRows(app, form);
  QuoteWindowState& window = printOf(app).quoteWindow;
  int32_t zoom = quoteZoomItem(window.quoteZoom, ui.scale);
  // The zoom belongs to the window, so choosing one does not count as a change to the quote.
  // Multiplying by the UI scale reverses the division in quoteZoomItem: 100 % at scale 1.5 is
  // stored as 5.67, while "Fit width" stays 0 at any scale.
  if (comboRow(ui, "Zoom", zoom, {"Fit width", "50%", "75%", "100%", "150%"}, labelWidth))
    window.quoteZoom = kQuoteZoomSteps[std::clamp(zoom, 0, 4)] * ui.scale;
  if (button(ui, "Company settings...", ButtonKind::normal, Icon::settings)) openPreferences(app, true, -1);
  smallSpace(ui);
  return changed;
}

}  // namespace

// Draws the sections in their order on the form and returns true when one of them changed the
// quote. The totals are the caller's and are not worked out again here, so after a change the
// caller needs new ones for the figures to follow.
bool drawQuotePricingSections(AppContext& app, const QuoteForm& form, Quote& quote, const QuoteTotals& totals,
                              const std::string& moneyUnit) {
  UiContext& ui = *form.ui;
  bool changed = false;
  // A section's body runs when quoteSection returns true. The result is gathered with |= because a
  // short-circuiting || would stop drawing the later sections as soon as one had changed.
  if (quoteSection(app, form, "Quantity")) changed |= quantitySection(form, quote, totals);
  if (quoteSection(app, form, "Material")) changed |= materialSection(app, form, quote, moneyUnit);
  if (quoteSection(app, form, "Time and labour")) changed |= timeSection(form, quote);
  if (quoteSection(app, form, "Tools")) changed |= toolsSection(form, quote, moneyUnit);
  if (quoteSection(app, form, "Other items")) changed |= otherItemsSection(form, quote, moneyUnit);
  if (quoteSection(app, form, "Price")) changed |= priceSection(form, quote, moneyUnit);
  if (quoteSection(app, form, "Rates")) {
    // These rows edit the quote's own copy of the hourly rates, with the unit built from the
    // currency text the caller passes.
    changed |= hourlyRateRows(ui, quote.rates, moneyUnit + " an hour", form.labelWidth);
    smallSpace(ui);
  }
  if (quoteSection(app, form, "Tax and terms")) changed |= taxTermsSection(form, quote);
  if (quoteSection(app, form, "Shop rates")) changed |= shopRatesSection(app, form, quote);
  if (quoteSection(app, form, "Pages")) changed |= pagesSection(app, form, quote);
  return changed;
}

}  // namespace mirsel
