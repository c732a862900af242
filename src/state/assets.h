// The resources the program carries inside itself (icons, the DejaVu fonts, the built-in post
// processors, starter clipart), handed to the rest of the program as folders on disk.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

struct AssetEntry {
  std::string_view folder;
  std::string_view name;  // relative path with "/" separators
  std::string_view bytes;
};

// The built-in files, in table order.
const std::vector<AssetEntry>& assetTable();

// The folder to use for a resource name: a folder of that name beside the program (or one level up)
// wins; otherwise the built-in files extracted into the cache; failing that, the path beside the
// program even though it does not exist. The working folder is never searched: a stray "posts"
// folder where the program happens to start must not replace the posts that shape G-code.
std::string findResourceDir(std::string_view name);
// Writes the folder's built-in files into the cache unless its marker says they are there; the
// extracted folder, or empty text when writing failed.
std::string extractAssets(std::string_view name);
// The cache folder of this build's assets: its name carries a hash of the table, so a program with
// other built-in files never takes the marker of an older copy.
std::string assetCacheRoot();
// The folder that holds the running program.
std::string programDir();

}  // namespace mirsel
