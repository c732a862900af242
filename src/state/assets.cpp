/*
 * Turns files built into the program into folders on disk, for code that needs a path.
 * findResourceDir tries the folders near the program first and then extractAssets, which writes
 * below assetCacheRoot. That root's name is derived from assetTable, so changed contents go to a
 * new folder.
 */
#include "state/assets.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/farmhash.h"
#include "base/fileio.h"

namespace fs = std::filesystem;

namespace mirsel {

namespace {

bool isFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Fills from the right and keeps leading zeros: 0x2f gives fourteen zeros and then "2f".
std::string hexText(uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) out[size_t(i)] = digits[v & 15];
  return out;
}

}  // namespace

std::string programDir() {
  std::error_code ec;
  // On Linux this link names the running executable, whatever the working folder is.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return fs::current_path(ec).string();
  return exe.parent_path().string();
}

std::string assetCacheRoot() {
  static const std::string tableHash = [] {
    std::string all;
    for (const AssetEntry& e : assetTable()) {
      // The zero byte ends each text, so "ab" with "c" and "a" with "bc" hash differently.
      all.append(e.folder).push_back('\0');
      all.append(e.name).push_back('\0');
      all.append(hexText(farmHash64(e.bytes)));
    }
    return hexText(farmHash64(all));
  }();
  const char* cache = std::getenv("XDG_CACHE_HOME");
  fs::path base;
  // A variable that is set but empty counts as unset.
  if (cache && *cache) {
    base = cache;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home ? home : "/") / ".cache";
  }
  return (base / "mirsel" / ("resources-" + tableHash)).string();
}

std::string extractAssets(std::string_view name) {
  fs::path root = assetCacheRoot();
  fs::path marker = root / (std::string(name) + ".ok");
  std::error_code ec;
  if (fs::is_regular_file(marker, ec)) return (root / name).string();
  try {
    for (const AssetEntry& e : assetTable()) {
      if (e.folder != name) continue;
      fs::path target = root / e.folder / e.name;
      fs::create_directories(target.parent_path());
      writeFileReplacing(target.string(), e.bytes);
    }
    // The marker comes last, so an extraction cut short is redone in full at the next start.
    fs::create_directories(root);
    writeFileReplacing(marker.string(), {});
  } catch (const std::exception&) {
    return {};
  }
  return (root / name).string();
}

std::string findResourceDir(std::string_view name) {
  fs::path dir = programDir();
  for (const fs::path& candidate : {dir / name, dir / ".." / name}) {
    if (isFolder(candidate)) {
      std::error_code ec;
      fs::path abs = fs::absolute(candidate, ec);
      // Resolves the ".." step: "/opt/m/bin/../posts" becomes "/opt/m/posts".
      return (ec ? candidate : abs.lexically_normal()).string();
    }
  }
  std::string extracted = extractAssets(name);
  if (!extracted.empty()) return extracted;
  return (dir / name).string();
}

}  // namespace mirsel
