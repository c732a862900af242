// The Form Tool Designer's window: a scrolling left column with the section canvas, the section's
// sources, the presets, the sizes and the list of points, the 3D preview beside it (or below the
// points when the window is narrow), and OK and Cancel.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/document.h"
#include "panels/formtooldesigner.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "tools/cutter.h"
#include "tools/formpreset.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

// Lays out the designer's dialog and applies what the user does in it to the working tool. The
// widgets are drawn and read in the same call, so each row changes the section or sizes at once
// and the rows below it already see the new values. designerBody draws the canvas, sources,
// presets, sizes and points in turn, and the footer then commits or closes. formToolDesigner has
// to be called while the dialog is closed too, because that is when it frees the preview's GPU
// objects.
constexpr int32_t kFormPresetCount = 6;
// These indices are positions in the list that formPresetName and formPresetProfile number, and
// they have to agree with the cases of formPresetSecondLabel.
constexpr int32_t kFormPresetRoundOver = 5;
constexpr int32_t kFormPresetDovetail = 2;

void designerParagraph(UiContext& ui, const std::string& text) {
  paragraph(ui, text, TextTone::muted);
  noteWidget(ui, text, ui.lastRect);
}

void sectionSourceRows(AppContext& app, FormToolDesignerState& d) {
  UiContext& ui = *app.ui;
  beginRow(ui, rowHeight(ui), {-1, -1});
  checkbox(ui, "Snap to 0.5 mm", d.snapHalfMillimetre);
  if (button(ui, "New section", ButtonKind::normal, Icon::newFile)) {
    // A plain rectangle 1.5 radii high: diameter 20 gives radius 10 and height 15, while diameter
    // 1 gives radius 0.5 and the height is raised from 0.75 to 2.
    const double r = std::max(0.5 * d.sizeDiameter, 0.5);
    setFormProfile(*d.working, {{0, 0}, {r, 0}, {r, std::max(1.5 * r, 2.0)}});
    // The old index may lie beyond the end of the new section.
    d.selectedPoint = -1;
    normaliseWorkingProfile(d);
  }
  endRow(ui);
  separator(ui);
  // Read again each frame, so the button and the hint follow the selection while the window is
  // open.
  const std::vector<Vec2> fromVector = selectedVectorSection(app);
  Path found;
  const bool haveVector = selectedVectorPath(app, found);
  if (button(ui, "Profile from the selected vector", ButtonKind::normal, Icon::shape, 0, !haveVector) && fromVector.size() >= 2) {
    setFormProfile(*d.working, fromVector);
    // normaliseWorkingProfile isn't called on this path, so the copy behind the diameter field is
    // renewed by hand.
    d.sizeDiameter = d.working->diameter;
  }
  designerParagraph(ui, haveVector ? "The selected vector is read as the section: the ends on the axis side, the "
                                     "lowest point as the tip (drawn facing either way)."
                                   : "Draw the section as an open vector in the 2D view, select it, then open this "
                                     "designer.");
}

void presetRows(AppContext& app, FormToolDesignerState& d) {
  UiContext& ui = *app.ui;
  const double u = ui.scale;
  separator(ui);
  heading(ui, "Preset");
  std::vector<std::string> names;
  for (int32_t k = 0; k < kFormPresetCount; ++k) names.push_back(formPresetName(k));
  comboRow(ui, "Cutter", d.presetIndex, names, 120 * u);
  // Held to 0..5 because the index picks the labels, the fields and the profile below.
  const int32_t kind = std::clamp(d.presetIndex, 0, kFormPresetCount - 1);
  lengthField(app, "Diameter", d.presetDiameter, 0.1, 500, 2, 120 * u, 0, 0.5);
  lengthField(app, formPresetSecondLabel(kind), d.presetSecond, 0.1, 500, 2, 120 * u, 0, 0.5);
  if (kind != kFormPresetRoundOver) lengthField(app, "Neck diameter", d.presetNeck, 0, 500, 2, 120 * u, 0, 0.5);
  if (kind == kFormPresetDovetail) numberRow(ui, "Side angle", d.presetAngle, 1, 60, 1, 1, "°", 120 * u);
  // Up to here only the preset values change; the section is replaced on the click alone.
  if (!button(ui, "Use this preset: " + formPresetName(kind), ButtonKind::normal, Icon::tool)) return;
  setFormProfile(*d.working, formPresetProfile(kind, d.presetDiameter, d.presetSecond, d.presetNeck, d.presetAngle));
  // A shank of 0 means the neck's own diameter, which suits the round-over as it has no neck
  // field.
  d.working->shankDiameter = kind == kFormPresetRoundOver ? 0 : d.presetNeck;
  // A neck length already set is kept. Otherwise it is the second size but at least 5: a size of 6
  // gives 6, a size of 3 gives 5.
  if (!(d.working->neckLength > 0)) d.working->neckLength = std::max(d.presetSecond, 5.0);
  d.selectedPoint = -1;
  d.sizeDiameter = d.working->diameter;
}

void sizeRows(AppContext& app, FormToolDesignerState& d) {
  UiContext& ui = *app.ui;
  const double u = ui.scale;
  ToolData& w = *d.working;
  separator(ui);
  heading(ui, "Size");
  // The field edits the copy, not the tool's diameter, so scaleFormProfile can still compare the
  // new size with the section it has to scale.
  if (lengthField(app, "Diameter (scales)", d.sizeDiameter, 0.1, 500, 2, 120 * u, 0, 0.5)) {
    scaleFormProfile(w, d.sizeDiameter);
    // Read back so that the field shows the diameter the scaling produced.
    d.sizeDiameter = w.diameter;
  }
  lengthField(app, "Neck length", w.neckLength, 0, 500, 2, 120 * u, 0, 1);
  lengthField(app, "Shank diameter", w.shankDiameter, 0, 500, 2, 120 * u, 0, 0.5);
  beginRow(ui, rowHeight(ui), {120 * u, 0});
  label(ui, "Flutes");
  int32_t flutes = w.numFlutes;
  const bool flutesChanged = intField(ui, "formflutes", flutes, 1, 12);
  noteWidget(ui, "formflutes", ui.lastRect);
  if (flutesChanged) w.numFlutes = flutes;
  endRow(ui);
  designerParagraph(ui, "The neck is the section's top radius carried up; 0 shank = the neck's diameter. The neck and "
                        "shank are solid too: the simulation cuts with them, so a cutter run inside the material from "
                        "above shows the gouge.");
}

void pointRows(AppContext& app, FormToolDesignerState& d) {
  UiContext& ui = *app.ui;
  const double u = ui.scale;
  separator(ui);
  heading(ui, "Points (r, z)");
  // A reference into the working tool. normaliseWorkingProfile changes the points in place, so it
  // stays valid through the loop.
  std::vector<Vec2>& section = d.working->profile;
  const size_t count = section.size();
  // The removal waits until the loop is over: erasing inside it would shift the following points
  // down by one and skip a row.
  int32_t removal = -1;
  for (size_t i = 0; i < count && i < section.size(); ++i) {
    const int32_t k = int32_t(i);
    // The remove buttons are alike in every row, so the index sets their ids apart; it is popped
    // at the end of the row.
    pushIdIndex(ui, k);
    beginRow(ui, rowHeight(ui), {28 * u, -1, -1, 26 * u});
    label(ui, std::to_string(k + 1), 0, 0, k == d.selectedPoint ? TextTone::normal : TextTone::muted);
    double r = section[i].x;
    const bool rChanged = lengthCell(app, "fpr" + std::to_string(k), r, 0, 500, 2, 0);
    noteWidget(ui, "fpr" + std::to_string(k), ui.lastRect);
    if (rChanged) {
      section[i].x = std::max(r, 0.0);
      d.selectedPoint = k;
      normaliseWorkingProfile(d);
    }
    double z = section[i].y;
    const bool zChanged = lengthCell(app, "fpz" + std::to_string(k), z, -500, 500, 2, 0);
    noteWidget(ui, "fpz" + std::to_string(k), ui.lastRect);
    if (zChanged) {
      section[i].y = z;
      d.selectedPoint = k;
      // A typed height can move every point, since the lowest one goes back to 0. With heights 0,
      // 5 and 20, typing 3 in the first row gives 3, 5, 20 and then 0, 2, 17.
      normaliseWorkingProfile(d);
    }
    // Disabled at two points, the fewest that openFormToolDesigner accepts as a section.
    if (iconButton(ui, Icon::close, "Remove this point", 26 * u, false, section.size() < 3, ButtonKind::flat)) removal = k;
    endRow(ui);
    popId(ui);
  }
  if (removal >= 0 && removal < int32_t(section.size())) {
    section.erase(section.begin() + removal);
    d.selectedPoint = -1;
    normaliseWorkingProfile(d);
  }
  // back() needs a point to exist, hence the test for an empty section.
  if (button(ui, "Add a point", ButtonKind::normal, Icon::plus) && !section.empty()) {
    // The new point goes 2 mm straight above the last: after (10, 20) comes (10, 22).
    section.push_back({section.back().x, section.back().y + 2});
    d.selectedPoint = int32_t(section.size()) - 1;
    normaliseWorkingProfile(d);
  }
}

std::string designerSummary(AppContext& app, const ToolData& w) {
  const Job& job = app.document->job;
  return "Ø " + formatJobLength(job, w.diameter, 2) + ", height " + formatJobLength(job, profileHeight(w), 2) + ", " +
         std::to_string(w.profile.size()) + " points";
}

void designerFooter(AppContext& app, FormToolDesignerState& d, bool narrow) {
  UiContext& ui = *app.ui;
  const double u = ui.scale;
  dialogFooter(ui, rowHeight(ui) + 2 * spacing(ui));
  beginRow(ui, rowHeight(ui), {-1, 90 * u, 90 * u});
  label(ui, narrow ? "" : designerSummary(app, *d.working), 0, 0, TextTone::muted);
  const bool ok = button(ui, "OK", ButtonKind::primary);
  const bool cancel = button(ui, "Cancel");
  endRow(ui);
  // Acted on once the row is closed. Cancel only shuts the dialog; the working copy stays until
  // the next opening replaces it.
  if (ok) commitFormToolDesign(app);
  else if (cancel) d.dialog->open = false;
}

void designerBody(AppContext& app, FormToolDesignerState& d) {
  UiContext& ui = *app.ui;
  const double u = ui.scale;
  const Rect content = dialogContentRect(ui);
  // Below 700 scaled units the preview moves into the scrolling column. At scale 1, a content
  // width of 900 gives 440 to the column, 12 to the gap and 448 to the preview.
  const bool narrow = content.w < 700 * u;
  const double leftW = narrow ? content.w : 440 * u;
  beginScroll(ui, "formtoolleft", {content.x, content.y, leftW, content.h}, {0, 0, 0, 0}, false);
  // Keeps the rows clear of the scroll area's right edge.
  currentLayout(ui).rect.w -= 12 * u;
  designerParagraph(ui, "The half-section of the cutter, from the tip up: its radius at each height. A section that "
                        "comes back in above its widest point makes an undercut cutter.");
  formSectionCanvas(app, nextRect(ui, 290 * u, 0));
  designerParagraph(ui, "Drag the points: Shift locks the drag to horizontal, vertical or 45 degrees (the guides "
                        "show), Ctrl toggles the grid snap while held. Click a segment to add a point, right-click a "
                        "point (or Delete) to remove it, double-click empty space to add one at the end.");
  sectionSourceRows(app, d);
  presetRows(app, d);
  sizeRows(app, d);
  pointRows(app, d);
  if (narrow) {
    separator(ui);
    cutterPreviewPanel(currentLayout(ui).rect.w, app);
  }
  endScroll(ui, "formtoolleft");
  if (!narrow) {
    const double rightW = content.w - 440 * u - 12 * u;
    pushLayoutRect(ui, {content.x + 440 * u + 12 * u, content.y, rightW, content.h});
    // The square is limited by the height as well, which leaves a row plus 40 units under it for
    // the reset button and the verdict. With 448 by 600 and a row of 28, the limits are 448 and
    // 532, so the side is 448.
    cutterPreviewPanel(std::min(rightW, content.h - rowHeight(ui) - 40 * u), app);
    popLayout(ui);
  }
  designerFooter(app, d, narrow);
}

}  // namespace

// The default serves kinds 2 and 3, the dovetail being 2, and any number outside the list.
std::string formPresetSecondLabel(int32_t kind) {
  switch (kind) {
    case 0:
    case 1:
      return "Blade thickness";
    case 4:
      return "Groove diameter";
    case 5:
      return "Rounding radius";
    default:
      return "Cutting height";
  }
}

void formToolDesigner(AppContext& app) {
  if (!app.ui) return;
  FormToolDesignerState& d = formToolDesignerOf(app);
  // There is no working copy until a tool has been opened, and designerBody dereferences it
  // without a test.
  if (d.dialog->open && d.working) {
    UiContext& ui = *app.ui;
    const double u = ui.scale;
    if (beginDialog(ui, "formtool", formToolWindowTitle(app), d.dialog, 980 * u, 660 * u,
                    DialogFlags::dfClosable | DialogFlags::dfResizable)) {
      ui.contextLabel = "formtool";
      designerBody(app, d);
      endDialog(ui);
    }
  }
  // Checked after the dialog has run, so a close by OK or Cancel is handled in the same frame. The
  // release empties all four, so later frames with the dialog closed skip it.
  if (!d.dialog->open && (d.mesh || d.sampledTarget || d.resolvedTarget || !d.meshKey.empty())) {
    releaseFormToolPreview(d);
    app.redrawRequested = true;
  }
}

}  // namespace mirsel
