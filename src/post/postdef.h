// Post-processor files: the text format that tells the G-code writer how to spell a program for one
// controller, its parser, inheritance through POST_BASE, and the loading and listing of ".pp" files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolpaths/toolpath.h"

namespace mirsel {

// One VAR line: how the writer prints one of its numbers.
struct VarSpec {
  std::string name;    // upper case: letters, digits and "_"
  std::string id;      // the token block lines write in brackets
  bool always = true;  // false: printed only when its text changed
  std::string prefix;  // exactly as written, blanks included
  std::string format;  // "m" or "m.n", read by parseFormat
  double multiplier = 1.0;
};

// Blocks in the order they were first begun; a block begun again keeps its place.
struct PostBlocks {
  std::vector<std::pair<std::string, std::vector<std::string>>> list;
  const std::vector<std::string>* find(std::string_view name) const;
  std::vector<std::string>& begin(const std::string& name);  // empties the block
  std::vector<std::string>& lines(const std::string& name);  // made when missing
  bool empty() const { return list.empty(); }
  size_t size() const { return list.size(); }
};

struct PostDefData {
  std::string name;
  std::string fileExtension = "nc";
  bool inch = false;
  std::string sourcePath;
  std::string postBase;
  std::string lineEnding = "\r\n";
  int32_t lineNumberStart = 0;
  int32_t lineNumberIncrement = 10;
  int32_t lineNumberMaximum = 999999;
  std::string substitute;
  double rapidRate = 3000;
  double spinupTime = 0;
  bool laserSupport = false;
  std::vector<VarSpec> vars;
  PostBlocks blocks;
  std::map<std::string, std::string> settings;
};

// Shared and never changed once built; a caller that needs another post copies it.
using PostDef = std::shared_ptr<const PostDefData>;

// Deepest POST_BASE step that still loads.
inline constexpr int32_t kMaxPostDepth = 8;

PostDefData newPostDef();
// Reads every line into post; raises ValueError "line N: ..." at the first bad line.
void parseInto(PostDefData& post, std::string_view text);
void applySetting(PostDefData& post, const std::string& key, const std::string& value, int32_t lineNo);
VarSpec parseVarLine(std::string_view line, int32_t lineNo);
// "m" or "m.n": (integer digits up to 20, decimals up to 15).
std::pair<int32_t, int32_t> parseFormat(std::string_view text);
std::string unquoteValue(std::string_view text);
std::string decodeLineEnding(std::string_view text);
// The id of the first VAR of that name, or "".
std::string varIdOf(const PostDefData& post, std::string_view name);

// Raises ValueError with the path in front, and std::system_error when a base cannot be read.
PostDef buildPost(std::string_view text, const std::string& path, int32_t depth,
                  const std::vector<std::string>& searchFolders);
PostDef buildPostFile(const std::string& path, int32_t depth, const std::vector<std::string>& searchFolders);
PostDef loadPostFile(const std::string& path, const std::vector<std::string>& searchFolders);
// Every ".pp" file of the folder that loads, by file name without regard to case; never raises.
std::vector<PostDef> listPostFiles(const std::string& folder, const std::vector<std::string>& searchFolders);

// Toolpaths with a tool, grouped by tool number in order of first use.
std::vector<std::vector<Toolpath>> groupByTool(const std::vector<Toolpath>& toolpaths);

}  // namespace mirsel
