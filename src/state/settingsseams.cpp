#include "state/settingsseams.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "base/fileio.h"
#include "base/text.h"
#include "state/appcontext.h"
#include "state/settings.h"

namespace mirsel {

namespace {

std::string configSubfolder(const char* name) {
  return (std::filesystem::path(configDir()) / name).string();
}

// The trimmed content of a small system file; empty when it cannot be read.
std::string trimmedFile(const char* path) {
  try {
    return std::string(trimSpace(readFileBytes(path)));
  } catch (const std::exception&) {
    return {};
  }
}

SettingsSeams defaultSeams() {
  SettingsSeams s;
  s.postsDir = [](const AppContext&) { return configSubfolder("posts"); };
  s.loadPosts = [](AppContext&) {};
  s.postNames = [](const AppContext&) { return std::vector<std::string>(); };
  s.clipartFolder = [](const AppContext&) { return configSubfolder("clipart"); };
  s.rescanClipartLibrary = [](AppContext&) {};
  s.machineIdentity = defaultMachineIdentity;
  s.chooseFile = [](AppContext&, FilePurpose, const std::vector<std::string>&, const std::string&,
                    const std::string&) {};
  s.clearFormStates = [](AppContext&) {};
  s.clampToolDbSelection = [](AppContext&, int32_t) {};
  s.openFormToolDesigner = [](AppContext&, const std::shared_ptr<ToolData>&) {};
  s.now = [] { return wallClockSeconds(); };
  return s;
}

}  // namespace

SettingsSeams& settingsSeams() {
  static SettingsSeams seams = defaultSeams();
  return seams;
}

void resetSettingsSeams() {
  settingsSeams() = defaultSeams();
}

std::string defaultMachineIdentity() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::string id = trimmedFile(path);
    if (id.size() > 7) return id;
  }
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
  std::string user;
  if (const char* name = getenv("USER"); name && *name) {
    user = name;
  } else if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name) {
    user = pw->pw_name;
  }
  return std::string("host:") + host + "|user:" + user;
}

}  // namespace mirsel
