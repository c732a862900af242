// A document for the job builder's and the job simulation's tests: a 100 x 60 x 12 mm stock zeroed
// on its top, three toolpaths cut with tools T1, T2 and T1 again (each a plunge and a slot), so with
// two tool changes, and the shipped posts with the Grbl post chosen and tools changed by hand.
#pragma once

#include <string>

#include "actions/postlist.h"
#include "document/document.h"
#include "document/sheets.h"
#include "machinejobs_support.h"
#include "state/appcontext.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"

namespace mirsel::machinejobstest {

inline const char* const kGrblPostName = "Grbl (mm) (*.gcode)";

// A slot along y from x0 to x1 at the depth, with a tool of the number and diameter.
inline Toolpath addSlotToolpath(AppContext& app, const std::string& name, int32_t toolNumber, double diameter,
                                double y, double x0, double x1, double depth) {
  Tool tool = newTool("Mill " + std::to_string(toolNumber), ToolKind::endMill, diameter);
  tool->toolNumber = toolNumber;
  tool->feedRate = 1200;
  tool->plungeRate = 400;
  tool->spindleSpeed = 16000;
  Toolpath tp = newToolpath(name, "Profile", tool);
  tp->id = newId(*app.document);
  tp->homeX = tp->homeY = 0;
  tp->homeZ = 20;
  rapidMove(*tp, x0, y, 5);
  plungeMove(*tp, x0, y, depth, 400);
  feedMove(*tp, x1, y, depth, 1200);
  rapidMove(*tp, x1, y, 5);
  app.document->toolpaths.push_back(tp);
  return tp;
}

inline void setUpTwoToolJob(AppContext& app, const testsupport::ScratchDir& dir) {
  setUpRouterApp(app, dir);
  app.document = makeDocument();
  Job job = app.document->job;
  job.name = "Sign";
  job.width = 100;
  job.height = 60;
  job.thickness = 12;
  job.zZero = ZZero::materialSurface;
  job.origin = Origin::bottomLeft;
  setJob(*app.document, job);
  app.safeZ = 5;
  app.homeZ = 20;
  app.builtinPostsDir = MIRSEL_SOURCE_DIR "/assets/posts";
  app.settings.lastPost = kGrblPostName;
  loadPosts(app);
  app.settings.toolChangeMode = 2;
  addSlotToolpath(app, "Rough", 1, 6, 20, 10, 80, -3);
  addSlotToolpath(app, "Finish", 2, 3, 40, 15, 70, -1.5);
  addSlotToolpath(app, "Clean-up", 1, 6, 50, 20, 60, -1);
}

}  // namespace mirsel::machinejobstest
