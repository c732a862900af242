// The objects a new operation is made from, taken from the document's selection, with the status
// message that tells the user what is missing; and the selection getters other commands share.
#pragma once

#include <cstdint>
#include <vector>

#include "document/document.h"
#include "toolpaths/opparams.h"

namespace mirsel {

struct AppContext;

struct SourceIds {
  bool ok = false;
  std::vector<int32_t> ids;
};

struct RailsAndProfile {
  std::vector<DocObject> rails;
  DocObject profile;
};

// The selected objects that are not avoid areas, in document order.
std::vector<int32_t> selectedObjectIds(AppContext& app);
// The first selected bitmap object that holds a picture; none otherwise.
DocObject selectedImage(AppContext& app);
// The selected vectors in picking order: the last is the profile, the others the rails; both
// empty with fewer than two.
RailsAndProfile selectedPaths(AppContext& app);
// The ids of the selected 3D components that still exist, in picking order, each once, then the
// active component when it exists and is not listed; empty without a model.
std::vector<int32_t> selectedComponents(AppContext& app);
// The source objects of a new operation of the form kind; when not ok the status line says why.
SourceIds operationSourceIds(AppContext& app, OpKindCode kind);

}  // namespace mirsel
