// The installed-font registry: scanning, matching and opening.
#include "fonts/registry.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <set>

#include "base/fileio.h"
#include "base/text.h"

namespace mirsel {

namespace {

// A name that is a prefix of the other sorts first, so "Arial" comes before "arial narrow"; zero
// means equal apart from ASCII case.
int compareNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(lowerAscii(a[i])), y = static_cast<unsigned char>(lowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string lastComponent(const std::string& ref) {
  const size_t slash = ref.rfind('/');
  return slash == std::string::npos ? ref : ref.substr(slash + 1);
}

// Only the ending from the last dot counts, in either case: "A.TTF" passes, "a.woff2" does not.
bool isFontFileName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = lowerText(name.substr(dot));
  return ext == ".ttf" || ext == ".ttc" || ext == ".otf" || ext == ".otc" || ext == ".woff";
}

std::string executableDir() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string currentDir() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// The font files under a folder: its own files first (by name), then its subfolders' files.
// Symbolic links are neither followed nor taken as files.
void walkFolder(const std::string& dir, int depth, std::vector<std::string>& out) {
  // The starting folder has depth 0, so folders down to depth 64 are read and deeper ones skipped,
  // which bounds the recursion.
  if (depth > 64) return;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> files, folders;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = joinPath(dir, name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    if (S_ISDIR(st.st_mode)) folders.push_back(path);
    else if (S_ISREG(st.st_mode) && isFontFileName(name)) files.push_back(path);
  }
  ::closedir(d);
  // readdir promises no order. Sorting gives a repeatable sequence, and the stable sort in
  // scanFonts lets that sequence decide between entries with equal names.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  out.insert(out.end(), files.begin(), files.end());
  for (const std::string& f : folders) walkFolder(f, depth + 1, out);
}

// Finds a word anywhere in the lowered style, so "SemiBold Italic" says both "bold" and "italic".
// The words must be given in lower case.
bool styleSays(const std::string& style, std::initializer_list<const char*> words) {
  const std::string s = lowerText(style);
  for (const char* w : words)
    if (s.find(w) != std::string::npos) return true;
  return false;
}

void probeFile(FontRegistry& reg, const std::string& path, int64_t size, int64_t time) {
  ++reg.parsedCount;
  const std::vector<FontFaceInfo> faces = reg.probeFile ? reg.probeFile(path) : fontFileFaces(path, {});
  bool any = false;
  // The index counts failed faces too, since it becomes the face number in the reference: if face
  // 1 of three fails, the refs are "x.ttc" and "x.ttc#2".
  for (size_t i = 0; i < faces.size(); ++i) {
    const FontFaceInfo& f = faces[i];
    if (!f.ok) continue;
    any = true;
    FontEntry e;
    e.family = f.family;
    e.style = f.style;
    e.ref = fontRef(path, static_cast<int>(i));
    e.bold = f.bold || styleSays(f.style, {"bold", "black", "heavy"});
    e.italic = f.italic || styleSays(f.style, {"italic", "oblique"});
    e.size = size;
    e.time = time;
    reg.entries.push_back(std::move(e));
  }
  // A file with no usable face is still recorded with its size and time, so that a later scan can
  // recognise it without probing it again.
  if (!any) reg.unusable.push_back(FontEntry{"", "", path, false, false, size, time});
}

size_t cacheableCount(const FontRegistry& reg) {
  size_t n = 0;
  for (const FontEntry& e : reg.entries) n += cacheableRef(e.ref);
  for (const FontEntry& e : reg.unusable) n += cacheableRef(e.ref);
  return n;
}

}  // namespace

FontRegistry& fontRegistry() {
  static FontRegistry registry;
  return registry;
}

std::vector<std::string> fontFolders() {
  std::vector<std::string> out = {"/usr/share/fonts", "/usr/local/share/fonts"};
  const char* home = std::getenv("HOME");
  if (home && *home) {
    out.push_back(std::string(home) + "/.fonts");
    out.push_back(std::string(home) + "/.local/share/fonts");
  }
  const std::string exe = executableDir();
  if (!exe.empty()) out.push_back(exe + "/assets/fonts");
  const std::string cwd = currentDir();
  if (!cwd.empty()) out.push_back(cwd + "/assets/fonts");
  return out;
}

bool compareFontEntries(const FontEntry& a, const FontEntry& b) {
  const int f = compareNoCase(a.family, b.family);
  if (f != 0) return f < 0;
  return compareNoCase(a.style, b.style) < 0;
}

// Rebuilds entries, unusable and families from the folders, reusing what is known of a file whose
// size and time are unchanged. The old lists are a source of that knowledge, so they are cleared
// only after known is filled.
void scanFonts(FontRegistry& reg, const std::vector<std::string>& moreFolders) {
  // Phase 1: what is known already, by file.
  std::map<std::string, std::vector<FontEntry>> known;
  if (!reg.cacheRead) known = readFontCache(reg);
  // On a rescan the entries in memory replace whatever the cache file gave. Uncacheable refs are
  // left out, which keeps knownCount comparable with cacheableCount.
  if (!reg.entries.empty() || !reg.unusable.empty()) {
    known.clear();
    for (const auto* list : {&reg.entries, &reg.unusable})
      for (const FontEntry& e : *list)
        if (cacheableRef(e.ref)) known[splitFaceIndex(e.ref).first].push_back(e);
  }
  size_t knownCount = 0;
  for (const auto& [path, list] : known) knownCount += list.size();

  // Phase 2: the folders, walked.
  reg.entries.clear();
  reg.unusable.clear();
  reg.parsedCount = 0;
  std::vector<std::string> folders = reg.folders ? reg.folders() : fontFolders();
  folders.insert(folders.end(), moreFolders.begin(), moreFolders.end());
  if (!reg.assetsFontsDir.empty() && std::find(folders.begin(), folders.end(), reg.assetsFontsDir) == folders.end())
    folders.push_back(reg.assetsFontsDir);
  std::set<std::string> seen;
  bool changed = false;
  for (const std::string& folder : folders) {
    std::vector<std::string> files;
    walkFolder(folder, 0, files);
    for (const std::string& path : files) {
      if (!seen.insert(path).second) continue;
      struct stat st;
      int64_t size = 0, time = 0;
      if (::stat(path.c_str(), &st) == 0) size = st.st_size, time = st.st_mtime;
      auto cached = known.find(path);
      // probeFile gives all entries of one file the same size and time, so the first speaks for
      // the rest.
      if (cacheableRef(path) && cached != known.end() && !cached->second.empty() &&
          cached->second.front().size == size && cached->second.front().time == time) {
        for (const FontEntry& e : cached->second) (e.family.empty() ? reg.unusable : reg.entries).push_back(e);
        continue;
      }
      probeFile(reg, path, size, time);
      changed = true;
    }
  }

  // Phase 3: order, families, and the cache file.
  std::stable_sort(reg.entries.begin(), reg.entries.end(), compareFontEntries);
  reg.families.clear();
  // Sorting has put equal names side by side, so comparing with the last family is enough; the
  // first spelling met is kept.
  for (const FontEntry& e : reg.entries)
    if (reg.families.empty() || !equalsIgnoringCase(reg.families.back(), e.family)) reg.families.push_back(e.family);
  reg.scanned = true;
  // A deleted file causes no probe, so only the count reveals it: with 10 entries known and a
  // three-face collection gone, 7 differs from 10 and the cache is rewritten.
  if (changed || cacheableCount(reg) != knownCount) writeFontCache(reg);
}

void ensureFontsScanned(FontRegistry& reg) {
  if (!reg.scanned) scanFonts(reg, {});
}

void rescanFonts(FontRegistry& reg) { scanFonts(reg, {}); }

std::string findFontFile(FontRegistry& reg, const std::string& family, bool bold, bool italic) {
  ensureFontsScanned(reg);
  int best = 0;
  std::string ref;
  for (const FontEntry& e : reg.entries) {
    if (!equalsIgnoringCase(e.family, family)) continue;
    // Both flags right scores 5, one right 3, none 1. Even the worst face of the family beats the
    // initial 0, and among equal scores the first in sorted order stays.
    const int score = (e.bold == bold ? 2 : 0) + (e.italic == italic ? 3 : 1);
    if (score > best) best = score, ref = e.ref;
  }
  return ref;
}

std::string defaultFontFile(FontRegistry& reg) {
  ensureFontsScanned(reg);
  // The first installed family of this list wins, in its face nearest to regular. Failing these,
  // the first sorted entry serves, and an empty registry gives an empty reference.
  for (const char* family : {"Arial", "DejaVu Sans", "Liberation Sans", "Segoe UI", "Helvetica"}) {
    std::string ref = findFontFile(reg, family, false, false);
    if (!ref.empty()) return ref;
  }
  return reg.entries.empty() ? std::string() : reg.entries.front().ref;
}

std::string defaultFontFamily(FontRegistry& reg) {
  const std::string ref = defaultFontFile(reg);
  for (const FontEntry& e : reg.entries)
    if (e.ref == ref) return e.family;
  return reg.families.empty() ? std::string() : reg.families.front();
}

// Does not scan by itself: before the first scan families is empty and the answer is false.
bool hasFontFamily(const FontRegistry& reg, const std::string& family) {
  for (const std::string& f : reg.families)
    if (equalsIgnoringCase(f, family)) return true;
  return false;
}

AvailableStyles availableStyles(FontRegistry& reg, const std::string& family) {
  ensureFontsScanned(reg);
  AvailableStyles out;
  for (const FontEntry& e : reg.entries) {
    if (!equalsIgnoringCase(e.family, family)) continue;
    // Each flag needs a face with exactly that combination, so a bold italic face alone leaves
    // bold and italic false.
    if (e.bold && !e.italic) out.bold = true;
    if (e.italic && !e.bold) out.italic = true;
    if (e.bold && e.italic) out.boldItalic = true;
  }
  return out;
}

FontPtr fontForFile(FontRegistry& reg, const std::string& ref) {
  auto held = reg.fonts.find(ref);
  if (held != reg.fonts.end()) return held->second;
  FontPtr font;
  try {
    font = reg.openFont ? reg.openFont(ref) : loadFontFile(ref);
  } catch (const std::exception& e) {
    const std::string fallback = defaultFontFile(reg);
    // If the default font fails as well, the nested call finds fallback equal to ref and rethrows,
    // so the recursion ends there.
    if (fallback.empty() || fallback == ref) throw;
    reg.warning = "Could not read the font " + lastComponent(ref) + " (" + e.what() + "): using " +
                  lastComponent(fallback) + " instead";
    font = fontForFile(reg, fallback);
  }
  // After a failure the substitute is held under the failed reference too, so later calls return
  // it without trying the file or setting the warning again.
  reg.fonts[ref] = font;
  return font;
}

}  // namespace mirsel
