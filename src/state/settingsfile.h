// Identity and change times of everything a user can carry to another computer, and the plan that
// merges two lists of such items.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>
#include "base/json.h"

namespace mirsel {

enum SettingsSectionKind : uint8_t {
  ssPreferences = 0,
  ssLayout = 1,
  ssSheets = 2,
  ssMachines = 3,
  ssPosts = 4,
  ssTools = 5,
  ssMaterials = 6,
  ssClipart = 7,
};

// One item as a settings file carries it.
struct SettingsItem {
  std::string uid;
  std::string name;
  double modified = 0;
  bool deleted = false;
  JsonPtr data;
  std::string file;
};

std::string sectionName(int kind);
// The section's title for the user ("Preferences" ... "My clipart"); empty outside 0 to 7.
std::string sectionTitle(int kind);
// The kind whose id equals the text; false for any other text.
bool sectionFromName(std::string_view id, SettingsSectionKind& kind);
const std::vector<std::string>& sectionSettingsKeys(int kind);
// The section's keys that the settings object holds, in the section's order.
Json sectionSettings(int kind, const Json* settings);
Json sectionSettings(int kind, const Json& settings);

// The uid derived from a section and a natural key: the same on every computer.
std::string itemUid(std::string_view section, std::string_view key);
// A uid drawn fresh: different at every call.
std::string newItemUid();

// How assignItemUids reaches an item's uid: a value or a shared pointer to one.
template <typename Item>
std::string& uidOf(Item& item) {
  if constexpr (requires { item->uid; })
    return item->uid;
  else
    return item.uid;
}

// Gives every item a unique non-empty uid: a missing one is derived from the key, a duplicate or a
// derived one already taken is drawn fresh. Item needs a `uid` member of type std::string.
template <typename Item, typename KeyFn>
void assignItemUids(std::vector<Item>& items, std::string_view section, KeyFn key) {
  std::unordered_set<std::string> seen;
  for (auto& item : items) {
    std::string& uid = uidOf(item);
    if (uid.empty() || seen.count(uid)) {
      std::string candidate = uid.empty() ? itemUid(section, key(item)) : std::string();
      uid = candidate.empty() || seen.count(candidate) ? newItemUid() : std::move(candidate);
    }
    seen.insert(uid);
  }
}
// The change table: a hash of each item's text as last loaded or saved, for the life of the process.
void rememberItem(std::string_view section, std::string_view uid, std::string_view text);
// Sets modified to now when the text differs from the one remembered (or none is), and remembers it.
void stampItem(std::string_view section, std::string_view uid, std::string_view text, double& modified,
               double now);
// Forgets every remembered text (tests).
void forgetItems();

enum class MergeKind : uint8_t { mkAdd = 0, mkUpdate = 1, mkKeep = 2, mkSame = 3, mkRemove = 4 };

struct MergeItem {
  std::string uid;
  std::string name;
  double modified = 0;
  std::string text;
};

struct MergeAction {
  MergeKind kind = MergeKind::mkAdd;
  int32_t here = -1;
  int32_t incoming = -1;
  bool operator==(const MergeAction&) const = default;
};

struct MergeCounts {
  int32_t added = 0, updated = 0, kept = 0, unchanged = 0, removed = 0;
  bool operator==(const MergeCounts&) const = default;
};

std::vector<MergeAction> planMerge(const std::vector<MergeItem>& here, const std::vector<MergeItem>& incoming,
                                   bool replace);
MergeCounts mergeCounts(const std::vector<MergeAction>& plan);
std::string mergeSummary(const MergeCounts& counts);

}  // namespace mirsel
