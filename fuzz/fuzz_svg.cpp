// Feeds arbitrary bytes to the XML reader and to the SVG import, which must never raise, never
// nest the tree past the depth cap and never leave a child link pointing outside the tree.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "importexport/svgimport.h"
#include "importexport/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  mirsel::XmlDocument doc = mirsel::parseXml(text, "svg");
  const int32_t n = static_cast<int32_t>(doc.nodes.size());
  if (doc.root >= n) __builtin_trap();
  for (const mirsel::XmlNode& node : doc.nodes) {
    if (node.firstChild >= n || node.nextSibling >= n || node.parent >= n) __builtin_trap();
    int depth = 0;
    for (int32_t p = node.parent; p >= 0; p = doc.nodes[static_cast<size_t>(p)].parent)
      if (++depth > mirsel::kXmlMaxDepth) __builtin_trap();
  }
  if (doc.root >= 0) mirsel::xmlInnerText(doc, doc.root);
  mirsel::importSvg(text);
  return 0;
}
