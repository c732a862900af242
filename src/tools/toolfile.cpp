/*
 * Writes tool lists into the tool file container and reads them back, passing each tool through
 * toolToJson and toolFromJson.
 */
#include "tools/toolfile.h"

#include "base/errors.h"
#include "base/jsontree.h"
#include "document/mirselfile.h"

namespace mirsel {

namespace {

const char* const kNotToolFile = "not a Mirsel tool file";

}  // namespace

std::string toolsToFile(const std::vector<Tool>& tools, std::string_view firstBlob) {
  Json root = Json::object();
  root["format"] = "mirsel-tools";
  root["version"] = 1;
  Json list = Json::array();
  // Null entries are skipped, so the file may hold fewer tools than the list.
  for (const Tool& t : tools)
    if (t) list.push_back(toolToJson(*t));
  root["tools"] = std::move(list);
  return packMirselJson("tools", root, firstBlob, {}, {}, {});
}

std::vector<Tool> toolsFromMirstool(std::string_view bytes) {
  std::string text;
  // Bytes without a container header are taken as JSON text.
  if (parseMirselHeader(bytes))
    text = unpackMirsel(bytes, "tools").json;
  else
    text = std::string(bytes);
  Json root = parseJson(text);
  const Json* list = nullptr;
  if (root.is_object()) {
    list = jsonGet(root, "tools");
    if (!list || !list->is_array()) throw ValueError(kNotToolFile);
  } else if (root.is_array()) {
    list = &root;
  } else {
    throw ValueError(kNotToolFile);
  }
  std::vector<Tool> out;
  out.reserve(list->size());
  for (const Json& el : *list) {
    // One entry that is no object or has no name rejects the whole file; no partial list is
    // returned.
    if (!el.is_object() || !el.contains("name")) throw ValueError(kNotToolFile);
    out.push_back(toolFromJson(el));
  }
  return out;
}

}  // namespace mirsel
