// Reads the bytes as a settings file, then applies what was read to a configuration in a scratch
// folder in one of the two modes, as an import does: the reader may only refuse with its message,
// and the import may only write below the scratch folder. The same bytes also serve as the JSON of
// every section of a well-formed archive, which the archive's checksums would otherwise keep
// mutations from reaching.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "codecs/zip.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/settings.h"
#include "state/settingsformat.h"
#include "state/settingsseams.h"
#include "state/settingstransfer.h"

namespace {

std::string scratch;
mirsel::AppContext* loaded = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch = (std::filesystem::temp_directory_path() / ("fuzz-settings-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(scratch);
  setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
  setenv("HOSTNAME", "fuzz", 1);
  mirsel::settingsSeams().now = [] { return 1741183380.0; };
  mirsel::settingsSeams().machineIdentity = [] { return std::string("fuzz-machine"); };
  loaded = new mirsel::AppContext();
  mirsel::loadSettings(*loaded);
  mirsel::loadTools(*loaded);
  mirsel::loadMaterials(*loaded);
  return 0;
}

namespace {

// An archive whose every section file holds the given text.
std::string archiveAround(std::string_view sectionText) {
  std::string manifest = R"({"format":"mirsel-settings","device":{"system":"linux"},"sections":[)";
  mirsel::ZipEntries entries{{"mimetype", mirsel::kSettingsMimeType}, {"manifest.json", ""}};
  for (int k = 0; k < 8; ++k) {
    std::string id = mirsel::sectionName(k);
    manifest += std::string(k ? "," : "") + R"({"id":")" + id + "\"}";
    entries.emplace_back("sections/" + id + ".json", std::string(sectionText));
  }
  entries[1].second = manifest + "]}";
  entries.emplace_back("files/sheets/logo.png", "logo");
  entries.emplace_back("files/clipart/a.svg", "<svg/>");
  return mirsel::writeZip(entries, 0, {}, nullptr, "");
}

void importInto(std::string_view bytes, uint8_t mask, bool replace) {
  mirsel::SettingsFile file;
  try {
    file = mirsel::parseSettingsFile(bytes);
  } catch (const mirsel::SettingsFileError&) {
    return;  // refused with a message for the user
  }
  mirsel::AppContext app = *loaded;
  mirsel::applyImport(app, file, mask, replace);
  // Start each input from the same folder: the libraries as loaded, no posts or clipart.
  std::error_code ec;
  for (const char* sub : {"mirsel/posts", "mirsel/clipart"})
    std::filesystem::remove_all(std::filesystem::path(scratch) / sub, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the mode and the sections; the rest is the file.
  const uint8_t mask = data[0] | 1;
  const bool replace = data[0] & 0x80;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  importInto(bytes, mask, replace);
  importInto(archiveAround(bytes), mask, replace);
  return 0;
}
