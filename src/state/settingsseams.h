// What the settings export and import ask of parts of the program that sit above this module or
// are not in this build yet: the post-processor list, the clipart library, the computer's identity
// and the file chooser. Each is a replaceable function with the behaviour the program has without
// that part; the part that owns the operation installs its own at start-up, and tests install
// theirs. The comment on each says who replaces it.
#pragma once
#include <functional>
#include <string>
#include <memory>
#include <vector>

namespace mirsel {

struct AppContext;
struct ToolData;

// What the file chooser is open for. The numbers are part of the interface: the handler of a chosen
// file is picked by them. Numbers not listed are not used.
enum class FilePurpose : uint8_t {
  openProject = 0,
  saveProjectAs = 1,
  import_ = 2,
  exportVectors = 3,
  import3DModel = 4,
  saveToolpaths = 5,
  saveImage = 7,
  exportComponent = 8,
  addToClipart = 9,
  openGcode = 10,
  saveSheetsPdf = 11,
  chooseLogo = 12,
  exportControllerSettings = 13,
  importControllerSettings = 14,
  saveJobAtPoint = 15,
  loadSavedJob = 16,
  insertImage = 17,
  saveManualPdf = 18,
  exportPost = 19,
  importPost = 20,
  exportToolDatabase = 21,
  importTools = 22,
  exportClipPack = 25,
  saveCrashReport = 30,
  exportSettings = 31,  // the settings dialog hands the chosen path to exportSettingsTo
  importSettings = 32,  // ... and to chooseImportFile
  saveQuotePdf = 33,
  saveInvoicePdf = 34,
};

struct SettingsSeams {
  // The user's post-processor folder: "posts" in the configuration folder. (Project commands.)
  std::function<std::string(const AppContext&)> postsDir;
  // Reloads the post-processor list (built-in posts, then the user's files). Default: nothing.
  // (Project commands.)
  std::function<void(AppContext&)> loadPosts;
  // The names of the post-processor list, in list order, so that an import can select the post the
  // preference "lastPost" names. Default: none. (Post processors.)
  std::function<std::vector<std::string>(const AppContext&)> postNames;
  // The user's clipart folder: "clipart" in the configuration folder. (Clipart library.)
  std::function<std::string(const AppContext&)> clipartFolder;
  // Rescans the clipart library and returns when the scan has finished. Default: nothing.
  // (Clipart library.)
  std::function<void(AppContext&)> rescanClipartLibrary;
  // A text that names this computer and stays the same for it. Default: machineIdentity
  // (base/machineid.h). (Tests.)
  std::function<std::string()> machineIdentity;
  // Opens the file chooser: purpose, filters, suggested name (may be empty), title. Default:
  // nothing, as no chooser is built in yet. (Dialogs.)
  std::function<void(AppContext&, FilePurpose, const std::vector<std::string>&, const std::string&,
                     const std::string&)>
      chooseFile;
  // Forgets the remembered state of every operation form, so that each starts from "lastForms"
  // again. Default: nothing. (Toolpath forms.)
  std::function<void(AppContext&)> clearFormStates;
  // Clamps the tool database window's selected row into 0 .. count - 1 (0 for an empty library).
  // Default: nothing. (Tool database window.)
  std::function<void(AppContext&, int32_t count)> clampToolDbSelection;
  // Opens the Form Tool Designer on a tool of the library. Default: nothing. (Side panels.)
  std::function<void(AppContext&, const std::shared_ptr<ToolData>&)> openFormToolDesigner;
  // Wall-clock seconds since the Unix epoch; the export's time, the save stamps, and in local time
  // the backup names and the suggested export name. Default: wallClockSeconds. (Tests.)
  std::function<double()> now;
};

// The seams in force; each starts with its default.
SettingsSeams& settingsSeams();
// Puts every seam back to its default.
void resetSettingsSeams();

}  // namespace mirsel
