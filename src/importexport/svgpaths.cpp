#include "importexport/svgpaths.h"

#include <string>
#include <utility>

#include "base/errors.h"
#include "importexport/svgvalues.h"
#include "importexport/xml.h"

namespace mirsel {

std::vector<SvgItem> readSvgPaths(std::string_view text) { return std::move(readSvgDrawing(text).items); }

SvgImport readSvgDrawing(std::string_view text) {
  std::string_view body = text;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  const XmlDocument doc = parseXml(body, "svg");
  if (doc.root < 0 || localTagName(doc.nodes[size_t(doc.root)].name) != "svg")
    throw ValueError("SVG: not an SVG drawing");
  SvgImport drawing = importSvg(text);
  // A stray fault in a drawing that still gives shapes is forgiven, as the reader does; a text that
  // gives nothing and was not even well-formed is reported with the first fault found.
  if (drawing.items.empty() && !doc.errors.empty()) throw ValueError("SVG: " + doc.errors.front());
  return drawing;
}

}  // namespace mirsel
