/*
 * Writes and reads a settings file: a ZIP archive with a type marker, a JSON manifest, one JSON
 * text per section and the attached files. Packing turns each section into JSON and a manifest
 * entry. Parsing goes the other way, checking the marker and the manifest's header before it reads
 * the sections the manifest lists. A fault in the archive or manifest throws SettingsFileError,
 * whereas a section that cannot be read is only noted as skipped, so the rest can still be
 * imported. Record tables describe the manifest entries, the device and the items once for both
 * directions.
 */
#include "state/settingsformat.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "base/fileio.h"
#include "base/jsonrecord.h"
#include "base/text.h"
#include "codecs/zip.h"

namespace mirsel {

namespace {

constexpr const char* kManifestName = "manifest.json";
// packSettingsFile writes this name and readHeader demands it, so a changed value would turn away
// files already written.
constexpr const char* kFormatName = "mirsel-settings";
constexpr const char* kArchiveComment = "Mirsel settings file";
constexpr const char* kNotSettings = "This is not a Mirsel settings file.";
constexpr const char* kNotZip = "This is not a Mirsel settings file (it is not a ZIP archive, or it is damaged).";
constexpr const char* kBadManifest = "This settings file is damaged (its list of contents cannot be read).";

// A settings file's JSON texts are lists of a few thousand items at most; a text that would build
// more values than this is not one.
constexpr int64_t kSettingsJsonValues = 2'000'000;

// Because it never returns, a catch block can end with it and the code after the try can rely on
// the value having been set.
[[noreturn]] void fail(const std::string& message) {
  throw SettingsFileError(message);
}

// Attached pictures and projects are compressed already: a quick pass is enough.
int fileLevel(std::string_view name) {
  for (const char* ext : {".png", ".jpg", ".mirsel"})
    if (endsWithIgnoringCase(name, ext)) return 1;
  return 6;
}

// The greatest of the section's own time and its items' times; values that are not numbers are
// passed over.
double latestModified(const SettingsSection& s) {
  // The flag any lets the first number replace the starting 0, so times before 1970 survive: a
  // lone -5 gives -5, not 0. Times of 100, NaN and 250 give 250.
  double best = 0;
  bool any = false;
  auto take = [&](double t) {
    if (std::isnan(t)) return;
    best = any ? std::max(best, t) : t;
    any = true;
  };
  take(s.modified);
  for (const SettingsItem& item : s.items) take(item.modified);
  return best;
}

// A section's entry in the manifest. "file" is where this writer puts the section; the reader
// takes it apart from the rest, with that place as its default.
const JsonRecord<SectionInfo>& sectionInfoTable() {
  using R = SectionInfo;
  // The path written for "file" must agree with sectionFileName, under which packSettingsFile
  // stores the section, and with the default in parseSettingsFile.
  static const JsonRecord<R> table{
      {},
      {jf::text("id", &R::id, ""), jf::text("title", &R::title, ""), jf::integer("version", &R::version, {.def = 1}),
       jf::integer("minReader", &R::minReader, {.def = 1}),
       jf::custom<R>(
           "file", [](const Json*, const Json&, R&) {}, [](const R& info) { return Json("sections/" + info.id + ".json"); }),
       jf::integer("items", &R::items, {.def = 0}), jf::integer("bytes", &R::bytes, {.def = 0}),
       jf::number("modified", &R::modified, {.def = 0})}};
  return table;
}

// The byte count covers the attached files the items name, not the section's own JSON. A name
// without an entry in files adds nothing, and a file named by two items counts twice.
Json manifestEntry(const SettingsSection& s, const std::map<std::string, std::string>& files) {
  int64_t bytes = 0;
  for (const SettingsItem& item : s.items)
    if (!item.file.empty())
      if (auto it = files.find(item.file); it != files.end()) bytes += int64_t(it->second.size());
  SectionInfo info;
  info.id = sectionName(s.kind);
  info.title = sectionTitle(s.kind);
  info.version = s.version;
  info.minReader = s.minReader;
  // The whole file is capped far below 2 GiB, so both counts fit.
  info.items = int32_t(std::min<size_t>(s.items.size(), INT32_MAX));
  info.bytes = int32_t(std::min<int64_t>(bytes, INT32_MAX));
  info.modified = latestModified(s);
  return jsonFromRecord(sectionInfoTable(), info);
}

SectionInfo sectionInfoFromJson(const Json& e) {
  return recordFromJson(sectionInfoTable(), e);
}

// The device that wrote the file; a file without a screen kind has the one its system implies.
const JsonRecord<SettingsFileHeader>& deviceTable() {
  using R = SettingsFileHeader;
  static const JsonRecord<R> table{
      {},
      {jf::text("id", &R::deviceId, ""), jf::text("name", &R::deviceName, ""), jf::text("system", &R::system, ""),
       jf::custom<R>(
           "screen",
           [](const Json* v, const Json& device, R& r) {
             // Takes the system from the device object rather than from r, so it does not depend
             // on the order of the table's fields. A screen that is not a string is treated like a
             // missing one: system "ios" gives "mobile".
             r.screen = v && v->is_string() ? v->get<std::string>() : platformKind(jsonString(device, "system"));
           },
           [](const R& r) { return Json(r.screen); })}};
  return table;
}

// An item as a section file carries it: "deleted", "data" and "file" only where there are such.
const JsonRecord<SettingsItem>& itemTable() {
  using R = SettingsItem;
  static const JsonRecord<R> table{
      {},
      {jf::text("uid", &R::uid), jf::text("name", &R::name), jf::number("modified", &R::modified),
       jf::writtenIf(jf::flag("deleted", &R::deleted), [](const R& item) { return item.deleted; }),
       // The item's own JSON, of whatever kind, carried as it is.
       jf::writtenIf(jf::custom<R>(
                         "data",
                         [](const Json* v, const Json&, R& item) {
                           // The item gets its own copy, which outlives the parsed text. Without a
                           // value data stays null, and the condition below keeps the writer from
                           // dereferencing it.
                           if (v) item.data = std::make_shared<Json>(*v);
                         },
                         [](const R& item) { return *item.data; }),
                     [](const R& item) { return item.data != nullptr; }),
       jf::writtenIf(jf::text("file", &R::file), [](const R& item) { return !item.file.empty(); })}};
  return table;
}

// The archive's entries by name; a later entry of the same name replaces an earlier one.
std::map<std::string, std::string> archiveEntries(std::string_view bytes, std::vector<std::string>& order) {
  ZipEntries entries;
  try {
    entries = unzipSelected(bytes, {}, nullptr, kSettingsFileMaxTotal);
  } catch (const std::bad_alloc&) {
    // Running out of memory says nothing about the file, so it is passed on. This handler must
    // stand before the one for std::exception, from which bad_alloc derives.
    throw;
  } catch (const std::exception&) {
    fail(kNotZip);
  }
  std::map<std::string, std::string> table;
  for (auto& [name, data] : entries) {
    // Must come before the assignment, which creates the key. Entries a, b, a give the order a, b,
    // with the data of the second a.
    if (!table.count(name)) order.push_back(name);
    table[name] = std::move(data);
  }
  return table;
}

// Fills in the header fields or throws. minReader alone decides whether the file is too new:
// formatVersion 2 with minReader 1 is accepted, while minReader 2 is refused.
void readHeader(const Json& manifest, SettingsFile& out) {
  if (!manifest.is_object() || jsonString(manifest, "format") != kFormatName) fail(kNotSettings);
  out.formatVersion = jsonInt32Or(manifest, "formatVersion", 1);
  out.minReader = jsonInt32Or(manifest, "minReader", 1);
  // Read before the version check because the message there names it.
  out.appVersion = jsonString(manifest, "appVersion");
  if (out.minReader > 1)
    fail("This settings file was made by a newer Mirsel (" + out.appVersion + "). Update Mirsel to import it.");
  out.createdAt = jsonNumber(manifest, "createdAt", 0);
  const Json* device = jsonObject(manifest, "device");
  // An empty object stands in for a missing device, so the table's defaults still apply and the
  // screen becomes "desktop".
  readJsonRecord<SettingsFileHeader>(deviceTable(), device ? *device : Json::object(), out);
}

// The section an entry of the manifest names, or false when it cannot be read here.
bool readSection(const SectionInfo& info, const std::string& entry, const std::map<std::string, std::string>& table,
                 SettingsSection& section) {
  // Set by sectionFromName only when it succeeds; the test returns before an unset kind could be
  // used.
  SettingsSectionKind kind;
  if (!sectionFromName(info.id, kind) || info.minReader > 1) return false;
  auto it = table.find(entry);
  if (it == table.end()) return false;
  Json root;
  try {
    root = parseJson(it->second, kSettingsJsonValues);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
  // The section's own text can ask for a newer reader than its manifest entry does; without a
  // value of its own, the manifest's counts.
  if (!root.is_object() || jsonInt32Or(root, "minReader", info.minReader) > 1) return false;
  // The caller's section is first touched here, after the last refusal, so a false result leaves
  // it as it was.
  section = newSection(kind);
  section.version = jsonInt32Or(root, "version", info.version);
  section.modified = jsonNumber(root, "modified", info.modified);
  if (const Json* s = jsonGet(root, "settings"); s && s->is_object()) section.settings = *s;
  if (const Json* items = jsonArray(root, "items"); items && items->is_array())
    for (const Json& element : *items) {
      if (!element.is_object()) continue;
      SettingsItem item = itemFromJson(element);
      // Items marked deleted are dropped, so they do not reach the sections of the parsed file.
      if (!item.deleted) section.items.push_back(std::move(item));
    }
  // Any other key at the root goes into extra, which sectionToJson writes back. Keys unknown to
  // this reader thus survive reading and packing again.
  static const char* const own[] = {"section", "version", "minReader", "modified", "settings", "items"};
  for (auto kv = root.begin(); kv != root.end(); ++kv)
    if (std::find(std::begin(own), std::end(own), kv.key()) == std::end(own)) section.extra[kv.key()] = kv.value();
  return true;
}

}  // namespace

SettingsSection newSection(SettingsSectionKind kind) {
  SettingsSection s;
  s.kind = kind;
  return s;
}

// Kind 5 gives "sections/tools.json". A kind outside 0 to 7 has an empty name and gives
// "sections/.json".
std::string sectionFileName(int kind) {
  return "sections/" + sectionName(kind) + ".json";
}

std::string utcStampText(double seconds) {
  // The bound also keeps the cast to a 64-bit time_t within range; converting a double that does
  // not fit is undefined.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return {};
  // Rounds down rather than toward zero, so -0.5 becomes -1 and gives "1969-12-31T23:59:59Z", not
  // the first second of 1970.
  time_t t = time_t(std::floor(seconds));
  tm parts{};
  if (!gmtime_r(&t, &parts)) return {};
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                        parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  // "1970-01-01T00:00:00Z" has 20 characters. A year of five digits makes the text longer, and the
  // result is then empty.
  if (n != 20) return {};
  return std::string(buf, size_t(n));
}

Json itemToJson(const SettingsItem& item) {
  return jsonFromRecord(itemTable(), item);
}

SettingsItem itemFromJson(const Json& obj) {
  return recordFromJson(itemTable(), obj);
}

// The known keys are set first, and extra fills in only names not yet present, so an extra key
// cannot override them. Settings that are not an object are written as an empty one.
Json sectionToJson(const SettingsSection& section) {
  Json o = Json::object();
  o["section"] = sectionName(section.kind);
  o["version"] = section.version;
  o["minReader"] = section.minReader;
  o["modified"] = section.modified;
  o["settings"] = section.settings.is_object() ? section.settings : Json::object();
  Json items = Json::array();
  for (const SettingsItem& item : section.items) items.push_back(itemToJson(item));
  o["items"] = std::move(items);
  if (section.extra.is_object())
    for (auto kv = section.extra.begin(); kv != section.extra.end(); ++kv)
      if (!o.contains(kv.key())) o[kv.key()] = kv.value();
  return o;
}

std::string packSettingsFile(const SettingsFile& file) {
  // The type marker comes first and at level 0, as is usual for ZIP-based document formats, so
  // that the type can be recognized near the start of the file. entries and levels run in
  // parallel: each entry added needs its level added too.
  ZipEntries entries{{"mimetype", kSettingsMimeType}};
  std::vector<int> levels{0};
  Json manifest = Json::object();
  manifest["format"] = kFormatName;
  manifest["formatVersion"] = 1;
  manifest["minReader"] = 1;
  manifest["app"] = "Mirsel";
  manifest["appVersion"] = file.appVersion;
  manifest["created"] = utcStampText(file.createdAt);
  manifest["createdAt"] = file.createdAt;
  manifest["device"] = jsonFromRecord<SettingsFileHeader>(deviceTable(), file);
  Json list = Json::array();
  // Held aside because the manifest goes before the sections in the archive, yet is complete only
  // once each section has been visited.
  ZipEntries sectionEntries;
  for (const auto& [kind, section] : file.sections) {  // the map keeps kind order
    SettingsSection s = section;
    // The map's key decides the kind, so the entry name, the JSON and the manifest agree even if
    // the section held another one.
    s.kind = kind;
    sectionEntries.emplace_back(sectionFileName(kind), jsonPrettyText(sectionToJson(s)));
    list.push_back(manifestEntry(s, file.files));
  }
  manifest["sections"] = std::move(list);
  entries.emplace_back(kManifestName, jsonPrettyText(manifest));
  levels.push_back(6);
  for (auto& e : sectionEntries) {
    entries.push_back(std::move(e));
    levels.push_back(6);
  }
  for (const auto& [name, bytes] : file.files) {  // the map sorts names by their bytes
    entries.emplace_back(name, bytes);
    levels.push_back(fileLevel(name));
  }
  return writeZip(entries, 6, levels, nullptr, kArchiveComment);
}

// Throws SettingsFileError for a bad archive, marker or manifest. The steps depend on each other:
// the header is checked before any section is read, so a file that is too new is refused as a
// whole.
SettingsFile parseSettingsFile(std::string_view bytes) {
  SettingsFile out;
  std::vector<std::string> order;
  std::map<std::string, std::string> table = archiveEntries(bytes, order);
  auto mime = table.find("mimetype");
  // White space around the type is allowed, so a marker ending in a newline still passes.
  std::string_view mimeText = mime == table.end() ? std::string_view() : trimSpace(mime->second);
  if (mimeText != kSettingsMimeType || !table.count(kManifestName)) fail(kNotSettings);
  Json manifest;
  try {
    manifest = parseJson(table[kManifestName], kSettingsJsonValues);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    fail(kBadManifest);
  }
  readHeader(manifest, out);
  if (const Json* sections = jsonArray(manifest, "sections"); sections && sections->is_array())
    for (const Json& element : *sections) {
      SectionInfo info = sectionInfoFromJson(element);
      // Recorded before the section is read, so sectionList also has the skipped ones; skipped
      // repeats those alone.
      out.sectionList.push_back(info);
      std::string entry = jsonString(element, "file", "sections/" + info.id + ".json");
      SettingsSection section;
      if (!readSection(info, entry, table, section)) {
        out.skipped.push_back(info);
        continue;
      }
      SettingsSectionKind kind = section.kind;
      // When the manifest lists the same kind twice, the later readable section replaces the
      // earlier one.
      out.sections[kind] = std::move(section);
    }
  // Comes after the sections because it moves data out of table, and a manifest entry may name any
  // archive entry as its file. Entries outside "files/" are not carried over.
  for (const std::string& name : order)
    if (name.rfind("files/", 0) == 0) out.files[name] = std::move(table[name]);
  return out;
}

SettingsFile readSettingsFile(const std::string& path) {
  std::string bytes;
  try {
    bytes = readFileBytes(path);
  } catch (const std::system_error& e) {
    // Turns the system's error into the type the parser throws, with only the last part of the
    // path in the message.
    fail("Could not read " + lastPathPart(path) + ": " + e.code().message());
  }
  return parseSettingsFile(bytes);
}

std::string osName() {
  return "linux";
}

std::string platformKind(std::string_view system) {
  // An empty or unknown system counts as a desktop.
  return system == "ios" || system == "android" ? "mobile" : "desktop";
}

std::string systemLabel(std::string_view system) {
  if (system == "ios") return "iPhone or iPad";
  if (system == "macos") return "Mac";
  if (system == "linux") return "Linux";
  if (system == "android") return "Android";
  if (system == "windows") return "Windows";
  if (system.empty()) return "another system";
  // A system without a label here is shown under the name the file gives.
  return std::string(system);
}

// Returns the path with forward slashes, or an empty text when it is absolute, contains a colon or
// has an empty, "." or ".." part. So "a\b.png" gives "a/b.png", while "../x" and "C:\x" give
// nothing.
std::string safeRelativePath(std::string_view path) {
  std::string out(path);
  // Must come before the checks, which know only the forward slash; otherwise "..\x" would pass as
  // a single part.
  std::replace(out.begin(), out.end(), '\\', '/');
  if (out.empty() || out.front() == '/' || out.find(':') != std::string::npos) return {};
  for (std::string_view part : splitText(out, '/'))
    if (part.empty() || part == "." || part == "..") return {};
  return out;
}

}  // namespace mirsel
