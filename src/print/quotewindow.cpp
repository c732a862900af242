#include "print/quotewindow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/filechooser.h"
#include "document/document.h"
#include "print/pagepreview.h"
#include "print/partpictures.h"
#include "print/printdialog.h"
#include "print/printstate.h"
#include "print/quotedoc.h"
#include "print/quotesections.h"
#include "print/quotesections_internal.h"
#include "print/sheetdoc.h"
#include "quotes/quotedates.h"
#include "quotes/quotemath.h"
#include "quotes/shoprates.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/numbers.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

constexpr double kQuoteWindowWidth = 1120;
constexpr double kQuoteWindowHeight = 760;
constexpr double kQuoteFormWidth = 350;
constexpr double kQuoteFormGap = 12;
// The narrowest content that holds the form and the pages side by side.
constexpr double kQuoteBothWidth = 700;
constexpr double kQuoteFormLabelWidth = 132;
// The label column of the rows above the sections ("Quote", "Show").
constexpr double kQuoteShortLabelWidth = 56;
constexpr double kQuoteSummaryHeight = 52;
constexpr double kQuotePagePadding = 16;

constexpr const char* kNoQuoteYet =
    "This project has no quote yet. A quote works the job's price out from its material, its machining "
    "time and your shop's rates, and prints it for your customer.";

// What the form did in a frame: a quote was edited (saved with the project), or only the selection
// or what the pages show changed.
struct QuoteFormFlags {
  bool changed = false;
  bool refresh = false;
};

bool projectHasQuotes(const AppContext& app) {
  return app.document && !app.document->quotes.empty();
}

void offerFirstQuote(AppContext& app, QuoteFormFlags& flags) {
  UiContext& ui = *app.ui;
  heading(ui, "Quotes");
  quoteFormParagraph(ui, kNoQuoteYet, TextTone::muted);
  if (!button(ui, "New Quote", ButtonKind::primary, Icon::plus)) return;
  addQuote(app, -1);
  flags.refresh = true;
}

// The selection moves to the quote before the deleted one.
void deleteSelectedQuote(AppContext& app, QuoteWindowState& window) {
  std::vector<Quote>& quotes = app.document->quotes;
  const int32_t at = std::clamp(window.selectedQuote, int32_t(0), static_cast<int32_t>(quotes.size()) - 1);
  quotes.erase(quotes.begin() + at);
  window.selectedQuote = std::max(at - 1, int32_t(0));
  window.confirmDelete = false;
  app.document->modified = true;
}

// The list of quotes, then New, Duplicate and the Delete that needs a second click.
void quoteChoiceRows(AppContext& app, QuoteWindowState& window, QuoteFormFlags& flags) {
  UiContext& ui = *app.ui;
  const std::vector<Quote>& quotes = app.document->quotes;
  // Worked out anew each frame: an invoiced quote's label tells whether it is paid.
  std::vector<std::string> labels;
  labels.reserve(quotes.size());
  for (const Quote& q : quotes) labels.push_back(quoteListLabel(q));
  int32_t chosen = std::clamp(window.selectedQuote, int32_t(0), static_cast<int32_t>(quotes.size()) - 1);
  if (comboRow(ui, "Quote", chosen, labels, kQuoteShortLabelWidth * ui.scale)) {
    window.selectedQuote = chosen;
    window.confirmDelete = false;
    window.confirmInvoiceDelete = false;
    flags.refresh = true;
  }
  beginRow(ui, rowHeight(ui), {-1, -1, -1});
  if (button(ui, "New")) {
    addQuote(app, -1);
    window.confirmDelete = false;
    flags.refresh = true;
  }
  if (button(ui, "Duplicate")) {
    addQuote(app, chosen);
    window.confirmDelete = false;
    flags.refresh = true;
  }
  const bool deleting =
      button(ui, window.confirmDelete ? "Really Delete?" : "Delete", ButtonKind::danger);
  noteWidget(ui, "Delete", ui.lastRect);
  endRow(ui);
  if (!deleting) return;
  if (!window.confirmDelete) {
    window.confirmDelete = true;
    return;
  }
  deleteSelectedQuote(app, window);
  flags.refresh = true;
}

std::string quoteTotalLine(const Quote& quote, const QuoteTotals& totals) {
  std::string line = "Total  " + moneyText(quote.rates, totals.total);
  if (!quote.rates.currency.empty()) line += " " + quote.rates.currency;
  return line;
}

std::string quoteCostLine(const Quote& quote, const QuoteTotals& totals) {
  return "Cost " + moneyText(quote.rates, totals.costWithItems) + "   Profit " +
         moneyText(quote.rates, totals.profit) + "   Margin " + formatNumber(totals.marginPercent, 1) + "%";
}

// The box of the total and of the shop's cost, profit and margin; a loss shows in the danger red.
// Each line is reported under its text as well, so that the figures can be read from outside.
void quoteSummary(UiContext& ui, const Quote& quote, const QuoteTotals& totals) {
  const double s = ui.scale;
  const Rect box = nextRect(ui, kQuoteSummaryHeight * s, 0);
  Canvas& canvas = *ui.canvas;
  fillRoundRect(canvas, box, cornerRadius(ui), ui.theme.controlBg);
  strokeRoundRect(canvas, box, cornerRadius(ui), 1, ui.theme.border);
  const Rect top{box.x + 10 * s, box.y + 4 * s, box.w - 20 * s, 24 * s};
  const std::string total = quoteTotalLine(quote, totals);
  drawLabel(ui, total, top, ui.theme.text, 0, headingSize(ui), 1);
  const Rect bottom{box.x + 10 * s, box.y + 27 * s, box.w - 20 * s, 20 * s};
  const std::string cost = quoteCostLine(quote, totals);
  drawLabel(ui, cost, bottom, totals.profit < 0 ? ui.theme.danger : ui.theme.textMuted, 0, smallFontSize(ui),
            0);
  noteWidget(ui, "Total", box);
  noteWidget(ui, total, top);
  noteWidget(ui, cost, bottom);
}

// Which of the quote and its invoice the pages show, or the button that makes the invoice.
void invoiceChoice(AppContext& app, QuoteWindowState& window, const Quote& quote, QuoteFormFlags& flags) {
  UiContext& ui = *app.ui;
  if (quote.hasInvoice) {
    int32_t shown = window.showInvoice ? 1 : 0;
    const std::vector<std::string> items = {"Quote " + quote.number, "Invoice " + quote.invoice.number};
    if (comboRow(ui, "Show", shown, items, kQuoteShortLabelWidth * ui.scale)) {
      window.showInvoice = shown == 1;
      flags.refresh = true;
    }
    return;
  }
  // Making the invoice shows it at once: it turns showInvoice on and marks the pages stale.
  if (button(ui, "Make Invoice", ButtonKind::normal, Icon::plus) && invoiceSelectedQuote(app))
    flags.changed = true;
}

// What is in the form column: the list, then the selected quote's summary and sections.
void quoteFormBody(AppContext& app, QuoteWindowState& window, const QuoteForm& form, bool narrow,
                   QuoteFormFlags& flags) {
  UiContext& ui = *app.ui;
  // Copied at the start of each frame: the quote's own currency does not change it.
  const std::string moneyUnit = app.settings.quoting.rates.currency;
  if (!projectHasQuotes(app)) {
    offerFirstQuote(app, flags);
    // A quote made by the click is shown from here in the same frame.
    if (!projectHasQuotes(app)) return;
  } else {
    if (narrow && button(ui, "Show the pages", ButtonKind::primary, Icon::none, layoutRect(ui).w))
      window.showQuotePages = true;
    quoteChoiceRows(app, window, flags);
  }
  Quote* quote = selectedQuoteOf(app);
  if (!quote) return;  // the last quote was deleted
  // Worked out anew each frame, so that the summary follows every edit.
  const QuoteTotals totals = computeQuote(*quote);
  quoteSummary(ui, *quote, totals);
  invoiceChoice(app, window, *quote, flags);
  flags.changed |= drawQuoteRecordSections(app, form, *quote);
  flags.changed |= drawQuotePricingSections(app, form, *quote, totals, moneyUnit);
}

// An edit is saved with the project; either flag has the pages built again by the next upkeep.
void applyQuoteFormFlags(AppContext& app, QuoteWindowState& window, const QuoteFormFlags& flags) {
  if (!flags.changed && !flags.refresh) return;
  if (flags.changed && app.document) app.document->modified = true;
  window.quotePagesStale = true;
  app.redrawRequested = true;
  app.ui->redraw = true;
}

void quoteFormColumn(AppContext& app, QuoteWindowState& window, const QuoteForm& form, const Rect& column,
                     bool narrow) {
  UiContext& ui = *app.ui;
  beginScroll(ui, "quoteform", column, {0, 0, 0, 0}, false);
  // Narrower than the area, so that its scroll bar does not cover the fields.
  const Rect inner = layoutRect(ui);
  pushLayoutRect(ui, {inner.x, inner.y, std::max(inner.w - kQuoteFormGap * ui.scale, 0.0), inner.h});
  QuoteFormFlags flags;
  quoteFormBody(app, window, form, narrow, flags);
  popLayout(ui);
  endScroll(ui, "quoteform");
  applyQuoteFormFlags(app, window, flags);
}

// Every page under the other, at the zoom or, at "Fit width", at the scale that makes the first
// page fill the width.
void quotePageList(AppContext& app, const PdfDoc& doc, double zoom, const Rect& area) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const double p = kQuotePagePadding * s;
  const double b = ui.theme.scrollbarWidth * s;
  double z = zoom;
  if (z <= 0 && !doc.pages.empty()) z = (area.w - b - 2 * p) / doc.pages[0].width;
  if (!(z > 0)) return;
  const Rect inner = layoutRect(ui);
  double y = layoutCursorY(ui) + p;
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    const double w = doc.pages[i].width * z, h = doc.pages[i].height * z;
    const double x = inner.x + std::max(p, (area.w - b - w) * 0.5);
    const Rect page{x, y, w, h};
    drawShadow(*ui.canvas, page, 0, 10 * s, withAlpha(ui.theme.shadow, 0.25));
    drawPagePreview(app, doc, static_cast<int32_t>(i), page, z);
    noteWidget(ui, "Page " + std::to_string(i + 1), page);
    extendLayout(ui, y + h + p);
    setLayoutCursorY(ui, y + h + p);
    y += h + p;
  }
}

void quotePages(AppContext& app, const QuoteWindowState& window, const Rect& area) {
  UiContext& ui = *app.ui;
  // Held for the frame: nothing drawn here drops the pages, but the list must outlive the loop.
  const PdfDocPtr doc = window.quoteDoc;
  beginScroll(ui, "quotepages", area, ui.theme.windowBg, false);
  if (doc) quotePageList(app, *doc, window.quoteZoom, area);
  endScroll(ui, "quotepages");
}

// Pages that are current, built for this document and waiting for no 3D picture.
bool quotePagesReady(AppContext& app, const QuoteWindowState& window) {
  return window.quoteDoc && !window.quoteDoc->pages.empty() && !window.quotePagesStale &&
         window.quoteDocFor.lock() == app.document && pendingPictureCount(app) == 0;
}

std::string quoteFooterMessage(AppContext& app, const QuoteWindowState& window) {
  std::string hint = printHint(app);
  if (!hint.empty()) return hint;
  std::string progress = pictureProgressText(app);
  if (!progress.empty() && window.quoteDoc && !window.quoteDoc->pages.empty()) return progress;
  const Quote* quote = selectedQuoteOf(app);
  if (quote && showingInvoice(app, *quote))
    return "The invoice is saved with its quote. Print it, or save it as a PDF to send.";
  return "Quotes are saved with the project. Print one, or save it as a PDF to send.";
}

// The file chooser, offering the project's name with the quote's or the invoice's number.
void offerQuotePdf(AppContext& app) {
  const Quote* quote = selectedQuoteOf(app);
  if (!quote) return;
  const bool invoice = showingInvoice(app, *quote);
  const std::string& number = invoice ? quote->invoice.number : quote->number;
  std::string name = sheetsBaseName(app) + (invoice ? " invoice" : " quote");
  if (!number.empty()) name += " " + number;
  chooseFile(app, invoice ? FilePurpose::saveInvoicePdf : FilePurpose::saveQuotePdf, {".pdf"}, name + ".pdf", "");
}

void quoteFooter(AppContext& app, QuoteWindowState& window, bool narrow) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  dialogFooter(ui, window.quoteDialog->footerHeight);
  const bool ready = quotePagesReady(app, window);
  if (narrow) {
    beginRow(ui, rowHeight(ui), {-1, -1, -1});
  } else {
    beginRow(ui, rowHeight(ui), {-1, 100 * s, 120 * s, 90 * s});
    label(ui, quoteFooterMessage(app, window), 0, 0, TextTone::muted);
  }
  if (button(ui, "Print...", ButtonKind::primary, Icon::print, 0, !ready || isPrinting(app)))
    openPrintDialog(app, PrintKind::quote, window.quoteDoc);
  if (button(ui, "Save PDF...", ButtonKind::normal, Icon::save, 0, !ready)) offerQuotePdf(app);
  if (button(ui, "Close")) window.quoteDialog->open = false;
  endRow(ui);
}

}  // namespace

std::shared_ptr<DialogState> quoteDialogState(AppContext& app) {
  QuoteWindowState& window = printOf(app).quoteWindow;
  if (!window.quoteDialog) window.quoteDialog = std::make_shared<DialogState>();
  return window.quoteDialog;
}

void quoteWindow(AppContext& app) {
  QuoteWindowState& window = printOf(app).quoteWindow;
  if (!window.quoteDialog || !window.quoteDialog->open || !app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // Released when the frame leaves, whether or not what it calls fails.
  const QuoteForm form{app.ui, kQuoteFormLabelWidth * s};
  const std::shared_ptr<DialogState> dialog = window.quoteDialog;
  if (dialog->footerHeight <= 0) dialog->footerHeight = rowHeight(ui) + 2 * ui.theme.spacing * s;
  if (!beginDialog(ui, "quote", "Quote", dialog, kQuoteWindowWidth * s, kQuoteWindowHeight * s,
                   DialogFlags::dfModal | DialogFlags::dfClosable | DialogFlags::dfDim))
    return;
  ui.contextLabel = "quote";
  const Rect r = dialogContentRect(ui);
  const MasterDetailLayout md = masterDetail(ui, r, kQuoteFormWidth * s, kQuoteFormGap * s,
                                             kQuoteBothWidth * s, window.showQuotePages, "Quote");
  const bool narrow = r.w < kQuoteBothWidth * s;
  if (md.showList) quoteFormColumn(app, window, form, md.list, narrow);
  if (md.showDetail) quotePages(app, window, md.detail);
  setLayoutCursorY(ui, r.y + r.h);
  quoteFooter(app, window, narrow);
  endDialog(ui);
}

}  // namespace mirsel
