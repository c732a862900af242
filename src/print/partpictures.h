// Pictures of the quoted parts as they come off the machine: the sheet's stock simulated with its
// toolpaths on the GPU, drawn off screen from an isometric view, read back and cropped. Pictures
// are made a little each frame within a time budget and cached under a key naming everything the
// picture shows. Main thread only: the simulation and the drawing use the GPU.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/pdfdoc.h"
#include "print/sheetsides.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// The enabled toolpaths with moves of one sheet and side, in document order (a single-sided job
// does not look at the side).
std::vector<Toolpath> partToolpaths(AppContext& app, int32_t sheet, int32_t side);
// Empty when the part has no toolpaths.
std::string pictureKey(AppContext& app, int32_t sheet, int32_t side);
PdfImagePtr cachedPicture(AppContext& app, const std::string& key);
// True for the empty key and for a key with a cache entry, a failed picture included.
bool pictureReady(AppContext& app, const std::string& key);
// The parts whose pictures the current pages need; pictures no longer wanted leave the cache.
void setWantedPictures(AppContext& app, const std::vector<SheetSide>& parts);
// Advances the wanted pictures within budgetMs; true when one was finished or failed meanwhile.
bool stepPictures(AppContext& app, double budgetMs);
int32_t pendingPictureCount(AppContext& app);
std::string pictureProgressText(AppContext& app);
void cancelPictureJob(AppContext& app);
// Drops the running job at exit, before the module's state goes.
void releasePictureJob(AppContext& app);

}  // namespace mirsel
