/*
 * Maps each settings section to its id, title and keys, gives items their identities and change
 * times, and plans how an incoming list of items merges into the one here. rememberItem records a
 * hash of an item's text, and stampItem moves the change time only when a later text hashes
 * differently; planMerge weighs such times against each other. The plan holds indexes into the two
 * lists and alters neither, and mergeCounts and mergeSummary reduce it to a short text. The
 * section table and the hash table are function-level statics that live as long as the process.
 */
#include "state/settingsfile.h"

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "base/farmhash.h"
#include "base/floattext.h"
#include "base/jsontree.h"
#include "codecs/sha2.h"

namespace mirsel {

namespace {

struct SectionRow {
  const char* id;
  const char* title;
  std::vector<std::string> keys;
};

// The rows stand in the order of SettingsSectionKind, because the kind is used as the index:
// ssTools is 5 and must find "tools". A row moved or inserted in the middle would pair kinds with
// the wrong ids and keys. A new kind also needs the 0 to 7 range checks below widened.
const std::vector<SectionRow>& sectionTable() {
  static const std::vector<SectionRow> table = {
      {"preferences", "Preferences",
       {"themeMode",         "showGrid",         "snapGrid",           "snapObjects",        "gridSpacing",
        "simResolution",     "rapidRate",        "showRulers",         "autosaveMinutes",    "consoleLogMB",
        "simColorCuts",      "simSolidSides",    "antialias3D",        "viewCube",           "simBothSides",
        "showToolpaths2D",   "showToolpaths3D",  "showToolpathArrows", "showVectors3D",      "showImages3D",
        "showToolpathsMachine", "showToolInPreview", "spinTools",      "hoverHelp",          "nodeHints",
        "switchTabOnPick",   "previewAfterCalc", "recentFontCount",    "showComponents2D",   "showOtherSide",
        "inches",            "speedUnits",       "jobAwake",           "checkUpdates",       "majorUpdates",
        "crashReports",      "pathOpt"}},
      {"layout", "Toolbar and panel layout",
       {"uiScale", "dockLayout", "toolbar", "toolbarHidden", "toolbarVersion", "leftPanelOpen", "rightPanelOpen",
        "helpPlace", "ownWindows"}},
      {"sheets", "Setup sheet details",
       {"companyName", "companyAddress", "companyPhone", "companyEmail", "companyWeb", "companyLogo", "sheetFooter",
        "sheetPaper", "sheetLandscape", "quoting"}},
      {"machines", "Machines",
       {"lastMachine",     "toolChangeMode", "toolChangePark", "toolChangeX",       "toolChangeY",
        "toolChangeZ",     "probeChangesZOnly", "toolChangeExtra", "probeAtStart",  "probeAtChanges",
        "probeX",          "probeY",         "probeZ",         "probeCentreMark",   "probeCorner",
        "probePlateX",     "probePlateY",    "probePlateZ",    "probeFeed",         "probeDistance",
        "consoleShowStatus", "consoleShowOk", "gamepad"}},
      {"posts", "Post processors", {"lastPost"}},
      {"tools", "Tool Database", {"toolFolders", "toolFoldersClosed", "toolDbUnits", "toolLibraryVersion", "lastForms"}},
      {"materials", "Materials", {}},
      {"clipart", "My clipart", {}},
  };
  return table;
}

// The remembered texts, by hash: two texts with the same 64-bit hash would count as unchanged.
std::unordered_map<std::string, uint64_t>& itemHashes() {
  static std::unordered_map<std::string, uint64_t> table;
  return table;
}

// The colon keeps the two parts apart: section "tools" and uid "ab" give "tools:ab".
std::string hashKey(std::string_view section, std::string_view uid) {
  std::string key(section);
  key += ':';
  key += uid;
  return key;
}

// Fixed notation with nine decimals, whatever the locale: 1.5 gives "1.500000000". A clock time in
// seconds fits easily in the 64 bytes.
std::string decimal(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 9);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string sectionName(int kind) {
  // A negative kind must be turned away here, since the cast to size_t would make it a huge index.
  if (kind < 0 || kind > 7) return {};
  return sectionTable()[size_t(kind)].id;
}

// The match is exact, case included. On false, kind keeps the value it had, so the result must be
// looked at first.
bool sectionFromName(std::string_view id, SettingsSectionKind& kind) {
  for (size_t i = 0; i < sectionTable().size(); ++i)
    if (id == sectionTable()[i].id) {
      kind = SettingsSectionKind(i);
      return true;
    }
  return false;
}

std::string sectionTitle(int kind) {
  if (kind < 0 || kind > 7) return {};
  return sectionTable()[size_t(kind)].title;
}

// Returns a reference to static storage, which stays valid after the call. Materials and My
// clipart give an empty list too, so emptiness does not prove a bad kind.
const std::vector<std::string>& sectionSettingsKeys(int kind) {
  static const std::vector<std::string> none;
  if (kind < 0 || kind > 7) return none;
  return sectionTable()[size_t(kind)].keys;
}

// Walks the section's own keys, not the object's, so settings of other sections are not copied. A
// null pointer or a value that is not an object gives an empty object.
Json sectionSettings(int kind, const Json* settings) {
  Json out = Json::object();
  if (!settings || !settings->is_object()) return out;
  for (const std::string& key : sectionSettingsKeys(kind))
    if (auto it = settings->find(key); it != settings->end()) out[key] = *it;
  return out;
}

Json sectionSettings(int kind, const Json& settings) {
  return sectionSettings(kind, &settings);
}

// Keeps 32 hex digits, 128 of the 256 bits of SHA-256. The prefix, the separators and the length
// are part of the identity: after a change to any of them, the same key would give another uid
// than before, and planMerge could pair such items only by name.
std::string itemUid(std::string_view section, std::string_view key) {
  std::string text = "mirsel-item|";
  text += section;
  text += '|';
  text += key;
  return sha256Hex(text).substr(0, 32);
}

std::string newItemUid() {
  // Keeps two calls in one process apart even when both clocks read the same.
  static int32_t counter = 0;
  ++counter;
  timespec wall{}, cpu{};
  clock_gettime(CLOCK_REALTIME, &wall);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  // The error code form does not throw for a missing temporary directory; the path is then empty
  // and the other parts still go into the hash.
  std::error_code ec;
  std::string tmp = std::filesystem::temp_directory_path(ec).string();
  std::string text = decimal(double(wall.tv_sec) + wall.tv_nsec * 1e-9) + "|" + std::to_string(getpid()) + "|" +
                     decimal(double(cpu.tv_sec) + cpu.tv_nsec * 1e-9) + "|" + std::to_string(counter) + "|" + tmp;
  return sha256Hex(text).substr(0, 32);
}

// Overwrites any earlier hash and leaves the item's change time alone, unlike stampItem.
void rememberItem(std::string_view section, std::string_view uid, std::string_view text) {
  itemHashes()[hashKey(section, uid)] = farmHash64(text);
}

void stampItem(std::string_view section, std::string_view uid, std::string_view text, double& modified,
               double now) {
  uint64_t h = farmHash64(text);
  // try_emplace stores h when the key is new and otherwise leaves the old hash to compare with. A
  // loaded item therefore needs rememberItem first, or its first stamp would set its change time
  // to now.
  auto [it, added] = itemHashes().try_emplace(hashKey(section, uid), h);
  if (added || it->second != h) {
    modified = now;
    it->second = h;
  }
}

void forgetItems() {
  itemHashes().clear();
}

// Pairs each incoming item with at most one item here, by uid first and then by name. Actions
// follow the incoming order, with removals last. An index of -1 marks the side that has no item.
std::vector<MergeAction> planMerge(const std::vector<MergeItem>& here, const std::vector<MergeItem>& incoming,
                                   bool replace) {
  std::unordered_map<std::string, int32_t> byUid;
  std::unordered_map<std::string, std::vector<int32_t>> byName;
  for (int32_t i = 0; i < int32_t(here.size()); ++i) {
    // With a duplicate uid the first item here wins; the others can still be paired by name.
    if (!here[i].uid.empty()) byUid.try_emplace(here[i].uid, i);
    byName[here[i].name].push_back(i);
  }
  std::vector<bool> taken(here.size(), false);
  std::vector<MergeAction> plan;
  for (int32_t j = 0; j < int32_t(incoming.size()); ++j) {
    const MergeItem& in = incoming[j];
    int32_t partner = -1;
    // An incoming item whose uid match is already taken goes on to the name search, as does one
    // without a uid.
    if (auto it = in.uid.empty() ? byUid.end() : byUid.find(in.uid); it != byUid.end() && !taken[it->second]) {
      partner = it->second;
    } else if (!in.name.empty()) {
      if (auto nt = byName.find(in.name); nt != byName.end())
        for (int32_t i : nt->second)
          if (!taken[i]) {
            partner = i;
            break;
          }
    }
    if (partner < 0) {
      plan.push_back({MergeKind::mkAdd, -1, j});
      continue;
    }
    taken[partner] = true;
    const MergeItem& mine = here[partner];
    // Equal texts count as the same whatever their times. For differing texts, times of 200
    // incoming and 100 here give mkUpdate, while 100 and 100 give mkKeep, unless replace is set.
    MergeKind kind = in.text == mine.text                        ? MergeKind::mkSame
                     : replace || in.modified > mine.modified ? MergeKind::mkUpdate
                                                              : MergeKind::mkKeep;
    plan.push_back({kind, partner, j});
  }
  // Only a replacing import removes what the incoming list did not pair with; a merge leaves those
  // items out of the plan.
  if (replace)
    for (int32_t i = 0; i < int32_t(here.size()); ++i)
      if (!taken[i]) plan.push_back({MergeKind::mkRemove, i, -1});
  return plan;
}

MergeCounts mergeCounts(const std::vector<MergeAction>& plan) {
  MergeCounts c;
  for (const MergeAction& a : plan) switch (a.kind) {
      case MergeKind::mkAdd: ++c.added; break;
      case MergeKind::mkUpdate: ++c.updated; break;
      case MergeKind::mkKeep: ++c.kept; break;
      case MergeKind::mkSame: ++c.unchanged; break;
      case MergeKind::mkRemove: ++c.removed; break;
    }
  return c;
}

// Two added and one kept give "2 added, 1 kept (newer here)". Unchanged items are mentioned only
// when nothing else is, and an empty plan gives an empty text.
std::string mergeSummary(const MergeCounts& c) {
  std::string out;
  auto part = [&](int32_t n, const char* word) {
    if (n <= 0) return;
    if (!out.empty()) out += ", ";
    out += std::to_string(n) + " " + word;
  };
  part(c.added, "added");
  part(c.updated, "updated");
  part(c.removed, "removed");
  part(c.kept, "kept (newer here)");
  if (out.empty() && c.unchanged > 0) out = "no changes";
  return out;
}

}  // namespace mirsel
