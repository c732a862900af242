/*
 * Exports chosen settings sections to one file and merges such a file back into the running
 * program. Export runs from gatherSettingsFile through fillSection to packSettingsFile. Import
 * collects preferences in one JSON copy, P, while libraries and files are merged directly; P is
 * installed once after the loop, and only then are the selections that depend on it renewed.
 * importChosen writes a backup first, and undoImport sends that backup through the same
 * applyImport in replace mode. The dialog's state lives in a single slot, and neighbouring parts
 * of the program are reached through settingsSeams().
 */
#include "state/settingstransfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "base/farmhash.h"
#include "base/fileio.h"
#include "base/machineid.h"
#include "base/text.h"
#include "codecs/sha2.h"
#include "machine/profiles.h"
#include "state/appcontext.h"
#include "state/dock.h"
#include "state/libraries.h"
#include "state/machines.h"
#include "state/settings.h"
#include "state/settingsdialog.h"
#include "state/settingsseams.h"
#include "state/thememode.h"

namespace mirsel {

namespace fs = std::filesystem;

namespace {

// A section mask has one bit per kind: kind 3 gives 8. The result is a uint8_t, so kinds must stay
// within 0 to 7; a ninth kind needs a wider mask type here, in the signatures and in the loops
// that run to 8.
constexpr uint8_t bit(int kind) {
  return uint8_t(1u << kind);
}

// The one owner of the dialog state. It starts empty and is filled by initSettingsTransfer, so its
// lifetime is controlled by the init and release calls and not by static initialisation.
std::unique_ptr<SettingsTransferState>& transferSlot() {
  static std::unique_ptr<SettingsTransferState> state;
  return state;
}

double nowSeconds() {
  return settingsSeams().now();
}

// The file's bytes, or false when it cannot be read.
bool readWhole(const std::string& path, std::string& bytes) {
  try {
    bytes = readFileBytes(path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void setModTime(const std::string& path, double seconds) {
  // A time of zero or less means unknown and leaves the file with the time of its writing. The
  // negated comparison also catches NaN, and the upper bound keeps the cast to time_t in range.
  if (!(seconds > 0) || !std::isfinite(seconds) || seconds > 1e15) return;
  timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; only the second entry, the modification time, is set.
  times[0].tv_nsec = UTIME_OMIT;
  double whole = std::floor(seconds);
  times[1].tv_sec = time_t(whole);
  // 1700000000.25 becomes 1700000000 seconds and 250000000 nanoseconds. The cap keeps the value
  // below a full second, which utimensat would refuse.
  times[1].tv_nsec = long(std::min(999999999.0, (seconds - whole) * 1e9));
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Whether writing rel below base would pass through a link: an imported name must never reach
// past the folder through a link that happens to be there.
bool reachesThroughLink(const fs::path& base, const std::string& rel) {
  // Tests each step down from base but not base itself, so the user's folder may be a link. For
  // "a/b.png" it looks at base/a, then at base/a/b.png.
  fs::path p = base;
  for (std::string_view part : splitText(rel, '/')) {
    p /= std::string(part);
    std::error_code ec;
    fs::file_status st = fs::symlink_status(p, ec);
    // Below a part that does not exist there can be no link, so the walk ends here.
    if (ec || !fs::exists(st)) return false;
    if (fs::is_symlink(st)) return true;
  }
  return false;
}

// Writes an imported file below base; false when the name is refused or the write fails.
bool writeBelow(const fs::path& base, const std::string& rel, std::string_view bytes, double modified) {
  // An empty rel is what safeRelativePath returns for a refused path, so callers can pass its
  // result straight in. The link test has to come before create_directories, which would otherwise
  // already have made folders behind a link.
  if (rel.empty() || reachesThroughLink(base, rel)) return false;
  try {
    fs::path target = base / rel;
    fs::create_directories(target.parent_path());
    writeFileReplacing(target.string(), bytes);
    // The file takes the time it had in the imported file, because fileModTime is what later
    // merges compare; with the time of writing it would look newer than its source.
    setModTime(target.string(), modified);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A post-processor file's name as an import may write it: one plain part ending ".pp", as the
// post loader checks the names of base posts.
bool plainPostFileName(const std::string& name) {
  // safeRelativePath turns "\" into "/" and returns empty text for a bad path, so any name it
  // would alter or refuse fails the comparison. "a\b.pp" comes back as "a/b.pp" and is rejected.
  if (safeRelativePath(name) != name || name.find('/') != std::string::npos) return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return endsWithIgnoringCase(name, ".pp");
}

// Lets clipart be compared by a short text in MergeItem.
std::string hashText(std::string_view bytes) {
  return std::to_string(farmHash64(bytes));
}

// ---- gathering ----

void addLogo(const Settings& s, SettingsSection& section, SettingsFile& file) {
  const std::string& logo = s.companyLogo;
  std::error_code ec;
  // A logo that is unset, gone or unreadable is left out without an error; applyLogo clears the
  // logo when the section names no attached one.
  if (logo.empty() || !fs::is_regular_file(logo, ec)) return;
  std::string bytes;
  if (!readWhole(logo, bytes)) return;
  // Only the extension of the local path travels, in lower case: a logo ending ".PNG" is stored as
  // "files/sheets/logo.png".
  std::string entry = "files/sheets/logo" + lowerText(fs::path(logo).extension().string());
  file.files[entry] = std::move(bytes);
  section.extra["logo"] = entry;
}

void addMachineItems(const AppContext& app, SettingsSection& section) {
  for (const MachineProfile& p : app.machines) {
    Json data = machineProfileToJson(p);
    // The uid and time travel in the item's own fields, from which mergeMachines sets them again,
    // so the data holds no second copy that could disagree.
    data.erase("uid");
    data.erase("modified");
    section.items.push_back({p.uid, p.name, p.modified, false, std::make_shared<Json>(std::move(data)), {}});
  }
}

void addPostItems(const AppContext& app, SettingsSection& section) {
  for (const std::string& path : userPostFiles(app)) {
    std::string text;
    if (!readWhole(path, text)) continue;
    std::string name = lastPathPart(path);
    Json data = Json::object();
    data["file"] = name;
    data["text"] = std::move(text);
    // A post has no stored uid. It is derived from the lower-case file name, here and in
    // mergePosts alike, so the same file name gives the same uid on two computers. Both places
    // must keep the same formula.
    section.items.push_back(
        {itemUid("post", lowerText(name)), name, fileModTime(path), false, std::make_shared<Json>(std::move(data)), {}});
  }
}

void addClipartItems(const AppContext& app, SettingsSection& section, SettingsFile& file) {
  fs::path folder = settingsSeams().clipartFolder(app);
  for (const std::string& rel : userClipartFiles(app)) {
    std::string bytes;
    std::string path = (folder / rel).string();
    if (!readWhole(path, bytes)) continue;
    Json data = Json::object();
    data["path"] = rel;
    // The bytes go into the file's attachments and the item keeps only the entry name, which
    // mergeClipart looks up again. For "birds/owl.svg" the entry is "files/clipart/birds/owl.svg".
    std::string entry = "files/clipart/" + rel;
    file.files[entry] = std::move(bytes);
    section.items.push_back(
        {itemUid("clip", lowerText(rel)), rel, fileModTime(path), false, std::make_shared<Json>(std::move(data)), entry});
  }
}

void fillSection(AppContext& app, SettingsSection& section, SettingsFile& file) {
  switch (section.kind) {
    case ssPreferences:
      // A resolution the user has not chosen is left out, so an import does not pass it on as if
      // it were a choice.
      if (!app.settings.simResolutionChosen) section.settings.erase("simResolution");
      break;
    case ssSheets:
      // The path means nothing on another computer; the picture itself is attached instead.
      section.settings.erase("companyLogo");
      addLogo(app.settings, section, file);
      break;
    case ssMachines: addMachineItems(app, section); break;
    case ssPosts: addPostItems(app, section); break;
    case ssTools:
      for (const Tool& t : app.tools)
        section.items.push_back({t->uid, t->name, t->modified, false, std::make_shared<Json>(toolToJson(*t)), {}});
      break;
    case ssMaterials:
      for (const Material& m : app.materials)
        section.items.push_back(
            {m->uid, m->name, m->modified, false, std::make_shared<Json>(materialToJson(*m)), {}});
      break;
    case ssClipart: addClipartItems(app, section, file); break;
    case ssLayout: break;
  }
}

// ---- applying the settings of a section ----

// Whether a value from a file may stand for the key: it has the JSON kind the key has in the
// preferences (an integer key takes only an integer).
bool sameKind(const Json& own, const Json& incoming) {
  if (own.is_boolean()) return incoming.is_boolean();
  // Must come before the general number test, since an integer is a number too. A key holding 2
  // refuses 2.5, while a key holding 2.5 accepts 2.
  if (own.is_number_integer()) return incoming.is_number_integer();
  if (own.is_number()) return incoming.is_number();
  if (own.is_string()) return incoming.is_string();
  if (own.is_array()) return incoming.is_array();
  if (own.is_object()) return incoming.is_object();
  return false;
}

Json mergedList(const Json* here, const Json& incoming) {
  // The local entries keep their order and new ones follow: ["A","B"] merged with ["B","C","C"]
  // gives ["A","B","C"]. Searching out, not the local list, also drops repeats within the incoming
  // one. A missing or non-array local value counts as empty.
  Json out = here && here->is_array() ? *here : Json::array();
  for (const Json& v : incoming)
    if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  return out;
}

// Only the section's own keys travel, each only with its own JSON kind; "companyLogo" comes from
// the attached logo alone, and "lastForms" is taken after the tools.
void applySectionSettings(Json& P, const SettingsSection& S, bool replace) {
  // Expected kinds come from the default settings and not from P, so a key that P lacks can still
  // be checked. Built once, on the first call.
  static const Json defaults = settingsToJson(defaultSettings());
  const std::vector<std::string>& keys = sectionSettingsKeys(S.kind);
  for (auto kv = S.settings.begin(); kv != S.settings.end(); ++kv) {
    const std::string& key = kv.key();
    const Json& value = kv.value();
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
    if (key == "companyLogo" || key == "lastForms") continue;
    auto def = defaults.find(key);
    if (def == defaults.end() || !sameKind(*def, value)) continue;
    // In merge mode folder names from both sides are kept; in replace mode the file's list falls
    // through to the plain assignment below.
    if ((key == "toolFolders" || key == "toolFoldersClosed") && !replace) {
      P[key] = mergedList(jsonGet(P, key), value);
    } else if (key == "toolLibraryVersion") {
      // The lower version wins, whichever side it is on: 5 here and 3 in the file leave 3. A value
      // missing from P counts as 0.
      P[key] = std::min(jsonInt32Or(P, key, 0), jsonAsInt32Or(value, 0));
    } else {
      P[key] = value;
    }
  }
  // The section keeps the time it had in the file. P may hold no object under this key, and
  // indexing by name needs one.
  if (!P["sectionTimes"].is_object()) P["sectionTimes"] = Json::object();
  P["sectionTimes"][sectionName(S.kind)] = S.modified;
}

// The attached logo goes into the configuration folder as "company-logo" with a picture's
// extension; nothing else of the file may name the logo.
void applyLogo(Json& P, const SettingsSection& S, const SettingsFile& F) {
  // A missing "logo" key and an entry name without an attachment end the same way: the logo is
  // cleared. So a backup made without a logo removes an imported one on undo.
  std::string entry = jsonString(S.extra, "logo");
  auto it = entry.empty() ? F.files.end() : F.files.find(entry);
  if (it == F.files.end()) {
    P["companyLogo"] = "";
    return;
  }
  std::string ext = lowerText(fs::path(lastPathPart(entry)).extension().string());
  // Any other extension, or none, is stored as ".png", so the file in the configuration folder has
  // one of three known names.
  if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") ext = ".png";
  std::string path = (fs::path(configDir()) / ("company-logo" + ext)).string();
  try {
    fs::create_directories(configDir());
    writeFileReplacing(path, it->second);
    P["companyLogo"] = path;
  } catch (const std::exception&) {
    // The logo keeps its old value; the section still counts as taken.
  }
}

// ---- merging a library section ----

template <typename T>
T& itemRef(T& item) {
  return item;
}
// Chosen over the overload above for items held by shared_ptr, the other being for plain values
// such as MachineProfile. This lets mergeLibrary reach uid and modified in the same way for both.
template <typename T>
T& itemRef(std::shared_ptr<T>& item) {
  return *item;
}
template <typename T>
void detach(T&) {}
template <typename T>
void detach(std::shared_ptr<T>& item) {
  item = std::make_shared<T>(*item);  // shared items are never changed in place
}

// What mergeLibrary must know about one library. comparedText feeds planMerge and rememberedText
// goes to rememberItem; they differ where a field should not count as a difference, as the port of
// a machine does.
template <typename Item>
struct LibraryMerge {
  const char* kind;
  std::function<std::string(Item&)> pairName, comparedText, rememberedText;
  // Copies what belongs to this computer from the local item into the incoming one before the
  // incoming one takes its place; it therefore changes the incoming item.
  std::function<void(Item& here, Item& incoming)> keepLocal;  // the update hook; may be empty
};

template <typename Item>
MergeItem mergeItemOf(Item& item, const LibraryMerge<Item>& m) {
  auto& r = itemRef(item);
  return {r.uid, m.pairName(item), r.modified, m.comparedText(item)};
}

template <typename Item>
MergeCounts mergeLibrary(std::vector<Item>& list, std::vector<Item>& incoming, const LibraryMerge<Item>& m,
                         bool replace) {
  // These lists run parallel to list and incoming, so the indexes in the plan are valid for all
  // four. Neither library list may be reordered or resized until the plan has been carried out.
  std::vector<MergeItem> here, in;
  for (Item& item : list) here.push_back(mergeItemOf(item, m));
  for (Item& item : incoming) in.push_back(mergeItemOf(item, m));
  std::vector<MergeAction> plan = planMerge(here, in, replace);
  std::vector<Item> additions;
  // Removals are only marked and additions kept aside, so a.here stays valid during the loop. With
  // A, B, C here, B removed and D added, the result is A, C, D.
  std::vector<bool> removed(list.size(), false);
  std::vector<std::string> taken;
  for (const MergeAction& a : plan) switch (a.kind) {
      case MergeKind::mkAdd:
        additions.push_back(incoming[size_t(a.incoming)]);
        taken.push_back(itemRef(incoming[size_t(a.incoming)]).uid);
        break;
      case MergeKind::mkUpdate:
        // Must run before the assignment below, which overwrites the whole local item along with
        // its port or id.
        if (m.keepLocal) m.keepLocal(list[size_t(a.here)], incoming[size_t(a.incoming)]);
        list[size_t(a.here)] = incoming[size_t(a.incoming)];
        taken.push_back(itemRef(incoming[size_t(a.incoming)]).uid);
        break;
      case MergeKind::mkSame:
        // The contents already agree, so only the uid is taken over, letting later imports match
        // by it; the local time stays. The copy comes first because other holders of the pointer
        // would see the uid change.
        detach(list[size_t(a.here)]);
        itemRef(list[size_t(a.here)]).uid = itemRef(incoming[size_t(a.incoming)]).uid;
        break;
      case MergeKind::mkRemove: removed[size_t(a.here)] = true; break;
      case MergeKind::mkKeep: break;
    }
  std::vector<Item> result;
  for (size_t i = 0; i < list.size(); ++i)
    if (!removed[i]) result.push_back(std::move(list[i]));
  for (Item& item : additions) result.push_back(std::move(item));
  list = std::move(result);
  // Only items whose content came from the file are remembered, with the text they have now. This
  // follows the update hook, so the text includes the values kept from this computer.
  for (Item& item : list)
    if (std::find(taken.begin(), taken.end(), itemRef(item).uid) != taken.end())
      rememberItem(m.kind, itemRef(item).uid, m.rememberedText(item));
  return mergeCounts(plan);
}

MergeCounts mergeMachines(AppContext& app, const SettingsFile& F, const SettingsSection& S, bool replace) {
  // A port name from another system is dropped, as it cannot be expected to exist here. From the
  // same system it is used for added machines, while updated ones keep the local port through the
  // hook.
  bool otherSystem = F.system != osName();
  std::vector<MachineProfile> incoming;
  for (const SettingsItem& item : S.items) {
    MachineProfile p = machineProfileFromJson(item.data ? *item.data : Json::object());
    p.uid = item.uid;
    p.modified = item.modified;
    if (otherSystem) p.port.clear();
    incoming.push_back(std::move(p));
  }
  LibraryMerge<MachineProfile> m{
      "machine",
      [](MachineProfile& p) { return p.name; },
      [](MachineProfile& p) {
        // Compares without the port, so two profiles that differ in nothing else count as the same
        // and are not updated.
        MachineProfile copy = p;
        copy.port.clear();
        return machineItemJson(copy);
      },
      [](MachineProfile& p) { return machineItemJson(p); },
      [](MachineProfile& here, MachineProfile& in) { in.port = here.port; }};
  MergeCounts counts = mergeLibrary(app.machines, incoming, m, replace);
  // The machine list is never left empty, even when a replacing import brings none. The new
  // profile goes in before the uids are assigned so that it gets one too.
  if (app.machines.empty()) app.machines.push_back(newMachineProfile("My machine"));
  assignMachineUids(app.machines);
  return counts;
}

// The section's items as library entries with their uids and times; an item the file cannot
// describe is left out.
template <typename Item, typename FromJson>
std::vector<Item> libraryItems(const SettingsSection& S, FromJson fromJson) {
  std::vector<Item> items;
  for (const SettingsItem& item : S.items) {
    Item x;
    try {
      x = fromJson(item.data ? *item.data : Json::object());
    } catch (const std::bad_alloc&) {
      // bad_alloc is a std::exception as well; without this earlier handler, running out of memory
      // would pass for an unreadable item and be skipped.
      throw;
    } catch (const std::exception&) {
      continue;
    }
    // A parser may also report failure with an empty pointer, which must not get into the library
    // because the merge dereferences every item.
    if (!x) continue;
    x->uid = item.uid;
    x->modified = item.modified;
    items.push_back(std::move(x));
  }
  return items;
}

MergeCounts mergeTools(AppContext& app, const SettingsSection& S, bool replace, std::map<int32_t, int32_t>& idMap) {
  std::vector<Tool> incoming = libraryItems<Tool>(S, toolFromJson);
  std::vector<int32_t> fileIds;  // the hook changes ids in place; the file's ids are kept apart
  for (const Tool& t : incoming) fileIds.push_back(t->id);
  LibraryMerge<Tool> m{"tool",
                       [](Tool& t) { return toolItemKey(*t); },
                       [](Tool& t) { return toolItemJson(*t); },
                       [](Tool& t) { return toolItemJson(*t); },
                       [](Tool& here, Tool& in) { in->id = here->id; }};
  MergeCounts counts = mergeLibrary(app.tools, incoming, m, replace);
  // Ids may change here, so the map is built only afterwards, from the ids the tools finally have.
  normaliseToolIds(app.tools);
  assignToolUids(app.tools);
  // Matches by uid to translate the file's tool ids into local ones. If the file's tool 3 updated
  // the local tool 12, idMap[3] becomes 12. An incoming tool whose uid is not in the library gets
  // no entry.
  for (size_t i = 0; i < incoming.size(); ++i)
    for (const Tool& t : app.tools)
      if (t->uid == incoming[i]->uid && t->id > 0) {
        idMap[fileIds[i]] = t->id;
        break;
      }
  return counts;
}

MergeCounts mergeMaterials(AppContext& app, const SettingsSection& S, bool replace) {
  std::vector<Material> incoming = libraryItems<Material>(S, materialFromJson);
  LibraryMerge<Material> m{"material",
                           [](Material& x) { return materialItemKey(*x); },
                           [](Material& x) { return materialItemText(*x); },
                           [](Material& x) { return materialItemText(*x); },
                           {}};
  MergeCounts counts = mergeLibrary(app.materials, incoming, m, replace);
  // As with the machines, an empty result is refilled, here with the default materials, before
  // uids are assigned.
  if (app.materials.empty()) app.materials = defaultMaterials();
  assignMaterialUids(app.materials);
  return counts;
}

// ---- merging the file sections ----

std::string dataText(const SettingsItem& item, const char* key) {
  return item.data ? jsonString(*item.data, key) : std::string();
}

MergeCounts mergePosts(AppContext& app, const SettingsSection& S, bool replace) {
  std::vector<std::string> paths = userPostFiles(app);
  std::vector<MergeItem> here, in;
  for (const std::string& path : paths) {
    std::string text;
    // The result is ignored on purpose: an unreadable post still takes its place in the list with
    // empty text. Skipping it would shift here against paths, and the plan would then write to or
    // delete the wrong file.
    readWhole(path, text);
    std::string name = lowerText(lastPathPart(path));
    here.push_back({itemUid("post", name), name, fileModTime(path), std::move(text)});
  }
  std::vector<std::string> targets;
  for (const SettingsItem& item : S.items) {
    std::string file = dataText(item, "file");
    // The target name comes from the data, with the item's name as fallback. lastPathPart reduces
    // it to its last part, and plainPostFileName checks it again before anything is written.
    std::string target = file.empty() ? item.name : lastPathPart(file);
    in.push_back({item.uid, lowerText(target), item.modified, dataText(item, "text")});
    targets.push_back(std::move(target));
  }
  std::vector<MergeAction> plan = planMerge(here, in, replace);
  fs::path folder = settingsSeams().postsDir(app);
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const MergeAction& a : plan) {
    if (a.kind == MergeKind::mkRemove) {
      fs::remove(paths[size_t(a.here)], ec);
      continue;
    }
    if (a.kind != MergeKind::mkAdd && a.kind != MergeKind::mkUpdate) continue;
    const std::string& target = targets[size_t(a.incoming)];
    if (!plainPostFileName(target)) continue;
    const MergeItem& item = in[size_t(a.incoming)];
    if (a.kind == MergeKind::mkAdd) {
      writeBelow(folder, target, item.text, item.modified);
    } else {
      try {
        // An update writes to the path found in the folder, not to the file's target name, so the
        // local spelling of the name is kept.
        writeFileReplacing(paths[size_t(a.here)], item.text);
        setModTime(paths[size_t(a.here)], item.modified);
      } catch (const std::exception&) {
        // One post that cannot be written is skipped; the others follow.
      }
    }
  }
  // The list is reloaded after all files are in place; selectPostByName later searches the names
  // that result.
  settingsSeams().loadPosts(app);
  return mergeCounts(plan);
}

MergeCounts mergeClipart(AppContext& app, const SettingsFile& F, const SettingsSection& S) {
  fs::path folder = settingsSeams().clipartFolder(app);
  std::vector<MergeItem> here, in;
  for (const std::string& rel : userClipartFiles(app)) {
    std::string bytes;
    std::string path = (folder / rel).string();
    // An unreadable local file stays in the list with empty text. The texts here are hashes on
    // both sides, so clipart of any size is compared cheaply.
    std::string text = readWhole(path, bytes) ? hashText(bytes) : std::string();
    here.push_back({itemUid("clip", lowerText(rel)), lowerText(rel), fileModTime(path), std::move(text)});
  }
  std::vector<std::string> paths;
  for (const SettingsItem& item : S.items) {
    std::string path = dataText(item, "path");
    if (path.empty()) path = item.name;
    auto f = F.files.find(item.file);
    in.push_back({item.uid, lowerText(path), item.modified, f == F.files.end() ? std::string() : hashText(f->second)});
    paths.push_back(std::move(path));
  }
  // Clipart is never removed, and a file here is replaced only by a newer one, whatever the mode.
  std::vector<MergeAction> plan = planMerge(here, in, false);
  for (const MergeAction& a : plan) {
    if (a.kind != MergeKind::mkAdd && a.kind != MergeKind::mkUpdate) continue;
    const SettingsItem& item = S.items[size_t(a.incoming)];
    auto f = item.file.empty() ? F.files.end() : F.files.find(item.file);
    // An item without its attachment has nothing to write.
    if (f == F.files.end()) continue;
    // The path is checked only now, at the point of writing. A refused one becomes empty text,
    // which writeBelow turns down, and the other items continue.
    writeBelow(folder, safeRelativePath(paths[size_t(a.incoming)]), f->second, item.modified);
  }
  settingsSeams().rescanClipartLibrary(app);
  return mergeCounts(plan);
}

// ---- after the sections ----

void applyLastForms(AppContext& app, Json& P, const Json& forms, const std::map<int32_t, int32_t>& idMap) {
  // Starts from the local forms, so operations the file does not mention keep theirs, while those
  // it does mention are replaced whole.
  Json L = P["lastForms"].is_object() ? P["lastForms"] : Json::object();
  for (auto kv = forms.begin(); kv != forms.end(); ++kv) {
    Json copy = kv.value();
    if (copy.is_object())
      for (const char* key : {"toolId", "clearanceToolId"}) {
        int32_t id = jsonInt32Or(copy, key, 0);
        if (id <= 0) continue;
        auto it = idMap.find(id);
        // With idMap 3 to 12, a toolId of 3 becomes 12. A tool that has no mapping gives 0 rather
        // than its old id, which could belong to a different tool here. Ids of 0 or less are left
        // as they are.
        copy[key] = it == idMap.end() ? 0 : it->second;
      }
    L[kv.key()] = std::move(copy);
  }
  P["lastForms"] = std::move(L);
  settingsSeams().clearFormStates(app);
}

void installPreferences(AppContext& app, const Json& P, bool layoutChanged, double now) {
  // The light or dark state in force is carried across, since the settings object is replaced as a
  // whole.
  bool dark = app.settings.darkTheme;
  app.settings = settingsFromJson(P);
  app.settings.darkTheme = dark;
  rememberSectionHashes(app.settings);
  applyTheme(app, true);
  applyConsoleLog(app);
  // Loaded only when the layout section was imported; otherwise the user's present dock
  // arrangement is left alone.
  if (layoutChanged) loadDockLayout(app, app.settings.dockLayout);
  saveSettings(app, now);
}

void selectMachineByName(AppContext& app) {
  int32_t chosen = 0;
  // The loop does not stop at a match, so among machines of the same name the last is selected.
  // Without a match the first machine is. lastMachine must already be the imported one, so this
  // runs after installPreferences.
  for (size_t i = 0; i < app.machines.size(); ++i)
    if (app.machines[i].name == app.settings.lastMachine) chosen = int32_t(i);
  app.selectedMachine = chosen;
  saveMachinesAndSelection(app);
}

void reloadTools(AppContext& app, double now) {
  saveTools(app, now);
  loadTools(app);
  int32_t count = int32_t(app.tools.size());
  // The library may have shrunk below the old index. Zero is handled apart because clamp requires
  // its upper bound not to lie below its lower one, and that would be -1 here.
  app.toolIndex = count == 0 ? 0 : std::clamp(app.toolIndex, 0, count - 1);
  settingsSeams().clampToolDbSelection(app, count);
}

void selectPostByName(AppContext& app) {
  std::vector<std::string> names = settingsSeams().postNames(app);
  // Searches from the end, so of two posts with the same name the later one is selected. When the
  // name is not found, postIndex keeps its value.
  for (size_t i = names.size(); i-- > 0;)
    if (names[i] == app.settings.lastPost) {
      app.postIndex = int32_t(i);
      return;
    }
}

// "before-import-" + local yyyyMMdd-HHmmss.
std::string backupName(double now) {
  tm parts{};
  // Stands in when the clock gives no usable local time. It has the same length as a real stamp,
  // which the sorting and the length test in pruneBackups depend on.
  char stamp[32] = "00000000-000000";
  if (localParts(now, parts))
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return std::string("before-import-") + stamp + kSettingsExtension;
}

// Keeps the five newest backups; the stamp in their names sorts them by time.
void pruneBackups(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    std::error_code ec;
    if (!e.is_regular_file(ec)) continue;
    std::string name = e.path().filename().string();
    if (name.rfind("before-import-", 0) == 0 && name.size() > 14 + 15 &&
        name.compare(name.size() - 15, 15, kSettingsExtension) == 0)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  // Sorted names put the oldest first. With 7 backups, i = 0 and i = 1 are removed and the loop
  // ends at 7 - 2 = 5. Files with other names were never listed, so they are not touched.
  for (size_t i = 0; names.size() - i >= 6; ++i) fs::remove(folder / names[i]);
}

}  // namespace

bool localParts(double seconds, tm& parts) {
  // Refuses values whose cast to time_t would not be defined, NaN and infinities among them; parts
  // is then left unwritten, so callers must test the result.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return false;
  time_t t = time_t(std::floor(seconds));
  return localtime_r(&t, &parts) != nullptr && parts.tm_mon >= 0 && parts.tm_mon <= 11;
}

// Creates the state on first use. The reference is good until initSettingsTransfer or
// releaseSettingsTransfer is called, since both destroy the object it refers to.
SettingsTransferState& settingsTransfer() {
  if (!transferSlot()) initSettingsTransfer();
  return *transferSlot();
}

void initSettingsTransfer() {
  transferSlot() = std::make_unique<SettingsTransferState>();
}

void releaseSettingsTransfer() {
  transferSlot().reset();
}

std::string settingsDeviceId() {
  // The first 16 hex digits of the hash, 64 bits, serve as the id. The same computer gives the
  // same id each time, and the identity text itself is not written to the file.
  return sha256Hex("mirsel-settings-device|" + settingsSeams().machineIdentity()).substr(0, 16);
}

std::string deviceName() {
  std::string host = hostName();
  // defaultExportName compares with this exact fallback text, so the two must be changed together.
  return host.empty() ? std::string("this computer") : host;
}

std::vector<std::string> userPostFiles(const AppContext& app) {
  std::vector<std::string> out;
  std::error_code ec;
  // A folder that is missing or cannot be opened sets ec and gives an empty list instead of an
  // exception.
  fs::directory_iterator it(settingsSeams().postsDir(app), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_regular_file(ec2)) continue;  // follows links: a link to a file counts
    if (endsWithIgnoringCase(it->path().filename().string(), ".pp")) out.push_back(it->path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> userClipartFiles(const AppContext& app) {
  std::vector<std::string> out;
  fs::path folder = settingsSeams().clipartFolder(app);
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    fs::file_status st = it->symlink_status(ec2);
    if (ec2 || !fs::is_regular_file(st)) continue;  // links are neither listed nor followed
    // Hidden files are skipped by their own name only; a visible file inside a hidden folder is
    // still listed.
    if (it->path().filename().string().rfind('.', 0) == 0) continue;
    out.push_back(it->path().lexically_relative(folder).generic_string());
  }
  // Directory order is unspecified, so sorting makes the order of items in an export repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

double fileModTime(const std::string& path) {
  struct stat st;
  // Zero stands for an unknown time, which setModTime in turn ignores.
  if (::stat(path.c_str(), &st) != 0) return 0;
  return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9;
}

SettingsFile gatherSettingsFile(AppContext& app, uint8_t mask) {
  double now = nowSeconds();
  // Saved before P is taken, so the section times and values read below are those in force after
  // the save. The same now is used for the save and for createdAt.
  saveSettings(app, now);
  SettingsFile file;
  file.appVersion = kProgramVersion;
  file.createdAt = now;
  file.deviceId = settingsDeviceId();
  file.deviceName = deviceName();
  file.system = osName();
  file.screen = platformKind(file.system);
  Json P = settingsToJson(app.settings);
  const Json* times = jsonObject(P, "sectionTimes");
  for (int k = 0; k < 8; ++k) {
    if (!(mask & bit(k))) continue;
    SettingsSection section = newSection(SettingsSectionKind(k));
    section.settings = sectionSettings(k, P);
    section.modified = times ? jsonNumber(*times, sectionName(k), 0) : 0;
    fillSection(app, section, file);
    file.sections[section.kind] = std::move(section);
  }
  return file;
}

// Returns empty text on success and otherwise the reason, ready to be shown; failures while
// gathering, packing and writing all end up here.
std::string exportSettings(AppContext& app, const std::string& path, uint8_t mask) {
  try {
    writeFileReplacing(path, packSettingsFile(gatherSettingsFile(app, mask)));
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

void exportSettingsTo(AppContext& app, const std::string& path) {
  SettingsTransferState& st = settingsTransfer();
  uint8_t mask = 0;
  for (int k = 0; k < 8; ++k)
    if (st.exportInclude[size_t(k)]) mask |= bit(k);
  std::string error = exportSettings(app, path, mask);
  if (!error.empty()) {
    st.message = "Could not save the settings: " + error;
    st.messageIcon = Icon::warning;
    return;
  }
  std::string name = lastPathPart(path);
  st.message = "Saved " + name + ". Open it with Import on your other devices.";
  st.messageIcon = Icon::check;
  st.revealFrames = 3;
  setStatus(app, "Settings exported to " + name);
}

std::string defaultExportName() {
  std::string device = deviceName();
  // A computer without a host name adds nothing to the file name. If the date cannot be formed
  // either, that part stays empty and the name is still usable.
  std::string prefix = device == "this computer" ? std::string() : device + " ";
  tm parts{};
  char date[32] = "";
  if (localParts(nowSeconds(), parts))
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
  return safeFileStem("Mirsel settings " + prefix + date) + kSettingsExtension;
}

std::vector<std::string> applyImport(AppContext& app, const SettingsFile& F, uint8_t mask, bool replace) {
  double now = nowSeconds();
  // The working copy for all sections. Because installPreferences replaces app.settings with it, a
  // step that changes a preference during the import must write to P; a change made to
  // app.settings would be lost.
  Json P = settingsToJson(app.settings);
  bool prefsChanged = false, layoutChanged = false, toolsChanged = false;
  std::map<int32_t, int32_t> toolIdMap;
  std::vector<std::string> lines;
  for (int k = 0; k < 8; ++k) {
    auto found = F.sections.find(SettingsSectionKind(k));
    if (!(mask & bit(k)) || found == F.sections.end()) continue;
    SettingsSection S = found->second;
    // The map key decides the kind, so the copy's own field cannot send the section down another
    // branch.
    S.kind = SettingsSectionKind(k);
    // Only kinds below 6 can carry settings here. Libraries and files are merged below even when
    // this is false, whereas preferences, layout and sheets then report "nothing in the file".
    bool applied = k < 6 && S.settings.is_object() && !S.settings.empty();
    if (applied) {
      applySectionSettings(P, S, replace);
      prefsChanged = true;
      layoutChanged = layoutChanged || k == ssLayout;
    }
    std::string status;
    switch (S.kind) {
      case ssPreferences:
      case ssLayout: status = applied ? "taken" : ""; break;
      case ssSheets:
        if (applied) {
          applyLogo(P, S, F);
          status = "taken";
        }
        break;
      case ssMachines: status = mergeSummary(mergeMachines(app, F, S, replace)); break;
      case ssTools:
        status = mergeSummary(mergeTools(app, S, replace, toolIdMap));
        toolsChanged = true;
        break;
      case ssMaterials: status = mergeSummary(mergeMaterials(app, S, replace)); break;
      case ssPosts: status = mergeSummary(mergePosts(app, S, replace)); break;
      case ssClipart: status = mergeSummary(mergeClipart(app, F, S)); break;
    }
    lines.push_back(sectionTitle(k) + ": " + (status.empty() ? std::string("nothing in the file") : status));
  }
  // Waits until the loop has ended, because the tool ids in the forms can be translated only once
  // mergeTools has filled toolIdMap.
  auto tools = F.sections.find(ssTools);
  if ((mask & bit(ssTools)) && tools != F.sections.end())
    if (const Json* forms = jsonObject(tools->second.settings, "lastForms"); forms && forms->is_object()) {
      applyLastForms(app, P, *forms, toolIdMap);
      prefsChanged = true;
    }
  // Installed once for all sections, and before the selections below, which read lastMachine and
  // lastPost from app.settings. A tool import alone is enough to trigger it.
  if (prefsChanged || toolsChanged) installPreferences(app, P, layoutChanged, now);
  if ((mask & bit(ssMachines)) && F.sections.count(ssMachines)) selectMachineByName(app);
  if (toolsChanged) reloadTools(app, now);
  if ((mask & bit(ssMaterials)) && F.sections.count(ssMaterials)) saveMaterials(app, now);
  if ((mask & bit(ssPosts)) && F.sections.count(ssPosts)) selectPostByName(app);
  app.redrawRequested = true;
  return lines;
}

void importChosen(AppContext& app) {
  SettingsTransferState& st = settingsTransfer();
  uint8_t mask = 0;
  // A ticked section counts only if the chosen file contains it; with none left, no backup is
  // written and nothing changes.
  for (int k = 0; k < 8; ++k)
    if (st.importInclude[size_t(k)] && st.importFile.sections.count(SettingsSectionKind(k))) mask |= bit(k);
  if (mask == 0) return;
  // Must come before applyImport, since it records the present state. It is empty when the backup
  // could not be written, and undoImport then does nothing.
  st.backupPath = writeImportBackup(app, mask);
  // Matches what the backup holds: clipart is not backed up, so undo must not ask for it.
  st.undoMask = uint8_t(mask & ~bit(ssClipart));
  std::vector<std::string> lines = applyImport(app, st.importFile, mask, st.replaceMode);
  std::string name = lastPathPart(st.importPath);
  std::string message = "Imported from " + name + ":";
  for (const std::string& line : lines) message += "\n" + line;
  st.message = std::move(message);
  st.messageIcon = Icon::check;
  st.revealFrames = 3;
  // The libraries may have grown or shrunk, so the counts shown for an export are renewed.
  recountExportItems(app);
  setStatus(app, "Settings imported from " + name);
}

std::string backupsDir(const AppContext&) {
  return (fs::path(configDir()) / "backups").string();
}

std::string writeImportBackup(AppContext& app, uint8_t mask) {
  try {
    fs::path folder = backupsDir(app);
    fs::create_directories(folder);
    std::string path = (folder / backupName(nowSeconds())).string();
    writeFileReplacing(path, packSettingsFile(gatherSettingsFile(app, uint8_t(mask & ~bit(ssClipart)))));
    // Runs after the new backup is written, so it is counted among the five that stay.
    pruneBackups(folder);
    return path;
  } catch (const std::exception&) {
    return {};
  }
}

void undoImport(AppContext& app) {
  SettingsTransferState& st = settingsTransfer();
  std::error_code ec;
  if (st.backupPath.empty() || !fs::exists(st.backupPath, ec)) return;
  try {
    SettingsFile backup = readSettingsFile(st.backupPath);
    // Replace mode lets the merge remove items that the import added; a plain merge would keep
    // them.
    applyImport(app, backup, st.undoMask, true);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    st.message = std::string("Could not undo the import: ") + e.what();
    st.messageIcon = Icon::warning;
    // After a failure backupPath is kept, so undo can be tried again.
    return;
  }
  bool clipartCame = st.importFile.sections.count(ssClipart) && st.importInclude[ssClipart];
  st.message = std::string("The import was undone: everything is back as it was before it") +
               (clipartCame ? " (clipart that came in stays in the library)." : ".");
  st.messageIcon = Icon::undo;
  st.revealFrames = 3;
  // Each backup is used for one undo only; a second call returns at the first test. The backup
  // file itself stays in its folder.
  st.backupPath.clear();
  recountExportItems(app);
  setStatus(app, "Import undone");
}

}  // namespace mirsel
