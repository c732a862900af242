// The Fit Model to Material window: one of three pages (Lower the model with its side picture and
// live preview, Fit complete parts, and the result after an Apply), drawn by the frame while the
// window is open. The computing is in fitmodel.cpp.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/modelcommands.h"
#include "actions/modelplanes.h"
#include "actions/recalc.h"
#include "base/floattext.h"
#include "document/document.h"
#include "gpu/color.h"
#include "panels/fitmodel.h"
#include "panels/panelsstate.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/units.h"
#include "toolpaths/toolpath.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "views/modeldepth.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Has to equal kFitFullShare in fitmodel.cpp, so that Apply is disabled by the same share test
// with which fitModelCommand refuses.
constexpr double kFitWindowFullShare = 99.999999999;
constexpr double kFitOverhangSlack = 0.02;  // mm the model may pass a face by before it is reported
constexpr int32_t kFitProfileColumns = 160;
constexpr size_t kFitItemsListed = 6;

// The side silhouette, kept for the whole run and rebuilt when the model is recomposed, its top
// height changes or the stock top moves.
struct FitProfileCache {
  // Starts empty, which matches no real key, as those contain separators; the first call therefore
  // builds the profile.
  std::string key;
  // The stock Z of model height 0, returned along with the samples.
  double offset = 0;
  std::vector<double> samples;
};

FitProfileCache& fitProfileCache() {
  // One cache for the whole program, created at the first call and used from the main thread only.
  static FitProfileCache cache;
  return cache;
}

std::shared_ptr<DialogState>& fitDialogOf(AppContext& app) {
  std::shared_ptr<DialogState>& d = panelsOf(app).fitModelDialog;
  if (!d) d = std::make_shared<DialogState>();
  return d;
}

// Notices and paragraphs report their text, so that automation finds what the window says.
void fitNotice(UiContext& ui, const std::string& text, Icon icon) {
  noticeText(ui, text, icon, {});
  // Reads the rectangle of the notice just drawn, so nothing may be drawn between the two calls.
  noteWidget(ui, text, ui.lastRect);
}
void fitParagraph(UiContext& ui, const std::string& text, TextTone tone) {
  paragraph(ui, text, tone);
  noteWidget(ui, text, ui.lastRect);
}

void fitOverhangNotice(AppContext& app) {
  const auto [below, above] = fitMeasurements(app);
  // Uses the same slack as fitOverhangReport, so the icon and the sentence agree.
  const bool fits = below <= kFitOverhangSlack && above <= kFitOverhangSlack;
  fitNotice(*app.ui, fitOverhangReport(app, below, above), fits ? Icon::info : Icon::warning);
}

bool fitListed(const FitModelState& fit, int32_t id) {
  return std::find(fit.modelToolpaths.begin(), fit.modelToolpaths.end(), id) != fit.modelToolpaths.end();
}

// The toolpaths made from the model that have moves, in the document's order.
std::vector<Toolpath> fitToolpathsToRedo(AppContext& app) {
  std::vector<Toolpath> out;
  // The recorded ids are matched against the document as it is now: toolpaths deleted since the
  // Apply drop out, as do those without moves, which were never calculated or hold nothing to
  // renew.
  const FitModelState& fit = viewsOf(app).fitModel;
  for (const Toolpath& tp : app.document->toolpaths)
    if (fitListed(fit, tp->id) && !tp->moves.empty()) out.push_back(tp);
  return out;
}

// An Apply that changed something closes the window unless toolpaths wait for recalculating.
void fitAfterApply(AppContext& app) {
  // Relies on the toolpath list that a successful Apply has just renewed, so it must not run
  // before the command.
  if (fitToolpathsToRedo(app).empty()) closeFitModelWizard(app);
}

void fitResultPage(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  fitOverhangNotice(app);
  const std::vector<Toolpath> listed = fitToolpathsToRedo(app);
  if (listed.empty()) {
    fitParagraph(ui, "No toolpaths are made from the model yet.", TextTone::muted);
  } else if (listed.size() == 1) {
    fitParagraph(ui, "This toolpath is made from the model and needs calculating again:", TextTone::normal);
  } else {
    fitParagraph(ui,
                 "These " + std::to_string(listed.size()) +
                     " toolpaths are made from the model and need calculating again:",
                 TextTone::normal);
  }
  // Collected while the names are drawn, so the button recalculates exactly the toolpaths the page
  // lists.
  std::vector<int32_t> ids;
  for (const Toolpath& tp : listed) {
    label(ui, "  " + tp->name, 0, 0, TextTone::muted);
    ids.push_back(tp->id);
  }
  dialogFooter(ui, 0);
  if (listed.empty()) {
    beginRow(ui, rowHeight(ui), {-1, 100 * s});
    label(ui, "");
    const bool close = button(ui, "Close", ButtonKind::primary);
    endRow(ui);
    if (close) closeFitModelWizard(app);
    return;
  }
  beginRow(ui, rowHeight(ui), {-1, 170 * s, 100 * s});
  label(ui, "");
  const bool recalc = button(ui, listed.size() == 1 ? "Recalculate it" : "Recalculate them", ButtonKind::primary);
  const bool later = button(ui, "Not now");
  endRow(ui);
  if (recalc) {
    recalculateToolpaths(app, false, false, ids);
    closeFitModelWizard(app);
  } else if (later) {
    closeFitModelWizard(app);
  }
}

void fitApplyCancelRow(AppContext& app, bool applyDisabled, const std::function<void()>& afterApply) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  dialogFooter(ui, 0);
  beginRow(ui, rowHeight(ui), {-1, 100 * s, 100 * s});
  label(ui, "");
  const bool apply = button(ui, "Apply", ButtonKind::primary, Icon::none, 0, applyDisabled);
  const bool cancel = button(ui, "Cancel");
  endRow(ui);
  // An Apply that changed nothing leaves the window open. The callback runs before fitAfterApply
  // because that may close the wizard.
  if (apply && fitModelCommand(app)) {
    afterApply();
    fitAfterApply(app);
  } else if (cancel) {
    closeFitModelWizard(app);
  }
}

void fitCompletePartsPage(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  fitParagraph(ui, "Fit complete parts inside the stock, keeping the two machining sides joined at their shared plane.",
               TextTone::normal);
  addSpace(ui, 8 * s);
  fitParagraph(ui,
               "Parts that reach past a face shrink in Z on both sides, standing on the zero plane. Groups fit as one "
               "assembly. Width and depth stay the same.",
               TextTone::muted);
  addSpace(ui, 8 * s);
  const std::vector<FitItem> items = fitCompletePartsPlan(app);
  const double c = fitTargetPlane(app);
  // The same tolerance as in fitCompleteParts, so Apply is enabled just when that command would
  // change something.
  const bool moved = !std::isnan(c) && !(std::abs(c - currentPlaneHeight(app)) <= 1e-9);
  if (moved)
    fitNotice(ui, "The zero plane moves into the material, " + formatLength(app, c) + " below this face.", Icon::info);
  if (!items.empty()) {
    fitNotice(ui,
              std::to_string(items.size()) +
                  (items.size() == 1 ? " part or assembly will change." : " parts or assemblies will change."),
              Icon::info);
    // The list stops at six: eight parts show six entries and "and 2 more". A scale of 0.756 reads
    // as 76 %.
    for (size_t i = 0; i < items.size() && i < kFitItemsListed; ++i) {
      label(ui, items[i].name);
      fitParagraph(ui,
                   "Height " + formatLength(app, items[i].newReach) + " (" +
                       std::to_string(int64_t(std::round(items[i].scale * 100))) + " %)",
                   TextTone::muted);
    }
    if (items.size() > kFitItemsListed)
      label(ui, "and " + std::to_string(items.size() - kFitItemsListed) + " more", 0, 0, TextTone::muted);
  }
  if (items.empty() && !moved) fitNotice(ui, "Every complete part fits inside the stock.", Icon::info);
  fitApplyCancelRow(app, !moved && items.empty(), [] {});
}

void fitNewHeightRow(AppContext& app, FitModelState& fit) {
  const double s = app.ui->scale;
  const double h = fit.fullHeight > 1e-6 ? fit.fullHeight : 1e-6;  // NaN too
  // The height is only another view of the share: with a full height of 20, a share of 75 shows
  // 15, and typing 10 sets the share to 50. Anything above the full height ends at 100.
  const double shown = fit.share * h / 100;
  double typed = shown;
  if (lengthField(app, "New height", typed, 0.001, 100000, 3, 130 * s, 0, 0) && std::abs(typed - shown) > 1e-9)
    fit.share = std::clamp(typed / h * 100, 1.0, 100.0);
}

void fitSliderRow(UiContext& ui, const std::string& text, const std::string& id, double& value, double min,
                  double max, int32_t decimals) {
  beginRow(ui, rowHeight(ui), {130 * ui.scale, -1});
  label(ui, text);
  slider(ui, id, value, min, max, 0, true, decimals, false);
  endRow(ui);
}

void fitPlaneRow(AppContext& app, FitModelState& fit) {
  const Job& job = app.document->job;
  const ModelFormsState& st = modelFormsOf(app);
  // The range grows past the thickness when the present or the starting plane lies deeper, so the
  // slider can hold that value and go back to it: 18 thick with the plane at 22 gives a range up
  // to 22.
  double top = std::max(job.thickness, fit.plane);
  if (st.fitPlaneSaved && !std::isnan(st.fitPlane)) top = std::max(top, st.fitPlane);
  double value = toJobUnits(job, fit.plane);
  const double before = value;
  fitSliderRow(*app.ui, "Zero plane (" + unitName(job) + ")", "fit_plane", value, 0, toJobUnits(job, top),
               job.units == Units::mm ? 2 : 3);
  // Written back only after a real move. The round trip through job units could otherwise shift
  // the plane by a rounding error and make the preview recompute its results.
  if (value != before) fit.plane = fromJobUnits(job, value);
}

void fitLowerPage(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  FitModelState& fit = viewsOf(app).fitModel;
  // Runs before the picture and the overhang notice so that both show the model as previewed.
  // Changes made in the rows further down reach the model at the next update, or at Apply, which
  // updates first.
  updateFitPreview(app);
  fitParagraph(ui,
               "Lower the model until it fits the material, its surface details kept at their full height, and move "
               "the zero plane it stands on. The 3D view shows the result live; what is still outside the material "
               "is red.",
               TextTone::muted);
  addSpace(ui, 4 * s);
  drawFitSideView(app, nextRect(ui, 150 * s, 0));
  addSpace(ui, 4 * s);
  fitOverhangNotice(app);
  fitNewHeightRow(app, fit);
  // Edits the same share as the height row above, so the two controls follow each other.
  fitSliderRow(ui, "Share of its height", "fit_percent", fit.share, 1, 100, 1);
  fitSliderRow(ui, "Keep details up to", "fit_detail", fit.detail, 0.5, 25, 1);
  fitPlaneRow(app, fit);
  const double t = app.document->job.thickness;
  const double fitShare = fitShareForPlane(app);
  // The slack keeps a plane lying practically at the bottom from being reported as below it.
  const bool planeBelow = t + kFitOverhangSlack < fit.plane;
  fitParagraph(ui,
               "The model is " + formatLength(app, fit.fullHeight) + " high, standing on the zero plane " +
                   formatLength(app, fit.plane) + " below the surface; the material is " + formatLength(app, t) +
                   " thick." +
                   (planeBelow ? " The plane is below the material: Fit to the material brings it up to the bottom."
                               : ""),
               TextTone::muted);
  beginRow(ui, rowHeight(ui), {-1});
  const bool fitClicked =
      button(ui, "Fit to the material", ButtonKind::normal, Icon::none, 0, !(fitShare < kFitWindowFullShare || planeBelow));
  endRow(ui);
  if (fitClicked) {
    // The plane goes first, because fitShareForPlane reads it to find the room there is.
    if (planeBelow) fit.plane = t;
    // Rounded down to the slider's tenths, since rounding up would let the model pass the surface:
    // 66.67 becomes 66.6.
    fit.share = std::floor(fitShareForPlane(app) * 10) / 10;
  }
  // Mirrors the refusal in fitModelCommand, so the button is off when that command would only
  // report that nothing changes.
  const bool nothing = fit.share >= kFitWindowFullShare && std::abs(fitPlaneShift(app)) < 1e-9;
  // The lowered heights are the model's new full heights after an Apply. Left at 60, the share
  // would have a further preview take the model to 60 percent of what was already lowered.
  fitApplyCancelRow(app, nothing, [&fit] { fit.share = 100; });
}

}  // namespace

void openFitModelWindow(AppContext& app) {
  beginFitModel(app);
  ModelFormsState& st = modelFormsOf(app);
  // Has to be cleared on opening, or the window would start on the result page of an earlier
  // Apply.
  st.fitApplied = false;
  st.fitWindowOpen = true;
  fitDialogOf(app)->open = true;
}

void closeFitModelWizard(AppContext& app) {
  closeFitModel(app);
  viewsOf(app).fitModel.previewActive = false;
  fitDialogOf(app)->open = false;
}

bool fitModelWizard(AppContext& app) {
  ModelFormsState& st = modelFormsOf(app);
  const std::shared_ptr<DialogState>& dialog = fitDialogOf(app);
  // Closed by its title bar: the frame ends the preview at its next step.
  if (st.fitWindowOpen && !dialog->open) st.fitWindowOpen = false;
  // All the ways of not being shown end here, so the preview flag cannot stay on while the window
  // is closed.
  if (!st.fitWindowOpen || !app.ui || !app.document) {
    viewsOf(app).fitModel.previewActive = false;
    return false;
  }
  Relief* relief = actionsOf(app).activeRelief.get();
  // A model emptied while the window is open leaves nothing to fit, so the wizard closes itself.
  if (!relief || reliefIsEmpty(*relief)) {
    closeFitModelWizard(app);
    return false;
  }
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const size_t n = fitToolpathsToRedo(app).size();
  // The result page grows with its list: 3 toolpaths give 216 and ten or more give 370, before
  // scaling.
  const double h = st.fitApplied ? double(std::min<size_t>(n, 10)) * 22 + 150 : 570;
  if (!dialog->placed) {
    // Set only once, so a window the user has moved stays put. At scale 1 a 1920 wide window puts
    // it at x 1100, and an 800 wide one clamps to 0.
    dialog->rect = {std::max(ui.windowW - 460 * s - 360 * s, 0.0), 110 * s, 460 * s, h * s};
    dialog->placed = true;
  }
  if (!beginDialog(ui, "fitmodel", "Fit Model to Material", dialog, 460 * s, h * s, DialogFlags::dfClosable))
    return false;
  ui.contextLabel = "fit-model";
  // Tested first, because the mode flag below may still be set after an Apply.
  if (st.fitApplied)
    fitResultPage(app);
  else if (viewsOf(app).fitModel.completeParts)
    fitCompletePartsPage(app);
  else
    fitLowerPage(app);
  endDialog(ui);
  return true;
}

std::string fitOverhangReport(AppContext& app, double below, double above) {
  std::vector<std::string> phrases;
  // Both limits are tested on their own, so a model can be reported at one face or at both, joined
  // by "and".
  if (below > kFitOverhangSlack) phrases.push_back(formatLength(app, below) + " below the bottom");
  if (above > kFitOverhangSlack) phrases.push_back(formatLength(app, above) + " above the top");
  if (phrases.empty()) return "The model fits inside the material.";
  std::string joined = phrases[0];
  for (size_t i = 1; i < phrases.size(); ++i) joined += " and " + phrases[i];
  return "The model reaches " + joined + " of the material: the red parts will not be carved.";
}

std::pair<double, std::vector<double>> modelSideProfile(AppContext& app) {
  Relief* relief = actionsOf(app).activeRelief.get();
  if (!relief) return {currentStockTopZ(app), {}};
  // Has to run before the top, the revision and the composite are read, as all three describe the
  // recomposed model.
  updateRelief(*relief);
  const double stockTop = currentStockTopZ(app);
  // Places the model's highest point at the stock top: with the top at 0 and a model 12 high,
  // height 0 lies at -12.
  const double offset = stockTop - relief->top;
  FitProfileCache& cache = fitProfileCache();
  const std::string key =
      std::to_string(relief->revision) + ":" + formatFloat(relief->top) + ":" + formatFloat(stockTop);
  if (key == cache.key) return {cache.offset, cache.samples};
  std::vector<double> samples;
  const HeightGridPtr& grid = relief->composite;
  if (grid && grid->w > 0) {
    const int64_t w = grid->w;
    const int64_t n = std::min<int64_t>(w, kFitProfileColumns);
    // Columns start at height 0, so those with only undefined cells stay there and drawFitSideView
    // leaves them blank.
    samples.assign(size_t(n), offset);
    for (int64_t j = 0; j < grid->h; ++j) {
      for (int64_t i = 0; i < w; ++i) {
        const float height = grid->data[size_t(j * w + i)];
        if (std::isnan(height)) continue;
        // Spreads the cells evenly over the columns: with 400 cells and 160 columns, cells 0 to 2
        // go to column 0 and cell 399 to column 159. The quotient stays below n, since i is below
        // w.
        double& sample = samples[size_t(i * n / w)];
        sample = std::max(sample, double(height) + offset);
      }
    }
  }
  // Stores a copy first, because the return below moves the samples out.
  cache = {key, offset, samples};
  return {offset, std::move(samples)};
}

double sideViewY(double z, const SideViewFrame& frame) {
  // Pixel rows grow downwards, so the lowest Z goes to the plot's bottom edge. With the plot at y
  // 10 and 100 high, zMin -20 and range 20, Z 0 lands on 10 and Z -10 on 60. The range must not be
  // 0.
  return frame.plot.y + frame.plot.h - (z - frame.zMin) / frame.zRange * frame.plot.h;
}

void drawFitSideView(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  Canvas& canvas = *ui.canvas;
  const double s = ui.scale;
  fillRoundRect(canvas, rect, 4 * s, ui.theme.controlBg);
  strokeRoundRect(canvas, rect, 4 * s, 1, ui.theme.border);
  const auto [offset, samples] = modelSideProfile(app);
  const double top = currentStockTopZ(app), bottom = currentStockBottomZ(app);
  double zMax = top;
  for (double v : samples) zMax = std::max(zMax, v);
  SideViewFrame f;
  f.plot = {rect.x + 70 * s, rect.y + 12 * s, rect.w - 82 * s, rect.h - 24 * s};
  // The scale covers the stock and the model together, so what passes a face is still inside the
  // plot. The minimum range prevents a division by zero.
  f.zMin = std::min(bottom, offset);
  f.zRange = std::max(zMax - f.zMin, 1e-6);
  const auto band = [&](double zHigh, double zLow, double x, double w, const Color& color) {
    const double y0 = sideViewY(zHigh, f), y1 = sideViewY(zLow, f);
    fillRect(canvas, {x, y0, w, y1 - y0}, color);
  };
  band(top, bottom, f.plot.x, f.plot.w, rgba(1, 1, 1, 0.55));
  const Color wood = rgba(0.86, 0.74, 0.55, 1), red = rgba(0.84, 0.15, 0.15, 1);
  // With no samples or one, a column takes the full width, which also avoids dividing by zero.
  const double columnW = samples.size() < 2 ? f.plot.w : f.plot.w / double(samples.size());
  // Wood begins at the stock bottom or at the model's height 0, whichever is higher.
  const double lo = std::max(bottom, offset);
  for (size_t j = 0; j < samples.size(); ++j) {
    const double v = samples[j];
    if (!(v > offset + 1e-9)) continue;
    const double x = f.plot.x + double(j) * columnW;
    // Each column is split at the stock top: with the top at 0, the bottom at -18 and a column
    // reaching 3, wood runs from -18 to 0 and red from 0 to 3. The extra half pixel overlaps the
    // next column, so no gaps show.
    if (lo < std::min(v, top)) band(std::min(v, top), lo, x, columnW + 0.5, wood);
    if (v > top) band(v, std::max(offset, top), x, columnW + 0.5, red);
  }
  // What lies under the stock is drawn once across the full width, because the whole model stands
  // on the same height 0.
  if (bottom - kFitOverhangSlack > offset) band(bottom, offset, f.plot.x, f.plot.w, red);
  const double yTop = sideViewY(top, f);
  // Drawn after the fills so that the outline of the stock stays visible over them.
  strokeRect(canvas, {f.plot.x, yTop, f.plot.w, sideViewY(bottom, f) - yTop}, 1, rgba(0.72, 0.6, 0.42, 1));
  const double size = smallFontSize(ui);
  const double x = rect.x + 8 * s;
  drawTextAt(ui, "Top", x, sideViewY(top, f) - 0.6 * size, ui.theme.text, size, 0);
  drawTextAt(ui, "Bottom", x, sideViewY(bottom, f) - 0.6 * size, ui.theme.text, size, 0);
  if (bottom > offset) {
    Relief* relief = actionsOf(app).activeRelief.get();
    // The label gives the depth of height 0 under the stock top, which equals the relief's top
    // because the offset is the stock top minus that value.
    if (relief)
      drawTextAt(ui, formatLength(app, relief->top), x, sideViewY(offset, f) - 0.9 * size, ui.theme.danger, size, 0);
  }
}

}  // namespace mirsel
