#include "importexport/svgpaths.h"

#include <string>
#include <utility>

#include "base/errors.h"

namespace mirsel {

std::vector<SvgItem> readSvgPaths(std::string_view text) { return std::move(readSvgDrawing(text).items); }

SvgImport readSvgDrawing(std::string_view text) {
  SvgRead read = readSvgText(text);
  if (!read.svgRoot) throw ValueError("SVG: not an SVG drawing");
  // A stray fault in a drawing that still gives shapes is forgiven, as the reader does; a text that
  // gives nothing and was not even well-formed is reported with the first fault found.
  if (read.drawing.items.empty() && !read.firstFault.empty()) throw ValueError("SVG: " + read.firstFault);
  return std::move(read.drawing);
}

}  // namespace mirsel
