/*
 * Builds a sample project and drives the program through it without a user, saving pictures on the
 * way. buildDemoProject makes the sign and its toolpaths; runDemoScript and recordStep are then
 * called with the main loop's state and choose their action by its frame number. runDemoScript
 * takes a fixed set of screenshots and ends with a nesting run, while recordStep saves a numbered
 * picture per frame of the simulation. Both keep their progress in MainLoopState and end by
 * setting the shell's quit request.
 */
#include "app/demo.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/calcsummary.h"
#include "actions/lifecycle.h"
#include "actions/fileimport.h"
#include "actions/modelundo.h"
#include "actions/operation.h"
#include "actions/simstart.h"
#include "actions/toolpathlists.h"
#include "actions/vectorcommands.h"
#include "app/mainloop.h"
#include "app/shell.h"
#include "base/fileio.h"
#include "codecs/image.h"
#include "codecs/png.h"
#include "dialogs/tooldb.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/textobjects.h"
#include "geometry/path.h"
#include "gpu/gpu.h"
#include "panels/nestcommands.h"
#include "panels/vectoreditforms.h"
#include "platform/window.h"
#include "relief/shape.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/placement.h"
#include "state/viewhelpers.h"
#include "tools/tool.h"
#include "views/camera.h"
#include "views/navigation3d.h"
#include "views/renderer3d.h"
#include "views/view2d.h"
#include "views/viewsstate.h"
#include "vectors/nest.h"

namespace mirsel {

namespace {

constexpr double kDemoPi = 3.14159265358979323846;
// Stars have their first point straight up.
constexpr double kDemoStarUp = kDemoPi / 2;

// Selects exactly the top-level objects that match.
void demoSelectWhere(DocumentData& doc, const std::function<bool(const DocObjectData&)>& matches) {
  // Objects that do not match lose their selection, so nothing carries over from the step before.
  for (const DocObject& o : doc.objects) o->selected = matches(*o);
  // The flags were written directly, so the document's selection order has to be brought into line
  // with them.
  syncSelectionOrder(doc);
}

void demoSelectNamed(DocumentData& doc, const std::string& name) {
  demoSelectWhere(doc, [&](const DocObjectData& o) { return o.name == name; });
}


Job demoJob(const std::string& name, double width, double height, double thickness) {
  Job job = initJob();
  job.name = name;
  job.width = width;
  job.height = height;
  job.thickness = thickness;
  return job;
}

void demoNamedPath(std::vector<DocObject>& out, Path path, const std::string& name) {
  auto o = std::make_shared<DocObjectData>();
  o->kind = ObjKind::path;
  o->name = name;
  o->path = std::move(path);
  out.push_back(o);
}

// The parts of the nesting stop, all above the sheet.
std::vector<DocObject> demoNestParts() {
  std::vector<DocObject> parts;
  // With centres at y 240 and a radius of 24, the stars begin at 216, beyond the 200 high sheet.
  for (int i = 1; i <= 6; ++i)
    demoNamedPath(parts, starPath(40 + 50 * (i - 1), 240, 24, 11, 5, kDemoStarUp), "Star " + std::to_string(i));
  for (int i = 1; i <= 5; ++i)
    demoNamedPath(parts, circlePath(40 + 50 * (i - 1), 300, 19), "Disc " + std::to_string(i));
  // Plates 58 wide at a spacing of 70 leave gaps of 12.
  for (int i = 1; i <= 5; ++i)
    demoNamedPath(parts, roundedRectPath(40 + 70 * (i - 1), 340, 58, 36, 8), "Plate " + std::to_string(i));
  for (int i = 1; i <= 3; ++i)
    demoNamedPath(parts, rectPath(40 + 60 * (i - 1), 390, 46, 70), "Bar " + std::to_string(i));
  for (int i = 1; i <= 3; ++i)
    demoNamedPath(parts, starPath(40 + 50 * (i - 1), 480, 14, 6, 6, kDemoStarUp), "Small star " + std::to_string(i));
  return parts;
}

// Replaces the sign project, so it has to come after the pictures that show the sign. The nesting
// may still be running on return; runDemoScript watches nestActive for its end.
void demoStartNesting(AppContext& app) {
  newDocument(app, demoJob("Parts", 300, 200, 12));
  const std::vector<DocObject> parts = demoNestParts();
  addObjects(app, parts, "parts", true);
  for (const DocObject& p : parts) p->selected = true;
  syncSelectionOrder(*app.document);
  app.formKind = FormKind::nest;
  NestFormValues& form = nestFormValues(app);
  initNestSettings(form.nestSettings);
  // Nobody is there to answer whether to keep a partial fit: the parts that fit stay where they are.
  nestCommand(app, form.nestSettings, form.nestNewSheets, false, false, nestOptimizeSeconds(form.nestOptimize));
}

std::string demoShotPath(const MainLoopState& loop, const std::string& name) {
  return joinPath(loop.screenshotFolder, name);
}

// The simulation of the visible toolpaths, one batch cut at once so that the first picture of it
// already shows cut material.
void demoStartSimulation(AppContext& app) {
  startSimulation(app, 0, false);
  // Without a simulation there is nothing to cut, and the step is left out.
  if (const std::shared_ptr<StockSim>& sim = simStartOf(app).stockSim) stepSim(*sim, -1);
}

void demoZoomCamera(AppContext& app, double factor) {
  if (app.renderer3d) zoomCamera(app.renderer3d->camera, factor);
}

}  // namespace

// The open form becomes the operation with its defaults, the name and the tool, then the changes;
// it is calculated at once, so that every picture of the project shows the same toolpaths.
void demoToolpath(AppContext& app, FormKind kind, const std::string& name, int32_t tool,
                  const std::function<void(Operation&)>& change) {
  ActionsState& a = actionsOf(app);
  app.formKind = kind;
  a.formToolpathId = 0;
  Operation op = initOperation();
  op.name = name;
  op.toolIdx = tool;
  // The rates depend on the job's material, so the document has to exist before this call. The
  // tool index must be a valid one, as the result of toolAt is used unchecked.
  op.rates = ratesForMaterial(*toolAt(app, tool), jobMaterial(app));
  change(op);
  a.operation = op;
  app.toolIndex = tool;
  // The context gets the same rates as the operation, marked as not edited; jobSetupStep refreshes
  // cutting values only while that mark is false.
  app.cutData = op.rates;
  app.cutDataEdited = false;
  // A failure throws with the status message, so the project is not built further with a toolpath
  // missing.
  if (!calculateAtOnce(app, toOpKindCode(formKindIndex(kind))))
    throw std::runtime_error("The demonstration's toolpath \"" + name + "\" was not made: " + app.status.message);
}

// Zero padding keeps the names in frame order when sorted: 7 gives frame_0007.png. From 10000 on
// the number simply grows wider.
std::string recordFileName(int32_t index) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "frame_%04d.png", int(index));
  return buf;
}

// Takes the larger of two speeds, one from the path's length and one from the number of moves. For
// 300 frames, a length of 9000 with 600 moves gives max(9000 / 75, 600 / 300) = 120; a length of
// 30 with the same moves gives max(0.4, 2) = 2, so many tiny moves do not stretch the recording. A
// frame count below 1 is taken as 1 to avoid dividing by zero.
double recordSpeed(double totalLength, int32_t moveCount, int32_t recordFrames) {
  const double n = double(std::max(recordFrames, int32_t(1)));
  return std::max(totalLength / (0.25 * n), double(moveCount) / n);
}

void buildDemoProject(AppContext& app) {
  newDocument(app, demoJob("Demo Sign", 300, 200, 18));
  DocumentData& doc = *app.document;
  // Leaves 15 on each side of the 300 by 200 job, as 15 + 270 = 285 and 15 + 170 = 185.
  addPathObject(doc, roundedRectPath(15, 15, 270, 170, 15), "Border");
  addPathObject(doc, circlePath(255, 150, 22), "Circle");
  addPathObject(doc, circlePath(255, 45, 3), "Hole");
  addPathObject(doc, starPath(50, 150, 26, 12, 5, kDemoStarUp), "Star");
  DocObject text = newTextObject("Mirsel", 42, 150, 60, "DejaVu Sans", true, false, TextAlign::center);
  // Set before buildTextPaths, which makes the outlines from the text object as it stands then.
  text->text.fontPath = app.assetsDir + "/fonts/DejaVuSans-Bold.ttf";
  buildTextPaths(*text);
  addObject(doc, text);
  addPathObject(doc, pathFromPoints({{40, 120}, {120, 135}, {180, 118}, {260, 132}}, false), "Wave");
  markVectorsChanged(app);

  const int32_t* tools = kDemoToolIndices;
  // The toolpaths work on the selection, so each demoToolpath call follows the selection of its
  // own shape.
  demoSelectNamed(doc, "Star");
  demoToolpath(app, FormKind::pocket, "Pocket Star", tools[0], [](Operation& op) { op.pocket.cutDepth = 4; });
  demoSelectWhere(doc, [](const DocObjectData& o) { return o.kind == ObjKind::text; });
  demoToolpath(app, FormKind::vCarve, "V-Carve Text", tools[1], [](Operation&) {});

  demoSelectNamed(doc, "Circle");
  ShapeParams dome;
  initShapeParams(dome);
  dome.profile = ShapeProfile::angled;
  dome.heightLimit = HeightLimit::limit;
  dome.height = 5;
  // Comes before Carve Dome, which needs the shape in place. The circle stays selected and also
  // serves as that toolpath's boundary.
  if (!createShapeFromSelection(app, dome))
    throw std::runtime_error("The demonstration's dome was not made: " + app.status.message);
  demoToolpath(app, FormKind::finish3D, "Carve Dome", tools[2], [](Operation& op) {
    op.finish3d = Finish3dParams{};
    op.finish3d.boundary = BoundaryKind::selection;
  });

  demoSelectNamed(doc, "Hole");
  demoToolpath(app, FormKind::drill, "Drill", tools[3], [](Operation& op) { op.drill.cutDepth = 5; });
  demoSelectNamed(doc, "Border");
  demoToolpath(app, FormKind::profile, "Profile Border", tools[4], [](Operation& op) {
    // Goes 0.2 below the 18 thick stock, so the border is cut right through.
    op.profile.cutDepth = 18.2;
    op.profile.tabs.enabled = true;
    // Settles beforehand what the ask mode would leave open.
    op.spoilBoard = SpoilBoardMode::cut;
  });

  // demoToolpath leaves its operation in the shared state, so the border's choice is taken back
  // here and does not reach the next form.
  actionsOf(app).operation.spoilBoard = SpoilBoardMode::ask;
  app.formKind = FormKind::none;
  // The dome made by Create Shape is the selected component until here.
  deselectAll(app);
  // Comes after the last edit. requestClose asks about unsaved changes when the project is
  // modified, and a fresh demonstration should not count as that.
  doc.modified = false;
  ViewsState& views = viewsOf(app);
  views.viewCentreX = 0;
  views.viewCentreY = 0;
  views.viewZoom = 2;
  zoomToFit3D(app);
}

void saveScreenshot(AppContext& app, const std::string& path) {
  const int32_t w = app.window->width, h = app.window->height;
  auto image = std::make_shared<ImageData>();
  image->width = w;
  image->height = h;
  image->channels = 4;
  // Four bytes per pixel, so 1280 by 720 needs 3686400. Negative sizes become 0 before the cast,
  // which would otherwise turn them into huge numbers.
  image->data.resize(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * 4);
  gpuReadWindowPixels(0, 0, w, h, image->data.data());
  // PNG stores the top row first, so the rows read from the window are turned over before writing.
  flipVertical(image);
  writePng(image, path);
}

// Each case sets something up or takes a picture, and the pictures come some frames after the
// change they show, so that the views have been drawn with it. For example, the simulation starts
// at frame 7 and is pictured at 12.
void runDemoScript(AppContext& app, MainLoopState& loop) {
  ViewsState& views = viewsOf(app);
  const int32_t n = loop.frameNumber;
  switch (n) {
    case 3:
      zoomToFit2D(app);
      return;
    case 6:
      saveScreenshot(app, demoShotPath(loop, "app_2d.png"));
      return;
    case 7:
      app.edit.mainView = MainView::model3D;
      demoStartSimulation(app);
      // The 3D view shows the simulated stock while the Preview form is open.
      app.formKind = FormKind::preview;
      return;
    case 12:
      saveScreenshot(app, demoShotPath(loop, "app_3d.png"));
      return;
    case 13:
      views.debugInfo3D = true;
      return;
    case 15:
      saveScreenshot(app, demoShotPath(loop, "app_debug.png"));
      views.debugInfo3D = false;
      return;
    case 16:
      app.edit.mainView = MainView::design2D;
      app.formKind = FormKind::profile;
      actionsOf(app).formToolpathId = 0;
      actionsOf(app).operation.name = "Profile 5";
      showPanel(app, 1);
      return;
    case 19:
      saveScreenshot(app, demoShotPath(loop, "app_form.png"));
      return;
    case 20:
      app.formKind = FormKind::none;
      showPanel(app, 0);
      // A window of its own would be missing from the picture of the main window; the preference
      // is put back once the picture is taken.
      loop.demoOwnWindows = app.settings.ownWindows;
      app.settings.ownWindows = false;
      openToolDatabase(app, 0);
      return;
    case 23:
      saveScreenshot(app, demoShotPath(loop, "app_tooldb.png"));
      app.settings.ownWindows = loop.demoOwnWindows;
      return;
    case 25:
      demoStartNesting(app);
      return;
    default:
      break;
  }
  if (n < 26 || n > 2000) return;
  // A negative trigger means that the end of the nesting has not been seen yet. The frame that
  // sees it is stored, and the picture follows three frames later: an end seen at 140 is pictured
  // at 143, and then the program is asked to quit.
  if (loop.screenshotTrigger < 0 && !nestStateOf(app).nestActive) {
    loop.screenshotTrigger = n;
    if (app.document) clearSelection(*app.document);
    zoomToStock2D(app);
  }
  if (loop.screenshotTrigger >= 0 && n == loop.screenshotTrigger + 3) {
    saveScreenshot(app, demoShotPath(loop, "app_nesting.png"));
    shellOf(app).quitRequested = true;
  }
}

// Frame 3 sets the scene, frame 6 starts the simulation and picks its speed, and from frame 7 on
// each call saves one picture.
void recordStep(AppContext& app, MainLoopState& loop) {
  ViewsState& views = viewsOf(app);
  const int32_t n = loop.frameNumber;
  if (n == 3) {
    app.formKind = FormKind::preview;
    app.settings.showToolpaths3D = false;
    if (app.document) clearSelection(*app.document);
    app.edit.mainView = MainView::model3D;
    if (app.renderer3d) setNamedView(app.renderer3d->camera, "iso");
    zoomToFit3D(app);
    demoZoomCamera(app, 0.8);
  }
  if (n == 6) {
    startSimulation(app, 0, false);
    app.formKind = FormKind::preview;
    app.edit.simPlaying = true;
    SimStartState& s = simStartOf(app);
    s.simToolPosition = simulationToolPosition(app);
    double length = 0;
    int32_t count = 0;
    if (s.stockSim) {
      count = simMoveCount(*s.stockSim);
      for (int32_t i = 0; i < count; ++i) length += simMoveLength(*s.stockSim, i);
    }
    // Without a simulation both sums are 0, and so is the speed.
    views.simSpeed = recordSpeed(length, count, loop.recordFrames);
  }
  if (n < 7) return;
  // A slow turn of the camera: 300 pictures add 0.45 to the yaw.
  if (app.renderer3d) app.renderer3d->camera.yaw += 0.0015;
  saveScreenshot(app, joinPath(loop.recordFolder, recordFileName(loop.recordIndex)));
  loop.recordIndex += 1;
  const std::shared_ptr<StockSim>& sim = simStartOf(app).stockSim;
  const bool finished = !app.edit.simPlaying && (!sim || simFinished(*sim));
  // The tail is negative until the simulation has finished, then counts down from 44. The picture
  // of the finishing frame is thus followed by 44 more before the count reaches 0.
  if (loop.recordTail < 0 && finished)
    loop.recordTail = 44;
  else if (loop.recordTail > 0)
    loop.recordTail -= 1;
  // The second condition caps a simulation that does not finish: with recordFrames at 300 the
  // recording stops at 900 pictures.
  if (loop.recordTail == 0 || loop.recordIndex >= 3 * loop.recordFrames) shellOf(app).quitRequested = true;
}

}  // namespace mirsel
