// The LightBurn writer: layers of vectors with their cut settings become the text of a project
// that LightBurn opens, every contour a "Path" shape in the design's millimetres, arcs as cubics,
// with a 256 by 256 preview of the drawing.
#pragma once

#include <string>
#include <vector>

#include "codecs/image.h"
#include "importexport/lbrn2.h"

namespace mirsel {

struct LbExportLayer {
  LbCutSetting cut;               // index: the CutIndex of the layer's shapes; name: the layer's name
  std::vector<Path> paths;
  std::vector<Polyline> tabs;     // entry j: the tab points of path j
};

// One cubic piece of an arc.
struct LbCubic {
  Vec2 c1, c2, end;
};

// Raises ValueError "LightBurn: a point of the drawing is not a number" for a coordinate or tab
// point that is not finite, which no reader of the file could take back.
std::string writeLbrn2(const std::vector<LbExportLayer>& layers, const LbOptimize& optimize);

std::string writeUIPrefs(const LbOptimize& optimize);
std::string writeCutSettingBlock(const LbCutSetting& cut);
std::string writeCutSettingLines(const LbCutSetting& cut, int indent);
std::string writeLbShape(const Path& path, int32_t cutIndex, const Polyline& tabs);
std::vector<LbCubic> arcToCubics(Vec2 p0, Vec2 p1, double bulge);
Image renderThumbnail(const std::vector<Path>& paths, int32_t size);

}  // namespace mirsel
