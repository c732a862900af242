/*
 * Keeps one process-wide table of replaceable functions, built from the defaults on the first call
 * of settingsSeams(). Callers and installers share it by reference, so a function assigned to a
 * field is used from the next call through it.
 */
#include "state/settingsseams.h"

#include <filesystem>

#include "base/machineid.h"
#include "state/appcontext.h"
#include "state/settings.h"

namespace mirsel {

namespace {

// configDir() is asked at every call, not when the defaults are installed.
std::string configSubfolder(const char* name) {
  return (std::filesystem::path(configDir()) / name).string();
}


SettingsSeams defaultSeams() {
  SettingsSeams s;
  s.postsDir = [](const AppContext&) { return configSubfolder("posts"); };
  s.loadPosts = [](AppContext&) {};
  s.postNames = [](const AppContext&) { return std::vector<std::string>(); };
  s.clipartFolder = [](const AppContext&) { return configSubfolder("clipart"); };
  s.rescanClipartLibrary = [](AppContext&) {};
  s.machineIdentity = [] { return machineIdentity(); };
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

// Assigns into the existing object, so references handed out earlier stay valid.
void resetSettingsSeams() {
  settingsSeams() = defaultSeams();
}

}  // namespace mirsel
