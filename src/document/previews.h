// The preview pictures kept inside files, drawn in software: one sheet and side of a project, the
// objects of a clip, and up to five tools of an exported tool library, each square and RGBA on a
// transparent ground.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/image.h"
#include "document/document.h"
#include "document/rasterise.h"
#include "relief/relief.h"
#include "tools/tool.h"

namespace mirsel {

// The colour of the object's layer; (0.1, 0.1, 0.1) in a document without layers.
RasterColor layerColor(const DocumentData& doc, const DocObjectData& obj);

// The stock of one sheet and side in the material colour, shaded by the relief's composite when
// the relief has components (rebuilt first when refresh is set and it is missing or dirty), with
// the stock outline, the bitmaps and the vectors of the visible objects on top.
Image projectPreview(const DocumentData& doc, Relief* relief, const RasterColor& material, int32_t size,
                     bool refresh, int32_t sheet, int32_t side);
// The objects' bitmaps, closed shapes (even-odd, holes kept) and lines in ink; transparent when
// there is nothing with bounds.
Image clipThumbnail(const std::vector<DocObject>& objects, int32_t size);
// A rack bar with up to five tools hanging from it as side outlines, the cutting part darker.
Image toolsPicture(const std::vector<Tool>& tools, int32_t size);
std::string toolsPicturePng(const std::vector<Tool>& tools);
// At most five tools, one of each common kind first, in the order of the list.
std::vector<Tool> pickToolsForPicture(const std::vector<Tool>& tools);
// The rounded bar across the top of the tools picture, in pixels.
Polyline toolRackBar(int32_t size);

}  // namespace mirsel
