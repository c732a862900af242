/*
 * Draws the edge form and moulding settings of a toolpath and measures the rails and profile that
 * a moulding is made from. The rows edit the current operation's parameters in place. The
 * selection is measured again when its ids or paths differ from the copies in the cache, and that
 * also drops the cached corners line, which otherwise depends on the corner settings. The measure
 * has to be fetched before the corners line, because the line is kept in the cache that the
 * measure creates.
 */
#include "panels/mouldingsections.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "actions/sourceids.h"
#include "document/document.h"
#include "document/objects.h"
#include "panels/depthrows.h"
#include "panels/operationcommands.h"
#include "panels/panelsstate.h"
#include "panels/passes.h"
#include "panels/toolchoice.h"
#include "panels/toolpatheditor.h"
#include "panels/toolpathrows.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "tools/formtool.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

double edgeLabelWidth(const UiContext& ui) { return 110 * ui.scale; }

// The tolerance the profile's outline is measured at, as the generator flattens it.
constexpr double kMouldingProfileTolerance = 0.01;

// Shows at most one notice, and the order of the tests sets which: a missing or wrong kind of tool
// hides the others, and plunging hides the advice about undercut cutters.
void edgeFormToolCheck(AppContext& app, const EdgeFormParams& p, const Tool& tool) {
  if (!tool || tool->kind != ToolKind::formTool) {
    formNotice(app,
               "The selected tool is not a form tool. Pick a form tool (Tool Database: Form Tool, Design profile...) "
               "for the edge's shape.",
               Icon::warning);
  } else if (p.plunge) {
    formNotice(app,
               "Plunging needs a cutter with a cutting bottom (a keyhole or T-slot cutter). The entry hole is the "
               "blade's full diameter.",
               Icon::info);
  } else if (formToolUndercuts(*tool)) {
    formNotice(app,
               "An undercut cutter enters at the tip depth from outside the material. Give the lead room past the "
               "stock edge, or clear the way in first.",
               Icon::info);
  }
}

// The corners of every path of the rails, as the generator finds them.
std::vector<CornerHandle> railCorners(const std::vector<DocObject>& rails) {
  // Corners are appended rail by rail and path by path; a null rail adds nothing.
  std::vector<CornerHandle> out;
  for (const DocObject& rail : rails) {
    if (!rail) continue;
    for (const Path& path : objectPaths(*rail)) {
      const std::vector<CornerHandle> corners = cornerHandles(path);
      out.insert(out.end(), corners.begin(), corners.end());
    }
  }
  return out;
}

// The comparison is exact, without a tolerance: the cache holds plain copies, so unchanged
// vertices compare equal and even the smallest edit leads to a new measure.
bool sameVertex(const PathVertex& a, const PathVertex& b) {
  return a.p == b.p && a.kind == b.kind && a.bulge == b.bulge && a.c1 == b.c1 && a.c2 == b.c2;
}

bool samePath(const Path& a, const Path& b) {
  if (a.closed != b.closed || a.verts.size() != b.verts.size()) return false;
  for (size_t i = 0; i < a.verts.size(); ++i)
    if (!sameVertex(a.verts[i], b.verts[i])) return false;
  return true;
}

// Whether the object's paths, in the order objectPaths lists them, are the ones given; nothing is
// copied, so that a frame with an unchanged selection costs one pass over its vertices.
bool objectPathsMatch(const DocObjectData& obj, const std::vector<Path>& paths, size_t& next) {
  // next runs on through the whole object, groups included. In a group of a text with two paths
  // and a single path, the text takes entries 0 and 1 and the path takes entry 2. The walk has to
  // follow the order of objectPaths, which filled the list. A true result does not mean the list
  // was used up; the caller compares next with its size.
  switch (obj.kind) {
    case ObjKind::path:
      return next < paths.size() && samePath(obj.path, paths[next++]);
    case ObjKind::text:
      for (const Path& p : obj.paths)
        if (next >= paths.size() || !samePath(p, paths[next++])) return false;
      return true;
    case ObjKind::group:
      for (const DocObject& c : obj.children)
        if (c && !objectPathsMatch(*c, paths, next)) return false;
      return true;
    default:
      return true;
  }
}

bool measureStillHolds(const MouldingMeasureCache& cache, const std::vector<DocObject>& objects) {
  if (!cache.valid || cache.ids.size() != objects.size()) return false;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Ids are compared in order, so the same objects selected in another order are measured again;
    // the order matters because the profile stands last. A null object makes the cache miss.
    if (!objects[i] || objects[i]->id != cache.ids[i]) return false;
    size_t next = 0;
    // The second test catches paths that have gone: with three stored paths and two left in the
    // object, the walk succeeds but next stops at 2.
    if (!objectPathsMatch(*objects[i], cache.paths[i], next) || next != cache.paths[i].size()) return false;
  }
  return true;
}

// The rails and the profile: their count and size, or what to select.
void mouldingSelectionRows(AppContext& app, const MouldingSelectionMeasure& m) {
  UiContext& ui = *app.ui;
  heading(ui, "Drive Rail");
  if (m.hasProfile) {
    const Job& job = app.document->job;
    label(ui,
          "  " + std::to_string(m.rails) + (m.rails == 1 ? " rail" : " rails") + ", profile " +
              formatJobLength(job, profileWidth(m.profile), 2) + " wide, " +
              formatJobLength(job, mouldingProfileHeight(m.profile), 2) + " high",
          0, 0, TextTone::muted);
    // A closed profile is reported ahead of a missing width, so one of the two notices appears at
    // a time.
    if (m.profileClosed) formNotice(app, "The profile (the last selected vector) must be an open vector.", Icon::warning);
    else if (!profileValid(m.profile)) formNotice(app, "The profile has no width across the rail.", Icon::warning);
  } else {
    formNotice(app,
               "Select the drive rail(s), then the profile last. The profile's start point hangs on the rail's start "
               "point, off to the right of an open rail and outside a closed one.",
               Icon::info);
  }
  // The row just notes the click: 0 for the rail, 1 for the profile and -1 for none. The reversal
  // waits until the row and the disabled scope have closed.
  int act = -1;
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    DisabledScope noProfile(ui, !m.hasProfile);
    if (button(ui, "Reverse Rail")) act = 0;
    if (button(ui, "Reverse Profile")) act = 1;
  }
  if (act >= 0) reverseRailOrProfile(app, act == 1);
}

void mouldingPositionRows(AppContext& app, MouldingParams& p, const MouldingSelectionMeasure& m) {
  UiContext& ui = *app.ui;
  heading(ui, "Toolpath Position");
  // The position is edited through an int32_t, and the callback's result tells editByte whether it
  // changed.
  editByte(p.position, [&](int32_t& v) {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    bool changed = radioButton(ui, "Gap Above Toolpath", v, MouldingPosition::gapAbove);
    // The second radio button stands before the || so that it is drawn in any case. With changed
    // first, a click on the upper button would leave the lower one out of that frame.
    return radioButton(ui, "Gap Below Toolpath", v, MouldingPosition::gapBelow) || changed;
  });
  if (p.position == MouldingPosition::gapBelow) lengthField(app, "Gap below", p.gapBelow, 0, 10000, 3, edgeLabelWidth(ui), 0, 0);
  else lengthField(app, "Gap above", p.gapAbove, 0, 10000, 3, edgeLabelWidth(ui), 0, 0);
  // The fit needs an open profile with some width. It is worked out after the gap rows, so the
  // depth shown already includes a gap typed in this frame.
  if (m.hasProfile && !m.profileClosed && profileValid(m.profile)) {
    const MouldingFit fit = mouldingFit(m.profile, p, app.document->job);
    label(ui, "Cut depth: " + formatJobLength(app.document->job, fit.cutDepth, 3));
    if (!fit.fits)
      formNotice(app,
                 std::string("The profile does not fit in the material. Change the gap, the material thickness (Job "
                             "Setup) or the profile vector.") +
                     (fit.aboveTop && actionsOf(app).operation.rest
                          ? " With Rest machining the part above the material top is left out."
                          : ""),
                 Icon::warning);
  }
  restMachiningRow(app);
}

void mouldingToolRows(AppContext& app, MouldingParams& p, const Tool& tool) {
  UiContext& ui = *app.ui;
  Operation& op = actionsOf(app).operation;
  toolPickerRow(app, "Tool", app.toolIndex, kMainTool, false);
  // This is advice and blocks nothing; it also appears when no tool is chosen.
  if (!tool || (tool->kind != ToolKind::ballNose && tool->kind != ToolKind::taperedBallNose))
    formNotice(app, "A ball nose or tapered ball nose gives the smoothest moulding.", Icon::info);
  checkbox(ui, "Vary Stepover", p.varyStepover);
  // Flat regions are skipped only where the clearance tool machines them instead.
  checkbox(ui, "Skip Flat Regions", p.skipFlat, !(p.useClearance && p.machineFlat));
  checkbox(ui, "Use Larger Area Clearance Tool", p.useClearance);
  // What follows belongs to the clearance tool. Its settings keep their values while hidden, so
  // machineFlat may still be set with the clearance tool off, and the Skip Flat Regions row has to
  // test both.
  if (!p.useClearance) return;
  toolPickerRow(app, "Clearance tool", op.clearanceToolIdx, kSecondTool, true);
  // An index of 0 stands for no clearance tool.
  if (op.clearanceToolIdx == 0) formNotice(app, "Pick the clearance tool (usually a larger end mill).", Icon::warning);
  checkbox(ui, "Machine Flat Regions", p.machineFlat);
  checkbox(ui, "Ramp Plunge Moves", p.rampPlunge);
  if (p.rampPlunge) lengthField(app, "Distance", p.rampDistance, 0.1, 10000, 2, edgeLabelWidth(ui), 0, 0);
  lengthField(app, "Machining Allowance", p.allowance, 0, 100, 3, edgeLabelWidth(ui), 0, 0);
}

void mouldingCornerRows(AppContext& app, MouldingParams& p, const MouldingSelectionMeasure& m) {
  UiContext& ui = *app.ui;
  // The box comes before the line so that the counts follow a click on it within the same frame.
  checkbox(ui, "Create Sharp Corners", p.sharpCorners);
  const std::string& line = cachedMouldingCornersLine(app, p);
  if (!line.empty()) label(ui, line, 0, 0, TextTone::muted);
  ViewsState& views = viewsOf(app);
  if (views.cornerPicking)
    formParagraph(app,
                  "Click a corner of a drive rail to switch it between sharp and round. Squares are sharp corners, "
                  "circles round ones.");
  // As with the reverse buttons, the choice is noted inside the row and carried out once the row
  // has closed.
  enum { none, pick, done, reset } act = none;
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    if (views.cornerPicking) {
      // Done is enabled even when the selection has no corners left, so picking can still be ended
      // after the selection changes.
      if (button(ui, "Done", ButtonKind::primary)) act = done;
    } else if (button(ui, "Pick Corners", ButtonKind::normal, Icon::none, 0, m.corners.empty())) {
      act = pick;
    }
    // p.corners holds the corners that were set one by one; with none there is nothing to reset.
    if (button(ui, "Reset Corners", ButtonKind::normal, Icon::none, 0, p.corners.empty())) act = reset;
  }
  if (act == pick) {
    views.cornerPicking = true;
    // Corners are clicked in the 2D view, so picking brings it up.
    app.edit.mainView = MainView::design2D;
  } else if (act == done) {
    views.cornerPicking = false;
  } else if (act == reset) {
    resetMouldingCorners(app);
  }
}

}  // namespace

// Draws the edge form rows from top to bottom on the operation's own parameters. The plunge box
// decides whether the exit hole box or the lead field follows, and the hidden one keeps its value.
void edgeFormSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  const double w = edgeLabelWidth(ui);
  EdgeFormParams& p = actionsOf(app).operation.edgeForm;
  lengthField(app, "Tip depth", p.depth, 0, 1000, 3, w, 0, 0);
  projectionRows(app, true);
  lengthField(app, "Reach into edge", p.reach, 0, 1000, 3, w, 0, 0);
  wholeNumberRow(app, "Passes", "edgepasses", p.passes, 1, 50);
  toolRowsOfKind(app, FormKind::edgeForm);
  separator(ui);
  heading(ui, "Tool stays");
  editByte(p.side, [&](int32_t& v) {
    return sideChoice(app, v, {{"Outside / Right", CutSide::outside}, {"Inside / Left", CutSide::inside}, {"On the line (slot)", CutSide::onLine}});
  });
  directionRow(app, p.direction);
  checkbox(ui, "Plunge at the start (keyhole slot: down, along, back and up through the hole)", p.plunge, false, true);
  if (p.plunge)
    checkbox(ui, "Lift out at the far end too: a hole at both ends (O\xE2\x80\x94O)", p.exitHole, false, true);
  else
    lengthField(app, "Lead in / out", p.lead, 0, 1000, 2, w, 0, 0);
  lengthField(app, "Allowance", p.allowance, -100, 100, 3, w, 0, 0);
  checkbox(ui, "Clear chips by backing out of the cut", p.clearChips, false, true);
  // The distance is of use just while chip clearing is on, so its field and the explanation appear
  // with it.
  if (p.clearChips) {
    lengthField(app, "Every", p.clearEvery, 0.1, 10000, 1, w, 0, 0);
    formParagraph(app,
                  "On the way in, after that much cutting, the tool backs all the way out along the cut to the entry "
                  "(up out of the hole, or out to the lead and up), comes back and runs on; a deep plunge pecks the "
                  "same way. From the end of the vector it leaves in one go, with no more stops. An undercut cutter "
                  "cannot lift out of its cut anywhere else.");
  }
  // Checked last, so that the notice already goes by a plunge box switched in this frame.
  edgeFormToolCheck(app, p, tool);
}

// Works from the current selection and not from the cache, so it can be called before the section
// has been drawn.
std::vector<CornerHandle> mouldingCornerHandles(AppContext& app) { return railCorners(selectedPaths(app).rails); }

// Without a profile just the rail count is filled in. The corner list then stays empty, which also
// disables Pick Corners.
MouldingSelectionMeasure measureMouldingSelection(AppContext& app) {
  MouldingSelectionMeasure m;
  const RailsAndProfile picked = selectedPaths(app);
  m.rails = picked.rails.size();
  if (!picked.profile) return m;
  m.hasProfile = true;
  const std::vector<Path> paths = objectPaths(*picked.profile);
  // The first path alone serves as the profile. An object without paths still sets hasProfile, and
  // its profile keeps the default state, which profileValid then judges.
  if (!paths.empty()) {
    m.profileClosed = paths.front().closed;
    m.profile = mouldingProfile(paths.front(), kMouldingProfileTolerance);
  }
  m.corners = railCorners(picked.rails);
  return m;
}

// The returned reference points into the cache in the panels state, so its contents change when a
// later call measures a different selection.
const MouldingSelectionMeasure& cachedMouldingMeasure(AppContext& app) {
  std::shared_ptr<MouldingMeasureCache>& slot = panelsOf(app).mouldingMeasure;
  if (!slot) slot = std::make_shared<MouldingMeasureCache>();
  MouldingMeasureCache& cache = *slot;
  const RailsAndProfile picked = selectedPaths(app);
  // Rails first and the profile last: measureStillHolds compares by position, so this order has to
  // be the same on each call.
  std::vector<DocObject> objects = picked.rails;
  if (picked.profile) objects.push_back(picked.profile);
  if (measureStillHolds(cache, objects)) return cache.measure;
  cache.measure = measureMouldingSelection(app);
  cache.ids.clear();
  cache.paths.clear();
  for (const DocObject& obj : objects) {
    // A null object gets id 0 and an empty path list, which keeps ids and paths in step by index.
    cache.ids.push_back(obj ? obj->id : 0);
    cache.paths.push_back(obj ? objectPaths(*obj) : std::vector<Path>{});
  }
  cache.valid = true;
  // The line counts the corners of the measure, so it must be built again. Its own test looks at
  // the parameters alone and would not notice that the selection changed.
  cache.lineValid = false;
  return cache.measure;
}

const std::string& cachedMouldingCornersLine(AppContext& app, const MouldingParams& p) {
  // The cache must exist by now, as this line does not create it; mouldingSection calls
  // cachedMouldingMeasure first.
  MouldingMeasureCache& cache = *panelsOf(app).mouldingMeasure;
  const auto sameCorner = [](const MouldingCorner& a, const MouldingCorner& b) {
    return a.x == b.x && a.y == b.y && a.sharp == b.sharp;
  };
  // The line is kept while the default and the single corner settings are unchanged. std::equal is
  // given both ends of both lists, so lists of different lengths compare unequal and an added or
  // removed corner is noticed.
  const bool same = cache.lineValid && cache.lineSharpDefault == p.sharpCorners &&
                    std::equal(p.corners.begin(), p.corners.end(), cache.lineOverrides.begin(),
                               cache.lineOverrides.end(), sameCorner);
  if (!same) {
    cache.cornersLine = mouldingCornersLine(p, cache.measure.corners);
    cache.lineSharpDefault = p.sharpCorners;
    cache.lineOverrides = p.corners;
    cache.lineValid = true;
  }
  return cache.cornersLine;
}

// The profile fits when its cut is no deeper than the stock and its top does not rise above it.
// With the top at 0 and the bottom at -18, a cut of 18.0000005 fits, one of 18.1 does not, and a
// profile top at 0.5 fails at any depth. The margin of 1e-6 lets rounding errors pass.
MouldingFit mouldingFit(const MouldingProfile& profile, const MouldingParams& p, const Job& job) {
  const double top = jobStockTopZ(job), bottom = jobStockBottomZ(job);
  MouldingFit fit;
  fit.cutDepth = profileCutDepth(profile, p, top, bottom);
  fit.profileTop = profileTopZ(profile, p, top, bottom);
  fit.aboveTop = fit.profileTop > top + 1e-6;
  fit.fits = !(fit.cutDepth > (top - bottom) + 1e-6) && !fit.aboveTop;
  return fit;
}

std::string mouldingCornersLine(const MouldingParams& p, const std::vector<CornerHandle>& corners) {
  const size_t n = corners.size();
  if (n == 0) return {};
  size_t sharp = 0, inside = 0;
  for (const CornerHandle& c : corners) {
    if (cornerIsSharp(p, c.pos.x, c.pos.y)) ++sharp;
    if (c.inside) ++inside;
  }
  // The same total is split in two ways: of 6 corners with 4 sharp and 2 inside, the line reads 4
  // sharp, 2 round (2 inside, 4 outside). A rail without corners gives an empty line, which the
  // caller does not draw.
  return "  Corners: " + std::to_string(sharp) + " sharp, " + std::to_string(n - sharp) + " round (" +
         std::to_string(inside) + " inside, " + std::to_string(n - inside) + " outside)";
}

void mouldingSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  MouldingParams& p = actionsOf(app).operation.moulding;
  // Fetched before the rows because they read it, and because the corners line needs the cache
  // this call creates.
  const MouldingSelectionMeasure& m = cachedMouldingMeasure(app);
  mouldingSelectionRows(app, m);
  separator(ui);
  mouldingPositionRows(app, p, m);
  separator(ui);
  mouldingToolRows(app, p, tool);
  separator(ui);
  mouldingCornerRows(app, p, m);
  plainLengthField(app, "Boundary Offset", p.boundaryOffset, 0, 1000, 3, edgeLabelWidth(ui), p.autoBoundary);
  checkbox(ui, "Use automatic boundary offset", p.autoBoundary);
}

void turnOffClosedFormPicks(AppContext& app) {
  // The picking flags live in the views state and outlast the form that set them. Without this,
  // clicks in the view would go on picking corners or crossings after the form had closed. The
  // views may be missing, so they are tested first.
  if (app.views && app.formKind != FormKind::moulding) app.views->cornerPicking = false;
  if (app.views && app.formKind != FormKind::rope) app.views->ropePickCrossings = false;
}

}  // namespace mirsel
