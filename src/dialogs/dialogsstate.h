// What the program's modal dialogs keep in the AppContext for the life of the process: the file
// chooser's folder, listing and field, and the window objects of the message and confirm boxes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "state/settingsseams.h"

namespace mirsel {

struct AppContext;
struct DialogState;
struct ToolDbState;  // the Tool Database window's (dialogs/tooldb.h)
struct JobSetupState;     // dialogs/jobsetup.h
struct ClosePromptsState;  // dialogs/closeprompts.h
struct MaterialDbState;  // the Material Database window's (dialogs/materialdb.h)
struct GcodePreviewState;  // dialogs/gcodepreview.h
struct PreferencesState;   // dialogs/preferences.h

struct ChooserEntry {
  std::string name;
  bool isDir = false;
};

struct FileChooserState {
  std::shared_ptr<DialogState> dialog;
  FilePurpose purpose = FilePurpose::openProject;
  std::string folder;
  std::string folderText;  // the Folder field while the user types in it
  std::string name;        // the File field
  std::vector<std::string> filters;
  std::string titleOverride;
  int32_t selected = -1;
  std::vector<ChooserEntry> entries;
  std::string listedFolder;  // empty forces a new listing
  // The footer's question while a Save would replace an existing file: the path it would replace.
  std::string replacing;
};

struct DialogsState {
  FileChooserState chooser;
  std::shared_ptr<DialogState> messageWindow, confirmWindow;
  std::shared_ptr<ToolDbState> toolDb;
  std::shared_ptr<JobSetupState> jobSetup;
  std::shared_ptr<ClosePromptsState> closePrompts;
  std::shared_ptr<MaterialDbState> materialDb;
  std::shared_ptr<GcodePreviewState> gcodePreview;
  std::shared_ptr<PreferencesState> preferences;
  std::shared_ptr<DialogState> about;
};

// The context's record, made on first use.
DialogsState& dialogsOf(AppContext& app);

}  // namespace mirsel
