/*
 * Answers the questions a list of tools asks: which folder a tool belongs to, whether it passes a
 * search or filter, and which rows its folder tree shows. A tool is flattened into one lowercase
 * search text, and a query passes when each of its terms occurs somewhere in that text. Both tree
 * paths, filtering tools directly or reading a prepared index, reduce the library to one match
 * flag per tool and hand that to a shared row builder. The index path needs a refresh with the
 * same tool list first, because texts and tools are paired by position.
 */
#include "tools/toolquery.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "tools/cutter.h"
#include "tools/formtool.h"

namespace mirsel {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The buffer holds the longest fixed double (309 integer digits and a sign) with room for the few
// decimals used here. to_chars ignores the locale, so the separator is the '.' that searchDecimal
// looks for.
std::string fixedTextToolquery(double x, int decimals) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
}

}  // namespace

// The '/' test keeps sibling names apart: "Mills" contains "Mills/Ball" but not "Mills2".
bool folderContains(std::string_view toolFolder, std::string_view folder) {
  if (toolFolder == folder) return true;
  return toolFolder.size() > folder.size() && toolFolder.substr(0, folder.size()) == folder &&
         toolFolder[folder.size()] == '/';
}

std::string joinFolder(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  return std::string(a) + "/" + std::string(b);
}

// With "A/B" moved to "X", "A/B/C" becomes "X/C" while "A/BC" is returned unchanged. An empty new
// prefix lifts the subfolders to the top level, since joinFolder then adds no slash.
std::string moveFolderPrefix(std::string_view path, std::string_view oldPrefix, std::string_view newPrefix) {
  if (path == oldPrefix) return std::string(newPrefix);
  if (path.size() > oldPrefix.size() && path.substr(0, oldPrefix.size()) == oldPrefix &&
      path[oldPrefix.size()] == '/')
    return joinFolder(newPrefix, path.substr(oldPrefix.size() + 1));
  return std::string(path);
}

std::string folderLeaf(std::string_view path) {
  size_t p = path.rfind('/');
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

// A top-level folder has the empty path as its parent; the tree builder uses that as the key of
// the root.
std::string folderParent(std::string_view path) {
  size_t p = path.rfind('/');
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p));
}

// Drops blank levels and trims the others, so " Mills // Ball " becomes "Mills/Ball". The levels
// are views into flat, which therefore has to outlive the loop.
std::string normaliseFolder(std::string_view text) {
  std::string flat(text);
  for (char& c : flat)
    if (c == '\n' || c == '\r') c = ' ';
  std::string out;
  for (std::string_view level : splitText(flat, '/')) {
    level = trimSpace(level);
    if (level.empty()) continue;
    if (!out.empty()) out += '/';
    out += level;
  }
  return out;
}

int32_t countToolsInFolder(const std::vector<Tool>& tools, std::string_view folder) {
  int32_t n = 0;
  for (const Tool& t : tools)
    if (t && folderContains(t->folder, folder)) ++n;
  return n;
}

// Three decimals with trailing zeros cut, but one digit always left after the point: 6 gives "6.0"
// and 3.175 stays "3.175". Text without a point, as for NaN, is returned as it is.
std::string searchDecimal(double x) {
  std::string s = fixedTextToolquery(x, 3);
  size_t dot = s.find('.');
  if (dot == std::string::npos) return s;
  while (s.size() > dot + 2 && s.back() == '0') s.pop_back();
  return s;
}

namespace {

// A size and its unit for the search text; a whole size also without its ".0", so that both
// "6.0mm" and "6mm" find a 6 mm tool.
std::string searchSize(double x, const char* unit) {
  const std::string d = searchDecimal(x);
  std::string s = d + unit + " ";
  if (d.ends_with(".0")) s += d.substr(0, d.size() - 2) + unit + " ";
  return s;
}

}  // namespace

// 31.75 mm is 80/64, halved down to 5/4 and written 1-1/4"; 25.4 mm ends at 1/1 and is written 1".
// 6 mm rounds to 15/64, which is 5.953 mm and misses the 0.001 mm tolerance, so the result is
// empty.
std::string inchFractionText(double mm) {
  double a = std::round(mm / 25.4 * 64);
  // Beyond this size (or for NaN) there is no whole number of 64ths worth naming.
  if (!(a > 0) || a > 1e15 || std::fabs(a / 64 * 25.4 - mm) > 0.001) return {};
  int64_t n = int64_t(a), d = 64;
  while (d > 1 && n % 2 == 0) {
    n /= 2;
    d /= 2;
  }
  int64_t whole = n / d, num = n % d;
  std::string frac = std::to_string(num) + "/" + std::to_string(d);
  if (whole == 0) return frac + "\"";
  if (num == 0) return std::to_string(whole) + "\"";
  return std::to_string(whole) + "-" + frac + "\"";
}

// Diameter is in millimetres whatever the tool's units, so a 6.35 mm tool is found by "6.35mm",
// "0.25in" and 1/4" alike. Each field read here must also be in ToolSearchStamp and compared in
// stampHolds, or an edit to it would leave the index stale.
std::string toolSearchText(const ToolData& t) {
  std::string s = t.name + " " + t.folder + " " + toolKindName(t.kind) + " " +
                  (t.inchUnits ? "inches" : "metric") + " " + searchSize(t.diameter, "mm") +
                  searchSize(t.diameter / 25.4, "in") + inchFractionText(t.diameter);
  if (t.toolNumber > 0) s += " t" + std::to_string(t.toolNumber);
  s += " " + t.notes;
  return lowerText(s);
}

std::string toolDisplayName(const ToolData& t) {
  if (t.kind == ToolKind::vBit || t.kind == ToolKind::engraving) return t.name + " (" + fixedTextToolquery(t.includedAngle, 1) + "°)";
  // Rounding first sends halves away from zero, so 62.5 shows as 63; formatting alone would round
  // the tie to the even 62.
  if (t.kind == ToolKind::laser) return t.name + " (" + fixedTextToolquery(std::round(t.power), 0) + "%)";
  if (t.kind == ToolKind::formTool && t.profile.size() >= 2 && formToolUndercuts(t)) return t.name + " (undercut)";
  return t.name;
}

bool toolMatchesText(const ToolData& tool, std::string_view query) {
  // The search text is made only for a query with a term in it.
  if (std::all_of(query.begin(), query.end(), [](char c) { return isAsciiSpace(c); })) return true;
  return searchTextMatches(toolSearchText(tool), query);
}

// Terms match as plain substrings in any order, so "6mm" also hits "16mm". Only the query is
// lowered here; the caller must pass text that is lowercase already.
bool searchTextMatches(std::string_view hay, std::string_view query) {
  const std::string q = lowerText(query);
  size_t i = 0;
  while (i < q.size()) {
    while (i < q.size() && isAsciiSpace(q[i])) ++i;
    size_t start = i;
    while (i < q.size() && !isAsciiSpace(q[i])) ++i;
    // Nothing but blanks was left, so the query is used up.
    if (i == start) break;
    if (hay.find(std::string_view(q).substr(start, i - start)) == std::string_view::npos) return false;
  }
  return true;
}

// The order here must agree with the cases of filterFieldValue and with the slots of
// ToolFilter::ranges; the first four are the lengths.
std::string filterFieldLabel(int index) {
  static const char* const labels[kFilterFieldCount] = {
      "Diameter",       "Flute length",     "Shank diameter", "Overall length",
      "Included angle", "Number of flutes", "Tool number"};
  return index >= 0 && index < kFilterFieldCount ? labels[index] : "";
}

double filterFieldValue(const ToolData& t, int index) {
  bool laser = t.kind == ToolKind::laser;
  switch (index) {
    case 0:
      return t.diameter;
    case 1:
      return laser ? kNan : t.fluteLength;
    case 2:
      return laser ? kNan : 2 * shankRadius(t);
    case 3:
      // A length of zero or less counts as not given, so a range on this field rejects the tool
      // instead of comparing with 0.
      return t.overallLength > 0 ? t.overallLength : kNan;
    case 4:
      switch (t.kind) {
        case ToolKind::vBit:
        case ToolKind::taperedBallNose:
        case ToolKind::engraving:
        case ToolKind::drill:
        case ToolKind::threadMill:
          return t.includedAngle;
        default:
          return kNan;
      }
    case 5:
      return laser ? kNan : double(t.numFlutes);
    case 6:
      return double(t.toolNumber);
    default:
      return kNan;
  }
}

bool isLengthField(int index) {
  return index >= 0 && index < 4;
}

bool rangeOn(const FilterRange& r) {
  return r.minOn || r.maxOn;
}

// NaN means that end is open. Its stored bound becomes 0, which is not read while the matching
// flag is off.
FilterRange makeRange(double min, double max) {
  FilterRange r;
  r.minOn = !std::isnan(min);
  r.min = r.minOn ? min : 0;
  r.maxOn = !std::isnan(max);
  r.max = r.maxOn ? max : 0;
  return r;
}

bool filterHasCriteria(const ToolFilter& f) {
  if (f.kinds != 0 || f.units != 0) return true;
  for (const FilterRange& r : f.ranges)
    if (rangeOn(r)) return true;
  return false;
}

bool filterActive(const ToolFilter& f) {
  return !trimSpace(f.text).empty() || filterHasCriteria(f);
}

bool toolMatchesFilter(const ToolData& t, const ToolFilter& f) {
  if (!toolMatchesText(t, f.text)) return false;
  // The mask has 16 bits, so once any kind is chosen a kind with a higher index cannot match. The
  // index is tested before toolKindBit shifts by it.
  if (f.kinds != 0 && (toolKindIndex(t.kind) >= 16 || !(f.kinds & toolKindBit(t.kind)))) return false;
  if (f.units == 2 && !t.inchUnits) return false;
  if (f.units != 0 && f.units != 2 && t.inchUnits) return false;
  for (int i = 0; i < kFilterFieldCount; ++i) {
    const FilterRange& r = f.ranges[size_t(i)];
    if (!rangeOn(r)) continue;
    double v = filterFieldValue(t, i);
    // Needed because NaN fails both comparisons below and would otherwise pass every range.
    if (std::isnan(v)) return false;
    // Lengths get 0.001 mm of slack, so a maximum of 3.175 still accepts 3.1755; other fields get
    // only enough for rounding noise.
    double e = i < 4 ? 0.001 : 1e-6;
    if (r.minOn && v < r.min - e) return false;
    if (r.maxOn && v > r.max + e) return false;
  }
  return true;
}

// Comparing whole levels keeps a subtree together: as raw strings "Mills-old" would sort between
// "Mills" and "Mills/Ball", because '-' comes before '/'. Paths differing only in case rank equal,
// and the stable sort in folderList keeps them in the order found.
bool compareFolderPaths(std::string_view a, std::string_view b) {
  std::vector<std::string_view> la = splitText(a, '/'), lb = splitText(b, '/');
  size_t n = std::min(la.size(), lb.size());
  for (size_t i = 0; i < n; ++i) {
    std::string x = lowerText(la[i]), y = lowerText(lb[i]);
    if (x != y) return x < y;
  }
  return la.size() < lb.size();
}

std::vector<std::string> folderList(const std::vector<Tool>& tools,
                                    const std::vector<std::string>& extraFolders) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  auto add = [&](std::string_view folder) {
    std::string p = normaliseFolder(folder);
    while (!p.empty()) {
      // A folder already seen had its ancestors added at the same time, so the climb can stop. The
      // result holds the parent of each listed folder, which lets the tree reach them all from the
      // root.
      if (!seen.insert(p).second) break;
      out.push_back(p);
      p = folderParent(p);
    }
  };
  for (const std::string& f : extraFolders) add(f);
  for (const Tool& t : tools)
    if (t) add(t->folder);
  std::stable_sort(out.begin(), out.end(),
                   [](const std::string& a, const std::string& b) { return compareFolderPaths(a, b); });
  return out;
}

namespace {

// The rows of the folder tree over the tools marked in match; while searching, folders holding no
// marked tool are left out.
std::vector<ToolTreeRow> treeRowsOfMatches(const std::vector<Tool>& tools, const std::vector<std::string>& folders,
                                           const std::vector<bool>& match, bool searching,
                                           const std::vector<std::string>& shut) {
  std::unordered_set<std::string> shutSet(shut.begin(), shut.end());

  // Children of every folder (by parent path, in sorted order) and the tools sitting in each.
  std::unordered_map<std::string, std::vector<size_t>> children;
  for (size_t k = 0; k < folders.size(); ++k) children[folderParent(folders[k])].push_back(k);
  std::unordered_map<std::string, std::vector<int32_t>> toolsIn;
  for (size_t i = 0; i < tools.size(); ++i)
    if (tools[i] && match[i]) toolsIn[tools[i]->folder].push_back(int32_t(i));
  // Matching tools counted once per folder that contains them (the folder itself and every prefix
  // ending before a "/"), so that a large library costs one pass rather than one per folder.
  std::unordered_map<std::string_view, int32_t> contained;
  // A match in "Mills/Ball" adds one to "Mills/Ball" and one to "Mills". The keys are views into
  // the tools' own folder strings, so those must not change during this call.
  for (size_t i = 0; i < tools.size(); ++i) {
    if (!tools[i] || !match[i]) continue;
    const std::string_view tf = tools[i]->folder;
    ++contained[tf];
    for (size_t k = 0; k < tf.size(); ++k)
      if (tf[k] == '/') ++contained[tf.substr(0, k)];
  }
  auto count = [&](const std::string& f) {
    auto it = contained.find(std::string_view(f));
    return it == contained.end() ? int32_t(0) : it->second;
  };

  std::vector<ToolTreeRow> rows;
  auto toolRows = [&](const std::string& f, int32_t depth) {
    auto it = toolsIn.find(f);
    if (it == toolsIn.end()) return;
    for (int32_t i : it->second) rows.push_back(ToolTreeRow{true, f, i, depth});
  };
  // Depth-first without recursion: folder paths may nest deeper than the stack allows.
  struct Frame {
    // Points into children, or at the shared empty list for a leaf; children is complete by now
    // and kidsOf only looks things up, so the pointer stays valid.
    const std::vector<size_t>* kids;
    size_t next;
    std::string path;
    int32_t depth;
  };
  static const std::vector<size_t> none;
  auto kidsOf = [&](const std::string& p) -> const std::vector<size_t>* {
    auto it = children.find(p);
    return it == children.end() ? &none : &it->second;
  };
  std::vector<Frame> stack{{kidsOf(""), 0, "", 0}};
  while (!stack.empty()) {
    Frame& fr = stack.back();
    if (fr.next >= fr.kids->size()) {
      // Tools come after all subfolders of their folder, hence on the way out. The root frame is
      // excluded because its tools are added after the loop.
      if (stack.size() > 1) toolRows(fr.path, fr.depth);
      stack.pop_back();
      continue;
    }
    const std::string& f = folders[(*fr.kids)[fr.next++]];
    // Copied because the push below may reallocate the stack and leave fr dangling; f refers into
    // folders and is unaffected.
    int32_t depth = fr.depth;
    int32_t n = count(f);
    // The count includes all levels below, so a zero lets the whole subtree be skipped.
    if (searching && n == 0) continue;
    rows.push_back(ToolTreeRow{false, f, n, depth});
    // A shut folder keeps its row and its count, but its subfolders and tools get no rows.
    if (shutSet.count(f)) continue;
    stack.push_back(Frame{kidsOf(f), 0, f, depth + 1});
  }
  toolRows("", 0);
  return rows;
}

// The stored pointer is only compared, not followed. Another tool at the same address is noticed
// through its fields, and if those all agree its search text would be identical too.
bool stampHolds(const ToolSearchStamp& st, const ToolData* t) {
  if (st.tool != t) return false;
  if (!t) return true;
  // Bits rather than values, so that a NaN diameter does not count as a change on every refresh.
  return st.kind == t->kind && st.inchUnits == t->inchUnits && st.toolNumber == t->toolNumber &&
         std::bit_cast<uint64_t>(st.diameter) == std::bit_cast<uint64_t>(t->diameter) && st.name == t->name &&
         st.folder == t->folder && st.notes == t->notes;
}

}  // namespace

std::vector<ToolTreeRow> toolTreeRows(const std::vector<Tool>& tools,
                                      const std::vector<std::string>& extraFolders, const ToolFilter& filter,
                                      const std::vector<std::string>& collapsed,
                                      const std::vector<std::string>& collapsedWhileSearching) {
  const bool searching = filterActive(filter);
  std::vector<bool> match(tools.size(), true);
  if (searching)
    for (size_t i = 0; i < tools.size(); ++i) match[i] = tools[i] && toolMatchesFilter(*tools[i], filter);
  // Folders collapsed during a search are a separate list, so searching neither uses nor disturbs
  // the normal one.
  return treeRowsOfMatches(tools, folderList(tools, extraFolders), match, searching,
                           searching ? collapsedWhileSearching : collapsed);
}

std::vector<ToolTreeRow> textTreeRows(const std::vector<Tool>& tools,
                                      const std::vector<std::string>& extraFolders, std::string_view text,
                                      const std::vector<std::string>& collapsed) {
  ToolFilter f;
  f.text = std::string(text);
  // The empty list opens every folder while text is searched; with blank text the filter is
  // inactive and collapsed applies.
  return toolTreeRows(tools, extraFolders, f, collapsed, {});
}

bool refreshToolSearchIndex(ToolSearchIndex& index, const std::vector<Tool>& tools,
                            const std::vector<std::string>& extraFolders) {
  // The made flag forces a first build even for an empty library, where all the sizes would
  // already agree. Equal sizes also keep the stamp lookups below in range.
  bool same = index.made && index.stamps.size() == tools.size() && index.extraFolders == extraFolders;
  for (size_t i = 0; same && i < tools.size(); ++i) same = stampHolds(index.stamps[i], tools[i].get());
  if (same) return false;
  index.folders = folderList(tools, extraFolders);
  index.extraFolders = extraFolders;
  index.searchTexts.assign(tools.size(), std::string());
  index.stamps.assign(tools.size(), ToolSearchStamp{});
  for (size_t i = 0; i < tools.size(); ++i) {
    const ToolData* t = tools[i].get();
    index.stamps[i].tool = t;
    if (!t) continue;
    // Filled by position, so the order must follow the members of ToolSearchStamp.
    index.stamps[i] = {t, t->name, t->folder, t->notes, t->kind, t->inchUnits, t->diameter, t->toolNumber};
    index.searchTexts[i] = toolSearchText(*t);
  }
  index.made = true;
  ++index.revision;
  return true;
}

// Gives a missing tool, or one beyond the indexed texts, no match during a search. Folders come
// from the index, so a folder added since the last refresh has no row yet.
std::vector<ToolTreeRow> indexedTextTreeRows(const ToolSearchIndex& index, const std::vector<Tool>& tools,
                                             std::string_view text) {
  const bool searching = !trimSpace(text).empty();
  std::vector<bool> match(tools.size(), true);
  if (searching)
    for (size_t i = 0; i < tools.size(); ++i)
      match[i] = tools[i] && i < index.searchTexts.size() && searchTextMatches(index.searchTexts[i], text);
  return treeRowsOfMatches(tools, index.folders, match, searching, {});
}

}  // namespace mirsel
