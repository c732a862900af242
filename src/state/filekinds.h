// What a file is, told by its name's extension. Every opener, drop, hand-over and chooser filter
// asks this one table, so a kind the program learns to read is learnt everywhere at once.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

enum class FileKind : uint8_t {
  unknown,
  project,      // a Mirsel project
  vectors,      // SVG and DXF drawings
  lightBurn,    // a LightBurn project: vectors with their cut settings
  image,        // pictures placed as bitmaps
  model,        // 3D models
  clip,         // one clipart item
  clipPack,     // a pack of clipart items
  gcode,        // machine programs
  text,         // plain text, read as G-code where a program is asked for
  savedJob,     // a job saved part-way through on the machine
  toolLibrary,  // tool databases, ours and other programs'
  settings,     // exported preferences
};

struct FileKindRow {
  std::string_view extension;  // lower case, with its "."
  FileKind kind;
  // The file opens with a picture of what it holds, which a chooser shows before it is opened:
  // Mirsel's own containers (projects, clips, clip packs, tool files).
  bool preview = false;
};

// Every extension the program knows, each once; kinds in the order their choosers list them.
std::span<const FileKindRow> fileKindTable();

// The extension of the path's last element, from its last "." (not a leading one), ASCII lower
// case; empty when it has none.
std::string lowerExtension(std::string_view path);
// The kind of the file by its extension, letters compared without case; unknown for others.
FileKind fileKindOf(std::string_view path);
// The kind an extension (with its ".") names, letters compared without case.
FileKind extensionKind(std::string_view extension);
// What Import, a drop, a paste of file names and the command line open into the design.
bool isImportKind(FileKind kind);
// The extensions of the kinds, in table order: the filters of a chooser.
std::vector<std::string> extensionsOf(std::initializer_list<FileKind> kinds);
// The extensions of every kind Import opens, in table order, the project's last.
std::vector<std::string> importExtensions();
// Whether the file, by its extension, opens with a preview picture of what it holds.
bool hasPreviewPicture(std::string_view path);
// What the clipart library lists as its items: drawings, pictures, models and single clips. A
// clip pack is not an item: adding one unpacks its clips.
bool isClipItemKind(FileKind kind);
// What may be added to the clipart library, in table order: its items' extensions and clip packs'.
std::vector<std::string> clipartExtensions();
// What a file of controller settings may be read from: the text the program exports them as, and
// the G-code files such settings are most often found in.
std::vector<std::string> controllerSettingsExtensions();

}  // namespace mirsel
