/*
 * Runs the sheets dialog frame by frame, with choices, page previews and a footer of buttons.
 * sheetsChoices edits the options and settings in place and reports whether the document is out of
 * date; sheetsWindow then builds it again before sheetsPages draws it, so a choice shows in the
 * frame it is made. The document, the zoom and the sheet options live in PrintState and outlast
 * the frame, while paper and orientation live in the settings and are saved after each build.
 */
#include "print/sheetswindow.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/filechooser.h"
#include "dialogs/preferences.h"
#include "document/sheets.h"
#include "print/pagepreview.h"
#include "print/printdialog.h"
#include "print/printstate.h"
#include "print/sheetdoc.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "state/settingsseams.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

constexpr double kSheetsPageMargin = 16;
constexpr double kSheetsLabelWidth = 84;

struct SheetsZoomEntry {
  const char* name;
  double pixelsPerMm;  // before the UI scale
};

// The order must match the indexes sheetsZoomIndex returns. Zero stands for fitting the width,
// whose real scale sheetsWindow works out in each frame.
constexpr SheetsZoomEntry kSheetsZooms[] = {
    {"Fit width", 0}, {"50%", 1.89}, {"75%", 2.83}, {"100%", 3.78}, {"150%", 5.67}};

// Finds the list entry for a stored zoom, which includes the UI scale. The limits lie between
// neighbouring presets, so rounding in the multiplication and division cannot pick the wrong one:
// 2.83 stored at scale 1.5 is 4.245, divides back to about 2.83 and lands between 2.5 and 3.3,
// index 2.
int32_t sheetsZoomIndex(double zoom, double uiScale) {
  const double z = zoom / uiScale;
  if (z <= 0) return 0;
  if (z < 2.5) return 1;
  if (z < 3.3) return 2;
  if (z < 4.5) return 3;
  return 4;
}

std::string sheetsLogoLine(const std::string& logo) {
  if (logo.empty()) return "Logo: built-in Mirsel logo";
  std::error_code error;
  // With the error code passed in, a path that cannot be checked counts as not found instead of
  // throwing in the middle of a frame.
  if (!std::filesystem::exists(logo, error)) return "Logo file not found: the built-in logo is used";
  return "Logo: " + std::filesystem::path(logo).filename().string();
}

// The left column; true when a choice changed what the sheets hold.
bool sheetsChoices(AppContext& app, PrintState& print, bool narrow) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  SheetOptions& options = print.sheetOptions;
  bool changed = false;
  if (narrow && button(ui, "Show the pages", ButtonKind::primary)) print.showSheetPages = true;
  heading(ui, "Sheets");
  // The results are joined with |= and not with a short-circuiting ||, because every widget has to
  // be called in each frame even after an earlier one has changed.
  changed |= checkbox(ui, "Setup sheet", options.setupSheet);
  changed |= checkbox(ui, "Tool sheet", options.toolSheet);
  changed |= checkbox(ui, "Layout drawing", options.layoutDrawing);
  const bool notes = app.document && hasNotes(*app.document);
  changed |= checkbox(ui, "Project notes", options.includeNotes, !notes);
  if (!notes) tooltip(ui, "File > Project Notes... to write them");
  if (app.document && app.document->sheets.size() >= 2) {
    int32_t which = options.allSheets ? 1 : 0;
    if (comboRow(ui, "Sheets", which, {"This sheet", "All sheets"}, kSheetsLabelWidth * s)) {
      options.allSheets = which == 1;
      changed = true;
    }
  }
  Settings& settings = app.settings;
  int32_t paper = settings.sheetPaper;
  if (comboRow(ui, "Paper", paper, {"A4", "Letter"}, kSheetsLabelWidth * s)) {
    settings.sheetPaper = paper;
    changed = true;
  }
  int32_t orientation = settings.sheetLandscape ? 1 : 0;
  if (comboRow(ui, "Orientation", orientation, {"Portrait", "Landscape"}, kSheetsLabelWidth * s)) {
    settings.sheetLandscape = orientation == 1;
    changed = true;
  }
  label(ui, "Notes for the operator", 0, 0, TextTone::muted);
  const Rect field = nextRect(ui, rowHeight(ui), 0);
  const TextInputResult typed = textInput(ui, widgetId(ui, "sheetnotes"), options.operatorNotes, field,
                                          "added to the setup sheet", false, false, "", false);
  // Typing alone does not count as a change; the whole document is built again only once the text
  // is committed or submitted.
  if (typed == TextInputResult::committed || typed == TextInputResult::submitted) changed = true;
  addSpace(ui, 6 * s);
  heading(ui, "Company");
  if (settings.companyName.empty())
    label(ui, "No company set", 0, 0, TextTone::muted);
  else
    label(ui, settings.companyName, 0, 0, TextTone::normal, true);
  label(ui, sheetsLogoLine(settings.companyLogo), 0, 0, TextTone::muted);
  if (button(ui, "Company settings...", ButtonKind::normal, Icon::settings)) openPreferences(app, true, -1);
  addSpace(ui, 6 * s);
  heading(ui, "View");
  std::vector<std::string> zooms;
  for (const SheetsZoomEntry& entry : kSheetsZooms) zooms.emplace_back(entry.name);
  int32_t zoom = sheetsZoomIndex(print.sheetsZoom, s);
  // The zoom leaves changed alone, since it scales the preview and not the pages themselves.
  if (comboRow(ui, "Zoom", zoom, zooms, kSheetsLabelWidth * s))
    print.sheetsZoom = kSheetsZooms[zoom].pixelsPerMm * s;
  if (print.sheetsDoc) label(ui, std::to_string(print.sheetsDoc->pages.size()) + " page(s)", 0, 0, TextTone::muted);
  // Counts as a change though no option moved, which makes the caller build the document again.
  if (button(ui, "Rebuild", ButtonKind::normal, Icon::reset)) changed = true;
  paragraph(ui, "The preview is the PDF: the same pages, laid out once.", TextTone::muted);
  return changed;
}

// Stacks the pages downwards at z pixels per millimetre. The caller must have checked that there
// is a document.
void sheetsPages(AppContext& app, PrintState& print, const Rect& area, double z) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const double p = kSheetsPageMargin * s;
  const double b = ui.theme.scrollbarWidth * s;
  beginScroll(ui, "sheetpages", area, ui.theme.windowBg, false);
  const Rect inner = layoutRect(ui);
  double y = layoutCursorY(ui) + p;
  const PdfDoc& doc = *print.sheetsDoc;
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    const double w = doc.pages[i].width * z, h = doc.pages[i].height * z;
    // Centres the page in the width left of the scrollbar: an area of 600, a bar of 12 and a page
    // of 420 give 84. A page too wide for that starts at the margin and runs out to the right.
    const double x = inner.x + std::max(p, (area.w - b - w) * 0.5);
    const Rect page{x, y, w, h};
    drawShadow(*ui.canvas, page, 0, 10 * s, withAlpha(ui.theme.shadow, 0.25));
    drawPagePreview(app, doc, int32_t(i), page, z);
    noteWidget(ui, "Page " + std::to_string(i + 1), page);
    // The pages are placed by hand, so the layout's extent and cursor have to be moved past each
    // one together with y.
    extendLayout(ui, y + h + p);
    setLayoutCursorY(ui, y + h + p);
    y += h + p;
  }
  endScroll(ui, "sheetpages");
}

void sheetsFooter(AppContext& app, PrintState& print, bool narrow) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  dialogFooter(ui, print.sheetsDialog->footerHeight);
  if (narrow) {
    // The wide row has a fourth cell in front for the explanation, so the widths must stay in step
    // with the widgets placed below.
    beginRow(ui, rowHeight(ui), {-1, -1, -1});
  } else {
    beginRow(ui, rowHeight(ui), {-1, 100 * s, 120 * s, 90 * s});
    label(ui, "Print the sheets, or save them as a PDF to send them to the shop floor.", 0, 0, TextTone::muted);
  }
  // Printing needs a document with pages and no print job under way. Saving stays available
  // without a document, because saveSheetsPdf builds one first.
  const bool noPages = !print.sheetsDoc || print.sheetsDoc->pages.empty();
  if (button(ui, "Print...", ButtonKind::primary, Icon::print, 0, noPages || isPrinting(app)))
    openPrintDialog(app, PrintKind::sheets, print.sheetsDoc);
  if (button(ui, "Save PDF...", ButtonKind::normal, Icon::save))
    chooseFile(app, FilePurpose::saveSheetsPdf, {".pdf"}, sheetsBaseName(app) + " sheets.pdf", "");
  if (button(ui, "Close")) print.sheetsDialog->open = false;
  endRow(ui);
}

}  // namespace

std::shared_ptr<DialogState> sheetsWindowState(AppContext& app) {
  PrintState& print = printOf(app);
  if (!print.sheetsDialog) print.sheetsDialog = std::make_shared<DialogState>();
  return print.sheetsDialog;
}

void sheetsWindow(AppContext& app) {
  PrintState& print = printOf(app);
  if (!print.sheetsDialog || !print.sheetsDialog->open || !app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  DialogState& dialog = *print.sheetsDialog;
  // Set once before the dialog begins and kept in its state, where sheetsFooter reads the same
  // height.
  if (dialog.footerHeight <= 0) dialog.footerHeight = rowHeight(ui) + 2 * ui.theme.spacing * s;
  if (!beginDialog(ui, "sheets", "Setup and Tool Sheets", print.sheetsDialog, 960 * s, 720 * s,
                   DialogFlags::dfModal | DialogFlags::dfClosable | DialogFlags::dfDim))
    return;
  const Rect r = dialogContentRect(ui);
  const MasterDetailLayout md = masterDetail(ui, r, 220 * s, 12 * s, 560 * s, print.showSheetPages, "Choices");
  // Repeats the limit of 560 handed to masterDetail; the two must change together, or the choices
  // would be laid out for the wrong kind of window.
  const bool narrow = r.w < 560 * s;
  bool changed = false;
  if (md.showList) {
    if (narrow) {
      beginScroll(ui, "sheetopts", md.list, {0, 0, 0, 0}, false);
      const Rect inner = layoutRect(ui);
      pushLayoutRect(ui, {inner.x, inner.y, std::max(inner.w - 12 * s, 0.0), inner.h});
      changed = sheetsChoices(app, print, true);
      popLayout(ui);
      endScroll(ui, "sheetopts");
    } else {
      pushLayoutRect(ui, md.list);
      changed = sheetsChoices(app, print, false);
      popLayout(ui);
    }
  }
  // This must come before the zoom and the pages, which both read the document. It also covers the
  // first frame, when nothing has been built yet.
  if (changed || !print.sheetsDoc) {
    print.sheetsDoc = buildSheets(app);
    saveSettings(app);
  }
  double z = print.sheetsZoom;
  if (z <= 0 && print.sheetsDoc && !print.sheetsDoc->pages.empty()) {
    const double b = ui.theme.scrollbarWidth * s;
    // Fits the first page between the margins, and the other pages share its scale. A pane 700
    // wide with a bar of 12 at UI scale 1 leaves 656, about 3.12 pixels per mm for a 210 mm page.
    // The result is not stored, so the fit follows the window's size.
    z = (md.detail.w - b - 2 * kSheetsPageMargin * s) / print.sheetsDoc->pages[0].width;
  }
  if (md.showDetail && print.sheetsDoc) sheetsPages(app, print, md.detail, z);
  setLayoutCursorY(ui, r.y + r.h);
  sheetsFooter(app, print, narrow);
  endDialog(ui);
}

}  // namespace mirsel
