// The Inlay Wizard's copies of the design and its first settings: which objects are the female and
// which the male copy, whether they are the same shape, and the tool, clearance tool and parameters
// it starts from.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/operation.h"
#include "document/document.h"
#include "document/objects.h"
#include "panels/inlaywizard.h"
#include "panels/operationform.h"
#include "panels/panelsstate.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "tools/cutter.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/inlay.h"
#include "ui/dialogs.h"

namespace mirsel {

namespace {

// Passed both to closedRegion and to shapeMatch, so a change affects how the regions are built as
// well as how strictly the two copies are compared.
constexpr double kCopiesTolerance = 0.01;
// The widest clearance end mill the wizard picks by itself: a quarter inch, never a 6.5 mm one.
constexpr double kWidestClearance = 6.36;

// Union-find root with path halving.
size_t overlapRoot(std::vector<size_t>& parent, size_t i) {
  while (parent[i] != i) {
    // Each step points i at its grandparent: with the chain 0, 1, 2, 3 a lookup from 0 leaves 0
    // pointing at 2 and ends at root 3, so later lookups take fewer steps.
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// The comparisons are inclusive, so boxes that only touch count as meeting: x ranges 0 to 10 and
// 10 to 20 meet if the y ranges do.
bool boxesMeet(const Bounds& a, const Bounds& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// The selected top-level objects that have paths, in selection order.
std::vector<DocObject> inlayCandidateObjects(AppContext& app) {
  std::vector<DocObject> out;
  if (!app.document) return out;
  for (const DocObject& obj : selectedInOrder(*app.document))
    if (obj && !objectPaths(*obj).empty()) out.push_back(obj);
  return out;
}

// Dereferences each object unchecked; inlayCandidateObjects has already dropped null entries.
std::vector<int32_t> idsOf(const std::vector<DocObject>& objects) {
  std::vector<int32_t> ids;
  for (const DocObject& o : objects) ids.push_back(o->id);
  return ids;
}

bool holdsId(const std::vector<DocObject>& objects, int32_t id) {
  return std::any_of(objects.begin(), objects.end(), [&](const DocObject& o) { return o->id == id; });
}

// On opening: the two copies from the selection, or the reason there are none.
void takeInlayCopies(AppContext& app, InlayWizardState& w) {
  const std::vector<DocObject> objects = inlayCandidateObjects(app);
  std::vector<std::vector<DocObject>> copies;
  // Exactly two objects are taken as the copies even when their boxes overlap. For any other count
  // the overlap groups must come to two.
  if (objects.size() == 2) copies = {{objects[0]}, {objects[1]}};
  else copies = groupByOverlap(objects);
  if (copies.size() != 2) {
    w.copiesMessage = objects.empty() ? "Nothing is selected." : copiesMessageText(copies.size());
    w.copiesMessage +=
        " Select the two copies of the design, the one for the pocket first: each grouped, or each inside an "
        "outline vector, or two single vectors.";
    return;
  }
  // The group holding the first selected object becomes the pocket, as the message promises,
  // without relying on the order in which groupByOverlap returns its groups.
  const bool firstHoldsFirst = holdsId(copies[0], objects.front()->id);
  w.femaleIds = idsOf(firstHoldsFirst ? copies[0] : copies[1]);
  w.maleIds = idsOf(firstHoldsFirst ? copies[1] : copies[0]);
  // The ids stay set here although a message is written; it is the message that makes
  // openInlayWizard skip the automatic settings and checkInlayCopies return early.
  if (regionOfObjects(app, w.femaleIds).empty() || regionOfObjects(app, w.maleIds).empty())
    w.copiesMessage = "Each copy needs closed vectors (an inlay cuts the area inside them).";
}

}  // namespace

// Creates the state and its dialog on first use, so callers can use both without null checks. The
// same object is returned afterwards, which is why openInlayWizard has to clear what belongs to
// one opening.
InlayWizardState& inlayWizardOf(AppContext& app) {
  PanelsState& p = panelsOf(app);
  if (!p.inlayWizard) p.inlayWizard = std::make_shared<InlayWizardState>();
  if (!p.inlayWizard->dialog) p.inlayWizard->dialog = std::make_shared<DialogState>();
  return *p.inlayWizard;
}

std::shared_ptr<DialogState> inlayWizardDialog(AppContext& app) { return inlayWizardOf(app).dialog; }

std::string copiesMessageText(size_t groups) {
  return "The selection is " + std::to_string(groups) + " separate pieces.";
}

// The order matters: the copies are taken first, then the form gets fresh parameters and a tool,
// then the copies are compared, and the automatic settings come last because they read the ids,
// the tool index and the mirrored result.
void openInlayWizard(AppContext& app) {
  InlayWizardState& w = inlayWizardOf(app);
  w.dialog->open = true;
  w.dialog->placed = false;
  w.copiesMessage.clear();
  w.femaleIds.clear();
  w.maleIds.clear();
  w.fitResult = InlayFitResult{};
  w.shownKey.clear();
  w.wantedKey.clear();
  w.playing = false;
  // Written as a negated range test so that NaN falls back to the middle as well.
  if (!(w.cutFraction > 0 && w.cutFraction < 1)) w.cutFraction = 0.5;
  if (w.inlayName.empty()) w.inlayName = "Inlay";

  takeInlayCopies(app, w);

  app.formKind = FormKind::none;
  ActionsState& a = actionsOf(app);
  a.formToolpathId = 0;
  a.operation.editGroup = 0;
  a.operation.inlay = initInlayParams();
  app.toolIndex = defaultInlayTool(app);
  refreshToolCutData(app);
  storeFormTool(app);
  checkInlayCopies(app);
  if (w.copiesMessage.empty()) autoInlaySettings(app);
}

// Joins objects whose bounding boxes meet, directly or through others: if A meets B and B meets C,
// all three form one group even when A and C are apart. An outline around several objects
// therefore gathers them. Groups appear in the order of their first member and members keep the
// input order; an empty input gives no groups.
std::vector<std::vector<DocObject>> groupByOverlap(const std::vector<DocObject>& objects) {
  std::vector<Bounds> boxes;
  for (const DocObject& o : objects) boxes.push_back(objectBounds(*o));
  std::vector<size_t> parent(objects.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  for (size_t i = 0; i < objects.size(); ++i)
    for (size_t j = i + 1; j < objects.size(); ++j)
      if (boxesMeet(boxes[i], boxes[j])) {
        const size_t ri = overlapRoot(parent, i), rj = overlapRoot(parent, j);
        // The roots are linked, not i and j themselves; relinking a non-root would cut it off from
        // the tree it already belongs to.
        if (ri != rj) parent[ri] = rj;
      }
  std::vector<std::vector<DocObject>> groups;
  // Maps a root to its group's index, with SIZE_MAX meaning that no group has been started for
  // that root.
  std::vector<size_t> groupOfRoot(objects.size(), SIZE_MAX);
  for (size_t i = 0; i < objects.size(); ++i) {
    const size_t r = overlapRoot(parent, i);
    if (groupOfRoot[r] == SIZE_MAX) {
      groupOfRoot[r] = groups.size();
      groups.emplace_back();
    }
    groups[groupOfRoot[r]].push_back(objects[i]);
  }
  return groups;
}

// Ids that no longer name an object are skipped, so the result can be shorter than expected or
// empty. Paths follow the order of the ids.
std::vector<Path> pathsOfObjects(const AppContext& app, const std::vector<int32_t>& ids) {
  std::vector<Path> out;
  if (!app.document) return out;
  for (int32_t id : ids)
    if (const DocObject obj = findObject(*app.document, id)) {
      std::vector<Path> paths = objectPaths(*obj);
      out.insert(out.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
    }
  return out;
}

Polygons regionOfObjects(const AppContext& app, const std::vector<int32_t>& ids) {
  return closedRegion(pathsOfObjects(app, ids), kCopiesTolerance);
}

// Prefers the current tool if it is V-bit-like, then the first one with an included angle of
// exactly 60 or 90, then the first V-bit-like tool of any angle. With an end mill current and a
// library of end mill, 30 degree and 60 degree V-bits, the result is index 2.
int32_t defaultInlayTool(const AppContext& app) {
  if (app.toolIndex >= 0 && isVBitLike(toolAt(app, app.toolIndex))) return app.toolIndex;
  int32_t firstVBit = -1;
  for (size_t i = 0; i < app.tools.size(); ++i) {
    const Tool& t = app.tools[i];
    if (!isVBitLike(t)) continue;
    if (t->includedAngle == 60 || t->includedAngle == 90) return int32_t(i);
    if (firstVBit < 0) firstVBit = int32_t(i);
  }
  if (firstVBit >= 0) return firstVBit;
  // Without a V-bit the current index is kept, with a negative "none" raised to 0.
  return std::max(app.toolIndex, 0);
}

void checkInlayCopies(AppContext& app) {
  InlayWizardState& w = inlayWizardOf(app);
  // Cleared before the early return, so the match of earlier copies does not linger when a message
  // stops the check.
  w.copiesCheck = ShapeMatch{};
  if (!w.copiesMessage.empty()) return;
  w.copiesCheck = shapeMatch(regionOfObjects(app, w.femaleIds), regionOfObjects(app, w.maleIds), kCopiesTolerance);
  // A male copy drawn as a mirror image is cut as drawn; otherwise the male toolpath mirrors it.
  actionsOf(app).operation.inlay.mirror = !w.copiesCheck.mirrored;
}

// Returns the widest fitting end mill as library index plus one, the form in which
// clearanceToolIdx is stored; 0 means none.
int32_t pickClearanceTool(const AppContext& app, const InlayParams& params) {
  const Tool t = toolAt(app, app.toolIndex);
  const bool vbit = isVBitLike(t);
  double w = params.stepWidth;
  if (vbit) {
    // The cone takes up width on both sides of the step over the height of the surface gap. A 90
    // degree V-bit with step width 6 and surface gap 2 leaves 6 - 2 * 2 * tan(45 degrees) = 2, so
    // end mills up to 2 mm qualify.
    w = params.stepWidth - 2 * params.surfaceGap * std::tan(toolHalfAngle(*t));
    // The negated test sends NaN to 1 too, along with widths that are too small or negative.
    if (!(w >= 1)) w = 1;
  }
  // std::min would pass a NaN step width through, and then no diameter would satisfy the limit.
  const double limit = std::isnan(w) ? kWidestClearance : std::min(w, kWidestClearance);
  int32_t best = -1;
  for (size_t i = 0; i < app.tools.size(); ++i) {
    const Tool& c = app.tools[i];
    if (!c || c->kind != ToolKind::endMill || !(c->diameter <= limit)) continue;
    // Beside a straight inlay tool, a clearance tool only counts if it is wider than that tool.
    if (!vbit && !(c->diameter > t->diameter + 1e-6)) continue;
    // The strict comparison keeps the earliest of several tools with the same diameter.
    if (best < 0 || c->diameter > app.tools[size_t(best)]->diameter) best = int32_t(i);
  }
  return best + 1;
}

// Replaces the form's parameters and clearance tool, then leaves a search request that
// inlayFitStep picks up on a later call. An empty pocket region changes nothing and requests
// nothing.
void autoInlaySettings(AppContext& app) {
  InlayWizardState& w = inlayWizardOf(app);
  const Tool t = toolAt(app, app.toolIndex);
  const Polygons region = regionOfObjects(app, w.femaleIds);
  if (region.empty()) return;
  Operation& op = actionsOf(app).operation;
  InlayParams params = autoInlayParams(region, t, op.inlay);
  // The whole parameter set is about to be replaced, so the mirror choice is derived again from
  // the copies check, which must be up to date by now.
  params.mirror = !w.copiesCheck.mirrored;
  op.inlay = params;
  op.clearanceToolIdx = pickClearanceTool(app, params);
  w.changedAt = 0;
  w.searchRequested = true;
  w.autoMessage.clear();
}

void swapInlayCopies(AppContext& app) {
  InlayWizardState& w = inlayWizardOf(app);
  std::swap(w.femaleIds, w.maleIds);
  // Has to precede the automatic settings, which read the mirrored flag this check renews.
  checkInlayCopies(app);
  autoInlaySettings(app);
}

}  // namespace mirsel
