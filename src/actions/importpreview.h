// The live preview of a model import: while the Import 3D Model form is open, the chosen model stands
// in the views as real components of the reliefs, exactly where and how it would be imported. A
// change of the form's settings imports it again in the background; the user may drag it, and the
// import keeps the place; Import, or picking something else in the views, commits it with one undo
// step. Until then it is in no undo step, does not mark the project modified and is never saved.
// Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"
#include "relief/relief.h"

namespace mirsel {

struct AppContext;
struct ModelImportResult;

// The frame's steps, in this order: the first two before the side-plane sync and the collection of
// the worker's results, updateModelImport after them. Each returns at once without the form or the
// preview.
void followMovedPreview(AppContext& app);
void commitPreviewOnSelectionChange(AppContext& app);
void updateModelImport(AppContext& app);
// The steps of the frame before the collection: the two above, then the side-plane sync.
void importPreviewFrameSteps(AppContext& app);

// A preview result that still fits the form's settings.
void showImportPreview(AppContext& app, ModelImportResult& result);
void removeImportPreview(AppContext& app);
bool importPreviewIsCurrent(AppContext& app);
// The form's Import: commits the preview; false when it is not current.
bool confirmModelImport(AppContext& app);

// After a handle drag scaled the preview on the current side (handles 0 to 7, by sx across): the
// form's "Width (X)" follows, so that the form shows the width the model now has and a later change
// of its settings imports it at that width. Nothing while the preview is not the form's current one.
void syncImportWidth(AppContext& app, int32_t handle, double sx);

// The model's JSON as the project file keeps it: without the import preview's components.
Json reliefJsonWithoutPreview(AppContext& app, const Relief& model);

}  // namespace mirsel
