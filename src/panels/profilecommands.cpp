/*
 * Keeps the vectors picked for sweeps, extrusions and ropes, checks them, and builds components of
 * the active relief model from them or from a selected image. Picks are held as object ids, with 0
 * for an empty row, and their paths are looked up in the document again at build time, so an
 * edited vector counts as it is now and a deleted one gives an empty path. A command resolves its
 * inputs, fits the model to the stock, records an undo step before adding anything, and ends by
 * making the new component active. Picking problems go to the form's message, command results to
 * the status line.
 */
#include "panels/profilecommands.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/modelcommands.h"
#include "actions/modelundo.h"
#include "actions/sourceids.h"
#include "base/text.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "panels/panelsstate.h"
#include "relief/componentedits.h"
#include "relief/imagecomp.h"
#include "relief/ropebuild.h"
#include "relief/sweep.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

bool listHas(const std::vector<int32_t>& list, int32_t id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// The message is stored with the kind of the form open at that moment, because several forms share
// this one state.
void setProfileMessage(AppContext& app, const std::string& text) {
  ProfileFormState& st = profileFormOf(app);
  st.message = text;
  st.messageForm = app.formKind;
}

// The side's model after it was fitted to the stock; none without a document.
Relief* fittedModel(AppContext& app) {
  if (!app.document) return nullptr;
  // The fit runs before the pointer is read, so the caller gets the model as it stands afterwards.
  // The pointer is borrowed from activeRelief and may be null, which callers test.
  syncReliefToStock(app);
  return actionsOf(app).activeRelief.get();
}

// Reads the next id without taking it, so the name has to be made before the builder runs: with
// nextId at 7 the prefix "Sweep " gives "Sweep 7".
std::string nextName(const Relief& model, const char* prefix) {
  return prefix + std::to_string(model.nextId);
}

// Call it once the component is in the model, so that the active id refers to something that can
// be found there.
void finishBuild(AppContext& app, const ComponentPtr& made) {
  markModelChanged(app);
  actionsOf(app).activeComponentId = made->id;
}

// The usable paths among the objects' first paths.
std::vector<Path> firstPathsOf(AppContext& app, const std::vector<int32_t>& ids) {
  std::vector<Path> out;
  for (int32_t id : ids) {
    Path p = firstPathOf(app, id);
    // Deleted objects and single points drop out silently here; callers have to test for an empty
    // list, and the sweep checks its sections separately.
    if (p.verts.size() > 1) out.push_back(std::move(p));
  }
  return out;
}

// An id of 0 is an empty row and no problem. The document is used without a test, so the caller
// must have made sure there is one.
std::string railProblem(AppContext& app, int32_t id, int32_t role) {
  if (id != 0 && !findObject(*app.document, id)) return roleText(role) + "'s vector has been deleted. Pick another.";
  return {};
}

}  // namespace

ProfileFormState& profileFormOf(AppContext& app) {
  PanelsState& p = panelsOf(app);
  // Created on first use and then kept by the panels' state, so the forms and commands work on the
  // same picks.
  if (!p.profileForm) p.profileForm = std::make_shared<ProfileFormState>();
  return *p.profileForm;
}

std::string roleText(int32_t role) {
  switch (role) {
    case prRail1: return "Rail 1";
    case prRail2: return "Rail 2";
    case prDriveCurve: return "a drive curve";
    default: return "a cross section";
  }
}

std::string objectLabel(const DocObjectData& object) {
  return object.name.empty() ? "That vector" : object.name;
}

// Names the other sweep role that already holds the object, or gives an empty text when it is
// free. The role asked about is not reported, so picking Rail 1's own vector for Rail 1 again is
// allowed. Drive curves and the extrusion's section fall to the default and may share vectors with
// other rows.
std::string roleHeld(AppContext& app, int32_t objectId, int32_t role) {
  const ProfileFormState& st = profileFormOf(app);
  const bool isRail1 = objectId == st.rail1, isRail2 = objectId == st.rail2;
  const bool isSection = listHas(st.sections, objectId);
  switch (role) {
    case prRail1: return isRail2 ? "Rail 2" : isSection ? "a cross section" : "";
    case prRail2: return isRail1 ? "Rail 1" : isSection ? "a cross section" : "";
    case prSweepSection: return isRail1 ? "Rail 1" : isRail2 ? "Rail 2" : "";
    default: return "";
  }
}

std::string checkProfileVector(AppContext& app, const DocObjectData& object, int32_t role) {
  const std::string label = objectLabel(object), as = roleText(role);
  const std::vector<Path> paths = objectPaths(object);
  // This test comes first because the ones below read paths[0].
  if (paths.empty()) return label + " is not a vector, so it can't be " + as + ".";
  if (paths.size() > 1)
    return label + " is made of " + std::to_string(paths.size()) + " vectors. Pick a single vector for " + as +
           " (ungroup it, or select just one part).";
  // Counting vertices is not enough: the path must also keep at least two points once it is
  // flattened.
  if (paths[0].verts.size() < 2 || flattenPath(paths[0], 0.01).size() < 2)
    return label + " is a single point, so it can't be " + as + ".";
  const std::string held = roleHeld(app, object.id, role);
  if (!held.empty()) return label + " is already " + held + ". One vector can't be used twice.";
  return {};
}

CrossSectionSize crossSectionSize(const Path& section) {
  CrossSectionSize out;
  const Polyline points = flattenPath(section, 0.01);
  if (points.empty()) return out;
  // Width is the extent along x alone, so a section drawn as a vertical line has width 0 however
  // long it is.
  double low = points[0].x, high = points[0].x;
  for (const Vec2& p : points) {
    low = std::min(low, p.x);
    high = std::max(high, p.x);
  }
  out.width = high - low;
  // Heights are measured across the chord, on its upper side; a chord too short to have a direction
  // measures straight up from its start.
  const Vec2 a = points.front(), b = points.back();
  const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  Vec2 n{0, 1};
  if (len > 1e-12) {
    n = {-dy / len, dx / len};
    // Turns the normal upwards, so the drawing direction doesn't matter: a chord from (10, 0) to
    // (0, 0) first gives (0, -1), which becomes (0, 1). For a vertical chord, where y is 0, the
    // side towards positive x is taken.
    if (n.y < 0 || (n.y == 0 && n.x < 0)) n = {-n.x, -n.y};
  }
  // The section (0, 0), (5, 3), (10, 0) has height 3. The start point itself contributes 0, so a
  // section hanging below its chord comes out as 0, not negative.
  for (const Vec2& p : points) out.height = std::max(out.height, (p.x - a.x) * n.x + (p.y - a.y) * n.y);
  return out;
}

// An empty path stands for several cases alike: no document, an empty row, a deleted object or one
// without vectors. Callers tell a usable path by its having at least two vertices.
Path firstPathOf(AppContext& app, int32_t objectId) {
  if (!app.document || objectId == 0) return {};
  const DocObject object = findObject(*app.document, objectId);
  if (!object) return {};
  std::vector<Path> paths = objectPaths(*object);
  return paths.empty() ? Path{} : std::move(paths[0]);
}

std::vector<Path> driveCurvePaths(AppContext& app) {
  return firstPathsOf(app, profileFormOf(app).driveCurves);
}

void useSweepSelectionInOrder(AppContext& app) {
  if (!app.document) return;
  ProfileFormState& st = profileFormOf(app);
  const std::vector<DocObject> picked = selectedInOrder(*app.document);
  // Returns before anything is cleared, so too small a selection leaves the earlier picks in
  // place.
  if (picked.size() < 3) {
    setProfileMessage(app, "Select at least three vectors in order: Rail 1, Rail 2, then the cross sections.");
    return;
  }
  // The old picks must go before the checks, because checkProfileVector refuses a vector that
  // another role holds. Otherwise swapping the two rails by selecting them in the other order
  // would be refused.
  st.rail1 = st.rail2 = 0;
  st.sections.clear();
  std::vector<std::string> problems;
  // A refused vector leaves its row at 0 and the others don't move up: if the first is refused,
  // the second still becomes Rail 2.
  auto assign = [&](const DocObject& o, int32_t role, int32_t& row) {
    std::string problem = checkProfileVector(app, *o, role);
    if (problem.empty()) row = o->id;
    else problems.push_back(std::move(problem));
  };
  assign(picked[0], prRail1, st.rail1);
  assign(picked[1], prRail2, st.rail2);
  for (size_t i = 2; i < picked.size(); ++i) {
    // Runs after both rails are stored and after the earlier sections are added, so it sees this
    // call's rails as taken.
    std::string problem = checkProfileVector(app, *picked[i], prSweepSection);
    if (problem.empty()) st.sections.push_back(picked[i]->id);
    else problems.push_back(std::move(problem));
  }
  // With no problems the joined text is empty, which clears an earlier message.
  setProfileMessage(app, joinText(problems, "\n"));
}

void useProfileSelection(AppContext& app, int32_t role) {
  if (!app.document) return;
  setProfileMessage(app, "");
  const std::vector<DocObject> picked = selectedInOrder(*app.document);
  if (picked.empty()) {
    setProfileMessage(app, "Nothing is selected. Select a vector in the 2D view first, then click the button.");
    return;
  }
  std::vector<DocObject> usable;
  std::vector<std::string> problems;
  for (const DocObject& o : picked) {
    // Checked against the picks as they were before this call, since nothing is stored until the
    // loop is done.
    std::string problem = checkProfileVector(app, *o, role);
    if (problem.empty()) usable.push_back(o);
    else problems.push_back(std::move(problem));
  }
  ProfileFormState& st = profileFormOf(app);
  // Relies on the roles from prRail1 to prExtrudeSection being the ones that hold a single vector;
  // a new role placed between them would be treated as one too.
  if (role >= prRail1 && role <= prExtrudeSection) {
    // The first usable vector in selection order wins. When none is usable, the row keeps what it
    // had.
    if (!usable.empty()) (role == prRail1 ? st.rail1 : role == prRail2 ? st.rail2 : st.section) = usable[0]->id;
    if (usable.size() > 1)
      problems.push_back(roleText(role) + " is one vector, so only " + objectLabel(*usable[0]) +
                         " was used. Pick the others on their own rows.");
  } else {
    std::vector<int32_t>& list = role == prDriveCurve ? st.driveCurves : st.sections;
    // List roles add to the earlier picks, and a vector already in the list is skipped without a
    // message.
    for (const DocObject& o : usable)
      if (!listHas(list, o->id)) list.push_back(o->id);
  }
  setProfileMessage(app, joinText(problems, "\n"));
}

// The id matters only for the list roles, where it says which entry to remove; single rows are
// emptied whatever it is.
void clearProfileRow(AppContext& app, int32_t role, int32_t id) {
  ProfileFormState& st = profileFormOf(app);
  if (role == prRail1) st.rail1 = 0;
  else if (role == prRail2) st.rail2 = 0;
  else if (role == prExtrudeSection) st.section = 0;
  else {
    std::vector<int32_t>& list = role == prDriveCurve ? st.driveCurves : st.sections;
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
  }
  setProfileMessage(app, "");
}

std::string checkCrossSection(AppContext& app, int32_t objectId) {
  const DocObject object = app.document ? findObject(*app.document, objectId) : nullptr;
  if (!object) return "A cross section has been deleted. Remove it from the list.";
  const CrossSectionSize size = crossSectionSize(firstPathOf(app, objectId));
  const std::string label = objectLabel(*object);
  // Written as "not greater" so that a width that is not a number fails as well. An object that no
  // longer has a path measures 0 and ends here too.
  if (!(size.width > 1e-6))
    return label + " has no width. Draw a cross section from side to side, the way the sweep looks cut across.";
  // A straight section from (0, 0) to (10, 0) passes the width test with 10 but has height 0 and
  // is refused here.
  if (!(size.height > 1e-6))
    return label +
           " is flat (it never rises above the line between its end points), so it makes no height. Draw it bulging up "
           "from that line.";
  return {};
}

std::vector<std::string> checkSweepSetup(AppContext& app) {
  std::vector<std::string> out;
  if (!app.document) return out;
  const ProfileFormState& st = profileFormOf(app);
  // The casts give both pairs the same type, which the braced list needs for its element type to
  // be deduced.
  for (const auto& [id, role] : {std::pair{st.rail1, int32_t(prRail1)}, std::pair{st.rail2, int32_t(prRail2)}}) {
    std::string problem = railProblem(app, id, role);
    if (!problem.empty()) out.push_back(std::move(problem));
  }
  const Path r1 = firstPathOf(app, st.rail1), r2 = firstPathOf(app, st.rail2);
  // The rails are compared only when both have a usable path. Rails not picked yet are no problem
  // here; the sweep command asks for them itself.
  if (r1.verts.size() > 1 && r2.verts.size() > 1) {
    if (r1.closed != r2.closed) {
      out.push_back(
          "One rail is closed and the other open. Both rails must be open, or both closed (one inside the other, for a "
          "frame).");
    } else if (r1.closed) {
      // Flattening lets curved spans count in the inside test, instead of straight lines between
      // the vertices.
      const Polyline ring1 = flattenPath(r1, 0.05), ring2 = flattenPath(r2, 0.05);
      const Vec2 first1 = r1.verts[0].p, first2 = r2.verts[0].p;
      // Either rail may be the outer one, so one hit is enough: with circles of radius 10 and 6
      // around the same centre, a point of the smaller lies inside the larger, whichever was
      // picked first.
      if (!insidePolygon(ring1, first2.x, first2.y) && !insidePolygon(ring2, first1.x, first1.y))
        out.push_back("The closed rails don't sit one inside the other, so there is no ring between them to sweep.");
    }
  }
  for (int32_t id : st.sections) {
    std::string problem = checkCrossSection(app, id);
    if (!problem.empty()) out.push_back(std::move(problem));
  }
  return out;
}

void twoRailSweepCommand(AppContext& app) {
  if (!app.document) return;
  // A copy, so the build works from fixed settings whatever the calls below do to the form's
  // state.
  const ProfileFormState st = profileFormOf(app);
  SweepInput in;
  // The builder counts rails from 0, so the form's Rail 1 becomes rail0 and Rail 2 becomes rail1.
  in.rail0 = firstPathOf(app, st.rail1);
  in.rail1 = firstPathOf(app, st.rail2);
  if (in.rail0.verts.size() < 2 || in.rail1.verts.size() < 2) {
    setStatus(app, "Pick both rails first");
    return;
  }
  in.sections = firstPathsOf(app, st.sections);
  if (in.sections.empty()) {
    setStatus(app, "Pick a cross section");
    return;
  }
  // Catches what the filtering above dropped silently: with three sections picked and one deleted,
  // two are left to build from, but the missing one is reported here and stops the sweep. The
  // status line has room for the first problem alone.
  const std::vector<std::string> problems = checkSweepSetup(app);
  if (!problems.empty()) {
    setStatus(app, problems[0]);
    return;
  }
  Relief* model = fittedModel(app);
  if (!model) return;
  in.scaleWithWidth = st.scaleWithWidth;
  in.sharpCorners = st.sharpCorners;
  in.baseHeight = st.baseHeight;
  in.name = nextName(*model, "Sweep ");
  const ComponentPtr made = buildTwoRailSweep(*model, in);
  // Recorded before the component is added, so that undoing leads back to the model without it.
  pushUndo(app, "Two rail sweep", false, false, false);
  addComponent(*model, made, false);
  finishBuild(app, made);
  setStatus(app, "Created component " + made->name);
}

void extrudeCommand(AppContext& app) {
  if (!app.document) return;
  const ProfileFormState st = profileFormOf(app);
  const Path section = firstPathOf(app, st.section);
  if (section.verts.size() < 2) {
    setStatus(app, "Pick a cross section");
    return;
  }
  const std::vector<Path> drives = firstPathsOf(app, st.driveCurves);
  if (drives.empty()) {
    setStatus(app, "Pick one or more drive curves");
    return;
  }
  Relief* model = fittedModel(app);
  if (!model) return;
  // One undo step for the whole loop: three drive curves give three components, which a single
  // undo takes back together.
  pushUndo(app, "Extrude", false, false, false);
  ComponentPtr last;
  for (const Path& drive : drives) {
    ExtrudeInput in;
    in.drive = drive;
    in.section = section;
    in.sharpCorners = st.extrudeSharpCorners;
    in.baseHeight = st.extrudeBaseHeight;
    // The name is read inside the loop because it follows the model's next id at that moment.
    in.name = nextName(*model, "Extrude ");
    last = buildExtrude(*model, in);
    addComponent(*model, last, false);
  }
  // The list of drives was found non-empty, so last is set; of several new components the last
  // becomes the active one.
  finishBuild(app, last);
  setStatus(app, "Created " + std::to_string(drives.size()) + " extrusion component(s)");
}

void useLinkComponent(AppContext& app) {
  const Relief* model = app.document ? actionsOf(app).activeRelief.get() : nullptr;
  const int32_t id = actionsOf(app).activeComponentId;
  // The active id may belong to a component that is gone, so it is looked up before being kept as
  // the link.
  if (!model || !findComponent(*model, id)) {
    setStatus(app, "Select a component first");
    return;
  }
  profileFormOf(app).linkComponentId = id;
}

// The link is kept as an id and looked up on each call, so callers must be ready for null when
// none was picked or it can't be found.
ComponentPtr linkComponent(AppContext& app) {
  const Relief* model = actionsOf(app).activeRelief.get();
  const int32_t id = profileFormOf(app).linkComponentId;
  if (!model || id == 0) return nullptr;
  return findComponent(*model, id);
}

void ropeCommand(AppContext& app) {
  if (!app.document) return;
  const std::vector<Path> drives = driveCurvePaths(app);
  if (drives.empty()) {
    setStatus(app, "Pick one or more drive curves");
    return;
  }
  const RopeParams rope = modelFormsOf(app).ropeParams;
  // Only a rope of component links uses the link; one picked earlier stays out of other ropes.
  const ComponentPtr link = rope.link == RopeLink::component ? linkComponent(app) : nullptr;
  // A null link is an error only for component links; for the other kinds it is the normal case.
  if (rope.link == RopeLink::component && !link) {
    setStatus(app, "Pick the link component");
    return;
  }
  Relief* model = fittedModel(app);
  if (!model) return;
  // Saved before the builder runs, so that a failed build can give its id back.
  const int32_t idBefore = model->nextId;
  const std::string name = nextName(*model, "Rope ");
  const ComponentPtr made = buildRope(*model, drives, rope, link.get(), name);
  // Tested before the undo step is pushed, so an empty rope leaves neither a component nor a step
  // that undoes nothing.
  if (!made || !made->field || made->mask.size() < 2) {
    // Nothing was added: the id the builder took is handed out again.
    model->nextId = idBefore;
    setStatus(app, "The rope came out empty: check the width and the link");
    return;
  }
  pushUndo(app, "Rope", false, false, false);
  addComponent(*model, made, false);
  std::string suffix;
  // Hides the link after the undo step was recorded, making it part of the same step as the rope.
  // A link already hidden is left alone and not mentioned in the status.
  if (link && link->visible) {
    setComponentVisible(*model, link, false);
    suffix = " (link " + link->name + " hidden)";
  }
  finishBuild(app, made);
  setStatus(app, "Created component " + name + suffix);
}

void componentFromImageCommand(AppContext& app, const ImageToolSettings& params) {
  if (!app.document) return;
  const DocObject image = selectedImage(app);
  if (!image) {
    setStatus(app, "Select an image first");
    return;
  }
  Relief* model = fittedModel(app);
  if (!model) return;
  const Bounds box = bitmapBox(*image);
  // The builder takes a corner and a size, not two corners: a box from 10 to 60 across and 20 to
  // 50 up is passed as 10, 20, 50, 30.
  const ComponentPtr made = buildImageComponent(*model, image->bitmap, box.minX, box.minY, box.maxX - box.minX,
                                                box.maxY - box.minY, params, image->name);
  pushUndo(app, "Component from image", false, false, false);
  addComponent(*model, made, false);
  finishBuild(app, made);
  setStatus(app, "Created component " + made->name);
}

}  // namespace mirsel
