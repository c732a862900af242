/*
 * Draws the form rows for the inlay and photo V-carve operations and works out the inlay's depth
 * line and warnings. The rows are bound by reference to the parameters of the current operation,
 * so an edit takes effect at once and rows further down already follow it. Which rows appear
 * depends on the tool and on earlier choices such as inlay type, clearing strategy or line style.
 * The inlay checks draw nothing themselves: they turn job, tool and parameters into texts, which
 * the section shows after its rows.
 */
#include "panels/inlaysection.h"

#include <cstdint>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "actions/sourceids.h"
#include "document/document.h"
#include "document/objects.h"
#include "operations/photovcarve.h"
#include "panels/depthrows.h"
#include "panels/inlaywizard.h"
#include "panels/optionrows.h"
#include "panels/toolpatheditor.h"
#include "panels/toolpathrows.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "toolpaths/inlay.h"
#include "toolpaths/vcarve.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// One scaled width shared by the rows, so their fields line up in a column.
double inlayLabelWidth(const UiContext& ui) { return 110 * ui.scale; }

// Goes by the tool's kind alone, so it can be true for a tool that isVBitLike rejects; inlayChecks
// relies on that difference. A null tool gives false.
bool isVBitOrEngraver(const Tool& tool) { return tool && (tool->kind == ToolKind::vBit || tool->kind == ToolKind::engraving); }

// The fourth field depends on the tool: surfaceGap for a V-bit, stepHeight for a straight tool.
// The value that is not shown stays as it was.
void inlayMaleRows(AppContext& app, InlayParams& p, bool vbit) {
  const double w = inlayLabelWidth(*app.ui);
  lengthField(app, "Bottom gap", p.bottomGap, 0, 100, 3, w, 0, 0);
  lengthField(app, "Step width", p.stepWidth, 0.1, 1000, 2, w, 0, 0);
  if (vbit) lengthField(app, "Gap above surface", p.surfaceGap, 0, 100, 3, w, 0, 0);
  else lengthField(app, "Extra step depth", p.stepHeight, 0, 100, 3, w, 0, 0);
  checkbox(*app.ui, "Mirror male piece", p.mirror);
}

// A V-bit clears the floor only with a second tool; a straight tool clears it itself, by rings or
// adaptively (stored as 0 and 2).
void inlayClearingRows(AppContext& app, InlayParams& p, bool vbit) {
  // The index is stored plus one, so 0 means that no clearance tool is chosen.
  const bool secondTool = actionsOf(app).operation.clearanceToolIdx > 0;
  if (vbit) {
    if (!secondTool) return;
    // The list position is stored directly as the strategy, so the order of the names must match
    // the strategy values. The two-name list further down cannot do this and translates instead.
    editByte(p.clearanceStrategy,
             [&](int32_t& v) { return listChoiceRow(app, "Clear strategy", v, {"Offset", "Raster", "Adaptive"}); });
    if (p.clearanceStrategy == stAdaptive) adaptiveRows(app, p.adaptive);
    return;
  }
  // Adaptive, stored as 2, is the second name here and so becomes position 1; any other stored
  // strategy shows as Offset.
  int32_t shown = p.clearanceStrategy == stAdaptive ? 1 : 0;
  if (listChoiceRow(app, "Clear strategy", shown, {"Offset", "Adaptive"}))
    p.clearanceStrategy = shown == 1 ? stAdaptive : stOffset;
  if (p.clearanceStrategy == stAdaptive) adaptiveRows(app, p.adaptive);
}

// The vectors selected with the picture: top-level objects that are not images.
size_t photoVectorCount(AppContext& app) {
  // Without a document there is no selection to count. The loop below leaves out null entries and
  // bitmaps, so the picture itself is not counted.
  if (!app.document) return 0;
  size_t n = 0;
  for (const DocObject& obj : selectedObjects(*app.document))
    if (obj && obj->kind != ObjKind::bitmap) ++n;
  return n;
}

// Reads the document's job for its units, so the caller must make sure that a document is open.
void photoLineRows(AppContext& app, PhotoVCarveParams& p, const Tool& tool) {
  UiContext& ui = *app.ui;
  const double w = inlayLabelWidth(ui);
  // The chosen position is stored as the line style, which ties the order of these names to the
  // order of the PhotoLines values.
  editByte(p.lines, [&](int32_t& v) {
    return listChoiceRow(app, "Lines", v, {"Raster", "Hatch", "Wave", "Circles", "Spiral", "Selected vectors"});
  });
  numberRow(ui, "Line spacing", p.spacing, 10, 400, 5, 0, "%", w);
  // Computed after the spacing row, so the length shown already reflects a percentage edited in
  // this pass.
  label(ui, "  " + formatJobLength(app.document->job, photoLineSpacing(tool, p), 3) + " between lines", 0, 0,
        TextTone::muted);
  // Raster, hatch and wave have an angle and a row direction. Circles, spirals and selected
  // vectors skip these rows, and their stored values are kept.
  if (p.lines == PhotoLines::raster || p.lines == PhotoLines::hatch || p.lines == PhotoLines::wave) {
    numberRow(ui, "Line angle", p.angle, 0, 360, 15, 1, "\xC2\xB0", w);
    if (p.lines == PhotoLines::wave) {
      lengthField(app, "Wave amplitude", p.waveAmplitude, 0, 1000, 2, w, 0, 0);
      lengthField(app, "Wave length", p.waveLength, 0.5, 10000, 2, w, 0, 0);
    }
    checkbox(ui, "Bidirectional (alternate the row direction)", p.bidirectional);
  }
  // The same count serves two purposes: vectors to follow in the vectors style, and otherwise
  // vectors selected as a boundary. It does not test whether they are closed, although the
  // boundary option asks for closed ones.
  const size_t n = photoVectorCount(app);
  if (p.lines == PhotoLines::vectors) {
    label(ui, "  " + std::to_string(n) + " vector(s) to follow (Shift-click them with the image)", 0, 0,
          n == 0 ? TextTone::muted : TextTone::normal);
  } else {
    checkbox(ui, "Use selected closed vectors as boundary", p.useBoundary);
    if (p.useBoundary)
      label(ui, "  " + std::to_string(n) + " vector(s) selected with the image", 0, 0, TextTone::muted);
  }
}

// These values only go into the parameters; nothing here touches the picture. The last two rows
// concern tool movement and not tone.
void photoPictureRows(AppContext& app, PhotoVCarveParams& p) {
  UiContext& ui = *app.ui;
  const double w = inlayLabelWidth(ui);
  separator(ui);
  heading(ui, "Picture");
  numberRow(ui, "Brightness", p.brightness, -100, 100, 5, 0, "", w);
  numberRow(ui, "Contrast", p.contrast, -100, 100, 5, 0, "", w);
  numberRow(ui, "Gamma", p.gamma, 0.1, 5, 0.1, 2, "", w);
  numberRow(ui, "Smoothing", p.smoothing, 0, 20, 1, 0, "px", w);
  checkbox(ui, "Auto levels (darkest to black, lightest to white)", p.autoLevels);
  checkbox(ui, "Invert (carve the light areas)", p.invert);
  separator(ui);
  lengthField(app, "Stepover retract", p.retract, 0, 1000, 2, w, 0, 0);
  checkbox(ui, "Lift over light areas", p.liftLight);
}

}  // namespace

// Only V-bit-like tools get the depth checks. A V-bit or engraver that is not accepted as such
// gets one warning about its angle, and other tools get an empty result.
InlayChecks inlayChecks(const Job& job, const Tool& tool, const InlayParams& p) {
  InlayChecks out;
  if (!isVBitLike(tool)) {
    if (isVBitOrEngraver(tool)) out.warnings.push_back("Pick a V-bit with an included angle for a chamfered inlay.");
    return out;
  }
  const bool male = p.kind == InlayKind::male;
  // A pocket is cut to the depth entered, while the male's cut depth is derived from the tool and
  // the parameters. The cone check below must use whichever applies.
  const double cut = male ? inlayMaleCutDepth(tool, p) : p.depth;
  if (male)
    out.depthsLine = "  Start depth: " + formatJobLength(job, inlayWallDepth(tool, p), 3) +
                     ", cut depth: " + formatJobLength(job, cut, 3);
  const double cone = vbitFullWidthDepth(*tool);
  // The tolerance lets a cut that ends right at the cone's full width pass. With a cone ending at
  // 6.35, a cut of 8 is reported and one of 6.35 is not.
  if (cut - cone > 1e-6)
    out.warnings.push_back("The V-bit is not big enough to cut " + formatJobLength(job, cut, 3) +
                           " deep (its cone ends at " + formatJobLength(job, cone, 3) +
                           "). Use a shallower pocket or a larger V-bit.");
  // The warning starts below 0.5, well under the 2 mm it suggests, so moderate gaps in between are
  // accepted without comment.
  if (male && p.surfaceGap < 0.5)
    out.warnings.push_back(
        "Raise Gap above surface (about 2 mm) so the piece wedges into the pocket before its backing touches the "
        "surface.");
  return out;
}

void inlaySection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  const double w = inlayLabelWidth(ui);
  // A reference into the shared operation: each row below writes straight into what the form
  // holds.
  InlayParams& p = actionsOf(app).operation.inlay;
  // The wizard opens in the shell's next own-windows phase; the form stays as it is.
  if (button(ui, "Inlay Wizard...", ButtonKind::normal, Icon::wand)) inlayWizardOf(app).openRequested = true;
  // Comes before the male rows, so that switching the type shows or hides them in the same pass.
  editByte(p.kind, [&](int32_t& v) { return listChoiceRow(app, "Inlay type", v, {"Female (pocket)", "Male (inlay piece)"}); });
  const bool vbit = isVBitLike(tool);
  // Both labels edit the same depth value; only the wording follows the tool.
  lengthField(app, vbit ? "Flat depth" : "Pocket depth", p.depth, 0.01, 1000, 3, w, 0, 0);
  projectionRows(app, true);
  lengthField(app, "Side glue gap", p.sideGap, 0, 10, 3, w, 0, 0);
  if (p.kind == InlayKind::male) inlayMaleRows(app, p, vbit);
  toolRowsOfKind(app, FormKind::inlay);
  inlayClearingRows(app, p, vbit);
  // The checks format lengths in the job's units, so without a document only the rows are drawn.
  if (!app.document) return;
  const InlayChecks checks = inlayChecks(app.document->job, tool, p);
  if (!checks.depthsLine.empty()) label(ui, checks.depthsLine, 0, 0, TextTone::muted);
  for (const std::string& warning : checks.warnings) formNotice(app, warning, Icon::warning);
}

// Draws depth and tool rows first, then at most one notice about the tool, then the line and
// picture rows.
void photoVCarveSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  const double w = inlayLabelWidth(ui);
  PhotoVCarveParams& p = actionsOf(app).operation.photoVCarve;
  imageLine(app);
  lengthField(app, "Start depth", p.startDepth, 0, 1000, 3, w, 0, 0);
  lengthField(app, "Max depth", p.maxDepth, 0.01, 1000, 3, w, 0, 0);
  lengthField(app, "Min depth", p.minDepth, 0, 1000, 3, w, 0, 0);
  projectionRows(app, false);
  toolRowsOfKind(app, FormKind::photoVCarve);
  // The stronger notice wins: the hint about crisper tones appears only for a tool that does vary
  // its width with depth but is neither V-bit nor engraver.
  if (!photoToolVariesWidth(tool, p))
    formNotice(app,
               "The selected tool cuts the same width at every depth, so the picture shows only in the depth. Pick a "
               "V-bit.",
               Icon::warning);
  else if (!isVBitOrEngraver(tool))
    formNotice(app, "A V-bit gives the crispest tones.", Icon::info);
  separator(ui);
  // photoLineRows dereferences the document, so this return has to stay ahead of it.
  if (!app.document) return;
  photoLineRows(app, p, tool);
  photoPictureRows(app, p);
}

}  // namespace mirsel
