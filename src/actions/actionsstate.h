// The actions' own part of the application context: what the project commands keep between
// frames: the busy flags of the work they hand to other threads, the 3D model of each job side,
// the change marks the views read, the open operation form and what it remembers, and the bits of
// an open or a recovery in progress.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actions/modelimport.h"
#include "actions/operation.h"
#include "actions/undotypes.h"
#include "relief/relief.h"
#include "toolpaths/pathopt.h"
#include "state/appcontext.h"

namespace mirsel {

struct NestState;
struct CalcBatchState;
struct SimStartState;
struct ModelImportState;
struct ReachJob;
struct TraceState;
struct TiltFadeState;
struct ModelFormsState;
struct VectorToolState;

// What an operation form of one kind was left with, while the program runs.
struct LastForm {
  bool set = false;
  int32_t toolIdx = 0;
  int32_t clearanceToolIdx = 0;
  ToolRates rates;
  bool ratesCustom = false, project = false, rest = true, keepTabs = true;
};

// Where a selected component stood when a drag or a nudge of the selection began.
struct DragCell {
  int32_t id = 0;
  int32_t cellX = 0, cellY = 0;
};

struct ActionsState {
  bool calculating = false;    // a toolpath calculation is on its worker
  bool projectLoading = false;  // a project is being read
  bool modelImporting = false;  // a 3D model is being read for import
  bool tracePending = false;   // an image trace waits for its result
  // The model of the side being edited, and one slot per side (0 top, 1 bottom); the document's
  // active side says which slot the active model belongs to.
  ReliefPtr activeRelief;
  std::array<ReliefPtr, 2> sideReliefs;
  // Kept between the top of the 3D model and the material top, millimetres.
  double reliefTopGap = 0;
  // Change marks: the views rebuild what they draw from the vectors (one mark each for the 2D and
  // the 3D view) or from the model, and clear the mark.
  bool vectorsChanged2D = false, vectorsChanged3D = false;
  bool modelChanged = false;
  // The stock simulation still shows the current toolpaths.
  bool simCurrent = false;
  int32_t currentToolpathId = 0;
  int32_t activeComponentId = 0;
  std::vector<int32_t> selectedComponentIds;
  // An open in progress: a recovery and the project the autosave was made of, the file name
  // being opened, and "load" while an opened project's toolpaths are calculated.
  bool recovering = false;
  std::string recoverySource;
  std::string projectLoadName;
  std::string calcPurpose;
  // Another frame is wanted at once; the main loop clears it.
  bool workPending = false;
  // The open operation form and what each form kind was left with (never saved).
  Operation operation = initOperation();
  std::array<LastForm, kFormKindCount> lastFormByKind{};
  int32_t formToolpathId = 0;  // the toolpath the open form was loaded from; 0 none
  bool tabPicked = false, rangePicked = false;
  int32_t tabPick = -1, rangePick = -1;
  // Toolpaths of finished calculations that cut into the spoilboard, to ask about once.
  std::vector<int32_t> spoilboardAskIds;
  // Toolpaths that left the document while the current batch's results were stored.
  std::vector<int32_t> removedToolpathIds;
  // The Save Toolpaths form's choice: 0 the visible toolpaths, 1 the current one, 2 all.
  int32_t saveChoice = 0;
  // A nesting run, and the calculation batch being prepared or running; made on first use.
  std::shared_ptr<NestState> nest;
  std::shared_ptr<CalcBatchState> batch;
  // The running batch's label, and why its results were dropped ("cancelled" or "changed while
  // calculating"; empty at the start).
  std::string calcLabel;
  std::string calcStopReason;
  // The 3D models' undo history (oldest first, at most 12) and what was undone of it (newest last),
  // and the wall-clock seconds of the last model step; a burst of like edits joins that step.
  std::vector<ModelStep> modelUndo;
  std::vector<ModelStep> modelRedo;
  double lastUndoTime = 0;
  // Where undo steps moved the start of a closed vector, replayed by Undo and Redo.
  std::vector<PathShift> pathShifts;
  // The wall clock in seconds since the epoch; the real one when null. Tests set their own.
  double (*wallClock)() = nullptr;
  // The selected model tab; -1 none.
  int32_t selectedTabIndex = -1;
  // The stock simulation of the Preview, made on first use.
  std::shared_ptr<SimStartState> simStart;

  // The lost-graphics sentence shown under the Preview form's resolution choice; empty when none.
  std::string graphicsNote;
  // A picture import on the worker: the file's name and where the picture goes (at the point, or
  // in the middle of the job).
  bool imagePending = false;
  std::string imageName;
  double imageX = 0, imageY = 0;
  bool imageAtPoint = false;
  // A model import on the worker (`modelImporting` says one is pending): the model's name, and what
  // the last preview found out about it.
  std::string modelName;
  ModelImportInfo importInfo;
  // A form's Calculate: the form kind and edit group it had, so that the form closes only when the
  // user is still on it when the results come.
  bool formCalcPending = false;
  FormKind formKindAtCalc = FormKind::none;
  int32_t editGroupAtCalc = 0;
  // UI seconds of the last look at the running operations' inputs.
  double lastInputCheck = 0;
  // The system clipboard holds something Paste could take; Copy clears it.
  bool systemClipboardPasteable = false;
  // A drag or nudge of the selection: deep copies of the selected top-level objects as they were
  // when it began (every frame starts again from them), and the selected components' start cells.
  std::vector<DocObject> dragSnapshot;
  std::vector<DragCell> dragStartCells;
  // The 3D model import's settings and live preview, made on first use.
  std::shared_ptr<ModelImportState> modelImport;
  // The toolpath move preferences as last acted upon, once taken at the first frame.
  PathOpt lastMoveOptions;
  bool moveOptionsTaken = false;
  // The reach check waiting for its stock or its answer; none when none waits.
  std::shared_ptr<ReachJob> pendingReach;
  // The Trace Image form's settings, preview and the trace on its worker, made on first use.
  std::shared_ptr<TraceState> trace;
  // The Tilt/Fade preview, the model forms' first-use values with the Fit Model preview, and the
  // vector tools' first-use values; each made on first use.
  std::shared_ptr<TiltFadeState> tiltFade;
  std::shared_ptr<ModelFormsState> modelForms;
  std::shared_ptr<VectorToolState> vectorTools;
};

// The actions' record of the context, made on first use.
ActionsState& actionsOf(AppContext& app);
// The model of the current side; null when there is none.
Relief* currentRelief(AppContext& app);

}  // namespace mirsel
