// Export Vectors: the design's vectors written for another drawing or laser program, the format
// chosen by the file name's extension (".svg", ".dxf", ".lbrn2"). A LightBurn project also carries
// the job's Laser Cut and Laser Fill settings layer by layer, so that it opens ready to run. The
// file is written whole or not at all. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "document/document.h"
#include "importexport/lbrn2writer.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// LightBurn takes at most this many layers; the paths of the layers past it join the last one.
inline constexpr size_t kLightBurnMaxLayers = 30;

// Writes the selected top-level objects (or everything when selectedOnly is clear or nothing is
// selected) to the path; the status line says what happened. False when nothing was written.
bool exportVectors(AppContext& app, const std::string& path, bool selectedOnly);
// One record per used document layer (at most kLightBurnMaxLayers), in stock-corner coordinates,
// with the laser settings of the toolpaths that machine it. Raises what a toolpath's parameters
// raise when they do not read.
std::vector<LbExportLayer> lightBurnLayers(AppContext& app, const std::vector<DocObject>& objects);
// The cut-optimisation settings of the first Laser Cut toolpath, else the defaults.
LbOptimize lightBurnOptimisation(AppContext& app);
// Fills the setting from a Laser Cut or Laser Fill toolpath; false (the setting untouched) for
// any other toolpath.
bool laserCutSetting(const ToolpathData& toolpath, LbCutSetting& setting);

}  // namespace mirsel
