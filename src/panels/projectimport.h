// Another project merged into the open job: its design objects and the components of its top
// side's 3D model are copied into the current document and model, their layers matched to the
// current layers by name, and the whole can be centred on a point. Objects and components are two
// undo steps, objects first. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// The other project's layers, for mapping its layer ids onto the current document's.
struct ProjectImportState {
  AppContext* app = nullptr;
  const DocumentData* other = nullptr;
};

// True when something was imported.
bool importProjectIntoJob(AppContext& app, const std::string& path, Vec2 point, bool atPoint);
// The current layer that takes the other project's layer id: the first of that name, else a new
// one of its colour; the active layer when the other project has no layers at all.
int32_t layerFromProject(int32_t id, const ProjectImportState& state);

}  // namespace mirsel
