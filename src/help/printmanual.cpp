/*
 * Draws the manual's print window frame by frame and leaves the layout and file work to the
 * builder hooks. openPrintManual resets the dialog and calls buildManualPreview, which clears the
 * pages in HelpState and submits a numbered request. While HelpState holds no pages,
 * drawPrintManual shows a progress bar; once there are some, it shows them as a scrolled preview
 * at the chosen zoom. A change of paper goes back through buildManualPreview. Saving uses the same
 * submit hook with a file path and leaves the preview as it is.
 */
#include "help/printmanual.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "help/helpstate.h"
#include "pdf/pdfdoc.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

constexpr double kManualPageGap = 16;      // above the first page and between pages
constexpr double kManualColumnWidth = 200;  // the controls beside the preview
// Content width, before the UI scale, from which the controls stand beside the preview; below it
// they are stacked above the pages.
constexpr double kManualWideFrom = 560;
constexpr double kManualLabelWidth = 60;

struct ManualZoomChoice {
  const char* name;
  double pixelsPerMm;  // before the UI scale
};

// The order has to match the indices manualZoomIndex returns. The 0 of "Fit width" is a mark
// rather than a scale: manualPagesView then works out the scale from the area in each frame.
constexpr ManualZoomChoice kManualZooms[] = {{"Fit width", 0}, {"50%", 1.89}, {"75%", 2.83}, {"100%", 3.78}};

// The thresholds are scaled rather than the zoom divided, so that a zoom stored as 3.3 x scale
// compares as 3.3 at every scale (3.3 x 1.5 / 1.5 falls just short of 3.3).
int32_t manualZoomIndex(double zoom, double uiScale) {
  // Written as a negated test so that a NaN falls back to fit width as well.
  if (!(zoom > 0)) return 0;
  // At a UI scale of 1.5, "75%" is stored as 2.83 x 1.5 = 4.245, which lies between the limits
  // 3.75 and 4.95 and so gives index 2 again.
  if (zoom < 2.5 * uiScale) return 1;
  if (zoom < 3.3 * uiScale) return 2;
  return 3;
}

// A result without pages counts as none, because manualPagesView reads the first page's width
// without a check of its own.
bool haveManualPages(const HelpState& help) {
  return help.manualPages && !help.manualPages->pages.empty();
}

// The column of choices; true when the paper changed.
bool manualChoices(AppContext& app, HelpState& help, bool wide) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  heading(ui, "Manual");
  // A stored value other than 1 shows as A4, and the setting is rewritten only when the user picks
  // an entry.
  int32_t paper = app.settings.sheetPaper == 1 ? 1 : 0;
  bool paperChanged = false;
  if (comboRow(ui, "Paper", paper, {"A4", "Letter"}, kManualLabelWidth * s)) {
    app.settings.sheetPaper = paper;
    paperChanged = true;
  }
  std::vector<std::string> zooms;
  for (const ManualZoomChoice& choice : kManualZooms) zooms.emplace_back(choice.name);
  // The list shows the choice nearest the zoom, which after a change of the interface scale is no
  // longer that choice's value: picking the entry shown must still store it.
  int32_t zoom = manualZoomIndex(help.manualZoom, s);
  if (comboRowRepick(ui, "Zoom", zoom, zooms, kManualLabelWidth * s))
    help.manualZoom = kManualZooms[zoom].pixelsPerMm * s;
  if (haveManualPages(help))
    label(ui, std::to_string(help.manualPages->pages.size()) + " pages", 0, 0, TextTone::muted);
  if (wide) {
    addSpace(ui, 6 * s);
    paragraph(ui, "The contents and the links between topics work in the PDF, and its side bar lists the chapters.",
              TextTone::muted);
  }
  return paperChanged;
}

void manualPagesView(AppContext& app, HelpState& help, const Rect& area) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const double gap = kManualPageGap * s;
  const double bar = ui.theme.scrollbarWidth * s;
  const PdfDoc& doc = *help.manualPages;
  double k = help.manualZoom;
  // Pixels per millimetre that make the first page fill the width left by the scroll bar and a gap
  // on each side: an area of 674 with a bar of 12 and gaps of 16 leaves 630, so a page 210 mm wide
  // gets 3. The lower limits keep the scale above zero in a very narrow window.
  if (!(k > 0)) k = std::max(area.w - bar - 2 * gap, 1.0) / std::max(doc.pages[0].width, 1.0);
  const ManualBuilderHooks& hooks = manualBuilderHooks();
  beginScroll(ui, "manualpages", area, ui.theme.windowBg, false);
  const Rect inner = layoutRect(ui);
  double y = layoutCursorY(ui) + gap;
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    const double w = doc.pages[i].width * k, h = doc.pages[i].height * k;
    // Centred in the width beside the scroll bar, but a page wider than that starts one gap from
    // the left edge instead of at a negative offset.
    const double x = inner.x + std::max(gap, (area.w - bar - w) * 0.5);
    const Rect page{x, y, w, h};
    // Only the pages in sight are drawn.
    if (page.y < area.y + area.h && page.y + page.h > area.y) {
      drawShadow(*ui.canvas, page, 0, 10 * s, withAlpha(ui.theme.shadow, 0.25));
      if (hooks.drawPage) hooks.drawPage(app, doc, int32_t(i), page, k);
      else fillRect(*ui.canvas, page, {1, 1, 1, 1});
    }
    noteWidget(ui, "Page " + std::to_string(i + 1), page);
    // The layout grows by each page whether or not it was drawn; otherwise the scroll range would
    // end at the last page in sight.
    extendLayout(ui, y + h + gap);
    setLayoutCursorY(ui, y + h + gap);
    y += h + gap;
  }
  endScroll(ui, "manualpages");
}

// While no pages are there: what the builder is doing, as a bar.
void drawManualProgress(AppContext& app, const Rect& area) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  fillRect(*ui.canvas, area, ui.theme.windowBg);
  std::string text = "Laying out the manual...";
  // With no chapter count to show, the bar fills from empty to full and starts again each time
  // ui.time grows by about 1.43.
  double fraction = 0.7 * ui.time - std::floor(0.7 * ui.time);
  const ManualBuilderHooks& hooks = manualBuilderHooks();
  if (hooks.progress) {
    const ManualProgress p = hooks.progress();
    // Progress on another kind of job keeps the general text. With 0 of 12 chapters done the text
    // says chapter 1 and the bar is empty; the minimum keeps 12 of 12 from reading as chapter 13.
    if (p.kind == ManualKind::mkManual && p.total > 0) {
      text = "Laying out the manual: chapter " + std::to_string(std::min(p.done + 1, p.total)) + " of " +
             std::to_string(p.total);
      fraction = double(p.done) / double(p.total);
    }
  }
  const double w = std::max(std::min(360 * s, area.w - 48 * s), 0.0);
  const Rect block{area.x + (area.w - w) * 0.5, area.y + 0.4 * area.h, w, 3 * rowHeight(ui)};
  pushLayoutRect(ui, block);
  label(ui, text, 0, 0, TextTone::muted);
  progressBar(ui, fraction, "");
  popLayout(ui);
  // The builder's progress arrives without any input event, so the next frame has to be asked for
  // here.
  ui.redraw = true;
}

void manualFooter(AppContext& app, HelpState& help, bool wide) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  dialogFooter(ui, help.manualWindow->footerHeight);
  // Each row needs as many cells as widgets are put in it: the hint and three buttons when wide,
  // the buttons alone when narrow.
  if (wide) {
    // "Save PDF..." with its icon needs more than 100 pixels.
    beginRow(ui, rowHeight(ui), {-1, 100 * s, 120 * s, 90 * s});
    label(ui, "Print the manual, or save it as a PDF to read it anywhere.", 0, 0, TextTone::muted);
  } else {
    beginRow(ui, rowHeight(ui), {-1, -1, -1});
  }
  const ManualBuilderHooks& hooks = manualBuilderHooks();
  // Printing needs finished pages and no earlier print still pending. Saving is not held back by
  // either, since saveManualPdf submits a request of its own.
  const bool noPrint = !haveManualPages(help) || printPdfPending(app);
  if (button(ui, "Print...", ButtonKind::primary, Icon::print, 0, noPrint) && hooks.openPrintDialog) hooks.openPrintDialog(app);
  if (button(ui, "Save PDF...", ButtonKind::normal, Icon::save) && hooks.chooseManualPdfPath)
    hooks.chooseManualPdfPath(app);
  if (button(ui, "Close")) help.manualWindow->open = false;
  endRow(ui);
}

}  // namespace

std::shared_ptr<DialogState> printManualState(AppContext& app) {
  HelpState& help = helpOf(app);
  if (!help.manualWindow) help.manualWindow = std::make_shared<DialogState>();
  return help.manualWindow;
}

void buildManualPreview(AppContext& app) {
  HelpState& help = helpOf(app);
  help.manualPages = nullptr;
  help.manualBuildPending = true;
  // The count is raised before the request takes its number, so two previews never carry the same
  // one and the highest number is the latest preview.
  manualRequestCount() += 1;
  ManualRequest request = manualRequestFor(app, "");
  request.number = manualRequestCount();
  const ManualBuilderHooks& hooks = manualBuilderHooks();
  if (hooks.submit) hooks.submit(request);
}

void openPrintManual(AppContext& app) {
  DialogState& dialog = *printManualState(app);
  dialog.open = true;
  dialog.placed = false;
  dialog.moved = false;
  dialog.fitted = false;
  dialog.rect = {};
  // Finished pages from an earlier opening are dropped and built again; only a build still pending
  // is kept.
  if (!helpOf(app).manualBuildPending) buildManualPreview(app);
}

void saveManualPdf(AppContext& app, const std::string& path) {
  const ManualBuilderHooks& hooks = manualBuilderHooks();
  // Without a builder no result would ever end the wait.
  if (!hooks.submit) return;
  helpOf(app).pdfSavePending = true;
  setStatus(app, "Saving the manual as a PDF...");
  // This request does not raise manualRequestCount, so a preview under way stays the latest one.
  hooks.submit(manualRequestFor(app, path));
}

void drawPrintManual(AppContext& app) {
  HelpState& help = helpOf(app);
  if (!help.manualWindow || !help.manualWindow->open || !app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  DialogState& dialog = *help.manualWindow;
  // Has to be set before the dialog begins, and manualFooter hands the same height to
  // dialogFooter.
  if (dialog.footerHeight <= 0) dialog.footerHeight = rowHeight(ui) + 2 * ui.theme.spacing * s;
  if (!beginDialog(ui, "manual", "Print Manual", help.manualWindow, 900 * s, 720 * s, kStandardDialog)) return;
  // Context help on the window's controls looks for the manual's "manual-" ids first.
  ui.contextLabel = "manual";
  const Rect r = dialogContentRect(ui);
  const bool wide = r.w >= kManualWideFrom * s;
  const Rect column = wide ? Rect{r.x, r.y, kManualColumnWidth * s, r.h} : r;
  pushLayoutRect(ui, column);
  const bool paperChanged = manualChoices(app, help, wide);
  // Where the controls ended; in the narrow layout the preview starts below this point, so they
  // have to be laid out first.
  const double columnEnd = layoutCursorY(ui);
  popLayout(ui);
  if (paperChanged) {
    buildManualPreview(app);
    saveSettings(app);
  } else if (!help.manualPages && !help.manualBuildPending) {
    buildManualPreview(app);
  }
  const double gap = 12 * s;
  // With a content width of 860 at scale 1, the column of 200 and the gap of 12 leave 648 for the
  // pages. Stacked, the height stops at 0 when the controls fill the window.
  const Rect area = wide ? Rect{r.x + kManualColumnWidth * s + gap, r.y, r.w - kManualColumnWidth * s - gap, r.h}
                         : Rect{r.x, columnEnd + gap, r.w, std::max(r.y + r.h - columnEnd - gap, 0.0)};
  if (haveManualPages(help)) manualPagesView(app, help, area);
  else drawManualProgress(app, area);
  // The footer follows from the bottom of the content, wherever the preview left the cursor.
  setLayoutCursorY(ui, r.y + r.h);
  manualFooter(app, help, wide);
  endDialog(ui);
}

}  // namespace mirsel
