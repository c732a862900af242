#include "state/filekinds.h"

#include <algorithm>

#include "base/text.h"

namespace mirsel {

namespace {

// Import's list is the table's head, in the order its chooser shows it; the project comes last so
// that the clipart library, which takes everything Import does but projects, drops one row.
constexpr FileKindRow kFileKinds[] = {
    {".svg", FileKind::vectors},         {".dxf", FileKind::vectors},       {".lbrn2", FileKind::lightBurn},
    {".png", FileKind::image},           {".jpg", FileKind::image},         {".jpeg", FileKind::image},
    {".gif", FileKind::image},           {".tif", FileKind::image},         {".tiff", FileKind::image},
    {".webp", FileKind::image},          {".bmp", FileKind::image},         {".stl", FileKind::model},
    {".obj", FileKind::model},           {".mirselclip", FileKind::clip},   {".mirselclips", FileKind::clipPack},
    {".mirsel", FileKind::project},      {".mirseljob", FileKind::savedJob}, {".gcode", FileKind::gcode},
    {".nc", FileKind::gcode},            {".ngc", FileKind::gcode},         {".tap", FileKind::gcode},
    {".txt", FileKind::text},            {".cnc", FileKind::gcode},         {".mirseltools", FileKind::toolLibrary},
    {".json", FileKind::toolLibrary},    {".tools", FileKind::toolLibrary}, {".vtdb", FileKind::toolLibrary},
    {".tdb", FileKind::toolLibrary},     {".csv", FileKind::toolLibrary},   {".mirselsettings", FileKind::settings},
};

}  // namespace

std::span<const FileKindRow> fileKindTable() { return kFileKinds; }

std::string lowerExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return lowerText(name.substr(dot));
}

FileKind extensionKind(std::string_view extension) {
  for (const FileKindRow& row : kFileKinds)
    if (equalsIgnoringCase(row.extension, extension)) return row.kind;
  return FileKind::unknown;
}

FileKind fileKindOf(std::string_view path) { return extensionKind(lowerExtension(path)); }

bool isImportKind(FileKind kind) {
  switch (kind) {
    case FileKind::project:
    case FileKind::vectors:
    case FileKind::lightBurn:
    case FileKind::image:
    case FileKind::model:
    case FileKind::clip:
    case FileKind::clipPack:
      return true;
    default:
      return false;
  }
}

std::vector<std::string> extensionsOf(std::initializer_list<FileKind> kinds) {
  std::vector<std::string> out;
  for (const FileKindRow& row : kFileKinds)
    if (std::find(kinds.begin(), kinds.end(), row.kind) != kinds.end()) out.emplace_back(row.extension);
  return out;
}

std::vector<std::string> importExtensions() {
  std::vector<std::string> out;
  for (const FileKindRow& row : kFileKinds)
    if (isImportKind(row.kind)) out.emplace_back(row.extension);
  return out;
}

}  // namespace mirsel
