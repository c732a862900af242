// The SVG reader as the import and paste commands take it: the drawing's paths with their names,
// and a failure the user can read when the text is not an SVG drawing at all.
#pragma once

#include <string_view>
#include <vector>

#include "importexport/svgimport.h"

namespace mirsel {

// The items of importSvg, in document order. Raises ValueError starting with "SVG: " when the text
// has no <svg> root element, or when the XML reader found faults and nothing could be taken from
// it. A well-formed drawing without shapes gives the empty list.
std::vector<SvgItem> readSvgPaths(std::string_view text);
// The same checks, keeping the whole import: its counts of what was left out go into the
// import's message (svgImportNote).
SvgImport readSvgDrawing(std::string_view text);

}  // namespace mirsel
