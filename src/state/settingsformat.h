// The settings file (".mirselsettings"): a zip archive with a fixed "mimetype" entry, a JSON
// manifest, one JSON file per section and the attached files; written and read in memory. The same
// format carries the backups an import writes before it changes anything.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/jsontree.h"
#include "state/settingsfile.h"

namespace mirsel {

inline constexpr const char* kSettingsMimeType = "application/vnd.brenhold.settings";
inline constexpr const char* kSettingsExtension = ".mirselsettings";
// All entries of one settings file together, checked before anything is inflated.
inline constexpr int64_t kSettingsFileMaxTotal = int64_t{256} << 20;

// A settings file that cannot be read; the message is written for the user.
class SettingsFileError : public ValueError {
 public:
  using ValueError::ValueError;
};

// One entry of the manifest's section list as read back.
struct SectionInfo {
  std::string id;
  std::string title;
  int32_t version = 1;
  int32_t minReader = 1;
  int32_t items = 0;
  int32_t bytes = 0;
  double modified = 0;
};

struct SettingsSection {
  SettingsSectionKind kind = ssPreferences;
  int32_t version = 1;
  int32_t minReader = 1;
  double modified = 0;
  Json settings = Json::object();
  std::vector<SettingsItem> items;
  Json extra = Json::object();  // further top-level keys of the section's file, written back as read
};

// What the settings dialog keeps to describe a chosen file.
struct SettingsFileHeader {
  int32_t formatVersion = 0;
  int32_t minReader = 0;
  std::string appVersion;
  double createdAt = 0;
  std::string deviceId;
  std::string deviceName;
  std::string system;
  std::string screen;
  std::vector<SectionInfo> sectionList;  // filled by the reader only
};

struct SettingsFile : SettingsFileHeader {
  std::map<SettingsSectionKind, SettingsSection> sections;
  std::vector<SectionInfo> skipped;           // filled by the reader only
  std::map<std::string, std::string> files;   // attached files; every name begins with "files/"
};

SettingsSection newSection(SettingsSectionKind kind);
std::string sectionFileName(int kind);
// "yyyy-MM-ddTHH:mm:ssZ" of the UTC time; empty when it cannot be formatted.
std::string utcStampText(double seconds);

Json itemToJson(const SettingsItem& item);
SettingsItem itemFromJson(const Json& obj);
Json sectionToJson(const SettingsSection& section);

// The archive's bytes; raises what the zip writer raises.
std::string packSettingsFile(const SettingsFile& file);
// Raises SettingsFileError with a message for the user.
SettingsFile parseSettingsFile(std::string_view bytes);
SettingsFile readSettingsFile(const std::string& path);


// "linux": the system this program writes.
std::string osName();
// "mobile" for "ios" and "android", else "desktop".
std::string platformKind(std::string_view system);
std::string systemLabel(std::string_view system);
// The path with "\" turned into "/", or empty text when it is not a safe relative path: empty,
// absolute, holding ":", or with a part that is empty, "." or "..".
std::string safeRelativePath(std::string_view path);

}  // namespace mirsel
