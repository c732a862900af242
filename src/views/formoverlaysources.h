// What the overlays of the open form read of the form and of the tools that edit its items on the
// view: the side-panel forms keep their records (tab and lead lists, the Chamfer, Moulding and Rope
// settings, the model tab chosen) and the model tab and lead tools work out the shapes. Each entry is
// a replaceable function with the answer the program gives while no form supplies one: nothing to
// show. The forms and tools install their own; tests install theirs.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/types.h"
#include "operations/chamfer.h"
#include "operations/moulding.h"
#include "relief/rope.h"
#include "toolpaths/opparams.h"

namespace mirsel {

struct AppContext;
struct ViewProjector;

// A model tab of the active sheet: its index in the document's list and its outline from above,
// already mirrored when the bottom side of a double-sided job is shown.
struct ModelTabOutline {
  int32_t index = -1;
  Polyline outline;
  double zBottom = 0, zTop = 0;  // the Z range it occupies on the side shown
};

// A handle of the chosen model tab: kinds 0..7 the box handles, 10..13 the turn handles.
struct ModelTabHandle {
  int32_t kind = 0;
  Vec2 point;
};

// A Profile lead as the form previews it, in job millimetres: ok false when it cannot be placed.
struct LeadShape {
  bool ok = false;
  Polyline leadIn, leadOut, overlap;
  Vec2 inPoint, outPoint;
};

// The rotate grip of the text being edited, in screen pixels; dir is the baseline's unit direction.
struct TextRotateGrip {
  bool ok = false;
  Vec2 grip, anchor, dir;
};

struct ChamferFormState {
  ChamferParams params = initChamferParams();
  int32_t toolIndex = -1;  // into the context's tool list
};

struct RopeFormState {
  std::vector<int32_t> curveIds;
  RopeParams params = defaultRopeParams();
};

// Which of its items the open form lets the user edit on the view.
struct FormEditModes {
  bool tabs = false;       // Profile and Laser Cut
  bool leads = false;      // Profile
  bool corners = false;    // Moulding
  bool crossings = false;  // Rope
};

struct FormOverlaySources {
  // The "Keep the model tabs" option of the Profile, Pocket and 3D forms. Default: off.
  std::function<bool(const AppContext&)> keepModelTabs;
  // The model tab chosen in the Tabs form and the one being dragged; -1 none. Default: none.
  std::function<int32_t(const AppContext&)> selectedModelTab;
  std::function<int32_t(const AppContext&)> modelTabDragged;
  // The model tabs of the active sheet in list order. Default: none.
  std::function<std::vector<ModelTabOutline>(AppContext&)> modelTabOutlines;
  // The handles of a model tab, the turn handles set out by distance mm. Default: none.
  std::function<std::vector<ModelTabHandle>(AppContext&, int32_t tab, double distance)> modelTabHandles;
  // The manual tabs of the open Profile or Laser Cut form. Default: none.
  std::function<std::vector<TabPosition>(const AppContext&)> formTabs;
  // The Profile form's lead in/out option and its lead positions. Default: off, none.
  std::function<bool(const AppContext&)> leadsEnabled;
  std::function<std::vector<LeadPosition>(const AppContext&)> leadPositions;
  // The preview of one lead position. Default: not placed.
  std::function<LeadShape(AppContext&, const LeadPosition&)> leadGeometry;
  // The Text tool's rotate grip through the projector. Default: none.
  std::function<TextRotateGrip(AppContext&, const ViewProjector&)> textRotateGrip;
  // The Moulding, Chamfer and Rope forms' settings. Default: each record's defaults, no curves.
  std::function<MouldingParams(const AppContext&)> mouldingForm;
  std::function<ChamferFormState(const AppContext&)> chamferForm;
  std::function<RopeFormState(const AppContext&)> ropeForm;
};

// The context's sources, made with the defaults on first use; reset puts every default back.
FormOverlaySources& formOverlaySources(AppContext& app);
const FormOverlaySources& formOverlaySources(const AppContext& app);
void resetFormOverlaySources(AppContext& app);

// What the open form is editing on the view: a press there belongs to the form, not the view.
FormEditModes formEditModes(const AppContext& app);

}  // namespace mirsel
