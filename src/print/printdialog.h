// The print dialog shared by the setup and tool sheets, the manual and the quote or invoice pages:
// a printer, the copies, all pages or a typed list, and both sides. Printing writes the document
// to a temporary PDF file and hands it to CUPS; the manual is first built into that file on the
// help's manual builder and printed in a later frame. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "print/printstate.h"

namespace mirsel {

struct AppContext;

// Opens the dialog for the kind's document, unless printing is under way or the document has no
// pages.
void openPrintDialog(AppContext& app, PrintKind kind, const PdfDocPtr& doc);
// Lists the printers again (the one chosen last stays chosen while listed) and opens the dialog.
void refreshPrinters(AppContext& app);
// One frame of the dialog while it is open.
void printDialog(AppContext& app);
bool printDialogOpen(AppContext& app);
// The Print button: the job's printer and options from the choices, then printing.
void confirmPrint(AppContext& app);
void startPrint(AppContext& app);
// Once per frame: prints the manual when its builder has written it, or says why it could not.
void pollPrint(AppContext& app);
bool isPrinting(AppContext& app);
// Always empty: the windows with Print buttons show their own hint.
std::string printHint(AppContext& app);
// "Print Sheets", "Print Manual", and "Print Invoice" or "Print Quote" by the quote's subject.
std::string printDialogTitle(AppContext& app, PrintKind kind);
// The document the kind prints: the sheets, the manual's pages or the quote.
PdfDocPtr printDocOf(AppContext& app, PrintKind kind);
// Page sizes in millimetres, width first: the manual is always portrait; the sheets' size follows
// the paper and orientation settings.
std::pair<double, double> manualPageSize(AppContext& app);
std::pair<double, double> sheetPageSize(AppContext& app);

}  // namespace mirsel
