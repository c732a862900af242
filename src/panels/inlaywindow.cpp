// The Inlay Wizard's window: the two copies, the inlay settings of the operation form, the outcome
// of the settings search and of the live fit check with its top view and cross-section, and the
// command that makes the two toolpaths.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/operation.h"
#include "document/document.h"
#include "geometry/polyline.h"
#include "panels/inlaypreview.h"
#include "panels/inlaywizard.h"
#include "panels/passes.h"
#include "panels/toolchoice.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "tools/cutter.h"
#include "toolpaths/inlay.h"
#include "toolpaths/vcarve.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The comparisons in this file work on the raw lengths; a length passes through here only to
// become text in the job's format, so rounding never affects a verdict.
std::string inlayLength(AppContext& app, double mm, int decimals) {
  return formatJobLength(app.document->job, mm, decimals);
}

void mutedLine(UiContext& ui, const std::string& text) { label(ui, text, 0, 0, TextTone::muted); }

// A notice reports its text too, so that automation finds what the wizard says.
void drawInlayNote(UiContext& ui, const InlayNote& note) {
  // A muted note is drawn as a plain label and leaves before the notice and its noteWidget call.
  if (note.tone == inMuted) {
    mutedLine(ui, note.text);
    return;
  }
  noticeText(ui, note.text, note.tone == inWarning ? Icon::warning : Icon::info, {});
  noteWidget(ui, note.text, ui.lastRect);
}
void infoNotice(UiContext& ui, const std::string& text) { drawInlayNote(ui, {text, inInfo}); }
void warningNotice(UiContext& ui, const std::string& text) { drawInlayNote(ui, {text, inWarning}); }

void copiesSection(AppContext& app, InlayWizardState& w) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // With a selection that cannot serve there are no counts to show and nothing to swap, so only
  // the instruction is drawn, noted under the same "Copies" name as the normal outcome.
  if (!w.copiesMessage.empty()) {
    drawInlayNote(ui, inlayCopiesNote(w));
    noteWidget(ui, "Copies", ui.lastRect);
    return;
  }
  heading(ui, "Copies");
  beginRow(ui, rowHeight(ui), {-1, 110 * s});
  label(ui, "Female (pocket): " + std::to_string(w.femaleIds.size()) +
                " vector(s)   Male (inlay piece): " + std::to_string(w.maleIds.size()) + " vector(s)");
  const bool swap = button(ui, "Swap");
  endRow(ui);
  // The swap waits until the row is closed. The counts above are still those from before it, while
  // the note below already reads the state after it.
  if (swap) swapInlayCopies(app);
  drawInlayNote(ui, inlayCopiesNote(w));
  noteWidget(ui, "Copies", ui.lastRect);
}

void settingsColumn(AppContext& app, InlayWizardState& w) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  Operation& op = actionsOf(app).operation;
  beginRow(ui, rowHeight(ui), {-1, 130 * s});
  heading(ui, "Settings");
  const bool autoClicked =
      button(ui, w.searching ? "Searching..." : "Auto settings", ButtonKind::normal, Icon::none, 0, w.searching || !w.copiesMessage.empty());
  const Rect autoRect = ui.lastRect;
  endRow(ui);
  noteWidget(ui, "Auto settings", autoRect);
  // Runs before the message and the fields are drawn, so what it changes in the wizard or the form
  // shows in this same frame.
  if (autoClicked) autoInlaySettings(app);
  if (!w.autoMessage.empty()) {
    // The tone hangs on the wording: a message containing "none fit" becomes a warning, any other
    // an info notice. Whoever rewords autoMessage must keep that phrase in step with this test.
    if (w.autoMessage.find("none fit") != std::string::npos) warningNotice(ui, w.autoMessage);
    else infoNotice(ui, w.autoMessage);
  }
  toolPickerRow(app, "Tool", app.toolIndex, kMainTool, false);
  noteWidget(ui, "Tool", ui.lastRect);
  // Read after the picker, so a tool chosen in this frame already decides which labels, fields and
  // checks follow.
  const Tool tool = toolAt(app, app.toolIndex);
  const bool vbit = isVBitLike(tool);
  if (!vbit)
    infoNotice(ui, "End mill: a straight-walled inlay. The pocket's corners come out rounded to the bit's radius (" +
                       inlayLength(app, tool->diameter / 2, 2) +
                       ") while the piece's stay sharp, so sharp designs need the side gap or a V-bit.");
  toolPickerRow(app, "Clear", op.clearanceToolIdx, kSecondTool, true);
  noteWidget(ui, "Clear", ui.lastRect);
  InlayParams& p = op.inlay;
  const double lw = 150 * s;
  plainLengthField(app, vbit ? "Flat depth" : "Pocket depth", p.depth, 0.01, 1000, 3, lw, false);
  plainLengthField(app, "Side glue gap", p.sideGap, 0, 10, 3, lw, false);
  plainLengthField(app, "Bottom gap", p.bottomGap, 0, 100, 3, lw, false);
  if (vbit) plainLengthField(app, "Gap above surface", p.surfaceGap, 0, 100, 3, lw, false);
  else plainLengthField(app, "Extra step depth", p.stepHeight, 0, 100, 3, lw, false);
  // One name serves both variants of the field above: the V-bit's surface gap and the end mill's
  // extra step depth.
  noteWidget(ui, "Gap above surface", ui.lastRect);
  plainLengthField(app, "Step width", p.stepWidth, 0.1, 1000, 2, lw, false);
  // What follows concerns the cone only, so an end mill's column ends here.
  if (!vbit) return;
  const double maleCut = inlayMaleCutDepth(tool, p);
  mutedLine(ui, "  Male start depth " + inlayLength(app, inlayWallDepth(tool, p), 3) + ", cut depth " +
                    inlayLength(app, maleCut, 3));
  const double cone = vbitFullWidthDepth(*tool);
  // The deeper of the two cuts must stay within the cone. With a cone of 6 mm, a pocket depth of 5
  // and a male cut of 6.5, the maximum is 6.5 and the warning appears although the pocket alone
  // would pass. The 1e-6 keeps a depth equal to the cone's from warning through rounding.
  if (std::max(p.depth, maleCut) > cone + 1e-6)
    warningNotice(ui, "The V-bit's cone ends at " + inlayLength(app, cone, 3) +
                          " deep: use Auto settings, a shallower pocket or a larger V-bit.");
}

}  // namespace

// Builds one verdict, then the muted measurements, then up to two V-bit warnings. The verdict's
// branches are ordered: differing shapes outrank whatever the fit check found, then comes a fit,
// then a piece stopped short by interference, and last any other misfit. The function only reads
// the result; fitColumn calls it when the result is ready and belongs to the current settings.
std::vector<InlayNote> inlayVerdictNotes(AppContext& app, const InlayWizardState& w, const InlayFitResult& fit) {
  std::vector<InlayNote> out;
  const auto info = [&](std::string text) { out.push_back({std::move(text), inInfo}); };
  const auto warning = [&](std::string text) { out.push_back({std::move(text), inWarning}); };
  const auto muted = [&](std::string text) { out.push_back({std::move(text), inMuted}); };
  const Tool tool = toolAt(app, app.toolIndex);
  if (!w.copiesCheck.same) {
    warning("Won't fit: the two copies are different shapes.");
  } else if (fit.fits) {
    info(fit.vbit ? "Fits: the walls meet and fill the pocket at the surface."
                  : "Fits: the piece drops into the pocket all the way.");
  } else if (fit.sink < fit.seatDepth - 1e-6 && fit.interferenceCount > 0) {
    // The shortfall is the seat depth less the depth reached: a seat of 5 mm and a sink of 3.8
    // give 1.20 mm in a metric job.
    std::string text = "Won't fit: the piece stops " + inlayLength(app, fit.seatDepth - fit.sink, 2) +
                       " short of where it should sit, hitting the pocket at the red marks.";
    // An end mill gets one likely cause added. A cutFraction of 0.8 is below 0.95 and reads as
    // "80%" with the bit's diameter; 0.97 counts as reaching the design, so the rounded corners
    // are named instead.
    if (!fit.vbit) {
      if (fit.cutFraction < 0.95)
        text += " The end mill only gets into " + std::to_string(std::lround(fit.cutFraction * 100)) +
                "% of the design: parts of it are narrower than the bit (" + inlayLength(app, tool->diameter, 2) +
                ").";
      else
        text += " The pocket's corners are rounded to " + inlayLength(app, tool->diameter / 2, 2) +
                " but the piece's are sharp.";
    }
    warning(text + " Click Auto settings to find settings that fit.");
  } else {
    warning("Won't fit well: see the notes and the cross-section below. Click Auto settings to find settings that "
            "fit.");
  }
  // A negative sink is shown as 0, since the line speaks of a depth into the pocket.
  std::string sits = "  Male face sits " + inlayLength(app, std::max(fit.sink, 0.0), 3) + " into the pocket";
  // A fitting V-bit piece adds the filled share, so a coverage of 0.987 reads "99%". A fitting end
  // mill piece adds nothing, and a misfit adds the depth it should have reached.
  if (fit.fits && fit.vbit)
    sits += "; pocket filled at the surface " + std::to_string(std::lround(fit.coverage * 100)) + "%";
  else if (!fit.fits)
    sits += " (it should go " + inlayLength(app, fit.seatDepth, 3) + ")";
  muted(sits);
  if (fit.fits)
    muted("  Glue gap under the piece up to " + inlayLength(app, fit.floorGap, 2) +
          (fit.vbit ? "; backing " + inlayLength(app, fit.backingGap, 2) + " above the surface"
                    : "; the backing rests on the board"));
  // This and the next check do not depend on the verdict, so a piece reported as fitting can still
  // carry either warning.
  if (fit.vbit && fit.backingGap <= 0.2)
    warning("The backing reaches the surface before the walls meet: raise Gap above surface.");
  if (fit.vbit && !fit.wallContact) warning("The piece rests on the pocket floor, not on its walls: raise Bottom gap.");
  return out;
}

InlayNote inlayCopiesNote(const InlayWizardState& w) {
  if (!w.copiesMessage.empty()) return {w.copiesMessage, inWarning};
  const ShapeMatch& c = w.copiesCheck;
  // The mirrored case must be tested before the plain one. It matches createInlayToolpaths, which
  // sets the male's mirror setting only when the copy is not mirrored already; changing one side
  // alone would make this text untrue.
  if (c.same && c.mirrored) return {"Same shape. The male copy is already mirrored, so it is cut as drawn.", inInfo};
  if (c.same) return {"Same shape. The male piece is mirrored for you, so it fits once turned over.", inInfo};
  // The mismatch is a fraction of the area: 0.034 reads "3.4%".
  return {"The copies are not the same shape (" + inlayFixedText(c.mismatch * 100, 1) +
              "% of the area differs). The male will not fit the pocket: copy the female design for the male.",
          inWarning};
}

namespace {

// The gap the cross-section still draws as glue: any when the male fits.
double allowedInlayGap(AppContext& app, const InlayFitResult& fit) {
  if (fit.fits) return std::numeric_limits<double>::infinity();
  const Tool tool = toolAt(app, app.toolIndex);
  const InlayParams& p = actionsOf(app).operation.inlay;
  // On a sloped wall a sideways gap g opens a vertical gap of g / tan(half angle). For a half
  // angle of 30 degrees, a side gap of 0.1 gives about 0.17. An end mill's side gap is taken as it
  // is.
  const double side = isVBitLike(tool) ? p.sideGap / std::tan(toolHalfAngle(*tool)) : p.sideGap;
  // One grid cell, or at least 0.1, is added as slack. With 0.17 from the side, a bottom gap of
  // 0.5 and a cell of 0.2, gaps up to about 0.87 are allowed.
  return side + p.bottomGap + std::max(fit.female.cell, 0.1);
}

void crossSectionControls(AppContext& app, InlayWizardState& w, const InlayFitResult& fit) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  beginRow(ui, rowHeight(ui), {110 * s, -1, 90 * s, 120 * s});
  label(ui, "Cross-section");
  // Moving the slider by hand stops the playback, which would otherwise carry the line away again.
  if (slider(ui, "inlaycut", w.cutFraction, 0, 1, 0, false, 2, false)) w.playing = false;
  if (button(ui, w.playing ? "Pause" : "Play", ButtonKind::normal, Icon::none, 0, !fit.ok)) w.playing = !w.playing;
  noteWidget(ui, "Play", ui.lastRect);
  checkbox(ui, "True scale", w.trueScale);
  endRow(ui);
  if (w.playing) {
    // The line crosses the whole box once per 8 units of ui.dt. Subtracting 1 instead of resetting
    // to 0 keeps the overshoot, so 1.02 goes on from 0.02 and the pace stays even.
    w.cutFraction += 0.125 * ui.dt;
    if (w.cutFraction > 1) w.cutFraction -= 1;
    // Asks for the next frame, so the sweep goes on without user input.
    ui.redraw = true;
    app.redrawRequested = true;
  }
}

void fitColumn(AppContext& app, InlayWizardState& w, const InlayFitResult& fit, bool current) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  heading(ui, "Fit check");
  // The order matters: bad copies hide everything else, and a running search hides the verdict of
  // the last check. Notes appear only for a result that matches the form, while the views below
  // are handed the last result even when it is out of date.
  if (!w.copiesMessage.empty()) mutedLine(ui, "Select the two copies first.");
  else if (w.searching) infoNotice(ui, "Auto settings is trying settings on the fit check until the piece fits...");
  else if (fit.ok && current)
    for (const InlayNote& note : inlayVerdictNotes(app, w, fit)) drawInlayNote(ui, note);
  else infoNotice(ui, "Recalculating the fit for these settings: cutting both halves and pressing the male in...");
  noteWidget(ui, "Fit check", ui.lastRect);

  const Polygons region = w.copiesMessage.empty() ? regionOfObjects(app, w.femaleIds) : Polygons{};
  // Without a region the box keeps a height of 1, so the cut line still has a defined position.
  Bounds box{0, 0, 0, 1};
  if (!region.empty()) box = polygonsBounds(region);
  // A box from 10 to 50 with a cutFraction of 0.25 puts the line at 20. The controls are drawn
  // further down, so a move made there reaches both views in the next frame.
  const double cutY = box.minY + (box.maxY - box.minY) * w.cutFraction;
  // The top view comes first because the cross-section needs the mapping it returns.
  const InlayViewMapping mapping = drawInlayTopView(app, nextRect(ui, 170 * s, 0), region, cutY, fit);

  crossSectionControls(app, w, fit);
  noteWidget(ui, "Cross-section", ui.lastRect);

  const double rowAt = fit.ok && fit.female.cell > 0 ? (cutY - fit.female.y0) / fit.female.cell : 0;
  // Clamped while still a double, so a far-off value cannot overflow the cast. The range reaches
  // one step past the grid at either end: a line outside yields -1 or the row count, not an edge
  // row. With y0 at 9, a cell of 0.5 and the line at 20, the row is 22.
  const int32_t row = int32_t(std::clamp(std::round(rowAt), -1.0, double(std::max(fit.female.rows, 0))));
  const Rect strip = nextRect(ui, 230 * s, 0);
  drawInlayCrossSection(app, strip, fit, row, w.trueScale, mapping, allowedInlayGap(app, fit));
  if (w.copiesMessage.empty() && !fit.ok)
    drawLabelTone(ui, w.searching ? "Searching for settings that fit..." : "Recalculating...", strip, 0.5, TextTone::muted,
                  0, 0);
  paragraph(ui,
            "Above: orange where a gap shows at the surface with the piece pressed in. Below: light is the base "
            "board with its pocket, dark the male piece pressed in, orange glue gaps, red pocket the piece doesn't "
            "reach, dashed the surface to plane down to.",
            TextTone::muted, smallFontSize(ui) + 1);
}

// Takes the column's layout off the stack, so it must be called exactly once for each
// pushLayoutRect, after the column's last widget.
double columnBottom(UiContext& ui) {
  const LayoutBox box = dropLayout(ui);
  return std::max(box.cursorY, box.contentBottom);
}

void inlayFooter(AppContext& app, InlayWizardState& w) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  dialogFooter(ui, 0);
  beginRow(ui, rowHeight(ui), {60 * s, 160 * s, -1, 150 * s, 90 * s});
  label(ui, "Name");
  textInput(ui, widgetId(ui, "inlayname"), w.inlayName, nextRect(ui, rowHeight(ui), 0), "", false, false, "",
            false);
  // The empty label fills the flexible column and pushes the buttons to the right.
  label(ui, "");
  const bool create =
      button(ui, "Create Toolpaths", ButtonKind::primary, Icon::none, 0, !w.copiesMessage.empty() || actionsOf(app).calculating);
  const bool close = button(ui, "Close");
  endRow(ui);
  // Create closes the window only when the batch was started; if it returns false, the window
  // stays open with its settings. Close works either way.
  if ((create && createInlayToolpaths(app)) || close) {
    w.dialog->open = false;
    w.playing = false;
  }
}

}  // namespace

void inlayWizardFrame(AppContext& app) {
  InlayWizardState& w = inlayWizardOf(app);
  if (!w.openRequested) return;
  // Cleared before opening, so one request opens the wizard once.
  w.openRequested = false;
  openInlayWizard(app);
}

void inlayWizard(AppContext& app) {
  InlayWizardState& w = inlayWizardOf(app);
  // Playback ends here too, since the dialog can be closed by other means than the footer's
  // buttons.
  if (!w.dialog->open || !app.ui) {
    w.playing = false;
    return;
  }
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  if (!beginDialog(ui, "inlaywizard", "Inlay Wizard", w.dialog, 1080 * s, 760 * s,
                   DialogFlags::dfClosable | DialogFlags::dfResizable))
    return;
  ui.contextLabel = "inlay-wizard";
  // Must run before the reference below is taken and the columns are drawn, so that they all see
  // one result.
  inlayFitStep(app);
  // Nothing below replaces the shown result before it is drawn.
  const InlayFitResult& fit = w.fitResult;
  // While a check is under way shownKey carries the "requested:" prefix and cannot equal
  // wantedKey. With unusable copies the keys are not compared.
  const bool current = !w.worker.busy() && (!w.copiesMessage.empty() || w.shownKey == w.wantedKey);

  copiesSection(app, w);
  separator(ui);

  // A first guess for the frame before anything has been measured.
  if (!(w.sectionHeight > 0)) w.sectionHeight = 560 * s;
  const Rect content = dialogContentRect(ui);
  const double top = layoutCursorY(ui);
  const bool stacked = content.w < 640 * s;
  // At scale 1, a width of 600 stacks the columns, 800 gives the settings 360, and 1000 gives them
  // the cap of 400.
  const double settingsW = stacked ? content.w : std::min(400 * s, 0.45 * content.w);
  pushLayoutRect(ui, {content.x, top, settingsW, w.sectionHeight});
  settingsColumn(app, w);
  const double settingsEnd = columnBottom(ui);
  // Stacked, the fit column starts below the settings, so these must be drawn and measured first.
  const Rect fitRect = stacked ? Rect{content.x, settingsEnd + 14 * s, content.w, w.sectionHeight}
                               : Rect{content.x + settingsW + 14 * s, top, content.w - settingsW - 14 * s,
                                      w.sectionHeight};
  pushLayoutRect(ui, fitRect);
  fitColumn(app, w, fit, current);
  const double fitEnd = columnBottom(ui);

  // The columns are laid out with the height of the previous frame and corrected here. With top at
  // 100, ends at 620 and 700 and a spacing of 8, 608 is needed; a stored 560 is replaced and a
  // redraw requested. The half-pixel tolerance lets this settle instead of redrawing forever.
  const double needed = std::max(settingsEnd, fitEnd) - top + spacing(ui);
  if (std::abs(needed - w.sectionHeight) > 0.5) {
    w.sectionHeight = needed;
    ui.redraw = true;
  }
  // The columns had layouts of their own, so the outer cursor is moved past the taller one before
  // the footer is placed.
  setLayoutCursorY(ui, top + w.sectionHeight);
  inlayFooter(app, w);
  endDialog(ui);
}

}  // namespace mirsel
