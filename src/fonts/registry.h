// The installed-font registry: every TrueType, OpenType, collection and WOFF file of the font
// folders, probed for family, style and flags, remembered in the fonts cache file so that a later
// start opens no unchanged file, and the opened Fonts of the files asked for. One per process, used
// from the main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fonts/ttf.h"

namespace mirsel {

struct FontEntry {
  std::string family;
  std::string style;
  std::string ref;
  bool bold = false;
  bool italic = false;
  int64_t size = 0;
  int64_t time = 0;
};

struct FontRegistry {
  std::vector<FontEntry> entries;
  std::vector<FontEntry> unusable;
  std::vector<std::string> families;
  std::map<std::string, FontPtr> fonts;
  bool scanned = false;
  std::string cachePath;
  bool cacheRead = false;
  int32_t parsedCount = 0;
  std::string warning;
  std::string assetsFontsDir;

  // Seams: where the folders are and how files are probed and opened. Tests point them at
  // temporary trees and count what is opened.
  std::function<std::vector<std::string>()> folders;  // empty: fontFolders()
  std::function<std::vector<FontFaceInfo>(const std::string& path)> probeFile;  // empty: fontFileFaces
  std::function<FontPtr(const std::string& ref)> openFont;                      // empty: loadFontFile
};

// The process's registry.
FontRegistry& fontRegistry();

// The folders searched: system, local, the home folder's two, and the assets folders beside the
// executable and in the current folder.
std::vector<std::string> fontFolders();

void scanFonts(FontRegistry& reg, const std::vector<std::string>& moreFolders);
void ensureFontsScanned(FontRegistry& reg);
void rescanFonts(FontRegistry& reg);
std::string findFontFile(FontRegistry& reg, const std::string& family, bool bold, bool italic);
std::string defaultFontFile(FontRegistry& reg);
std::string defaultFontFamily(FontRegistry& reg);
FontPtr fontForFile(FontRegistry& reg, const std::string& ref);
bool hasFontFamily(const FontRegistry& reg, const std::string& family);
struct AvailableStyles {
  bool bold = false, italic = false, boldItalic = false;
};
AvailableStyles availableStyles(FontRegistry& reg, const std::string& family);
bool compareFontEntries(const FontEntry& a, const FontEntry& b);

// The fonts cache file: cached entries by file path, in file order.
std::map<std::string, std::vector<FontEntry>> readFontCache(FontRegistry& reg);
void writeFontCache(const FontRegistry& reg);
// Whether an entry can stand in the cache file: a tab or line break would shift its fields.
bool cacheableRef(const std::string& ref);

}  // namespace mirsel
