/*
 * Opens, remembers, restores and closes the side panel's forms, all of them working on the one
 * operation record in ActionsState. Opening stores what the previous operation form held, puts
 * back the new kind's last choices or falls back to a default tool, and derives the rates once the
 * tool is settled. Remembered choices live in a per-kind slot for this run and in a JSON entry in
 * the preferences, which is read while the slot is not set. Closing winds down traces, previews
 * and text editing, and remembers the form before the shared state is cleared.
 */
#include "actions/opforms.h"

#include "base/jsontree.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <initializer_list>

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/failures.h"
#include "actions/imagetrace.h"
#include "actions/operation.h"
#include "actions/texttoolkeys.h"
#include "base/errors.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "ui/context.h"

namespace mirsel {

namespace {

// The tool kinds an operation accepts, in tool-kind order; empty for a kind that takes any tool.
std::vector<ToolKind> acceptedToolKinds(FormKind kind) {
  // The order matters to applyDefaultTool, which tries the kinds from left to right. A form kind
  // that reaches the default keeps whatever tool is already chosen.
  switch (kind) {
    case FormKind::profile: case FormKind::pocket: case FormKind::engrave: case FormKind::rough3D: case FormKind::texture:
      return {ToolKind::endMill, ToolKind::ballNose, ToolKind::radiusedEndMill};
    case FormKind::drill:
      return {ToolKind::endMill, ToolKind::drill};
    case FormKind::vCarve: case FormKind::prism: case FormKind::inlay: case FormKind::chamfer: case FormKind::photoVCarve:
      return {ToolKind::vBit};
    case FormKind::finish3D: case FormKind::fluting:
      return {ToolKind::endMill, ToolKind::ballNose, ToolKind::taperedBallNose};
    case FormKind::laserCut: case FormKind::laserFill: case FormKind::laserPicture:
      return {ToolKind::laser};
    case FormKind::threadMill:
      return {ToolKind::threadMill};
    default:
      return {};
  }
}

// The preferences' "lastForms" object, made an object when it is missing or of another kind.
Json& lastFormsObject(AppContext& app) {
  JsonPtr& forms = app.settings.lastForms;
  // Copies of the settings share the tree; this one gets its own before it changes.
  if (!forms || !forms->is_object()) forms = std::make_shared<Json>(Json::object());
  else forms = std::make_shared<Json>(*forms);
  return *forms;
}

const Json* storedLastForm(const AppContext& app, FormKind kind) {
  const JsonPtr& forms = app.settings.lastForms;
  return forms ? jsonObject(*forms, lastFormKey(kind)) : nullptr;
}

// Turns a preferences entry into this run's slot and, as a side effect, writes the entry's
// parameters straight into op, because LastForm has no room for them.
LastForm lastFormFromPreferences(AppContext& app, const Json& entry, Operation& op, FormKind kind) {
  LastForm last;
  last.set = true;
  // The stored index alone is not enough, as the library may have changed since; the id and the
  // name go along to find the tool again.
  last.toolIdx =
      resolveToolIndex(app, jsonInt(entry, "toolIdx", 0), jsonInt(entry, "toolId", 0), jsonString(entry, "toolName"), nullptr);
  const int32_t c = jsonInt(entry, "clearanceToolIdx", 0);
  // The stored value is index + 1 with 0 for none, so it is lowered for the look-up and raised
  // again after: a stored 3 looks up index 2, and a tool found at index 5 is kept as 6.
  last.clearanceToolIdx = c > 0 ? resolveToolIndex(app, c - 1, jsonInt(entry, "clearanceToolId", 0),
                                                   jsonString(entry, "clearanceToolName"), nullptr) + 1
                                : 0;
  last.project = jsonBool(entry, "project", false);
  last.rest = jsonBool(entry, "rest", true);
  last.keepTabs = jsonBool(entry, "keepTabs", true);
  last.ratesCustom = jsonBool(entry, "ratesCustom", false);
  // Rates are read back just for a custom set; otherwise openOperationForm works them out from the
  // tool and the job's material.
  if (last.ratesCustom) {
    const Json* rates = jsonGet(entry, "rates");
    last.rates = toolRatesFromJson(rates ? *rates : Json::object());
  }
  // The tool and the switches above are already in last, so they survive even when the parameters
  // cannot be read.
  if (const Json* p = jsonObject(entry, "p")) {
    try {
      paramsFromJson(op, formKindIndex(kind), *p, jsonNumber(*p, "depth", 0.5));
    } catch (...) {
      // A stored form this version cannot read leaves the form's values as they were.
      if (!isOrdinaryFailure(std::current_exception())) throw;
    }
  }
  return last;
}

// The Thread Mill form takes the first Thread Mill of the library when its tool is not one, and
// that tool's pitch.
void useThreadMillTool(AppContext& app, Operation& op) {
  // Searches in library order and keeps the current tool when the library has no Thread Mill; the
  // check further down then leaves the pitch alone.
  if (toolAt(app, op.toolIdx)->kind != ToolKind::threadMill) {
    auto it = std::find_if(app.tools.begin(), app.tools.end(),
                           [](const Tool& t) { return t && t->kind == ToolKind::threadMill; });
    if (it != app.tools.end()) op.toolIdx = int32_t(it - app.tools.begin());
  }
  const Tool tool = toolAt(app, op.toolIdx);
  const double p = tool->threadPitch;
  if (tool->kind != ToolKind::threadMill || !(p > 0)) return;
  auto nearWhole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
  op.threadMill.pitch = p;
  // Threads per inch is chosen when the pitch divides an inch evenly and is no multiple of 0.05
  // mm. A pitch of 1.27 gives 25.4 / 1.27 = 20 and 1.27 / 0.05 = 25.4, so tpi is true; 0.2 gives
  // 127 but also 4, so it stays metric.
  op.threadMill.tpi = nearWhole(25.4 / p) && !nearWhole(p / 0.05);
}

// The forms whose preview closeForm has to end through the hook.
bool isPreviewForm(FormKind kind) {
  return kind == FormKind::smoothComponents || kind == FormKind::reduceHeight || kind == FormKind::tiltFade;
}

}  // namespace

// Drops the first two characters of the kind's name and lowers the rest. Stored preferences are
// found by this key, so renaming a kind orphans its remembered entry. A name shorter than two
// characters gives an empty key.
std::string lastFormKey(FormKind kind) {
  std::string name = formKindName(kind);
  if (name.size() < 2) return {};
  name.erase(0, 2);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// A formToolpathId of 0 means that the form was not loaded from a toolpath, and such a form stays
// open whatever the sheet.
void closeFormOfOtherSheet(AppContext& app) {
  const int32_t id = actionsOf(app).formToolpathId;
  if (id == 0 || !app.document) return;
  for (const Toolpath& tp : app.document->toolpaths)
    if (tp && tp->id == id) {
      if (tp->sheet != app.document->activeSheet) closeForm(app);
      return;
    }
}

void clearTabPick(AppContext& app) {
  ActionsState& a = actionsOf(app);
  a.tabPicked = false;
  a.tabPick = -1;
}

void clearRangePick(AppContext& app) {
  ActionsState& a = actionsOf(app);
  a.rangePicked = false;
  a.rangePick = -1;
}

// The switches are reset before the accepted kinds are looked at, so a kind that takes any tool
// gets the reset too.
void applyDefaultTool(AppContext& app, FormKind kind) {
  Operation& op = actionsOf(app).operation;
  op.clearanceToolIdx = 0;
  op.ratesCustom = false;
  op.project = false;
  op.rest = true;
  op.keepTabs = true;
  const std::vector<ToolKind> accepted = acceptedToolKinds(kind);
  if (accepted.empty()) return;
  const Tool current = op.toolIdx >= 0 && size_t(op.toolIdx) < app.tools.size() ? app.tools[size_t(op.toolIdx)] : nullptr;
  // A fitting tool is kept, so moving between similar operations does not change the user's
  // choice.
  if (current && std::find(accepted.begin(), accepted.end(), current->kind) != accepted.end()) return;
  // The kind counts before the library position: for drilling, a library of a drill followed by an
  // end mill gives index 1, the end mill. When nothing fits, toolIdx stays as it was.
  for (ToolKind k : accepted)
    for (size_t i = 0; i < app.tools.size(); ++i)
      if (app.tools[i] && app.tools[i]->kind == k) {
        op.toolIdx = int32_t(i);
        return;
      }
}

bool restoreLastForm(AppContext& app, FormKind kind) {
  ActionsState& a = actionsOf(app);
  const size_t index = size_t(formKindIndex(kind));
  if (index >= a.lastFormByKind.size()) return false;
  LastForm& last = a.lastFormByKind[index];
  // The preferences are read while the slot is unset. Later calls in the same run find it filled
  // and leave the parameters alone, as these still stand in the shared operation.
  if (!last.set)
    if (const Json* entry = storedLastForm(app, kind)) {
      const Json copy = *entry;  // the tool look-up may save the library; keep the entry whole
      last = lastFormFromPreferences(app, copy, a.operation, kind);
    }
  if (!last.set) return false;
  Operation& op = a.operation;
  op.toolIdx = last.toolIdx;
  op.clearanceToolIdx = last.clearanceToolIdx;
  op.ratesCustom = last.ratesCustom;
  op.project = last.project;
  op.rest = last.rest;
  op.keepTabs = last.keepTabs;
  // Without custom rates op.rates is out of date here; the caller has to set it for the restored
  // tool.
  if (last.ratesCustom) op.rates = last.rates;
  return true;
}

// Fills this run's slot first, then the preferences. It reads the shared operation, so it must run
// before another form's values replace them.
void rememberForm(AppContext& app, FormKind kind) {
  if (!isOperationKind(kind)) return;
  ActionsState& a = actionsOf(app);
  const Operation& op = a.operation;
  a.lastFormByKind[size_t(formKindIndex(kind))] = LastForm{true, op.toolIdx, op.clearanceToolIdx, op.rates,
                                    op.ratesCustom, op.project, op.rest, op.keepTabs};
  Json entry = storedFormJson(app, op);
  entry["p"] = paramsToJson(op, formKindIndex(kind));
  const std::string key = lastFormKey(kind);
  const JsonPtr& forms = app.settings.lastForms;
  if (forms && forms->is_object()) {
    // An unchanged entry ends here, which spares copying the settings tree and saving the settings
    // each time a form closes untouched.
    const Json* old = jsonGet(*forms, key);
    if (old && *old == entry) return;
  }
  lastFormsObject(app)[key] = std::move(entry);
  saveSettings(app);
}

void openOperationForm(AppContext& app, FormKind kind, const std::string& name) {
  ActionsState& a = actionsOf(app);
  // Must come before formKind changes and before the restore below, or the old form's values would
  // be lost or filed under the new kind.
  if (isOperationKind(app.formKind)) rememberForm(app, app.formKind);
  clearTabPick(app);
  clearRangePick(app);
  app.formKind = kind;
  app.lastShownForm = FormKind::none;
  a.formToolpathId = 0;
  // A new operation edits no toolpath: Save for later must not rewrite the one edited last.
  a.operation.editGroup = 0;
  const size_t count = app.document ? app.document->toolpaths.size() : 0;
  // Numbered from the toolpath count: with three toolpaths in the document, "Pocket" becomes
  // "Pocket 4".
  a.operation.name = name + " " + std::to_string(count + 1);
  a.operation.spoilBoard = SpoilBoardMode::ask;
  if (!restoreLastForm(app, kind)) applyDefaultTool(app, kind);
  if (kind == FormKind::threadMill) useThreadMillTool(app, a.operation);
  // Last, because the restore, the default and the thread mill step above may each change the tool
  // the rates depend on.
  if (!a.operation.ratesCustom) a.operation.rates = ratesForMaterial(*toolAt(app, a.operation.toolIdx), jobMaterial(app));
}

namespace {

// Only the Text tool's own fields give the keyboard up; any other field keeps it.
void releaseTextFocus(AppContext& app) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  // A field id of 0 means no field, so it is ruled out before comparing; otherwise a focus of 0
  // would count as a match.
  const int64_t field = app.textTool.formFieldId;
  if (ui.focusId == kTextToolFocusId || (field != 0 && ui.focusId == field)) setFocus(ui, 0);
}

// A drawing tool returns to selection with its form; selection, node editing, panning and Smart
// Cut, which ends its own way, stay.
void endDrawingTools(EditState& e) {
  const ToolMode t = e.toolMode;
  if (t != ToolMode::select && t != ToolMode::nodeEdit && t != ToolMode::pan && t != ToolMode::smartCut) e.toolMode = ToolMode::select;
}

}  // namespace

void closeForm(AppContext& app) {
  ActionsState& a = actionsOf(app);
  ActionHooks& hooks = actionHooks(app);
  // Kept in a local because formKind is cleared halfway through, while the clean-up steps depend
  // on the kind that was open.
  const FormKind kind = app.formKind;
  if (kind == FormKind::traceBitmap) cancelPendingTrace(app);
  hooks.endSmartCut(app);  // ends the tool's drag and joins its pieces when the form or the tool mode is Smart Cut
  if (isPreviewForm(kind)) hooks.endFormPreview(app, kind);
  // Has to precede the resets below, while the operation still belongs to this kind.
  if (isOperationKind(kind)) rememberForm(app, kind);
  releaseTextFocus(app);
  app.formKind = FormKind::none;
  app.lastShownForm = FormKind::none;
  a.formToolpathId = 0;
  a.operation.editGroup = 0;
  clearTabPick(app);
  clearRangePick(app);
  finishTextEdit(app);
  endDrawingTools(app.edit);
}

}  // namespace mirsel
