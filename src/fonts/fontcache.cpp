// The fonts cache file: "mirsel-fonts 4", then one line of seven tab-separated fields per entry.
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>

#include "fonts/registry.h"
#include "base/text.h"

namespace mirsel {

namespace {

// Saves the known facts about each font face as text and loads them back grouped by the first part
// that splitFaceIndex gives. The writer and the reader agree only through this header and the
// field order, so changing the fields needs a new header, which makes the reader turn down older
// files whole.
constexpr const char* kHeader = "mirsel-fonts 4";

bool parseInt64(std::string_view s, int64_t& out) {
  // The number must fill the field: an empty field, trailing characters or a value past 64 bits
  // all fail.
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

void makeFolders(const std::string& path) {
  // Only prefixes that end before a slash are made, so the caller keeps the trailing slash.
  // Starting at 1 skips the root. Results are ignored, since a folder may already exist.
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
}

}  // namespace

bool cacheableRef(const std::string& ref) {
  for (char c : ref)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

std::map<std::string, std::vector<FontEntry>> readFontCache(FontRegistry& reg) {
  // Set before anything can fail, so a missing or refused file also counts as read.
  reg.cacheRead = true;
  std::map<std::string, std::vector<FontEntry>> table;
  if (reg.cachePath.empty()) return table;
  std::ifstream in(reg.cachePath, std::ios::binary);
  if (!in) return table;
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return table;
  while (std::getline(in, line)) {
    const std::vector<std::string_view> f = splitText(line, '\t');
    if (f.size() < 7) continue;
    FontEntry e;
    e.ref = f[0];
    // A short line is only skipped, but a bad number drops the entries already read too.
    if (!parseInt64(f[1], e.size) || !parseInt64(f[2], e.time)) return {};
    e.family = f[3];
    e.style = f[4];
    e.bold = f[5] == "1";
    e.italic = f[6] == "1";
    table[splitFaceIndex(e.ref).first].push_back(std::move(e));
  }
  if (in.bad()) return {};
  return table;
}

void writeFontCache(const FontRegistry& reg) {
  if (reg.cachePath.empty()) return;
  const size_t slash = reg.cachePath.rfind('/');
  if (slash != std::string::npos && slash > 0) makeFolders(reg.cachePath.substr(0, slash + 1));
  std::string text = std::string(kHeader) + "\n";
  auto put = [&text](const FontEntry& e) {
    // A path with a tab or line break would shift the fields: such a file is probed at each scan.
    if (!cacheableRef(e.ref)) return;
    text += e.ref + "\t" + std::to_string(e.size) + "\t" + std::to_string(e.time) + "\t" + e.family + "\t" + e.style +
            "\t" + (e.bold ? "1" : "0") + "\t" + (e.italic ? "1" : "0") + "\n";
  };
  for (const FontEntry& e : reg.entries) put(e);
  // Both lists are written in the same form, and the reader puts them into one table.
  for (const FontEntry& e : reg.unusable) put(e);
  std::ofstream out(reg.cachePath, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace mirsel
