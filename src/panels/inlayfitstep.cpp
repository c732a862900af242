// The Inlay Wizard's driver, once per frame while its window is drawn: a fit check of the settings
// in the form after they rest for a moment, the settings search on request, and what comes back
// from the worker, tied to the settings it was computed for by a key.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/operation.h"
#include "base/floattext.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "panels/inlaywizard.h"
#include "panels/operationform.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/machines.h"
#include "toolpaths/inlay.h"
#include "ui/context.h"

namespace mirsel {

namespace {

// A fit check waits for the settings to rest this long (UI seconds).
constexpr double kInlayRestSeconds = 0.4;
constexpr const char* kInlayRequested = "requested:";

std::string inlayIdList(const std::vector<int32_t>& ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + std::to_string(ids[i]);
  return out + "]";
}

// The inlay tool as the form uses it: the library tool with the form's cutting data.
Tool inlayFormTool(const AppContext& app) {
  return toolWithCutData(app, app.toolIndex, app.cutData, app.cutDataEdited);
}

// The form's clearance tool as the library holds it; none without one.
Tool inlayClearanceTool(AppContext& app) {
  const int32_t c = actionsOf(app).operation.clearanceToolIdx;
  return c > 0 ? toolAt(app, c - 1) : nullptr;
}

// The form's parameters without the clearance tool, which travels as a tool of its own.
InlayParams inlayFormParams(AppContext& app) {
  InlayParams p = actionsOf(app).operation.inlay;
  p.clearanceTool = nullptr;
  return p;
}

// The worker gets the form's tool (already a clone of its own) and a clone of the clearance tool.
InlayFitRequest inlayRequestBase(AppContext& app, const std::string& key, const Tool& tool) {
  const InlayWizardState& w = inlayWizardOf(app);
  InlayFitRequest req;
  req.key = key;
  req.design = pathsOfObjects(app, w.femaleIds);
  req.tool = tool;
  if (const Tool clearance = inlayClearanceTool(app)) req.clearanceTool = cloneTool(*clearance);
  req.params = inlayFormParams(app);
  req.setup = calcParams(app);
  return req;
}

void askFrame(AppContext& app) {
  if (app.ui) app.ui->redraw = true;
}

double uiNow(const AppContext& app) { return app.ui ? app.ui->time : 0; }

// The changes a found search made, as the message lists them.
std::vector<std::string> inlaySearchChanges(AppContext& app, int32_t candidate, int32_t tool, const InlayParams& from,
                                            const InlayParams& to) {
  std::vector<std::string> out;
  if (candidate > 0) out.push_back("switched to " + toolAt(app, tool)->name);
  const Job& job = app.document->job;
  const auto note = [&](const char* what, double before, double after) {
    if (std::abs(after - before) > 1e-6) out.push_back(std::string(what) + " " + formatJobLength(job, after, 3));
  };
  note("Side glue gap", from.sideGap, to.sideGap);
  note("Bottom gap", from.bottomGap, to.bottomGap);
  note("Gap above surface", from.surfaceGap, to.surfaceGap);
  note("Pocket depth", from.depth, to.depth);
  return out;
}

std::string inlayNoneFitText(const InlaySearchResult& r) {
  std::string text = "Auto settings tried " + std::to_string(r.evaluations) + " settings and none fit";
  if (!r.fit.vbit && r.fit.ok && r.fit.cutFraction < 0.95)
    return text + ": the end mills are too wide for parts of the design. Try a V-bit.";
  if (r.fit.vbit) return text + ".";
  return text + ": try a smaller end mill, round the design's corners, or a V-bit.";
}

}  // namespace

InlayWorkerLink realInlayWorkerLink() {
  InlayWorkerLink link;
  link.post = [](InlayFitRequest& r) { postInlayFitRequest(r); };
  link.takeFit = [](InlayFitResult& r, std::string& key) { return takeInlayFitResult(r, key); };
  link.takeSearch = [](InlaySearchResult& r) { return takeInlaySearchResult(r); };
  link.busy = [] { return inlayWorkerBusy(); };
  return link;
}

std::string inlaySettingsKey(AppContext& app) {
  const InlayWizardState& w = inlayWizardOf(app);
  std::string key = inlayIdList(w.femaleIds);
  key += jsonText(toolToJson(*inlayFormTool(app)));
  if (const Tool clearance = inlayClearanceTool(app)) key += jsonText(toolToJson(*clearance));
  key += jsonText(inlayParamsToJson(inlayFormParams(app)));
  key += formatFloat(calcParams(app).tolerance);
  return key;
}

void inlayFitStep(AppContext& app) {
  InlayWizardState& w = inlayWizardOf(app);
  if (w.searching) {
    applyInlaySearchResult(app);
    askFrame(app);
    if (w.searching) return;
  }
  if (w.searchRequested && w.copiesMessage.empty()) {
    startInlaySearch(app);
    askFrame(app);
    return;
  }
  InlayFitResult result;
  std::string key;
  if (w.worker.takeFit(result, key) && key == w.wantedKey) {
    w.fitResult = std::move(result);
    w.shownKey = key;
    app.redrawRequested = true;
  }
  if (!w.copiesMessage.empty()) return;
  const std::string k = inlaySettingsKey(app);
  if (k != w.wantedKey) {
    w.wantedKey = k;
    w.changedAt = uiNow(app);
    w.fitResult = InlayFitResult{};
    w.shownKey.clear();
    w.playing = false;
  }
  if (w.wantedKey != w.shownKey && !w.worker.busy() && uiNow(app) - w.changedAt >= kInlayRestSeconds) {
    InlayFitRequest req = inlayRequestBase(app, w.wantedKey, inlayFormTool(app));
    w.worker.post(req);
    w.shownKey = kInlayRequested + w.wantedKey;
  }
  if (w.worker.busy() || w.wantedKey != w.shownKey) askFrame(app);
}

std::vector<int32_t> inlaySearchCandidates(const AppContext& app, const Tool& tool, int32_t toolIndex) {
  std::vector<int32_t> out{toolIndex};
  if (isVBitLike(tool)) return out;
  std::vector<int32_t> smaller;
  for (size_t i = 0; i < app.tools.size(); ++i) {
    const Tool& c = app.tools[i];
    if (int32_t(i) == toolIndex || !c || c->kind != ToolKind::endMill) continue;
    if (c->diameter < tool->diameter - 1e-6 && c->diameter >= 0.3) smaller.push_back(int32_t(i));
  }
  std::stable_sort(smaller.begin(), smaller.end(), [&](int32_t a, int32_t b) {
    return app.tools[size_t(a)]->diameter > app.tools[size_t(b)]->diameter;
  });
  for (int32_t i : smaller) {
    if (out.size() > 3) break;
    out.push_back(i);
  }
  return out;
}

void startInlaySearch(AppContext& app) {
  InlayWizardState& w = inlayWizardOf(app);
  const Tool t = inlayFormTool(app);
  w.candidateTools = inlaySearchCandidates(app, t, app.toolIndex);
  InlayFitRequest req = inlayRequestBase(app, kInlaySearchKey, t);
  req.candidates.push_back(t);
  // The further tools go with the cutting data stored in the library.
  for (size_t i = 1; i < w.candidateTools.size(); ++i)
    req.candidates.push_back(cloneTool(*toolAt(app, w.candidateTools[i])));
  w.worker.post(req);
  w.searchRequested = false;
  w.searching = true;
  w.fitResult = InlayFitResult{};
  w.shownKey.clear();
  w.playing = false;
}

void applyInlaySearchResult(AppContext& app) {
  InlayWizardState& w = inlayWizardOf(app);
  InlaySearchResult r;
  if (!w.worker.takeSearch(r)) return;
  w.searching = false;
  app.redrawRequested = true;
  if (!r.found) {
    w.autoMessage = inlayNoneFitText(r);
    return;
  }
  Operation& op = actionsOf(app).operation;
  const InlayParams old = op.inlay;
  const int32_t last = std::max(int32_t(w.candidateTools.size()) - 1, 0);
  const int32_t i = std::clamp(r.toolIndex, 0, last);
  const int32_t n = w.candidateTools.empty() ? app.toolIndex : w.candidateTools[size_t(i)];
  if (n != app.toolIndex) {
    app.toolIndex = n;
    refreshToolCutData(app);
    storeFormTool(app);
  }
  InlayParams found = r.params;
  found.mirror = old.mirror;
  found.clearanceTool = nullptr;
  op.inlay = found;
  op.clearanceToolIdx = pickClearanceTool(app, found);
  const std::vector<std::string> changes = inlaySearchChanges(app, i, n, old, found);
  if (changes.empty()) {
    w.autoMessage = "Auto settings: these settings fit (checked).";
  } else {
    std::string list;
    for (size_t k = 0; k < changes.size(); ++k) list += (k ? ", " : "") + changes[k];
    w.autoMessage = "Auto settings tried " + std::to_string(r.evaluations) + " settings to make it fit: " + list + ".";
  }
  w.fitResult = std::move(r.fit);
  w.wantedKey = w.shownKey = inlaySettingsKey(app);
}

}  // namespace mirsel
