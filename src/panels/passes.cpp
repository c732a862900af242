/*
 * Brings the pass settings of five kinds of operation into one PassInfo and writes hand edits back
 * through it. Data runs from passInfo to passDepthsOf, and that list of depths feeds the
 * thicknesses, the summary, the rest flags and the notices. The edits take the same list, change a
 * copy and pass it to setHandDepths, which stores it in the form's record. A list made before an
 * edit is out of date after it, so depths have to be worked out again. The selection and drag
 * indices in PassEditorState are positions in that list, counted from 0.
 */
#include "panels/passes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "actions/actionsstate.h"
#include "actions/operation.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "panels/panelsstate.h"
#include "panels/toolpathrows.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/machines.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/toolpath.h"
#include "tools/cutter.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The form's own pass depth when set, else the cutting data's.
double formPassDepth(const AppContext& app, double own) { return own > 0 ? own : app.cutData.passDepth; }

// Keeps the address of passes, not a copy: the argument must be the operation's own record, never
// a temporary. It sets applicable and passes together, so an applicable info has a non-null
// passes.
void fillDepths(PassInfo& info, double start, double cut, double passDepth, PassSettings& passes) {
  info.applicable = true;
  info.startDepth = start;
  info.cutDepth = cut;
  info.passDepth = passDepth;
  info.passes = &passes;
}

}  // namespace

// The kind and the tool are filled in after the switch, so an early return gives a plain default
// info: kind none and null pointers.
PassInfo passInfo(AppContext& app, FormKind kind) {
  PassInfo info;
  Operation& op = actionsOf(app).operation;
  switch (kind) {
    case FormKind::profile:
      fillDepths(info, op.profile.startDepth, op.profile.cutDepth, formPassDepth(app, op.profile.passDepth),
                 op.profile.passes);
      info.finish = &op.profile.finish;
      // finish stays set for a cut on the line; the flag alone makes hasFinishingPass answer
      // false.
      info.onTheLine = op.profile.side == CutSide::onLine;
      break;
    case FormKind::pocket:
      fillDepths(info, op.pocket.startDepth, op.pocket.cutDepth, formPassDepth(app, op.pocket.passDepth),
                 op.pocket.passes);
      info.finish = &op.pocket.finish;
      break;
    case FormKind::rough3D: {
      const ReliefPtr& relief = actionsOf(app).activeRelief;
      if (!relief || reliefIsEmpty(*relief)) return {};
      // Never negative, because std::clamp below needs its upper bound to be no less than its
      // lower one.
      const double room = std::max(0.0, currentStockTopZ(app) - currentStockBottomZ(app));
      // The depth comes from the model's height, held to the stock's thickness. With a top of 12,
      // 1 past the base and an allowance of 0.5 it is 12.5, which becomes 10 in stock 10 thick.
      const double cut = std::clamp(relief->top + op.rough3d.pastBase - op.rough3d.allowance, 0.0, room);
      // A NaN passes through std::clamp unchanged, as comparisons with it are false, so it is
      // turned into 0 here. The pass depth comes straight from the cutting data.
      fillDepths(info, 0, std::isfinite(cut) ? cut : 0, app.cutData.passDepth, op.rough3d.passes);
      break;
    }
    case FormKind::fluting:
      fillDepths(info, op.fluting.startDepth, op.fluting.cutDepth, formPassDepth(app, op.fluting.passDepth),
                 op.fluting.passes);
      break;
    case FormKind::prism:
      fillDepths(info, op.prism.startDepth, op.prism.depth, formPassDepth(app, op.prism.passDepth), op.prism.passes);
      break;
    default:
      return {};
  }
  info.kind = kind;
  info.tool = toolAt(app, op.toolIdx);
  return info;
}

std::vector<double> passDepthsOf(const PassInfo& info) {
  if (!info.applicable || !info.passes) return {};
  return passDepths(info.startDepth, info.cutDepth, info.passDepth, *info.passes);
}

// Depths are measured from the top and not from the start depth: start 1 with depths 3, 5 and 6
// gives 2, 2 and 1. The list must be ascending for the results to be positive.
std::vector<double> passThicknesses(double startDepth, const std::vector<double>& depths) {
  std::vector<double> out;
  out.reserve(depths.size());
  double previous = startDepth;
  for (double d : depths) {
    out.push_back(d - previous);
    previous = d;
  }
  return out;
}

double thickestPassThickness(double startDepth, const std::vector<double>& depths) {
  double best = 0;
  for (double t : passThicknesses(startDepth, depths)) best = std::max(best, t);
  return best;
}

// The null test comes first because several kinds have no finishing pass. An allowance of 1e-9 or
// less counts as none.
bool hasFinishingPass(const PassInfo& info) {
  return info.finish && info.finish->enabled && info.finish->allowance > 1e-9 && !info.onTheLine;
}

std::string passesSummary(AppContext& app, const PassInfo& info, const std::vector<double>& depths) {
  const size_t n = depths.size();
  const std::vector<double> t = passThicknesses(info.startDepth, depths);
  std::string text = std::to_string(n) + (n == 1 ? " pass" : " passes");
  if (!t.empty()) {
    const double lo = *std::min_element(t.begin(), t.end());
    const double hi = *std::max_element(t.begin(), t.end());
    bool restEqual = true;
    // Compares the passes before the last among themselves. Thicknesses 2, 2, 2, 0.5 read "4
    // passes, last" 0.5, while 3, 2, 0.5 read "of up to" 3. Two passes have just one before the
    // last, so restEqual stays true.
    if (n > 2) {
      const double restLo = *std::min_element(t.begin(), t.end() - 1);
      const double restHi = *std::max_element(t.begin(), t.end() - 1);
      restEqual = restLo > restHi - 1e-6;
    }
    if (lo > hi - 1e-6)
      text += " of " + formatUserLength(app, hi, 2);
    else if (t.back() < hi - 1e-6 && restEqual)
      text += ", last " + formatUserLength(app, t.back(), 2);
    else
      text += " of up to " + formatUserLength(app, hi, 2);
  }
  if (hasFinishingPass(info)) text += " + finishing pass";
  return text;
}

// Every early return leaves all flags false, so false also means that nothing is known about the
// pass, not only that it was cut.
std::vector<bool> restSkippedPasses(AppContext& app, const std::vector<double>& depths) {
  std::vector<bool> out(depths.size(), false);
  const Operation& op = actionsOf(app).operation;
  if (op.editGroup == 0 || !op.rest || op.project || !app.document) return out;
  const ToolpathData* tp = nullptr;
  for (const Toolpath& t : app.document->toolpaths)
    if (t && t->id == op.editGroup) tp = t.get();
  // Flags are only worth giving for moves that still belong to the current parameters, so a stale,
  // uncalculated or empty toolpath gives none.
  if (!tp || !tp->rested || tp->projected || tp->stale || tp->needsCalc || tp->moves.empty()) return out;
  if (tp->params && tp->params->is_object() && jsonBool(*tp->params, "needsCalc", false)) return out;
  // Moves hold a height and passes a depth below the stock top: with the top at 18, a move at 12
  // lies at depth 6.
  const double top = jobStockTopZ(app.document->job);
  std::vector<double> cut;
  for (const Move& m : tp->moves)
    if (m.kind == MoveKind::feed || m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw) cut.push_back(top - m.z);
  // A pass counts as cut when one cutting move lies within 0.001 mm of it. With rapid moves alone,
  // cut is empty and every pass is flagged.
  for (size_t i = 0; i < depths.size(); ++i)
    out[i] = std::none_of(cut.begin(), cut.end(), [&](double d) { return std::abs(d - depths[i]) <= 0.001; });
  return out;
}

// The final pass is not stored, since passDepths ends its list at the cut depth itself: for a cut
// of 6, the list 2, 4, 6 is kept as 2, 4. The list passed in must not be info.passes->depths,
// which is cleared before the list is read.
void setHandDepths(const PassInfo& info, const std::vector<double>& depths) {
  if (!info.passes) return;
  info.passes->mode = pmByHand;
  info.passes->depths.clear();
  for (double d : depths)
    if (d < info.cutDepth - 1e-4) info.passes->depths.push_back(d);
}

// Keeps 0.05 mm clear of the start, the cut depth and each existing pass. With passes at 2, 4 and
// 6 from 0, a depth of 2.03 or 5.97 is refused and 3 is accepted.
bool canAddPassAt(const PassInfo& info, const std::vector<double>& depths, double depth) {
  if (!(info.startDepth + 0.05 < depth && depth < info.cutDepth - 0.05)) return false;
  return std::none_of(depths.begin(), depths.end(), [&](double d) { return std::abs(d - depth) <= 0.05; });
}

void addPassAt(AppContext& app, const PassInfo& info, const std::vector<double>& depths, double depth) {
  if (!canAddPassAt(info, depths, depth)) return;
  std::vector<double> list = depths;
  list.push_back(depth);
  std::sort(list.begin(), list.end());
  setHandDepths(info, list);
  // Exact comparison is enough here, as the list holds the very value pushed above.
  const auto at = std::find(list.begin(), list.end(), depth);
  panelsOf(app).passEditor.selected = at == list.end() ? -1 : int32_t(at - list.begin());
}

void deletePass(AppContext& app, const PassInfo& info, const std::vector<double>& depths, int32_t index) {
  // The last pass is the cut depth and cannot be deleted: of three passes, only 0 and 1 are
  // accepted. Adding 1 to the index, instead of taking 1 from the size, keeps an empty list from
  // wrapping round.
  if (index < 0 || size_t(index) + 1 >= depths.size()) return;
  std::vector<double> list = depths;
  list.erase(list.begin() + index);
  setHandDepths(info, list);
  panelsOf(app).passEditor.selected = -1;
}

bool movePass(AppContext& app, const PassInfo& info, const std::vector<double>& depths, int32_t index, double depth,
              bool dragging) {
  if (index < 0 || size_t(index) >= depths.size()) return false;
  for (size_t i = 0; i < depths.size(); ++i)
    if (int32_t(i) != index && std::abs(depths[i] - depth) <= 0.001) return false;
  // The pass is taken out before its new place is sought, so it may cross its neighbours. Moving
  // index 0 of 2, 4, 6 to 5 leaves 4, 6, finds place 1 and gives 4, 5, 6.
  std::vector<double> list = depths;
  list.erase(list.begin() + index);
  const auto at = std::find_if(list.begin(), list.end(), [&](double d) { return !(d < depth); });
  // Worked out before the insert, which invalidates the iterator.
  const int32_t newIndex = int32_t(at - list.begin());
  list.insert(at, depth);
  setHandDepths(info, list);
  PassEditorState& editor = panelsOf(app).passEditor;
  editor.selected = newIndex;
  // During a drag the index has to follow the pass, or the next movement would take hold of
  // whichever pass now has the old position.
  if (dragging) editor.dragging = newIndex;
  return true;
}

void splitThickestPass(AppContext& app, const PassInfo& info, const std::vector<double>& depths) {
  if (depths.empty()) return;
  const std::vector<double> t = passThicknesses(info.startDepth, depths);
  size_t thickest = 0;
  // The margin keeps rounding noise from preferring a later pass over an equal earlier one.
  for (size_t i = 1; i < t.size(); ++i)
    if (t[i] > t[thickest] + 1e-9) thickest = i;
  const double above = thickest == 0 ? info.startDepth : depths[thickest - 1];
  std::vector<double> list = depths;
  // The new depth goes in front of the pass it halves. Depths 2, 6, 8 from 0 have thicknesses 2,
  // 4, 2, so 2 + 4 / 2 = 4 enters at index 1, giving 2, 4, 6, 8.
  list.insert(list.begin() + std::ptrdiff_t(thickest), above + t[thickest] / 2);
  setHandDepths(info, list);
  panelsOf(app).passEditor.selected = int32_t(thickest);
}

std::vector<std::string> fluteNoticeTexts(AppContext& app, const Tool& tool, double cutDepth, double passThickness) {
  std::vector<std::string> out;
  // Without a positive flute length there is nothing to compare against; the negated test also
  // turns away a NaN.
  if (!tool || tool->kind == ToolKind::laser || !(tool->fluteLength > 0)) return out;
  const double flutes = tool->fluteLength;
  if (passThickness > flutes + 0.000001)
    out.push_back("The pass depth (" + formatUserLength(app, passThickness, 2) + ") is more than the tool's flute length (" +
                  formatUserLength(app, flutes, 2) + "): each pass buries the flutes. Use a smaller pass depth.");
  const double reach = toolReach(*tool);
  if (shankLimitsReach(*tool) && cutDepth > reach + 0.000001) {
    const double shank = shankRadius(*tool);
    // A shank wider than the cutter runs into the wall: a 3 mm cutter on a 6 mm shank compares 1.5
    // with 3 and "hits". At equal radii it "rubs".
    const bool hits = toolRadius(*tool) + 0.000001 < shank;
    out.push_back("The cut goes " + formatUserLength(app, cutDepth, 2) + " deep but the tool reaches only " +
                  formatUserLength(app, reach, 2) + " below its " + formatUserLength(app, 2 * shank, 2) +
                  " shank: the shank " + (hits ? "hits" : "rubs") +
                  " the walls unless the material around the cut is cleared first. The toolpath is checked once "
                  "calculated.");
  }
  return out;
}

void fluteNotices(AppContext& app, const Tool& tool, double cutDepth, double passThickness) {
  if (!app.ui) return;
  for (const std::string& text : fluteNoticeTexts(app, tool, cutDepth, passThickness))
    formNotice(app, text, Icon::warning);
}

void passesRow(AppContext& app) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  const PassInfo info = passInfo(app, app.formKind);
  if (!info.applicable) return;
  const std::vector<double> depths = passDepthsOf(info);
  const std::string summary = passesSummary(app, info, depths);
  const std::string clicked = label(ui, "  " + summary, 0, 0, TextTone::normal, false, {{summary, "#Edit the passes"}});
  if (clicked == "#Edit the passes") {
    openEditPasses(app, app.formKind);
    return;
  }
  noteWidget(ui, "Passes", ui.lastRect);
  fluteNotices(app, info.tool, info.cutDepth, thickestPassThickness(info.startDepth, depths));
}

void openEditPasses(AppContext& app, FormKind kind) {
  const PassInfo info = passInfo(app, kind);
  if (!info.applicable) return;
  PanelsState& panels = panelsOf(app);
  PassEditorState& editor = panels.passEditor;
  editor = PassEditorState{};
  editor.kind = kind;
  // A copy by value, so later edits through info.passes leave it alone. The test of applicable
  // above is what makes the pointer valid here.
  editor.saved = *info.passes;
  if (!panels.passEditorDialog) panels.passEditorDialog = std::make_shared<DialogState>();
  panels.passEditorDialog->open = true;
  panels.passEditorDialog->placed = false;
}

bool plainLengthField(AppContext& app, const std::string& label, double& mm, double min, double max,
                      int32_t decimals, double labelWidth, bool disabled) {
  if (!disabled) return lengthField(app, label, mm, min, max, decimals, labelWidth, 0, 0);
  if (!app.ui) return false;
  // Shown in the user's units as the enabled row shows it, but nothing typed reaches the value.
  const LengthFieldLook look = lengthFieldLook(min, max, decimals, 0, app.settings.inches);
  double shown = mm * look.factor;
  numberRow(*app.ui, label, shown, look.min, look.max, look.step, look.decimals, look.unit, labelWidth,
            app.settings.inches, true);
  return false;
}

}  // namespace mirsel
