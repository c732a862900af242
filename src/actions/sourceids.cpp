/*
 * Turns the current selection into the list of source objects for a new operation. The getters
 * filter the selection by what a command can use: non-avoid objects, a picture, rails with a
 * profile, or 3D components. operationSourceIds picks the getters that fit the operation kind and
 * checks their result. When something is missing it sets the status message and returns with ok
 * false and no ids.
 */
#include "actions/sourceids.h"

#include <algorithm>

#include "actions/actionsstate.h"
#include "document/objects.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

// Whether objectPaths would list a path, asked without copying any: the Moulding form asks this of
// rails of many thousand vertices every frame.
bool listsAPath(const DocObjectData& obj) {
  switch (obj.kind) {
    case ObjKind::path: return true;
    case ObjKind::text: return !obj.paths.empty();
    case ObjKind::group:
      for (const DocObject& c : obj.children)
        if (c && listsAPath(*c)) return true;
      return false;
    default: return false;
  }
}

bool isVectorSource(const DocObjectData& obj) {
  return !obj.avoid && listsAPath(obj);
}

const char* const kSelectImage = "Select an image first (File > Import Image)";

}  // namespace

std::vector<int32_t> selectedObjectIds(AppContext& app) {
  std::vector<int32_t> ids;
  if (!app.document) return ids;
  for (const DocObject& obj : selectedObjects(*app.document))
    if (obj && !obj->avoid) ids.push_back(obj->id);
  return ids;
}

DocObject selectedImage(AppContext& app) {
  if (!app.document) return nullptr;
  for (const DocObject& obj : selectedObjects(*app.document))
    if (obj && obj->kind == ObjKind::bitmap && obj->bitmap) return obj;
  return nullptr;
}

std::vector<int32_t> selectedComponents(AppContext& app) {
  std::vector<int32_t> ids;
  ActionsState& a = actionsOf(app);
  if (!a.activeRelief) return ids;
  auto add = [&](int32_t id) {
    // The list is searched before each addition, which keeps the picking order and drops repeats.
    // Picks 4 and 7 with component 4 active give 4, 7; with component 9 active they give 4, 7, 9.
    if (id != 0 && findComponent(*a.activeRelief, id) &&
        std::find(ids.begin(), ids.end(), id) == ids.end())
      ids.push_back(id);
  };
  for (int32_t id : a.selectedComponentIds) add(id);
  add(a.activeComponentId);
  return ids;
}

RailsAndProfile selectedPaths(AppContext& app) {
  RailsAndProfile out;
  if (!app.document) return out;
  std::vector<DocObject> vectors;
  // Picking order matters here because the last vector becomes the profile. Objects that are not
  // vectors are dropped before that choice, so a picture clicked last does not take the profile's
  // place. Picks A, B, C give rails A and B with profile C.
  for (const DocObject& obj : selectedInOrder(*app.document))
    if (obj && isVectorSource(*obj)) vectors.push_back(obj);
  if (vectors.size() < 2) return out;
  out.profile = vectors.back();
  vectors.pop_back();
  out.rails = std::move(vectors);
  return out;
}

SourceIds operationSourceIds(AppContext& app, OpKindCode kind) {
  const Operation& op = actionsOf(app).operation;
  const std::vector<int32_t> base = selectedObjectIds(app);
  SourceIds out;
  switch (kind) {
    case OpKindCode::laserPicture: {
      const DocObject image = selectedImage(app);
      if (!image) {
        setStatus(app, kSelectImage);
        return out;
      }
      return {true, {image->id}};
    }
    case OpKindCode::photoVCarve: {
      const DocObject image = selectedImage(app);
      if (!image) {
        setStatus(app, kSelectImage);
        return out;
      }
      out.ids.push_back(image->id);
      // The image is normally part of the base selection as well, so it is skipped here to keep it
      // from being listed twice. It stays first, with the others behind it in document order.
      for (int32_t id : base)
        if (id != image->id) out.ids.push_back(id);
      // A size of 1 means that the image is alone, with nothing to follow. The ids are emptied so
      // that a failed result carries none.
      if (op.photoVCarve.lines == PhotoLines::vectors && out.ids.size() == 1) {
        setStatus(app, "Select the vectors to follow with the image (Shift-click), or pick other lines");
        out.ids.clear();
        return out;
      }
      out.ok = true;
      return out;
    }
    case OpKindCode::moulding: {
      const RailsAndProfile picked = selectedPaths(app);
      if (!picked.profile) {
        setStatus(app, "Select the drive rail(s), then the profile vector last (Shift-click)");
        return out;
      }
      const std::vector<Path> profile = objectPaths(*picked.profile);
      if (!profile.empty() && profile.front().closed) {
        setStatus(app, "The profile (the last selected vector) must be an open vector");
        return out;
      }
      // The order carries meaning: rails in picking order, then the profile as the last id.
      for (const DocObject& rail : picked.rails) out.ids.push_back(rail->id);
      out.ids.push_back(picked.profile->id);
      out.ok = true;
      return out;
    }
    case OpKindCode::rough3d:
      // An empty list is still ok here, so an empty selection brings no message. Under the other
      // boundary settings the selection is ignored.
      return {true, op.rough3d.boundary == BoundaryKind::selection ? base : std::vector<int32_t>{}};
    case OpKindCode::finish3d:
      return {true, op.finish3d.boundary == BoundaryKind::selection ? base : std::vector<int32_t>{}};
    default:
      break;
  }
  if (base.empty()) {
    const std::vector<DocObject> selected = app.document ? selectedObjects(*app.document) : std::vector<DocObject>{};
    // The base list is empty, so whatever is selected can only be avoid areas. Finding one is
    // enough to choose the message that explains why the selection did not count.
    const bool avoidOnly = std::any_of(selected.begin(), selected.end(), [](const DocObject& o) { return o && o->avoid; });
    setStatus(app, avoidOnly ? "Avoid areas can't be used for toolpaths: select other vectors" : "Select vectors first");
    return out;
  }
  return {true, base};
}

}  // namespace mirsel
