// The quote or invoice document the Quote window shows: built from the selected quote, kept up to
// date once per frame while the window is open, saved as a PDF file; the commands that change the
// list of quotes (a new or duplicated quote, an invoice, a fresh job snapshot); and the rows the
// window's form is made of. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/pdfdoc.h"
#include "quotes/quote.h"

namespace mirsel {

struct AppContext;
struct UiContext;

// Made for each frame of the Quote window and handed to its rows.
struct QuoteForm {
  std::shared_ptr<UiContext> ui;
  double labelWidth = 132;  // the label column, UI scale included
};

// The quote's pages, or its invoice's when invoice is set.
PdfDocPtr buildQuoteDocument(AppContext& app, const Quote& quote, bool invoice);
// Writes the window's pages (built first when there are none) to the path; the file there is
// replaced only once the new one is whole. The outcome goes to the status line.
void saveQuotePdf(AppContext& app, const std::string& path);
// The document's quote at the clamped selection, which it stores back; null without quotes.
Quote* selectedQuoteOf(AppContext& app);
// Whether the window shows the selected quote's invoice rather than the quote.
bool showingInvoice(AppContext& app, const Quote& quote);
void rebuildQuotePages(AppContext& app);
// A hash of everything in the project and preferences the pages show that the window's own edits
// do not already flag.
uint32_t quotePagesFingerprint(AppContext& app);
// Once per frame: rebuilds stale pages while the window is open, advances the part pictures within
// 30 ms, and drops the pages once the window is closed and no print needs them.
void quoteUpkeep(AppContext& app);
// Shows the Quote window at its default place, its pages built afresh by the next upkeep.
void openQuotes(AppContext& app);
// Without force only a Draft without invoice follows the project. True when a new snapshot was
// stored.
bool refreshFromProject(AppContext& app, Quote& quote, bool force);
// A new quote from the shop's rates when copyIndex is outside the list, else a Draft copy of that
// quote; returns the new quote's index, which becomes the selection.
int32_t addQuote(AppContext& app, int32_t copyIndex);
// False without a selected quote or when it already has an invoice.
bool invoiceSelectedQuote(AppContext& app);

// The form rows. A section starts open and remembers being closed for the life of the program.
bool quoteSection(AppContext& app, const QuoteForm& form, const std::string& title);
// True on a change or a submission.
bool quoteTextRow(const std::string& label, std::string& text, const std::string& placeholder, const QuoteForm& form);
// A whole number from minimum to 1,000,000, rounded half away from zero.
bool quoteIntRow(const std::string& label, int32_t& value, int32_t minimum, const std::string& units,
                 const QuoteForm& form);
bool quoteNumberRow(const std::string& label, double& value, const std::string& units, double maximum,
                    int32_t decimals, double step, const QuoteForm& form);

}  // namespace mirsel
