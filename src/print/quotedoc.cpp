/*
 * Keeps the pages of the Quote window in step with the project and carries out the commands on its
 * quotes. quoteUpkeep runs every frame and compares a fingerprint and a stale flag; when either
 * calls for it, rebuildQuotePages refreshes the selected quote's job, requests its part pictures
 * and has buildQuoteDocument lay out the pages. The state they share is the QuoteWindowState
 * inside PrintState: the selection, the built document, the document it was built for and the
 * flags. Commands do not lay out pages themselves; they drop the built document or mark it stale,
 * and the next upkeep does the work. Code that changes a quote elsewhere has to set the stale flag
 * too.
 */
#include "print/quotedoc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/hashing.h"
#include "base/text.h"
#include "gpu/glyphatlas.h"
#include "pdf/pdfwriter.h"
#include "print/costbreakdown.h"
#include "print/invoicepage.h"
#include "print/pageflow.h"
#include "print/partpages.h"
#include "print/partpictures.h"
#include "print/printdialog.h"
#include "print/printstate.h"
#include "print/quotedoc_internal.h"
#include "print/quotejob.h"
#include "print/quotepage.h"
#include "print/sheetdoc.h"
#include "quotes/quotedates.h"
#include "quotes/quotemath.h"
#include "state/appcontext.h"
#include "state/ownwindowlist.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "ui/collapsing.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// A frame's share of the time the part pictures may take.
constexpr double kPictureBudgetMs = 30;
// The upper limit of quoteIntRow. It lies well inside int32_t, so the cast back from double there
// cannot overflow.
constexpr double kMostQuoteUnits = 1000000;

// The regular set of picture functions. The pages reach them only through quotePictureCalls, so
// the set can be exchanged as a whole.
QuotePictureCalls realPictureCalls() {
  return {setWantedPictures, stepPictures, pendingPictureCount};
}

// Gives null when the interface has no atlas for the style, and newQuoteDoc passes that null on to
// the PDF document.
FontPtr quoteFont(AppContext& app, int style) {
  std::shared_ptr<GlyphAtlas> atlas = uiFont(app, style);
  return atlas ? atlas->font : nullptr;
}

// Starts an empty document with its fonts and properties. The word and number form its title, as
// in "Invoice 12", and a blank company name leaves the program's own name as author.
PdfDocPtr newQuoteDoc(AppContext& app, const std::string& word, const std::string& number) {
  PdfDocPtr doc = newPdfDoc(quoteFont(app, 0), quoteFont(app, 1));
  doc->italicFont = quoteFont(app, 2);
  doc->boldItalicFont = quoteFont(app, 3);
  doc->monoFont = quoteFont(app, 4);
  doc->title = word + " " + number;
  doc->author = app.settings.companyName.empty() ? "Mirsel" : app.settings.companyName;
  doc->subject = word;
  return doc;
}


// The dialog state does not exist until openQuotes first makes it, so a null pointer counts as
// closed.
bool quoteWindowOpen(const PrintState& print) {
  return print.quoteWindow.quoteDialog && print.quoteWindow.quoteDialog->open;
}

// Requests the pictures the pages will show. An invoice needs both its own switch and the quote's
// showRenders. When pictures are off an empty list is still sent, so that an earlier request does
// not stand.
void wantQuotePictures(AppContext& app, const Quote& quote) {
  bool wanted = quote.showRenders;
  if (showingInvoice(app, quote)) wanted = wanted && quote.invoice.showPictures;
  quotePictureCalls().want(app, wanted ? pictureSides(app, quote) : std::vector<SheetSide>{});
}

// The Quote window may live in a window of its own, which has its own redraw flag; setting only
// the application's would leave that one showing old pages.
void askQuoteRedraw(AppContext& app) {
  app.redrawRequested = true;
  if (const std::shared_ptr<OwnWindow> own = findOwnWindowByOwner(app, printOf(app).quoteWindow.quoteDialog.get()))
    own->redrawRequested = true;
}

// The pages while the window is open on a project with quotes: rebuilt when stale, then the
// pictures advanced, the pages again after each finished picture.
void keepQuotePagesCurrent(AppContext& app) {
  PrintState& print = printOf(app);
  QuoteWindowState& window = print.quoteWindow;
  // Called for its side effect: it stores the clamped selection before the pages are built. The
  // caller has already made sure that there are quotes.
  selectedQuoteOf(app);
  const uint32_t fingerprint = quotePagesFingerprint(app);
  // Four things make pages stale: the flag set by an edit, no built document, another project
  // having been opened since, and a changed fingerprint.
  const bool stale = window.quotePagesStale || !window.quoteDoc || window.quoteDocFor.lock() != app.document ||
                     fingerprint != print.lastQuoteFingerprint;
  if (stale) {
    rebuildQuotePages(app);
    // Taken again: the rebuild may have stored a new snapshot in the document.
    print.lastQuoteFingerprint = quotePagesFingerprint(app);
    askQuoteRedraw(app);
  }
  QuotePictureCalls& pictures = quotePictureCalls();
  if (pictures.pending(app) == 0) return;
  // A finished picture changes what the pages contain, so they are built again. The redraw below
  // is requested even when none finished, because the remaining pictures advance only when another
  // frame runs.
  if (pictures.step(app, kPictureBudgetMs)) rebuildQuotePages(app);
  askQuoteRedraw(app);
}

void mixText(uint32_t& h, const std::string& text) {
  h = mixHash(h, hashText(text));
}

void mixFloat(uint32_t& h, double value) {
  h = mixHash(h, hashFloat(value));
}

// Mixes both 32-bit halves, so pointers and large counts take part in full: 4294967297 goes in as
// 1 and then 1.
void mixInt(uint32_t& h, int64_t value) {
  h = mixHash(h, hashInt(static_cast<int32_t>(value)));
  h = mixHash(h, hashInt(static_cast<int32_t>(value >> 32)));
}

// Needs an open document, which addQuote makes sure of. The rates and display choices are copied
// from the settings, so the quote keeps its own from here on.
Quote freshQuote(AppContext& app, const std::string& number) {
  const QuoteDefaults& defaults = app.settings.quoting;
  Quote q = newQuote(defaults.rates, number, todayText());
  q.title = app.document->job.name;
  q.setupApart = defaults.setupApart;
  q.detail = defaults.detail;
  q.showDrawings = defaults.showDrawings;
  q.showRenders = defaults.showRenders;
  q.showToolpaths = defaults.showToolpaths;
  q.showBreakdown = defaults.showBreakdown;
  q.showSignature = defaults.showSignature;
  return q;
}

// Copies everything except what identifies the source: the number, date, status and invoice start
// anew. The copy is a separate value, which lets addQuote append it to the very list the source
// lives in.
Quote draftCopy(const Quote& source, const std::string& number) {
  Quote q = source;
  q.number = number;
  q.date = todayText();
  q.status = QuoteStatus::draft;
  q.hasInvoice = false;
  q.invoice = Invoice{};
  return q;
}

// Takes the project's job when it differs from the quote's.
bool followProject(AppContext& app, Quote& quote) {
  QuoteJob job = projectQuoteJob(app);
  // An unchanged job is left alone and reported as false, so that merely looking at a quote does
  // not mark the project as modified.
  if (sameQuoteJob(job, quote.job)) return false;
  setQuoteJob(quote, std::move(job));
  return true;
}

}  // namespace

// One set for the whole program, made on first use. It is returned by reference, so assigning to
// it replaces the calls until resetQuotePictureCalls restores them.
QuotePictureCalls& quotePictureCalls() {
  static QuotePictureCalls calls = realPictureCalls();
  return calls;
}

void resetQuotePictureCalls() {
  quotePictureCalls() = realPictureCalls();
}

// Builds the complete document in one pass and leaves the window state alone. The word, number and
// date are chosen once at the top, so title, page heading and reference line agree.
PdfDocPtr buildQuoteDocument(AppContext& app, const Quote& quote, bool invoice) {
  const std::string word = invoice ? "Invoice" : "Quote";
  const std::string& number = invoice ? quote.invoice.number : quote.number;
  const std::string& date = invoice ? quote.invoice.date : quote.date;
  PageFlow flow;
  flow.doc = newQuoteDoc(app, word, number);
  const auto [width, height] = sheetPageSize(app);
  flow.pageWidth = width;
  flow.pageHeight = height;
  flow.title = word;
  flow.dateLine = displayDate(date);
  flow.refLine = "No. " + number;
  // Computed once and handed to each page that shows amounts, so they cannot disagree.
  const QuoteTotals totals = computeQuote(quote, 0);
  if (invoice) {
    // An invoice has part pages only when its own switch is on and never shows the cost breakdown,
    // which is kept for the quote.
    drawInvoicePage(app, flow, quote, totals);
    if (quote.invoice.showPictures) drawPartPages(app, flow, quote, word);
  } else {
    drawQuotePage(app, flow, quote, totals);
    drawPartPages(app, flow, quote, word);
    if (quote.showBreakdown) drawCostBreakdown(app, flow, quote, totals);
  }
  // The footers come after the last page has been drawn.
  drawPageFooters(app, flow, app.settings.quoting.footer);
  return flow.doc;
}

// With three quotes a stored selection of 5 becomes 2. The pointer leads into the document's
// vector, so it must not be kept across adding or removing a quote.
Quote* selectedQuoteOf(AppContext& app) {
  if (!app.document || app.document->quotes.empty()) return nullptr;
  QuoteWindowState& window = printOf(app).quoteWindow;
  std::vector<Quote>& quotes = app.document->quotes;
  window.selectedQuote = std::clamp(window.selectedQuote, int32_t(0), static_cast<int32_t>(quotes.size()) - 1);
  return &quotes[static_cast<size_t>(window.selectedQuote)];
}

// Both are needed: the window's switch may still be on from another quote, while this one has no
// invoice to show.
bool showingInvoice(AppContext& app, const Quote& quote) {
  return quote.hasInvoice && printOf(app).quoteWindow.showInvoice;
}

void saveQuotePdf(AppContext& app, const std::string& path) {
  const Quote* quote = selectedQuoteOf(app);
  if (!quote) return;
  QuoteWindowState& window = printOf(app).quoteWindow;
  try {
    // Building happens inside the try as well, so a failure in layout reaches the status line just
    // like one in writing.
    if (!window.quoteDoc) window.quoteDoc = buildQuoteDocument(app, *quote, showingInvoice(app, *quote));
    const PdfDoc& doc = *window.quoteDoc;
    // The PDF is rendered in memory before the file function is entered, so a rendering error
    // leaves the existing file untouched.
    writeFileReplacing(path, renderPdf(doc));
    setStatus(app, "Saved " + lastPathPart(path) + " (" + std::to_string(doc.pages.size()) + " page(s))");
  } catch (const std::exception& e) {
    setStatus(app, std::string("PDF failed: ") + e.what());
  }
}

void rebuildQuotePages(AppContext& app) {
  QuoteWindowState& window = printOf(app).quoteWindow;
  // Cleared even when there is no quote; otherwise quoteUpkeep would rebuild an empty window on
  // every frame.
  window.quotePagesStale = false;
  Quote* quote = selectedQuoteOf(app);
  if (!quote) {
    window.quoteDoc = nullptr;
    quotePictureCalls().want(app, {});
    return;
  }
  // Comes before the pictures and the pages because both read the quote's job. The project counts
  // as modified only if a different job was really stored.
  if (quote->status == QuoteStatus::draft && !quote->hasInvoice && refreshFromProject(app, *quote, false))
    app.document->modified = true;
  wantQuotePictures(app, *quote);
  window.quoteDoc = buildQuoteDocument(app, *quote, showingInvoice(app, *quote));
  // Remembers which project the pages belong to without keeping it alive; keepQuotePagesCurrent
  // compares it with the open one.
  window.quoteDocFor = app.document;
}

// Opens an empty document when there is none, so the rest can read it freely. Of the quotes only
// their number is mixed in: an edit inside a quote does not change the result.
uint32_t quotePagesFingerprint(AppContext& app) {
  if (!app.document) app.document = makeDocument();
  const DocumentData& doc = *app.document;
  uint32_t h = 0;
  // The address takes part so that switching to another project with equal contents still changes
  // the hash.
  mixInt(h, static_cast<int64_t>(reinterpret_cast<uintptr_t>(app.document.get())));
  mixInt(h, static_cast<int64_t>(doc.sheets.size()));
  mixInt(h, doc.activeSheet);
  mixInt(h, static_cast<int64_t>(doc.quotes.size()));
  for (const Toolpath& tp : doc.toolpaths) {
    // The list may hold empty entries, which add nothing to the hash.
    if (!tp) continue;
    mixInt(h, tp->id);
    mixInt(h, static_cast<int64_t>(tp->moves.size()));
    mixFloat(h, tp->time);
    mixInt(h, tp->enabled);
    mixInt(h, tp->sheet);
    mixInt(h, tp->side);
    // A recalculation that keeps the counts and the time still changes what the pictures show.
    mixInt(h, tp->movesRevision);
  }
  const Settings& s = app.settings;
  for (const std::string* text :
       {&s.companyName, &s.companyAddress, &s.companyPhone, &s.companyEmail, &s.companyWeb, &s.companyLogo})
    mixText(h, *text);
  mixInt(h, s.sheetPaper);
  mixInt(h, s.sheetLandscape);
  mixText(h, s.quoting.footer);
  mixText(h, doc.job.material);
  mixFloat(h, doc.job.width);
  mixFloat(h, doc.job.height);
  mixFloat(h, doc.job.thickness);
  mixInt(h, doc.job.doubleSided);
  return finishHash(h);
}

// An open window with quotes is kept current. An open one without quotes is rebuilt once, which
// clears both the document and the flag and so ends the condition. A closed one gives up its pages
// and picture requests as soon as printing allows.
void quoteUpkeep(AppContext& app) {
  PrintState& print = printOf(app);
  QuoteWindowState& window = print.quoteWindow;
  const bool hasQuotes = app.document && !app.document->quotes.empty();
  if (quoteWindowOpen(print)) {
    if (hasQuotes)
      keepQuotePagesCurrent(app);
    else if (window.quoteDoc || window.quotePagesStale)
      rebuildQuotePages(app);
    return;
  }
  // The print dialog may still be printing these pages after the window closed.
  if (!window.quoteDoc || printDialogOpen(app) || isPrinting(app)) return;
  window.quoteDoc = nullptr;
  quotePictureCalls().want(app, {});
}

// The dialog state is kept between openings, so its placement flags are reset here each time.
// Pending delete confirmations are dropped as well.
void openQuotes(AppContext& app) {
  QuoteWindowState& window = printOf(app).quoteWindow;
  if (!window.quoteDialog) window.quoteDialog = std::make_shared<DialogState>();
  window.quoteDialog->open = true;
  window.quoteDialog->placed = false;
  window.quoteDialog->moved = false;
  window.quoteDialog->fitted = false;
  window.showQuotePages = false;
  window.confirmDelete = false;
  // A missing document counts as stale, so the next upkeep builds the pages.
  window.quoteDoc = nullptr;
}

// With force the status and invoice are not looked at. The function does not mark the project as
// modified; the caller does that when it returns true.
bool refreshFromProject(AppContext& app, Quote& quote, bool force) {
  if (!force && (quote.status != QuoteStatus::draft || quote.hasInvoice)) return false;
  return followProject(app, quote);
}

int32_t addQuote(AppContext& app, int32_t copyIndex) {
  if (!app.document) app.document = makeDocument();
  std::vector<Quote>& quotes = app.document->quotes;
  QuoteDefaults& defaults = app.settings.quoting;
  const std::string number = numberText(defaults.prefix, defaults.nextNumber);
  // An index outside the list, such as -1, asks for a fresh quote instead of a copy.
  const bool copying = copyIndex >= 0 && static_cast<size_t>(copyIndex) < quotes.size();
  Quote q = copying ? draftCopy(quotes[static_cast<size_t>(copyIndex)], number) : freshQuote(app, number);
  // A duplicate also takes the project's present job, not the one its source was priced with.
  followProject(app, q);
  // The counter stops at the largest value instead of overflowing.
  defaults.nextNumber = defaults.nextNumber < INT32_MAX ? defaults.nextNumber + 1 : defaults.nextNumber;
  // Saved at once, so the number just used is not handed out again after a restart.
  saveSettings(app);
  quotes.push_back(std::move(q));
  app.document->modified = true;
  QuoteWindowState& window = printOf(app).quoteWindow;
  window.selectedQuote = static_cast<int32_t>(quotes.size()) - 1;
  window.quoteDoc = nullptr;
  window.showInvoice = false;
  return window.selectedQuote;
}

bool invoiceSelectedQuote(AppContext& app) {
  Quote* quote = selectedQuoteOf(app);
  if (!quote || quote->hasInvoice) return false;
  // A draft takes the project's job one last time, since the unforced refresh passes over quotes
  // that have an invoice. A quote past the draft stage keeps the job it was priced with.
  if (quote->status == QuoteStatus::draft) followProject(app, *quote);
  QuoteDefaults& defaults = app.settings.quoting;
  makeInvoice(*quote, numberText(defaults.invoicePrefix, defaults.nextInvoice), todayText());
  // Payment details typed for this quote are kept; only blank ones are filled in from the
  // settings.
  if (trimSpace(quote->rates.payInfo).empty()) quote->rates.payInfo = defaults.rates.payInfo;
  defaults.nextInvoice = defaults.nextInvoice < INT32_MAX ? defaults.nextInvoice + 1 : defaults.nextInvoice;
  saveSettings(app);
  app.document->modified = true;
  QuoteWindowState& window = printOf(app).quoteWindow;
  window.showInvoice = true;
  window.confirmInvoiceDelete = false;
  window.quotePagesStale = true;
  return true;
}

bool quoteSection(AppContext& app, const QuoteForm& form, const std::string& title) {
  std::vector<std::string>& closed = printOf(app).quoteWindow.closedSections;
  // The list holds the titles of closed sections, so a title seen for the first time is open.
  // Sections with the same title share one state.
  const bool wasOpen = std::find(closed.begin(), closed.end(), title) == closed.end();
  bool open = wasOpen;
  const bool shown = collapsingHeader(*form.ui, title, open, Icon::none, true);
  // The list changes only when the header was toggled, so a title is not entered twice.
  if (wasOpen && !open) closed.push_back(title);
  if (!wasOpen && open) std::erase(closed, title);
  return shown;
}

// Draws a label and a text field in one row. The field's identity comes from the label, so rows
// drawn in the same id scope need different labels.
bool quoteTextRow(const std::string& label, std::string& text, const std::string& placeholder, const QuoteForm& form) {
  UiContext& ui = *form.ui;
  beginRow(ui, rowHeight(ui), {form.labelWidth, -1});
  // The parameter hides the function of the same name, hence the qualified call.
  mirsel::label(ui, label, 0, 0, TextTone::normal, false, {});
  noteWidget(ui, label, ui.lastRect);
  const Rect field = nextRect(ui, rowHeight(ui), 0);
  const TextInputResult result =
      textInput(ui, widgetId(ui, "q" + label), text, field, placeholder, false, false, "", false);
  noteWidget(ui, label, field);
  endRow(ui);
  return result == TextInputResult::committed || result == TextInputResult::submitted;
}

bool quoteIntRow(const std::string& label, int32_t& value, int32_t minimum, const std::string& units,
                 const QuoteForm& form) {
  // The number row edits a double, so the value passes through one and is written back only on a
  // change. With a minimum of 1, an entry of 2.5 becomes 3, and one that rounds to 0 becomes 1.
  double number = value;
  if (!numberRow(*form.ui, label, number, minimum, kMostQuoteUnits, 1, 0, units, form.labelWidth))
    return false;
  // std::round takes halves away from zero.
  const double whole = std::clamp(std::round(number), static_cast<double>(minimum), kMostQuoteUnits);
  value = static_cast<int32_t>(whole);
  return true;
}

// The lower limit is fixed at 0, so a caller can set only the maximum. The label width comes from
// the form, which lines the row up with the others.
bool quoteNumberRow(const std::string& label, double& value, const std::string& units, double maximum,
                    int32_t decimals, double step, const QuoteForm& form) {
  return numberRow(*form.ui, label, value, 0, maximum, step, decimals, units, form.labelWidth);
}

}  // namespace mirsel
