// The container file shared by projects, clips, clip packs and tool files: one short text header
// line, a first blob (a PNG preview a thumbnailer can take without inflating anything), the JSON
// text as a zlib stream, and optional named sections of further blobs (sheet previews and names, or
// the clips of a pack). Readers treat the bytes as hostile: every length is checked before use, the
// inflated JSON is capped and its checksum verified, and a bad file gives a reason for the user.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/fileio.h"
#include "base/json.h"

namespace mirsel {

struct MirselFile {
  std::string kind;
  std::string firstBlob;
  std::vector<std::string> sheets;   // previews of sheets 2 onwards; a blob that is not a PNG is empty
  std::vector<std::string> bottoms;  // previews of the bottom sides
  std::vector<std::string> names;    // sheet names
  std::string json;                  // the inflated JSON text
  std::vector<std::string> clips;    // kind "clips": each a whole clip container
};

struct MirselHeader {
  std::string kind;
  int32_t firstLen = 0;
  int32_t jsonLen = 0;
  int32_t headerLen = 0;  // the line's bytes, its line feed included
};

struct MirselSection {
  std::string name;
  std::vector<std::string> blobs;
};

// Largest JSON text a container may inflate to; a stream that would grow past it is damaged. A
// small JSON part is held to less: above 256 MiB, at most 128 bytes of text for each packed byte.
inline constexpr int64_t kMirselMaxJson = int64_t{2} << 30;

// The JSON text is not valid JSON (its message is the parser's).
class JsonSyntaxError : public ValueError {
 public:
  using ValueError::ValueError;
};

std::string mirselHeader(std::string_view kind, int64_t firstLen, int64_t jsonLen);
std::string packMirsel(std::string_view kind, std::string_view json, std::string_view firstBlob,
                       const std::vector<std::string>& sheets, const std::vector<std::string>& bottoms,
                       const std::vector<std::string>& names);
std::string packMirselJson(std::string_view kind, const Json& json, std::string_view firstBlob,
                           const std::vector<std::string>& sheets, const std::vector<std::string>& bottoms,
                           const std::vector<std::string>& names);
// Writes packMirselJson to a temporary file beside path, flushes it to the disk and renames it over
// path, so a failure at any point leaves the previous file whole (writeFileReplacing). Raises
// std::system_error.
void saveMirselFile(const std::string& path, std::string_view kind, const Json& json,
                    std::string_view firstBlob, const std::vector<std::string>& sheets,
                    const std::vector<std::string>& bottoms, const std::vector<std::string>& names);
std::string clipsSection(const std::vector<std::string>& clips);

std::optional<MirselHeader> parseMirselHeader(std::string_view bytes);
bool isMirselFile(std::string_view bytes);
// Raises FileFormatError with the reason. maxJson caps the inflated JSON text; running out of
// memory gives "the file is too large to open".
MirselFile unpackMirsel(std::string_view bytes, std::string_view expectedKind,
                        int64_t maxJson = kMirselMaxJson);
// The file read whole (std::system_error when it cannot be), then unpackMirsel.
MirselFile readMirselFile(const std::string& path, std::string_view expectedKind);
// readMirselFile, then parseMirselJson; a project is parsed within projectJsonBudget.
Json readMirselJson(const std::string& path, std::string_view expectedKind);
// The JSON text of a container parsed: JsonSyntaxError when it is not JSON, FileFormatError "the
// file is damaged" when it nests deeper or holds more values than the parser takes, and "the file
// is too large to open" when memory runs out (the partial tree freed first).
Json parseMirselJson(std::string_view text, const JsonBudget& budget = {});

// Sections after the JSON part; reading stops quietly at the first section that is not sound.
std::vector<MirselSection> readSections(std::string_view rest);
std::vector<std::string> readSheetPreviews(std::string_view rest);
void readBottomsAndNames(std::string_view rest, std::vector<std::string>& bottoms,
                         std::vector<std::string>& names);
std::vector<std::string> readClipsSection(std::string_view rest);

std::string kindDescription(std::string_view kind);
// The reason shown to the user for an error raised while loading a file.
std::string loadErrorText(const std::exception& e);
std::string loadErrorText(std::exception_ptr e);
// A short name of the error's type, as shown to the user ("ValueError", "KeyError").
std::string errorTypeName(const std::exception& e);
bool jsonHasObjectKey(const Json& node, std::string_view key);

}  // namespace mirsel
