// The Preferences pages about sheets and quotes: the company details and page layout of the setup
// and tool sheets, and what a new quote starts with.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dialogs/filechooser.h"
#include "dialogs/preferences.h"
#include "dialogs/preferences_internal.h"
#include "dialogs/quoterates.h"
#include "quotes/quote.h"
#include "quotes/shoprates.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "state/settings.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Label widths at scale 1. The narrower one serves the rate rows, which may stand in two columns;
// the other serves the sheets and quotes pages, including the whole-number rows.
constexpr double kQuotePrefsLabel = 132;
constexpr double kSheetPrefsLabel = 140;

// The rows a page draws report here whether anything changed this frame.
struct QuotePrefsRows {
  // Made afresh by each page on each frame. The flag is only ever set, never cleared, so one
  // changed row is enough to make the page save at its end.
  UiContext& ui;
  bool changed = false;

  void text(const std::string& label, const std::string& id, std::string& value, const std::string& hint,
            double labelWidth) {
    // The |= always runs the row. Writing changed || textSettingRow(...) would skip drawing each
    // row that follows the first changed one.
    changed |= textSettingRow(ui, label, id, value, hint, labelWidth);
  }
  void number(const std::string& label, double& value, double max, const std::string& unit, int32_t decimals = 2) {
    changed |= numberRow(ui, label, value, 0, max, 1, decimals, unit, kQuotePrefsLabel * ui.scale);
  }
  void whole(const std::string& label, int32_t& value, double min, double max, const std::string& unit) {
    double v = value;
    if (numberRow(ui, label, v, min, max, 1, 0, unit, kSheetPrefsLabel * ui.scale)) {
      // Rounds before the cast, so a typed 12.6 days is kept as 13, and clamps so the result
      // cannot leave the given range.
      value = int32_t(std::clamp(std::round(v), min, max));
      changed = true;
    }
  }
  void check(const std::string& label, bool& value) { changed |= checkbox(ui, label, value); }
};

void sheetsLogoRow(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  Settings& st = app.settings;
  beginRow(ui, rowHeight(ui), {kSheetPrefsLabel * s, -1, 80 * s, 80 * s});
  label(ui, "Logo (PNG)");
  const Rect r = nextRect(ui, rowHeight(ui), 0);
  // An empty path stands for the built-in logo, which is what the hint says and what the Built-in
  // button restores by clearing the text.
  textInput(ui, widgetId(ui, "cologo"), st.companyLogo, r, "built-in Mirsel logo (choose an image to use your own)",
            false, false, "", false);
  noteWidget(ui, "Logo (PNG)", r);
  // Only starts the choice: nothing is returned here, and the chooseLogo purpose tells the file
  // chooser what the picked image is for.
  if (button(ui, "Browse..."))
    chooseFile(app, FilePurpose::chooseLogo, extensionsOf({FileKind::image}), "", "");
  if (button(ui, "Built-in", ButtonKind::normal, Icon::none, 0, st.companyLogo.empty())) st.companyLogo.clear();
  endRow(ui);
}

// Two cells of a label and a field, then a label and a number: a prefix and the next number.
bool quoteNumberRow(UiContext& ui, const std::string& prefixLabel, const std::string& id, std::string& prefix,
                    const std::string& hint, const std::string& nextLabel, const std::string& nextId, int32_t& next) {
  const double s = ui.scale;
  bool changed = false;
  // Two fixed label cells and two fields that share the remaining width. Each label and field
  // below fills the next cell, so their order has to match this list.
  beginRow(ui, rowHeight(ui), {kSheetPrefsLabel * s, -1, 104 * s, -1});
  label(ui, prefixLabel);
  const Rect r = nextRect(ui, rowHeight(ui), 0);
  const std::string before = prefix;
  textInput(ui, widgetId(ui, id), prefix, r, hint, false, false, "", false);
  noteWidget(ui, prefixLabel, r);
  // Both fields feed one result, so the caller learns of a change to either the prefix or the
  // number.
  changed |= prefix != before;
  label(ui, nextLabel);
  const Rect n = nextRect(ui, rowHeight(ui), 0);
  double v = next;
  if (numberFieldAt(ui, widgetId(ui, nextId), v, n, 1, 1000000, 1, 0, "", false, false)) {
    // The number stays whole and between 1 and 1000000: a typed 12.5 is stored as 13, and 0 cannot
    // be reached.
    next = int32_t(std::clamp(std::round(v), 1.0, 1000000.0));
    changed = true;
  }
  noteWidget(ui, nextLabel, n);
  endRow(ui);
  return changed;
}

void ratesLeftColumn(QuotePrefsRows& rows, ShopRates& r) {
  // A reference to the currency text, which serves as the unit of the money rows. The percentage,
  // hour and minute rows carry fixed units.
  const std::string& money = r.currency;
  heading(rows.ui, "Rates by the hour");
  rows.changed |= hourlyRateRows(rows.ui, r, money, kQuotePrefsLabel * rows.ui.scale);
  heading(rows.ui, "Tools and material");
  rows.number("Tool price", r.toolPrice, 1e9, money);
  rows.number("Tool life", r.toolLife, 1000000, "h");
  rows.number("Waste and handling", r.wastePercent, 1000, "%");
  heading(rows.ui, "Price");
  rows.number("Markup", r.markup, 10000, "%");
  rows.number("Minimum charge", r.minimumCharge, 1e9, money);
  rows.number("Round up to", r.roundTo, 1e9, money);
  // Limited to 100, since a deposit is a share of the price, while markup above may go far beyond
  // 100 %.
  rows.number("Deposit", r.depositPercent, 100, "%");
}

void ratesRightColumn(QuotePrefsRows& rows, ShopRates& r) {
  heading(rows.ui, "Time");
  rows.number("Time allowance", r.timeAllowance, 1000, "%");
  rows.number("Load and unload", r.loadMinutes, 100000, "min");
  rows.number("Tool change", r.toolChangeMinutes, 100000, "min");
  rows.number("Operator stands by", r.attendance, 100, "%");
  heading(rows.ui, "Currency and tax");
  rows.changed |= currencyTaxRows(rows.ui, r, kQuotePrefsLabel * rows.ui.scale);
}

// One column of rows at x, w wide, from y; where it ended.
template <class Draw>
double ratesColumnAt(UiContext& ui, double x, double y, double w, Draw draw) {
  // The height is only a generous limit, because the column's length is not known beforehand. The
  // real end comes from contentBottom once the rows are drawn.
  pushLayoutRect(ui, {x, y, w, 1e6});
  draw();
  return popLayout(ui).contentBottom;
}

}  // namespace

// The results of the rows are not collected here, unlike on the rates and quotes pages: edits
// change the settings in memory, and this page makes no save of its own.
void prefsSheetsPage(AppContext& app) {
  UiContext& ui = *app.ui;
  Settings& st = app.settings;
  heading(ui, "Company");
  paragraph(ui, "Printed in the header of the setup and tool sheets (Toolpaths > Setup and Tool Sheets).",
            TextTone::muted);
  textSettingRow(ui, "Company name", "coname", st.companyName, "Your shop", kSheetPrefsLabel);
  textSettingRow(ui, "Address", "coaddr", st.companyAddress, "Street, town (use ; for a new line)", kSheetPrefsLabel);
  textSettingRow(ui, "Phone", "cophone", st.companyPhone, "", kSheetPrefsLabel);
  textSettingRow(ui, "Email", "coemail", st.companyEmail, "", kSheetPrefsLabel);
  textSettingRow(ui, "Website", "coweb", st.companyWeb, "", kSheetPrefsLabel);
  sheetsLogoRow(app);
  textSettingRow(ui, "Sheet footer", "cofooter", st.sheetFooter, "e.g. Checked by: ____________", kSheetPrefsLabel);
  addSpace(ui, 6 * ui.scale);
  heading(ui, "Page layout");
  // Shows a valid item even for a stored value outside the list, which is replaced only when the
  // user picks a paper.
  int32_t paper = std::clamp(st.sheetPaper, 0, 1);
  if (comboRow(ui, "Paper", paper, {"A4", "Letter"}, kSheetPrefsLabel * ui.scale)) st.sheetPaper = paper;
  int32_t landscape = st.sheetLandscape ? 1 : 0;
  if (comboRow(ui, "Orientation", landscape, {"Portrait", "Landscape"}, kSheetPrefsLabel * ui.scale))
    st.sheetLandscape = landscape == 1;
}

void prefsRatesPage(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  ShopRates& r = app.settings.quoting.rates;
  paragraph(ui,
            "What a new quote starts with (File > Quote...). Every quote keeps its own copy, so the quotes you have "
            "written stay as they are.",
            TextTone::muted);
  QuotePrefsRows rows{ui};
  const Rect area = layoutRect(ui);
  // Taken once before either column is drawn, so both start at the same height.
  const double top = layoutCursorY(ui);
  if (area.w >= 500 * s) {
    // At scale 1 an area 520 wide gives two columns of 250 with a gap of 20: the right one starts
    // at 270 and the divider stands at 260, in the middle of the gap.
    const double colW = (area.w - 20 * s) / 2;
    const double left = ratesColumnAt(ui, area.x, top, colW, [&] { ratesLeftColumn(rows, r); });
    const double right = ratesColumnAt(ui, area.x + colW + 20 * s, top, colW, [&] { ratesRightColumn(rows, r); });
    // The taller column sets the height of the divider and of the whole block, with a minimum of
    // 40 at scale 1.
    const double h = std::max({left - top, right - top, 40 * s});
    fillRect(*ui.canvas, {area.x + colW + 10 * s, top, 1, h}, ui.theme.divider);
    // The columns were drawn in layouts of their own, so the page's layout has not moved. Both its
    // extent and its cursor are set to the end of the block by hand, or later content would
    // overlap it.
    extendLayout(ui, top + h);
    setLayoutCursorY(ui, top + h);
  } else {
    // In a narrow area the same rows run one below the other in the page's own layout, which needs
    // no correction afterwards.
    ratesLeftColumn(rows, r);
    ratesRightColumn(rows, r);
  }
  // Checked after both columns, so a frame saves at most once however many rows changed.
  if (rows.changed) saveSettings(app);
}

void prefsQuotesPage(AppContext& app) {
  UiContext& ui = *app.ui;
  // Its rates member is the same record that the rates page edits. The days, terms and payment
  // text below are stored there, and the prefixes, numbers and footer beside it.
  QuoteDefaults& q = app.settings.quoting;
  QuotePrefsRows rows{ui};
  heading(ui, "Quotes");
  // Draws its own row instead of going through QuotePrefsRows, so its result has to be added to
  // the flag by hand for the save at the end.
  rows.changed |= quoteNumberRow(ui, "Number prefix", "qprefix", q.prefix, "Q-", "Next number", "qnext", q.nextNumber);
  rows.whole("Valid for", q.rates.validDays, 0, 1000000, "days");
  rows.text("Terms", "qterms", q.rates.terms, "use ; for a new line", kSheetPrefsLabel);
  rows.text("Footer", "qfooter", q.footer, "e.g. Thank you for your business", kSheetPrefsLabel);
  addSpace(ui, 6 * ui.scale);
  heading(ui, "Invoices");
  rows.changed |= quoteNumberRow(ui, "Invoice prefix", "qinvprefix", q.invoicePrefix, "INV-", "Next invoice",
                                 "qnextinv", q.nextInvoice);
  rows.whole("Payment due in", q.rates.paymentDays, 0, 1000000, "days");
  rows.text("How to pay", "qpay", q.rates.payInfo, "e-transfer, cheque... (use ; for a new line)", kSheetPrefsLabel);
  addSpace(ui, 6 * ui.scale);
  heading(ui, "New quote pages");
  // The two items are listed in the order of the PriceShownAs values, because the index is cast
  // straight back to the enum.
  int32_t detail = std::clamp(int32_t(q.detail), 0, 1);
  if (comboRow(ui, "Price shown as", detail, {priceShownAsText(PriceShownAs::onePrice), priceShownAsText(PriceShownAs::breakdown)},
               kSheetPrefsLabel * ui.scale)) {
    q.detail = static_cast<PriceShownAs>(detail);
    rows.changed = true;
  }
  rows.check("Setup and design on their own line", q.setupApart);
  // Two equal cells put a pair of checkboxes on one line; each check call takes the next cell.
  beginRow(ui, rowHeight(ui), {-1, -1});
  rows.check("Drawings", q.showDrawings);
  rows.check("3D pictures", q.showRenders);
  endRow(ui);
  beginRow(ui, rowHeight(ui), {-1, -1});
  rows.check("Toolpaths on the drawings", q.showToolpaths);
  rows.check("Signature line", q.showSignature);
  endRow(ui);
  rows.check("Cost breakdown for the shop", q.showBreakdown);
  if (rows.changed) saveSettings(app);
}

}  // namespace mirsel
