/*
 * Takes the point of the scene under the pointer from the depth of the last frame, asks the stock
 * simulation to remove the piece there, and reports the outcome in the status line.
 */
#include "views/offcut3d.h"

#include "actions/simstart.h"
#include "simulation/offcut.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "views/navigation3d.h"

namespace mirsel {

bool removeOffcutCommand(AppContext& app, double x, double y) {
  StockSim* sim = simStartOf(app).stockSim.get();
  if (!sim) return false;
  const DepthPoint hit = readDepthPoint(app, x, y);
  if (!hit.hit) return false;
  // Three cells of reach: a click on the piece's rim still finds it.
  switch (removeOffcut(*sim, hit.point.x, hit.point.y, 3)) {
    case OffcutResult::removed:
      setStatus(app, "Offcut removed (Reset or preview again to bring it back)");
      app.redrawRequested = true;
      return true;
    case OffcutResult::lastPiece:
      setStatus(app, "This is the last piece of material: it stays");
      app.redrawRequested = true;
      return true;
    // Any other result leaves the status line alone and the click to the caller.
    default:
      return false;
  }
}

}  // namespace mirsel
