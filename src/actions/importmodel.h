// A 3D model (an STL or OBJ mesh, or the solid of a 3D clip) imported as "mesh" components: the
// worker's request filled from the import settings, the key that tells whether a result still fits
// those settings, the components built from a result (this side's, and the part under the slice
// plane for the other side of a double-sided job, twins by one part number), and their commit with
// one undo step. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "relief/relief.h"

namespace mirsel {

struct AppContext;
struct ModelImportResult;

// Posts a model import to the worker: centred on (x, y) with atPoint, else on the stock (or, for a
// preview of the file the user dragged, where it was dragged). False while a project loads, a
// calculation runs or another model import is pending ("Busy; please wait" unless for the preview).
bool requestImportModel(AppContext& app, const std::string& path, bool preview, double x, double y, bool atPoint);
// An opened or dropped model, imported in one go.
bool importModelFile(AppContext& app, const std::string& path, double x, double y, bool atPoint);
// Everything the worker's placement of the file depends on, joined into one text; compared only.
std::string modelImportKey(AppContext& app, const std::string& path);
// The job is double-sided and "This side only" is off.
bool importOnBothSides(AppContext& app);

struct ImportedParts {
  ComponentPtr top;    // this side's; not yet in its model
  ComponentPtr other;  // the other side's, or empty
};
ImportedParts buildImportComponents(AppContext& app, const ModelImportResult& result, const std::string& name);
// Records the undo step "Import model", adds the parts to their sides' models, selects this side's
// and reports what was imported.
void commitImportedModel(AppContext& app, const ComponentPtr& top, const ComponentPtr& other, const std::string& name,
                         int32_t triangles);
// A finished import without preview, as the collection of the worker's results hands it over.
void commitImportResult(AppContext& app, ModelImportResult& result);
// The name a model is imported under: a clip's own name when it has one, else the file's.
std::string modelDisplayName(const std::string& path);

}  // namespace mirsel
