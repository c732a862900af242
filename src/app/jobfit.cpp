#include "app/jobfit.h"

#include <cmath>

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "app/shell.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/vec.h"
#include "panels/panelsstate.h"
#include "state/appcontext.h"

namespace mirsel {

bool fitStockToDrawing(DocumentData& doc) {
  const Bounds drawing = objectsBounds(doc.objects);
  if (isEmpty(drawing) || !std::isfinite(drawing.minX) || !std::isfinite(drawing.maxX) ||
      !std::isfinite(drawing.minY) || !std::isfinite(drawing.maxY))
    return false;
  const Bounds stock = stockRect(doc.job);
  if (drawing.minX >= stock.minX && drawing.maxX <= stock.maxX && drawing.minY >= stock.minY &&
      drawing.maxY <= stock.maxY)
    return false;
  const double w = drawing.maxX - drawing.minX, h = drawing.maxY - drawing.minY;
  Job job = doc.job;
  job.width = std::ceil(w + 2 * kFittedStockMargin);
  job.height = std::ceil(h + 2 * kFittedStockMargin);
  setJob(doc, job);
  const Bounds fitted = stockRect(doc.job);
  const Affine2 move = translation(0.5 * (fitted.minX + fitted.maxX) - 0.5 * (drawing.minX + drawing.maxX),
                                   0.5 * (fitted.minY + fitted.maxY) - 0.5 * (drawing.minY + drawing.maxY));
  for (const DocObject& o : doc.objects)
    if (o) transformObject(*o, move);
  doc.modified = true;
  return true;
}

void fitJobWhenOpened(AppContext& app) {
  shellOf(app).fitJobToOpenedFiles = true;
  fitJobOnceOpened(app);
}

void fitJobOnceOpened(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (!shell.fitJobToOpenedFiles) return;
  const ActionsState& a = actionsOf(app);
  // A picture or a model still on the worker, or files still queued behind it: their objects
  // count too, so the fit waits for them.
  if (!panelsOf(app).openQueue.empty() || a.imagePending || a.modelImporting || a.projectLoading) return;
  shell.fitJobToOpenedFiles = false;
  if (!app.document || !fitStockToDrawing(*app.document)) return;
  // The model follows the stock, as it does after Job Setup, and the views show the whole job.
  syncReliefToStock(app);
  markModelChanged(app);
  markVectorsChanged(app);
  actionHooks(app).fitViewsNextFrame(app);
}

}  // namespace mirsel
