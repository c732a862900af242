/*
 * Compares the present state with what ActionsState remembers, so that work starts only on a
 * change. The clipboard verdict stays as stored until refreshPasteable runs again, while
 * watchMoveOptions keeps the options it last acted on and leaves them untouched while it has to
 * wait.
 */
#include "actions/commandstate.h"

#include <string>
#include <system_error>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/fileimport.h"
#include "actions/recalc.h"
#include "actions/simstart.h"
#include "base/fileio.h"
#include "importexport/lbrn2.h"
#include "platform/payload.h"
#include "platform/window.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

// Only the fields listed here can trigger a recalculation; a new option that affects the moves has
// to be added.
bool sameMoveOptions(const PathOpt& a, const PathOpt& b) {
  return a.stayDown == b.stayDown && a.lowLifts == b.lowLifts && a.areaFirst == b.areaFirst &&
         a.partsFirst == b.partsFirst && a.rapidDown == b.rapidDown && a.mergeLines == b.mergeLines &&
         a.fitArcs == b.fitArcs && a.gap == b.gap;
}

}  // namespace

bool textIsPasteable(std::string_view text) {
  if (text.empty()) return false;
  if (isSvgText(text) || isDxfText(text) || isLightBurnText(text)) return true;
  for (const std::string& path : supportedImportFiles(parseUriList(text)))
    if (isRegularFile(path)) return true;
  return false;
}

void refreshPasteable(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!app.window) {
    a.systemClipboardPasteable = false;
    return;
  }
  Window& w = *app.window;
  a.systemClipboardPasteable = hasClipboardFiles(w) || hasClipboardImage(w) || hasClipboardSvg(w) ||
                               textIsPasteable(clipboardText(w));
}

void watchMoveOptions(AppContext& app) {
  ActionsState& a = actionsOf(app);
  const PathOpt& now = app.settings.pathOpt;
  // The first call only takes a baseline, so that the settings found at start do not count as a
  // change.
  if (!a.moveOptionsTaken) {
    a.lastMoveOptions = now;
    a.moveOptionsTaken = true;
    return;
  }
  if (sameMoveOptions(now, a.lastMoveOptions)) return;
  // The change waits for the running work: it is acted on in the first frame after it.
  if (a.calculating || a.projectLoading) return;
  // Stored before the check for toolpaths: without any, the change counts as dealt with and does
  // not recalculate a project opened later.
  a.lastMoveOptions = now;
  if (!app.document || app.document->toolpaths.empty()) return;
  if (recalculateToolpaths(app, false, false, {}))
    setStatus(app, "Recalculating the toolpaths with the new toolpath move preferences");
}

void stopPreviewPlayback(AppContext& app) {
  stopSimulationPlayback(app.edit);
  SimStartState& s = simStartOf(app);
  s.simStepMark = false;
  s.simHasMoves = false;
  actionsOf(app).workPending = true;
}

}  // namespace mirsel
