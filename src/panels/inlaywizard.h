// The Inlay Wizard: two copies of a design, the female (the pocket) and the male (the plug cut
// mirrored, turned over and glued in), checked for fit on the inlay worker while the user edits the
// settings of the operation form, an automatic search for settings that fit, the female and male
// toolpaths made as one calculation batch, and the window that shows it all. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"
#include "operations/inlayparts.h"
#include "panels/inlayworker.h"
#include "toolpaths/opparams.h"

namespace mirsel {

struct AppContext;
struct DialogState;
struct Operation;

// How the wizard reaches the worker; tests put a fake in.
struct InlayWorkerLink {
  std::function<void(InlayFitRequest&)> post;
  std::function<bool(InlayFitResult&, std::string&)> takeFit;
  std::function<bool(InlaySearchResult&)> takeSearch;
  std::function<bool()> busy;
};
InlayWorkerLink realInlayWorkerLink();

struct InlayWizardState {
  std::shared_ptr<DialogState> dialog;
  std::vector<int32_t> femaleIds;  // in selection order
  std::vector<int32_t> maleIds;
  std::string copiesMessage;  // why the selection cannot serve; empty when it can
  ShapeMatch copiesCheck;
  InlayFitResult fitResult;  // the fit check shown
  std::string shownKey;      // its key; "requested:" + key while one is on the worker
  std::string wantedKey;     // the key of the settings in the form
  double changedAt = 0;      // UI seconds when wantedKey last changed
  double cutFraction = 0.5;  // the cross-section line within the pocket's box
  bool playing = false;
  bool trueScale = false;
  std::string inlayName;
  double sectionHeight = 0;  // pixels; 0 until measured
  bool openRequested = false;
  bool searchRequested = false;
  bool searching = false;
  std::vector<int32_t> candidateTools;  // library indices of the running search
  std::string autoMessage;
  InlayWorkerLink worker = realInlayWorkerLink();
};

// The context's record, made on first use.
InlayWizardState& inlayWizardOf(AppContext& app);
std::shared_ptr<DialogState> inlayWizardDialog(AppContext& app);

// ---- copies and defaults ----
void openInlayWizard(AppContext& app);
// Objects whose boxes overlap or touch, joined; groups in the order of their first member.
std::vector<std::vector<DocObject>> groupByOverlap(const std::vector<DocObject>& objects);
std::vector<Path> pathsOfObjects(const AppContext& app, const std::vector<int32_t>& ids);
Polygons regionOfObjects(const AppContext& app, const std::vector<int32_t>& ids);
// The inlay tool to start with: the form's when V-bit-like, else a 60 or 90 degree V-bit, else any
// V-bit-like tool, else the form's index (0 when below 0).
int32_t defaultInlayTool(const AppContext& app);
void checkInlayCopies(AppContext& app);
// The clearance end mill for the settings, as library index + 1; 0 for none.
int32_t pickClearanceTool(const AppContext& app, const InlayParams& params);
void autoInlaySettings(AppContext& app);
void swapInlayCopies(AppContext& app);
// The texts of the copies: the instruction after a selection that cannot serve.
std::string copiesMessageText(size_t groups);

// ---- fit checks and the settings search ----
std::string inlaySettingsKey(AppContext& app);
void inlayFitStep(AppContext& app);
void startInlaySearch(AppContext& app);
void applyInlaySearchResult(AppContext& app);
// The library indices a search on the form's tool tries, the form's own first.
std::vector<int32_t> inlaySearchCandidates(const AppContext& app, const Tool& tool, int32_t toolIndex);

// ---- the toolpaths ----
bool createInlayToolpaths(AppContext& app);
bool calculateInlay(AppContext& app, const Operation& female, const Operation& male,
                    const std::vector<int32_t>& femaleIds, const std::vector<int32_t>& maleIds);

// ---- the window ----
// What the window says about the copies and about a shown fit check, in order.
enum InlayNoteTone : uint8_t { inInfo = 0, inWarning = 1, inMuted = 2 };
struct InlayNote {
  std::string text;
  InlayNoteTone tone = inInfo;
};
InlayNote inlayCopiesNote(const InlayWizardState& w);
std::vector<InlayNote> inlayVerdictNotes(AppContext& app, const InlayWizardState& w, const InlayFitResult& fit);
void inlayWizard(AppContext& app);
// The shell's per-frame duty: the Inlay form's request opens the wizard.
void inlayWizardFrame(AppContext& app);

}  // namespace mirsel
