/*
 * Answers questions about files by looking up their extension in one constant table. A path is
 * first cut down to its lower-case extension, which then selects a row; the functions that list
 * extensions by kind walk the same rows, so their results follow table order. Moving a row
 * therefore changes the order of those lists. The controller settings list stands apart from the
 * table.
 */
#include "state/filekinds.h"

#include <algorithm>

#include "base/text.h"

namespace mirsel {

namespace {

// Import's list is the table's head, in the order its chooser shows it, the project last; the
// clipart library's list is the same less the project.
constexpr FileKindRow kFileKinds[] = {
    {".svg", FileKind::vectors},
    {".dxf", FileKind::vectors},
    {".lbrn2", FileKind::lightBurn},
    {".png", FileKind::image},
    {".jpg", FileKind::image},
    {".jpeg", FileKind::image},
    {".gif", FileKind::image},
    {".tif", FileKind::image},
    {".tiff", FileKind::image},
    {".webp", FileKind::image},
    {".bmp", FileKind::image},
    {".stl", FileKind::model},
    {".obj", FileKind::model},
    {".mirselclip", FileKind::clip, true},
    {".mirselclips", FileKind::clipPack, true},
    {".mirsel", FileKind::project, true},
    {".mirseljob", FileKind::savedJob},
    {".gcode", FileKind::gcode},
    {".nc", FileKind::gcode},
    {".ngc", FileKind::gcode},
    {".tap", FileKind::gcode},
    {".txt", FileKind::text},
    {".cnc", FileKind::gcode},
    {".mirseltools", FileKind::toolLibrary, true},
    {".json", FileKind::toolLibrary},
    {".tools", FileKind::toolLibrary},
    {".vtdb", FileKind::toolLibrary},
    {".tdb", FileKind::toolLibrary},
    {".csv", FileKind::toolLibrary},
    {".mirselsettings", FileKind::settings},
};

}  // namespace

std::span<const FileKindRow> fileKindTable() {
  return kFileKinds;
}

// The folder part is cut off first, so a dot in a folder name does not count: "/a.b/Part.NC" gives
// ".nc" and "/a.b/part" gives nothing. A dot at position 0 marks a hidden file: ".mirsel" gives
// nothing either.
std::string lowerExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return lowerText(name.substr(dot));
}

// Compares without case, so it also takes an extension that did not pass through lowerExtension.
FileKind extensionKind(std::string_view extension) {
  for (const FileKindRow& row : kFileKinds)
    if (equalsIgnoringCase(row.extension, extension)) return row.kind;
  return FileKind::unknown;
}

FileKind fileKindOf(std::string_view path) {
  return extensionKind(lowerExtension(path));
}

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
    // A kind added to FileKind stays out of Import until it is listed above.
    default:
      return false;
  }
}

// The order in which the kinds are passed has no effect on the result.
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

bool hasPreviewPicture(std::string_view path) {
  const std::string ext = lowerExtension(path);
  // A plain comparison is enough here, since both sides are lower case; an empty extension matches
  // no row.
  for (const FileKindRow& row : kFileKinds)
    if (row.extension == ext) return row.preview;
  return false;
}

bool isClipItemKind(FileKind kind) {
  switch (kind) {
    case FileKind::vectors:
    case FileKind::lightBurn:
    case FileKind::image:
    case FileKind::model:
    case FileKind::clip:
      return true;
    default:
      return false;
  }
}

std::vector<std::string> clipartExtensions() {
  std::vector<std::string> out;
  // The pack is named separately because isClipItemKind leaves it out.
  for (const FileKindRow& row : kFileKinds)
    if (isClipItemKind(row.kind) || row.kind == FileKind::clipPack) out.emplace_back(row.extension);
  return out;
}

std::vector<std::string> controllerSettingsExtensions() {
  // The exported form first; of the G-code extensions, the two the program and most others write.
  return {".txt", ".nc", ".gcode"};
}

}  // namespace mirsel
