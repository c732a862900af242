/*
 * Draws the 3D view for one frame and then hands the pointer to its input handling. drawView3D
 * fills a Frame3D step by step: references, target size, pointer, camera, simulation and display
 * flags come first, because the drawing passes read what those steps leave there. The scene is
 * then drawn into an offscreen target and copied to the canvas, unless an idle frame can show the
 * previous picture again. Within the scene, passFlags decides between simulated stock, design
 * model and machine view, and the translucent passes come last. The functions at the end turn the
 * picture, counters and machine status into forms that can be used elsewhere.
 */
#include "views/view3d.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/imagetrace.h"
#include "actions/simstart.h"
#include "actions/spoilboard.h"
#include "base/errors.h"
#include "codecs/png.h"
#include "document/document.h"
#include "geometry/vec.h"
#include "gpu/gpu.h"
#include "machinejobs/jobsim.h"
#include "machinejobs/livefollow.h"
#include "machinejobs/machinestate.h"
#include "relief/relief.h"
#include "simulation/heightsurface.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "toolpaths/toolpath.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/batches.h"
#include "views/blockclasses.h"
#include "views/camera.h"
#include "views/closeupdetail.h"
#include "views/framestats.h"
#include "views/handles3d.h"
#include "views/interaction3d.h"
#include "views/lines3d.h"
#include "views/machineview3d.h"
#include "views/modelpasses.h"
#include "views/modelstate.h"
#include "views/modeltabs3d.h"
#include "views/modelterrain.h"
#include "views/navigation3d.h"
#include "views/renderer3d.h"
#include "views/scene3dsources.h"
#include "views/simdisplay.h"
#include "views/simdriver.h"
#include "views/terrainpasses.h"
#include "views/toolpathdisplay.h"
#include "views/vectors3d.h"
#include "views/view3dresources.h"
#include "views/viewcube.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// The lines the scene keeps between frames beside the view's resources: the design's vectors and
// the areas to avoid over the simulated stock, each with the key it was built for.
struct VectorCache3D {
  LineBatchRef vectorLines;
  std::string vectorKey;
  LineBatchRef simVectorLines;
  std::string simVectorKey;
};

// One cache serves the whole process and is made on first use; the keys decide whether its lines
// still fit the context being drawn.
VectorCache3D& vectorCache() {
  static VectorCache3D c;
  return c;
}

// The steady clock does not jump when the system time is set, so the difference of two readings is
// a usable duration. A single reading means nothing by itself.
int64_t frameClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What one frame holds on to: its own references to the context's UI, canvas and renderer, a copy
// of the theme, and the scope's bookkeeping of what it bound, so that leaving the frame by an
// exception leaves no target bound and no clip pushed.
struct Frame3D {
  AppContext& app;
  Rect rect;
  std::shared_ptr<UiContext> ui;
  std::shared_ptr<Canvas> canvas;
  std::shared_ptr<Renderer3D> renderer;
  Theme theme;
  Mat4 view;
  int32_t w = 8, h = 8;
  // True while the pointer is over the view and no UI item is active; lx and ly are then the
  // pointer's distance from the view's top left corner.
  bool inputOk = false;
  double lx = 0, ly = 0;
  // Display flags (decided afresh each frame).
  bool machine = false, previewShown = false, simPreview = false;
  // These plain pointers own nothing. displayFlags looks them up after the simulation step, and
  // they serve this frame only.
  StockSim* previewSim = nullptr;
  StockSim* machineSim = nullptr;
  StockSim* detailSim = nullptr;
  // Holds a meaningful area only while detailSim is set; detailSurfaceRect goes with detailSurface
  // in the same way.
  Bounds detailSimRect;
  HeightSurface* modelSurface = nullptr;
  HeightSurface* detailSurface = nullptr;
  Bounds detailSurfaceRect;
  bool machineJob = true, machineSimVisible = false, simShown = false, seeThrough = false, design = false;
  bool modelToolpaths = false;
  // Set by simulatedStock alone, so it stays null unless simShown is true.
  StockSim* sim = nullptr;
  int64_t segments = 0;
  bool targetBound = false;
  bool clipPushed = false;

  Frame3D(AppContext& a, const Rect& r) : app(a), rect(r) {}
  // The destructor undoes a bind and a clip; a copy would undo them a second time.
  Frame3D(const Frame3D&) = delete;
  Frame3D& operator=(const Frame3D&) = delete;
  // Also runs at the normal end of a frame, where it pops the clip that was left in place for the
  // input handling.
  ~Frame3D() {
    // An exception between the bind and the resolve: the scene is dropped, the window's binding back.
    if (targetBound) {
      try {
        // An exception leaving a destructor ends the program, so a failure here is swallowed and
        // the first exception goes on to the caller.
        gpuEndTarget(nullptr);
      } catch (...) {
      }
    }
    if (clipPushed && canvas) popClip(*canvas);
  }
};

bool reliefShown(AppContext& app) {
  Relief* r = currentRelief(app);
  return r != nullptr && !reliefIsEmpty(*r);
}

// ---- before anything is drawn: targets, pointer, camera, simulation, memory, flags ----

void takeReferences(Frame3D& f) {
  AppContext& app = f.app;
  // Shared copies keep these objects alive to the end of the frame even if a step replaces the
  // ones in the context.
  f.ui = app.ui;
  f.canvas = app.canvas;
  f.renderer = app.renderer3d;
  if (f.ui) f.theme = f.ui->theme;
  if (f.renderer) f.view = cameraView(f.renderer->camera);
}

void sizeTargets(Frame3D& f) {
  // Fractions are dropped and small or negative sizes end up as 8, so the targets never have a
  // zero side: 640.7 becomes 640, and both 5 and -3 become 8.
  f.w = std::max(static_cast<int32_t>(std::trunc(std::max(f.rect.w, 0.0))), 0);
  f.h = std::max(static_cast<int32_t>(std::trunc(std::max(f.rect.h, 0.0))), 0);
  if (f.w < 9) f.w = 8;
  if (f.h < 9) f.h = 8;
  ensureView3DTargets(f.w, f.h, f.app.settings.antialias3D);
}

void readPointer(Frame3D& f) {
  if (!f.ui) return;
  const UiContext& ui = *f.ui;
  const bool hovered = mouseOver(ui, f.rect);
  // An active UI item keeps the pointer to itself even while it passes over this view.
  f.inputOk = hovered && ui.activeId == 0;
  f.lx = ui.pointerX - f.rect.x;
  f.ly = ui.pointerY - f.rect.y;
}

void cameraInput(Frame3D& f) {
  View3DResources* res = view3DResources();
  // Wheel and turning need a picture to act on; a running camera animation goes on without one.
  if (res && res->viewTarget) {
    wheelZoom3D(f.app, f.inputOk, f.lx, f.ly);
    turnGesture3D(f.app, f.inputOk, f.lx, f.ly);
  }
  animateView(f.app);
}

void simulationStep(Frame3D& f) {
  AppContext& app = f.app;
  if (app.edit.mainView == MainView::machine) {
    // The simulation must belong to the current job before the live position is applied, so
    // preparing comes before advancing.
    if (!stockKeyMatches(app)) prepareJobSimulation(app);
    advanceLiveStock(app);
  } else {
    advanceSimulation(app);
  }
}

void checkGpuMemory(Frame3D& f) {
  const bool simExists =
      simStartOf(f.app).stockSim.get() != nullptr || machineViewSim(f.app) != nullptr;
  // The GPU is asked only when a simulation exists. The throw comes before any target is bound or
  // clip pushed, so the frame has nothing to undo.
  if (simExists && gpuHadError()) throw GpuMemoryError("The GPU is out of memory");
}

void displayFlags(Frame3D& f) {
  AppContext& app = f.app;
  f.machine = app.edit.mainView == MainView::machine;
  f.previewSim = simStartOf(app).stockSim.get();
  f.machineSim = machineViewSim(app);
  // The preview form alone is not enough: until its simulation exists, the design is shown
  // instead.
  f.previewShown = app.formKind == FormKind::preview && f.previewSim != nullptr;
  f.simPreview = f.previewShown && !f.machine;
  f.modelSurface = modelViewOf(app).terrain.get();
  // The close-up detail is kept current here, before the hooks hand out what it shows.
  if (!f.simPreview && !f.machine) updateModelDetail(app, double(f.h));
  if (f.simPreview) updateSimDetail(app, double(f.h));
  // Read after the update above, so the frame shows the detail just made current. In the other
  // modes the detail pointers stay null, and later code takes that as having no patch.
  if (!f.simPreview && !f.machine) f.detailSurface = shownModelDetail(app, f.detailSurfaceRect);
  if (f.simPreview) f.detailSim = shownSimDetail(app, f.detailSimRect);
}

// ---- the scene ----

void blockClasses(Frame3D& f) {
  Renderer3D& r = *f.renderer;
  if (f.simPreview) {
    updateSimBlockClasses(*f.previewSim, r);
    if (f.detailSim) updateSimBlockClasses(*f.detailSim, r);
  } else if (f.machine) {
    if (f.machineSim && machineViewSimShown(f.app))
      updateSimBlockClasses(*f.machineSim, r);
  } else if (reliefShown(f.app) && f.modelSurface) {
    // The plane and its height have to match what designModel puts in its pass, or the blocks
    // would be classified for a different picture than the one drawn. This branch is only reached
    // when the design is shown, so both ask the same question.
    const bool plane = modelToolpathsShown(f.app);
    const double z = f.modelSurface->zOffset;
    refreshTerrainClasses(r, *f.modelSurface, f.modelSurface->heightTex, false, 0, 1, false, 0, plane, z, nullptr);
    if (f.detailSurface)
      refreshTerrainClasses(r, *f.detailSurface, f.detailSurface->heightTex, false, 0, 1, false, 0, plane, z,
                            nullptr);
  }
}

void beginScene(Frame3D& f, View3DResources& res) {
  const Color& back = f.theme.view3dBottom;
  // Depth testing and writing are switched on before the target is begun with its clear, so the
  // start of the scene does not depend on what was drawn before it.
  gpuSetDepthTest(true);
  gpuSetDepthWrite(true);
  gpuBeginTarget(res.sceneTarget, clearColor(back.r, back.g, back.b, 1, true));
  // Set directly after the bind, so that an exception in any later pass still makes the destructor
  // unbind the target.
  f.targetBound = true;
  // The background is drawn first and without the depth test; the rest of the scene is drawn over
  // it.
  gpuSetDepthTest(false);
  drawMeshBatch(*f.renderer, *res.backgroundMesh, mat4Identity(), 1, false, true, true, false);
  gpuSetDepthTest(true);
  setViewSize(*f.renderer, f.w, f.h);
}

void putStockCounts(FrameStats& st, const TerrainFrameCounts& c) {
  st.stockFinestStep = c.finestStep;
  st.stockCoarsestStep = c.coarsestStep;
  st.stockVertices = c.vertices;
  st.stockTriangles = c.triangles;
  st.stockVisibleTiles = c.tilesVisible;
  st.stockTiles = c.tilesAll;
  st.stockBlocksDrawn = c.blocksDrawn;
  st.stockBlocksSimplified = c.blocksSimplified;
  st.stockBlocksWaiting = c.pendingVisible;
}

void putReliefCounts(FrameStats& st, const TerrainFrameCounts& c) {
  st.reliefVisibleTiles = c.tilesVisible;
  st.reliefTiles = c.tilesAll;
  st.reliefFinestStep = c.finestStep;
  st.reliefCoarsestStep = c.coarsestStep;
  st.reliefVertices = c.vertices;
  st.reliefTriangles = c.triangles;
}

void passFlags(Frame3D& f) {
  AppContext& app = f.app;
  // True outside the machine view, so that passes shared by both views can test it without asking
  // which one is shown.
  f.machineJob = f.machine ? machineJobShown(app) : true;
  f.machineSimVisible = f.machine && f.machineSim && machineViewSimShown(app) && f.machineJob;
  f.simShown = f.simPreview || f.machineSimVisible;
  // Open sides in the preview mean the stock is left to seeThroughPasses, after the tool and the
  // lines have been drawn.
  f.seeThrough = f.simPreview && !f.machineSimVisible && !app.settings.simSolidSides;
  // In the machine view without a visible simulation both design and simShown are false: neither
  // model nor stock is drawn, just edges, lines and tool.
  f.design = !f.machine && !f.simShown;
  f.modelToolpaths = f.design && modelToolpathsShown(app);
  FrameStats& st = viewsOf(app).stats;
  // Default counts clear the figures first, since a frame draws at most one of the two surfaces
  // and the other would keep its old numbers.
  putStockCounts(st, TerrainFrameCounts{});
  putReliefCounts(st, TerrainFrameCounts{});
  st.stockCols = st.stockRows = 0;
  st.undersideHidden = false;
}

void simulatedStock(Frame3D& f) {
  Renderer3D& r = *f.renderer;
  AppContext& app = f.app;
  // Kept in the frame because lineSurfaces and seeThroughPasses need the same simulation later.
  f.sim = f.machineSimVisible ? f.machineSim : f.previewSim;
  StockSim& sim = *f.sim;
  const bool solid = app.settings.simSolidSides;
  bool bottomHidden = false;
  if (f.seeThrough) {
    updateSimDetail(sim, r, 0);
    // This only skips the underside below; the statistics leave the see-through case out of their
    // hidden flag.
    bottomHidden = true;
  } else {
    const bool patch = f.detailSim && !f.machineSimVisible;
    // The coarse surface leaves a hole where the finer patch goes, so the two never lie over each
    // other. The patch itself is drawn whole.
    drawSimSurface(sim, r, 0, 1.0, true, patch ? holeOf(f.detailSimRect) : HoleRect{});
    if (patch) drawSimSurface(*f.detailSim, r, 0, 1.0, true, HoleRect{});
    // The underside is dropped only with solid sides, since open ones let the eye reach it from
    // above as well.
    bottomHidden = solid && simBottomHidden(sim, cameraEye(r.camera).z);
  }
  // See-through previews have skipped this already, so 0.65 applies just to the machine's
  // simulation with open sides.
  if (!bottomHidden) drawSimUnderside(sim, r, 0, solid ? 1.0 : 0.65);
  if (solid) drawSimSides(sim, r, 0, 1.0);
  if (!f.machineSimVisible && !f.seeThrough) drawSimCutterSweeps(app, sim, 1.0);
  FrameStats& st = viewsOf(app).stats;
  if (sim.blocks) putStockCounts(st, sim.blocks->counts);
  st.undersideHidden = bottomHidden && !f.seeThrough;
  st.stockCols = sim.cols;
  st.stockRows = sim.rows;
}

void designModel(Frame3D& f, View3DResources& res) {
  AppContext& app = f.app;
  Renderer3D& r = *f.renderer;
  if (reliefShown(app) && f.modelSurface) {
    TopPass pass;
    pass.gray = false;
    pass.planePass = f.modelToolpaths ? 1 : 0;
    pass.planeZ = f.modelSurface->zOffset;
    pass.alpha = 1;
    pass.useDistance = true;
    // Leaves out the area of the close-up detail, which the second call fills with the same pass
    // once the hole is cleared.
    if (f.detailSurface) pass.hole = holeOf(f.detailSurfaceRect);
    drawTerrainTop(r, *f.modelSurface, pass);
    if (f.detailSurface) {
      pass.hole = HoleRect{};
      drawTerrainTop(r, *f.detailSurface, pass);
    }
    putReliefCounts(viewsOf(app).stats, f.modelSurface->counts);
  }
  drawModelTabs3D(app);
  drawOtherSideModel(app);
  // The block is translucent and comes after the model, so that the model shows through it.
  if (viewsOf(app).showMaterialBlock3D && res.stockBlockMesh)
    drawMeshBatch(r, *res.stockBlockMesh, mat4Identity(), 0.22, false, false, false, false);
  if (app.settings.showImages3D) drawImages3D(app);
}

void stockEdgesAndAxes(Frame3D& f, View3DResources& res) {
  Renderer3D& r = *f.renderer;
  // The plain stock outline would contradict a stock that is already cut, so it gives way to the
  // simulation.
  if (f.machineJob && !f.simShown && res.stockEdgeLines) drawLineBatch(r, *res.stockEdgeLines, true, 1, false, 0, 0, {});
  const Job& job = f.app.document->job;
  res.axesOnBed = job.zZero == ZZero::machineBed;
  if (res.originAxisLines) drawLineBatch(r, *res.originAxisLines, !res.axesOnBed, 2, false, 0, 2e-6, {});
}

// Tells the line drawing which surfaces are on screen: A is the whole stock or model, B the finer
// patch with its box. With neither shown the result stays empty. It borrows its pointers and must
// not outlive the frame.
LineSurfaces lineSurfaces(Frame3D& f) {
  LineSurfaces s;
  auto setBoxB = [&s](const Bounds& b) {
    s.boxB[0] = b.minX, s.boxB[1] = b.minY, s.boxB[2] = b.maxX, s.boxB[3] = b.maxY;
  };
  if (f.simShown) {
    s.surfaceA = f.sim && f.sim->blocks ? f.sim->blocks.get() : nullptr;
    if (f.detailSim && !f.machine && f.detailSim->blocks) {
      s.surfaceB = f.detailSim->blocks.get();
      setBoxB(f.detailSimRect);
    }
  } else if (reliefShown(f.app) && f.modelSurface) {
    s.surfaceA = f.modelSurface;
    if (f.detailSurface) {
      s.surfaceB = f.detailSurface;
      setBoxB(f.detailSurfaceRect);
    }
  }
  return s;
}

double clipZFor(Frame3D& f, const ToolpathData& tp) {
  // The lowest height at which the toolpath's lines still belong to the picture. With the stock
  // bottom at -18 and a spoilboard depth of 0.5 it is -18.501; the extra 0.001 keeps moves at
  // exactly that depth off the limit.
  return jobStockBottomZ(f.app.document->job) - spoilboardDepth(f.app, tp) - 0.001;
}

LineBatch* toolpathLineOf(const ViewsState& v, size_t i) {
  // The line batches are matched to the document's toolpaths by index, and the list can be shorter
  // or have gaps; null then means there is nothing to draw.
  return i < v.toolpathLines.size() && v.toolpathLines[i] ? v.toolpathLines[i].get() : nullptr;
}

void designToolpaths(Frame3D& f, const LineSurfaces& surfaces) {
  AppContext& app = f.app;
  const DocumentData& doc = *app.document;
  ViewsState& v = viewsOf(app);
  Renderer3D& r = *f.renderer;
  const int32_t shownSide = f.simShown ? scene3DSources(app).shownSide(app) : doc.activeSide;
  const bool doubleSided = doc.job.doubleSided;
  const Bounds stock = stockRect(doc.job);
  const double zm = (jobStockTopZ(doc.job) + jobStockBottomZ(doc.job)) / 2;
  // Half a simulation cell, but at least 0.05: a cell of 0.2 gives 0.1, a cell of 0.04 gives 0.05.
  // Without a simulation it is 0.05.
  const double drop = std::max(f.previewSim ? f.previewSim->cell / 2 : 0.05, 0.05);
  // The turn is applied to the points first and the camera after it, so the order of the factors
  // matters.
  const Mat4 turned = mulMat4(r.viewProj, turnOverTransform({(stock.minX + stock.maxX) / 2, (stock.minY + stock.maxY) / 2},
                                                            zm, drop, doc.job.flipHorizontal));
  LineSurfaces under = surfaces;
  under.under = true;
  for (size_t i = 0; i < doc.toolpaths.size(); ++i) {
    const Toolpath& tp = doc.toolpaths[i];
    LineBatch* lines = toolpathLineOf(v, i);
    if (!tp || !tp->visible || !lines || tp->sheet != doc.activeSheet) continue;
    const double clipZ = clipZFor(f, *tp);
    // In a two-sided job the shown side is drawn as it lies. The other side appears only with a
    // simulated stock, turned over beneath it, and otherwise is skipped along with its count.
    if (!doubleSided || tp->side == shownSide) {
      drawLineBatch(r, *lines, true, 1, f.simShown, clipZ, 0, surfaces);
    } else if (f.simShown) {
      drawLines3D(r, *lines, turned, true, 1, true, clipZ, 0, under);
    } else {
      continue;
    }
    // Each segment has two vertices.
    f.segments += lineVertexCount(*lines) / 2;
  }
}

void hoveredMove(Frame3D& f) {
  AppContext& app = f.app;
  ViewsState& v = viewsOf(app);
  // view3dHovered still holds the previous frame's answer here, because drawView3D sets it after
  // the scene.
  if (!app.settings.showToolpathArrows || !v.view3dHovered || app.edit.dragMode != 0) return;
  const DocumentData& doc = *app.document;
  Renderer3D& r = *f.renderer;
  const int32_t shownSide = f.simShown ? scene3DSources(app).shownSide(app) : doc.activeSide;
  ToolpathMoveHit best;
  int32_t bestIndex = -1;
  for (size_t i = 0; i < doc.toolpaths.size(); ++i) {
    const Toolpath& tp = doc.toolpaths[i];
    if (!tp || !tp->visible || !toolpathLineOf(v, i) || tp->sheet != doc.activeSheet) continue;
    // Toolpaths of the other side may be visible turned over, but they are not candidates for the
    // hover.
    if (doc.job.doubleSided && tp->side != shownSide) continue;
    const Vec2 p{v.hoverPoint3D.x, v.hoverPoint3D.y};
    const ToolpathMoveHit hit = nearestToolpathMoveHit(app, int32_t(i), p, r.viewProj, 1);
    // Only a strictly smaller distance wins, so of two equally near toolpaths the earlier one in
    // the list is kept.
    if (hit.found && hit.move >= 0 && (bestIndex < 0 || hit.distance < best.distance)) {
      best = hit;
      bestIndex = int32_t(i);
    }
  }
  if (bestIndex < 0) return;
  showToolpathHoverAt(app, bestIndex, best.move, best.point, r.viewProj, true, f.simShown,
                                clipZFor(f, *doc.toolpaths[size_t(bestIndex)]));
}

void machineToolpaths(Frame3D& f, const LineSurfaces& surfaces) {
  AppContext& app = f.app;
  Renderer3D& r = *f.renderer;
  const DocumentData& doc = *app.document;
  if (app.settings.showToolpathsMachine && f.machineJob) {
    if (machineProgramToolpathCount(app) > 0) {
      if (std::shared_ptr<LineBatch> lines = machine3DSources(app).programLines(app)) {
        // The program's lines are one batch with no toolpath to ask for a spoilboard depth, so the
        // limit lies just under the stock.
        drawLineBatch(r, *lines, true, 1, f.simShown, jobStockBottomZ(doc.job) - 0.001, 0, surfaces);
        f.segments = lineVertexCount(*lines) / 2;
      }
    } else {
      const std::vector<int32_t> ids = machineJobToolpathIds(app);
      ViewsState& v = viewsOf(app);
      for (size_t i = 0; i < doc.toolpaths.size(); ++i) {
        const Toolpath& tp = doc.toolpaths[i];
        LineBatch* lines = toolpathLineOf(v, i);
        // Membership in the job decides alone here; the visible flag and the sheet are not asked.
        if (!tp || !lines || std::find(ids.begin(), ids.end(), tp->id) == ids.end()) continue;
        drawLineBatch(r, *lines, true, 1, f.simShown, clipZFor(f, *tp), 0, surfaces);
        f.segments += lineVertexCount(*lines) / 2;
      }
    }
  }
  // Envelope and bed belong to the machine, so they are drawn even when the toolpaths are switched
  // off.
  if (std::shared_ptr<LineBatch> envelope = viewHooks(app).machineEnvelopeLines(app))
    if (lineVertexCount(*envelope) > 0) drawLineBatch(r, *envelope, true, 1, false, 0, 0, {});
  if (std::shared_ptr<MeshBatch> bed = viewHooks(app).machineBedMesh(app))
    drawMeshBatch(r, *bed, mat4Identity(), 1, false, false, false, false);
}

void toolpaths(Frame3D& f) {
  const LineSurfaces surfaces = lineSurfaces(f);
  if (!f.machine) {
    if (f.app.settings.showToolpaths3D) {
      designToolpaths(f, surfaces);
      hoveredMove(f);
    }
  } else {
    machineToolpaths(f, surfaces);
  }
}

void vectorsAndTrace(Frame3D& f) {
  AppContext& app = f.app;
  Renderer3D& r = *f.renderer;
  VectorCache3D& c = vectorCache();
  if (app.settings.showVectors3D && !f.machine) {
    if (!f.simShown) {
      const std::string key = vectorLinesKey(app);
      // Building is skipped while the key stays the same; the test for a missing batch covers the
      // first frame.
      if (!c.vectorLines || key != c.vectorKey) {
        buildVectorLines3D(app, c.vectorLines, false);
        c.vectorKey = key;
      }
      if (c.vectorLines && lineVertexCount(*c.vectorLines) > 0)
        drawLineBatch(r, *c.vectorLines, true, 1.5, false, 0, 1e-5, {});
    } else {
      char cell[64];
      // The cell size joins the key, so lines lifted over the stock are rebuilt when the
      // simulation's resolution changes. A size of 0.05 adds "|0.05".
      const double size = f.previewSim ? f.previewSim->cell : 0.0;
      const std::to_chars_result end = std::to_chars(cell, cell + sizeof cell, size);
      // to_chars writes no terminating zero, so the string must be built up to end.ptr.
      const std::string key = vectorLinesKey(app) + "|" + std::string(cell, end.ptr);
      if (!c.simVectorLines || key != c.simVectorKey) {
        buildVectorLines3D(app, c.simVectorLines, true);
        c.simVectorKey = key;
      }
      if (c.simVectorLines && lineVertexCount(*c.simVectorLines) > 0)
        drawLineBatch(r, *c.simVectorLines, true, 1.5, false, 0, 1e-5, {});
    }
  }
  if (app.formKind == FormKind::traceBitmap && !f.machine && !f.simShown && shownTrace(app) &&
      !shownTrace(app)->preview.empty())
    drawTracePreview3D(app);
  if (f.modelToolpaths) drawModelTerrain(app);
}

void spindleLine(Frame3D& f, View3DResources& res, Vec3 from, Vec3 to, uint8_t alpha, double width) {
  if (!res.spindleLine) return;
  // One batch is reused for both tool lines, so the previous segment has to go before the new one
  // is added.
  clearLineBatch(*res.spindleLine);
  addLineSegment(*res.spindleLine, from, to, Rgba8{20, 20, 20, alpha});
  drawLineBatch(*f.renderer, *res.spindleLine, false, width, false, 0, 0, {});
}

void toolAtMachine(Frame3D& f, View3DResources& res) {
  AppContext& app = f.app;
  Machine3DSources& m = machine3DSources(app);
  Renderer3D& r = *f.renderer;
  if (probeMarkerShown(app))
    if (std::shared_ptr<MeshBatch> marker = viewHooks(app).probeMarkerMesh(app))
      drawMeshBatch(r, *marker, mat4Identity(), 1, false, false, false, false);
  const MachineToolPos pos = machineToolPosition(app);
  // Without a known position only the probe marker can be shown.
  if (!pos.valid) return;
  const Tool tool = machineTool(app);
  const bool beyond = machineToolOutsideTravel(app);
  std::shared_ptr<MeshBatch> mesh = tool ? m.toolMesh(app, tool, beyond) : nullptr;
  const StatusReport& report = app.machineStatus.report;
  const SpindleSpin spin = spindleSpinFromStatus(report.accessories, report.hasFs, report.spindle);
  const double angle = tool ? m.toolSpin(app, tool, spin.spinning, spin.direction) : 0;
  const Vec3 p = pos.position;
  // The mesh is turned about its own axis first and then moved to the tool position; the other
  // order would swing it around the origin.
  if (mesh) drawMeshBatch(r, *mesh, mulMat4(translation3(p.x, p.y, p.z), rotationZ(angle)), 1, false, false, false, false);
  if (tool && tool->kind == ToolKind::laser && jobActive(app) && !machineMoveRapid(app))
    drawLaserMarker(app, tool, p.x, p.y, p.z);
  // Without a mesh a thin line marks the position, from 30 above the tool point to 70 above the
  // stock top.
  if (!mesh)
    spindleLine(f, res, {p.x, p.y, p.z + 30}, {p.x, p.y, jobStockTopZ(app.document->job) + 70}, 120, 1);
}

void previewTool(Frame3D& f, View3DResources& res) {
  AppContext& app = f.app;
  ViewsState& v = viewsOf(app);
  Renderer3D& r = *f.renderer;
  const Vec3 pos = v.toolPosition;
  bool meshDrawn = false;
  if (app.settings.showToolInPreview && f.previewSim) {
    StockSim& sim = *f.previewSim;
    const int32_t done = sim.done;
    // done is also the index of the first unfinished move, so a partial move counts only while it
    // is that one.
    const bool partial = v.partialMove == done && v.partialFraction > 0;
    // Takes the tool of the move under way, else of the last finished one: with 7 moves done it is
    // move 7 while partly run and move 6 otherwise. Before the start it is move 0.
    const int32_t i = partial ? v.partialMove : done > 0 ? done - 1 : 0;
    const Tool tool = simToolAt(sim, i);
    if (tool) {
      bool cutting = false;
      const int32_t j = partial ? done : std::max(done - 1, 0);
      if (j < simMoveCount(sim)) {
        const bool rapid = simMoveIsRapid(sim, j);
        // A rapid move is never cutting. A partial cutting move always is, and between moves the
        // last finished one counts until the simulation ends.
        cutting = partial || rapid ? partial && !rapid : done > 0 && !simFinished(sim);
      }
      if (std::shared_ptr<MeshBatch> mesh = machine3DSources(app).toolMesh(app, tool, false)) {
        const double angle = machine3DSources(app).toolSpin(app, tool, app.edit.simPlaying, -1);
        drawMeshBatch(r, *mesh, mulMat4(translation3(pos.x, pos.y, pos.z), rotationZ(angle)), 1, false, false,
                      false, false);
        meshDrawn = true;
      }
      if (tool->kind == ToolKind::laser && cutting) drawLaserMarker(app, tool, pos.x, pos.y, pos.z);
    }
  }
  // Also reached when the tool display is switched off, so the position stays marked by a line.
  if (meshDrawn) return;
  const Job& job = app.document->job;
  const double thickness = jobStockTopZ(job) - jobStockBottomZ(job);
  // The line ends well above the stock whatever its thickness: with the top at 0 and 18 of
  // material, at 20.8.
  spindleLine(f, res, pos, {pos.x, pos.y, jobStockTopZ(job) + 0.6 * thickness + 10}, 255, 2);
}

void tool(Frame3D& f, View3DResources& res) {
  if (f.machine) {
    toolAtMachine(f, res);
  } else if (f.simShown && viewsOf(f.app).toolPositionValid) {
    previewTool(f, res);
  }
}

void seeThroughPasses(Frame3D& f) {
  if (f.seeThrough) {
    // Drawn after lines and tool so that these shine through the translucent stock.
    drawSimStockSeeThrough(f.app, *f.previewSim);
    drawSimCutterSweeps(f.app, *f.previewSim, 0.55);
  }
  // The open sides of the machine's simulation come through here too, although its surface was
  // drawn earlier.
  if (f.simShown && !f.app.settings.simSolidSides) drawSimSides(*f.sim, *f.renderer, 0, 0.65);
}

void endScene(Frame3D& f, View3DResources& res) {
  gpuEndTarget(res.viewTarget);
  // Cleared only after the call has returned; if it throws, the destructor still unbinds the
  // target.
  f.targetBound = false;
  gpuEndTimer(res.frameTimer);
  // The target's first row is the bottom of the picture: the texture is drawn turned upright.
  drawImage(*f.canvas, gpuTargetColor(res.viewTarget), f.rect, Color{1, 1, 1, 1}, 0, 1, 1, 0);
  // Stays pushed so that what the input handling draws is cut off at the view's edge; the
  // destructor of the frame pops it.
  pushClip(*f.canvas, f.rect);
  f.clipPushed = true;
}

void statistics(Frame3D& f, View3DResources& res, int64_t t0) {
  FrameStats& st = viewsOf(f.app).stats;
  const double dt = double(frameClockNs() - t0) / 1e6;
  // A moving average that calms the figure: 10 ms so far and a new frame of 20 ms give 11. The
  // first measurement is taken as it is.
  st.view3dMs = st.view3dMs > 0 ? 0.9 * st.view3dMs + 0.1 * dt : dt;
  st.gpu3dMs = res.frameTimer ? res.frameTimer->lastMs : 0;
  st.msaaSamples = res.sceneTarget ? res.sceneTarget->samples : 0;
  const StockSim* counted = f.machineSimVisible ? f.machineSim : f.previewSim;
  st.simDone = counted ? counted->done : 0;
  st.simTotal = counted ? simMoveCount(*counted) : 0;
  st.toolpathSegments = f.segments;
}

// An idle frame right after a frame that drew the view, at the same place and through the same
// camera, shows the kept picture: nothing that changes the scene has asked for a frame since.
bool showKeptPicture(const Frame3D& f, const View3DResources& res) {
  if (!f.ui || !viewsOf(f.app).stats.idleFrame) return false;
  const Rect& k = res.keptRect;
  // The frames must follow each other directly, since anything might have changed in a gap. The
  // test against 0 keeps the mark -1 from matching frame 0, whose predecessor is also -1.
  return res.keptFrame >= 0 && res.keptFrame == f.ui->frame - 1 && k.x == f.rect.x && k.y == f.rect.y &&
         k.w == f.rect.w && k.h == f.rect.h && res.keptViewProj == f.renderer->viewProj.m;
}

void keepPicture(const Frame3D& f, View3DResources& res) {
  // Runs after a reused picture as well, so a row of idle frames can go on showing the same one.
  res.keptFrame = f.ui ? f.ui->frame : -1;
  res.keptRect = f.rect;
  res.keptViewProj = f.renderer->viewProj.m;
}

void scene(Frame3D& f, View3DResources& res) {
  // The flags must be decided first, as every pass after this reads them.
  passFlags(f);
  if (f.simShown) {
    simulatedStock(f);
  } else if (f.design) {
    designModel(f, res);
  }
  stockEdgesAndAxes(f, res);
  toolpaths(f);
  vectorsAndTrace(f);
  tool(f, res);
  seeThroughPasses(f);
}

}  // namespace

void drawView3D(AppContext& app, const Rect& rect) {
  // All three are used without further tests later on.
  if (!app.document || !app.renderer3d || !app.canvas) return;
  Frame3D f(app, rect);
  takeReferences(f);
  ViewsState& v = viewsOf(app);
  v.view3dRect = rect;
  sizeTargets(f);
  readPointer(f);
  cameraInput(f);
  // The model's terrain follows the model: rebuilt when it changed, the changed cells uploaded.
  updateModelTerrain(app);
  if (toolpathLinesOutOfDate(app)) refreshToolpathDisplay(app);
  updateBackgroundGradient(f.theme.view3dTop, f.theme.view3dBottom);
  updateStockBlockMeshes(app);
  simulationStep(f);
  checkGpuMemory(f);
  setViewSize(*f.renderer, f.w, f.h);
  displayFlags(f);

  // Relies on sizeTargets having called ensureView3DTargets earlier in the frame.
  View3DResources& res = *view3DResources();
  const int64_t t0 = frameClockNs();
  if (showKeptPicture(f, res)) {
    drawImage(*f.canvas, gpuTargetColor(res.viewTarget), f.rect, Color{1, 1, 1, 1}, 0, 1, 1, 0);
    pushClip(*f.canvas, f.rect);
    f.clipPushed = true;
  } else {
    gpuBeginTimer(res.frameTimer, 0);
    blockClasses(f);
    beginScene(f, res);
    scene(f, res);
    endScene(f, res);
  }
  keepPicture(f, res);
  statistics(f, res, t0);
  // Set after the scene, which is why hoveredMove sees the value of the frame before.
  v.view3dHovered = f.inputOk;
  v.pointerOver3D = f.inputOk;

  View3DInput in{rect, f.inputOk, f.lx, f.ly, f.machine, f.simShown, f.simPreview, f.design};
  handleView3DInput(app, in);
}

Image captureView3DImage() {
  View3DResources* res = view3DResources();
  if (!res || !res->viewTarget || res->width <= 0 || res->height <= 0) return nullptr;
  const int32_t w = res->viewTarget->width, h = res->viewTarget->height;
  if (w <= 0 || h <= 0) return nullptr;
  Image image = newImage(w, h, 4);
  gpuReadTargetPixels(res->viewTarget, 0, 0, w, h, image->data.data());
  // The alpha left by blending would make parts of the saved picture translucent, so every fourth
  // byte is made opaque.
  for (size_t i = 3; i < image->data.size(); i += 4) image->data[i] = 255;
  // The target's rows start at the bottom, an image's at the top.
  flipVertical(image);
  return image;
}

// Thousands are cut off, not rounded: 9999 stays "9999", 12999 becomes "12k" and 1234567 becomes
// "1.23M".
std::string formatCountShort(int64_t n) {
  if (n < 10000) return std::to_string(n);
  if (n < 1000000) return std::to_string(n / 1000) + "k";
  char text[64];
  const std::to_chars_result end =
      std::to_chars(text, text + sizeof text, double(n) / 1e6, std::chars_format::fixed, 2);
  return std::string(text, end.ptr) + "M";
}

std::string formatIntRange(int64_t a, int64_t b) {
  // An empty or reversed range shows just its first value: 3 and 3 give "3", 2 and 8 give "2-8".
  if (a >= b) return std::to_string(a);
  return std::to_string(a) + "-" + std::to_string(b);
}

SpindleSpin spindleSpinFromStatus(const std::string& accessories, bool hasFeedAndSpeed, double spindleSpeed) {
  SpindleSpin s;
  // A status with accessory letters decides alone, C before S; letters with neither mean standing
  // still, whatever speed is reported. Only without letters does a positive speed count, with
  // direction -1 assumed.
  if (!accessories.empty()) {
    if (accessories.find('C') != std::string::npos) {
      s = {true, 1};
    } else if (accessories.find('S') != std::string::npos) {
      s = {true, -1};
    }
    return s;
  }
  if (hasFeedAndSpeed && spindleSpeed > 0) s = {true, -1};
  return s;
}

Mat4 turnOverTransform(Vec2 c, double zm, double drop, bool flipHorizontal) {
  const double sx = flipHorizontal ? -1 : 1, sy = flipHorizontal ? 1 : -1;
  // Moves the centre to the origin, changes two signs and moves back. Two changed signs make a
  // half turn, so nothing is mirrored. With zm -9 and drop 0.05, a stock top at 0 goes to 9, -9
  // and then -18.05, just under a bottom at -18.
  return mulMat4(translation3(c.x, c.y, zm - drop), mulMat4(scaling3(sx, sy, -1), translation3(-c.x, -c.y, -zm)));
}

}  // namespace mirsel
