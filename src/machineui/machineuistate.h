// What the machine screens keep in the application between frames (not saved): the windows that
// the Machine menu and the Connection section open, with the working copies they edit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/profiles.h"
#include "machineui/machinescan.h"
#include "state/appcontext.h"
#include "ui/dialogs.h"
#include "ui/logview.h"

namespace mirsel {

struct DialogState;
struct GamepadControl;
struct MachineViewCache;

// Where a section of the Machine panel stood when last drawn: its height (below zero before the
// first drawing), its header's rect with the header's y counted from the section's top, and the
// rows it laid out (rows are numbered in drawing order, and those after it keep their numbers).
struct MachineSectionPlace {
  double height = -1;
  Rect header;
  bool hasHeader = false;
  int32_t rows = 0;
};

struct MachineUiState {
  // Machine Setup: its window, the profile chosen in its list, the copy being edited and that
  // copy's jog steps as typed, and whether it shows the list of machines.
  AppDialogState machineSetup;
  int32_t setupSelection = 0;
  MachineProfile setupWorking;
  std::string setupJogStepsText;
  bool setupShowsList = true;
  std::shared_ptr<DialogState> setupWindow;
  // The network scan: the page it serves and the copy of the discovery's status the page draws.
  ScanPurpose scanPurpose = ScanPurpose::none;
  DiscoveryStatus scanStatus;
  // Controller Settings: its window and the filter typed over the settings.
  AppDialogState controllerSettings;
  std::string settingsFilter;
  std::shared_ptr<DialogState> controllerSettingsWindow;
  // The Console panel: the command line being typed, the lines sent (oldest first) and the entry
  // Up and Down have reached (the number of entries when not stepping), and the height the rows
  // under the log took last frame.
  std::string mdiText;
  std::vector<std::string> mdiHistory;
  int32_t mdiHistoryCursor = 0;
  double consoleBelowHeight = 0;
  // The console's log view, and how many clearings of the console it has gone back to the newest
  // line for.
  LogViewStatePtr consoleView = newLogViewState();
  int32_t consoleClearsSeen = 0;
  // The gamepad: this frame's state, its stick jog, Learn and calibration, and its Setup window.
  std::shared_ptr<GamepadControl> gamepad;
  // The Machine view's batches with the keys they were built for, and the tool's spin.
  std::shared_ptr<MachineViewCache> viewCache;
  // The Machine panel's sections in their order, for keeping the place of those out of view.
  std::array<MachineSectionPlace, 7> panelSections{};
};

MachineUiState& machineUiOf(AppContext& app);

// The Machine menu's "Machine Setup..." and the Connection section's "Setup...": opens Machine
// Setup on a copy of the selected machine.
void openMachineSetup(AppContext& app);
// The Machine menu's "Controller Settings ($$)...": opens the settings window afresh, without the
// edits left from before, and asks a connected controller for its settings again.
void openControllerSettings(AppContext& app);

}  // namespace mirsel
