#include "app/menus.h"
#include "app/furniture.h"

#include <cstdint>

#include "actions/actionsstate.h"
#include "actions/clipboard.h"
#include "actions/components.h"
#include "actions/duplicate.h"
#include "actions/imagetrace.h"
#include "actions/modelcommands.h"
#include "actions/modelundo.h"
#include "actions/opforms.h"
#include "actions/recalc.h"
#include "actions/sourceids.h"
#include "actions/tiltfade.h"
#include "actions/vectorcommands.h"
#include "app/closeflow.h"
#include "app/componentexport.h"
#include "app/savequit.h"
#include "app/welcome.h"
#include "clipart/clipexport.h"
#include "print/quotedoc.h"
#include "print/sheetdoc.h"
#include "help/noteswindow.h"
#include "help/printmanual.h"
#include "app/shell.h"
#include "app/shortcuts.h"
#include "dialogs/about.h"
#include "dialogs/filechooser.h"
#include "dialogs/jobsetup.h"
#include "dialogs/materialdb.h"
#include "dialogs/preferences.h"
#include "dialogs/tooldb.h"
#include "document/objects.h"
#include "machine/controllertables.h"
#include "machinejobs/jobbuilder.h"
#include "machinejobs/machinecommands.h"
#include "machineui/gamepadsetup.h"
#include "panels/drawtoolforms.h"
#include "panels/modelbuildforms.h"
#include "panels/openfiles.h"
#include "posteditor/posteditor.h"
#include "relief/relief.h"
#include "state/dock.h"
#include "platform/window.h"
#include "state/filekinds.h"
#include "state/thememode.h"
#include "state/machines.h"
#include "state/placement.h"
#include "state/settingsdialog.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/menubar.h"
#include "ui/widgets.h"
#include "views/dimension.h"
#include "views/navigation3d.h"
#include "actions/texttoolkeys.h"
#include "views/view2d.h"
#include "views/viewsstate.h"
#include "machinejobs/machinestate.h"
#include "machineui/machineuistate.h"
#include "services/updater.h"
#include "help/helpwindow.h"

namespace mirsel {

namespace {

using Action = std::function<void(AppContext&)>;

MenuEntry item(std::string label, std::string shortcut, Icon icon, Action action) {
  MenuEntry e;
  e.label = std::move(label);
  e.shortcut = std::move(shortcut);
  e.icon = icon;
  e.action = std::move(action);
  return e;
}

MenuEntry separatorEntry(bool shown = true) {
  MenuEntry e;
  e.shown = shown;
  return e;
}

MenuEntry& hiddenOnWelcome(MenuEntry& e, bool welcome) {
  e.shown = !welcome;
  return e;
}

// Entries drawn only off the welcome page.
std::vector<MenuEntry> notOnWelcome(std::vector<MenuEntry> entries, bool welcome) {
  for (MenuEntry& e : entries) hiddenOnWelcome(e, welcome);
  return entries;
}

void append(std::vector<MenuEntry>& to, std::vector<MenuEntry> more) {
  for (MenuEntry& e : more) to.push_back(std::move(e));
}

bool welcomeOf(AppContext& app) { return shellOf(app).welcomeShown; }

bool twoSided(const AppContext& app) { return app.document && app.document->job.doubleSided; }

// Sets the tool and the form and brings the Drawing panel forward.
Action drawingTool(ToolMode tool, FormKind form) {
  return [tool, form](AppContext& app) {
    app.edit.toolMode = tool;
    app.formKind = form;
    showPanel(app, 0);
  };
}

// Opens a form of the Drawing panel, leaving the tool as it was.
Action drawingForm(FormKind form) {
  return [form](AppContext& app) {
    app.formKind = form;
    showPanel(app, 0);
  };
}

// Brings the Modeling panel forward, then opens the form.
Action modelingForm(FormKind form) {
  return [form](AppContext& app) {
    showPanel(app, 1);
    app.formKind = form;
  };
}

Action flip(bool Settings::*key) {
  return [key](AppContext& app) { app.settings.*key = !(app.settings.*key); };
}

MenuEntry toggle(std::string label, bool Settings::*key, AppContext& app) {
  MenuEntry e = item(std::move(label), "", icNone, flip(key));
  e.checked = app.settings.*key;
  return e;
}

// Every toolpath of the document calculated again.
// ---- File ----

std::vector<MenuEntry> fileMenu(AppContext& app) {
  const bool welcome = welcomeOf(app);
  const bool anySelected = !welcome && app.document && mirsel::anySelected(*app.document);
  const int components = welcome ? 0 : int(selectedComponents(app).size());
  std::vector<MenuEntry> m;
  m.push_back(item("New Job...", "Ctrl+N", icNew, [](AppContext& a) { requestClose(a, "new", false); }));
  m.push_back(item("New Window", "", icNone, newWindowProcess));
  m.push_back(item("Open...", "Ctrl+O", icOpen, chooseOpenProject));
  append(m, notOnWelcome(
                {
                    item("Save", "Ctrl+S", icSave, [](AppContext& a) { saveCommand(a, false); }),
                    item("Save As...", "", icNone, [](AppContext& a) { saveCommand(a, true); }),
                    item("Close Job", "", icNone, [](AppContext& a) { requestClose(a, "close", false); }),
                },
                welcome));
  m.push_back(separatorEntry());
  m.push_back(item("Import...", "Ctrl+I", icImport, chooseImport));
  std::vector<MenuEntry> more = {
      item("Import Vectors...", "", icImport,
           [](AppContext& a) {
             chooseFile(a, FilePurpose::import_, extensionsOf({FileKind::vectors, FileKind::lightBurn}), "", "Import Vectors");
           }),
      item("Import Image...", "", icClipart,
           [](AppContext& a) {
             chooseFile(a, FilePurpose::import_, extensionsOf({FileKind::image}), "", "Import Image");
           }),
      item("Import 3D Model...", "", icNone,
           [](AppContext& a) {
             showPanel(a, 1);
             a.formKind = FormKind::importMesh;
           }),
      item("Export Vectors...", "", icExport,
           [](AppContext& a) {
             chooseFile(a, FilePurpose::exportVectors, extensionsOf({FileKind::vectors, FileKind::lightBurn}), "vectors.svg",
                        "Export Vectors");
           }),
      item("Export Component...", "", icNone, exportSelectedComponent),
      item("Export Selection as Clipart...", "", icClipart,
           [anySelected](AppContext& a) { startClipExport(a, anySelected); }),
      item("Add File to Clipart Library...", "", icNone,
           [](AppContext& a) {
             std::vector<std::string> filters = importFilters();
             filters.pop_back();  // ".mirsel": a project is no clipart
             chooseFile(a, FilePurpose::addToClipart, filters, "", "Add to Clipart Library");
           }),
      item("Save Image...", "", icExport,
           [](AppContext& a) {
             a.edit.mainView = MainView::model3D;
             shellOf(a).saveImageRequested = true;
           }),
      item("Save Toolpaths...", "", icGcode, [](AppContext& a) { a.formKind = FormKind::saveToolpaths; }),
      item("Project Notes...", "", icNotes, openNotesWindow),
      item("Quote...", "", icPrice, openQuotes),
      item("Setup and Tool Sheets...", "", icPrint, rebuildSheets),
  };
  more[4].enabled = components >= 1;
  more[5].enabled = anySelected || components >= 1;
  append(m, notOnWelcome(std::move(more), welcome));
  m.push_back(separatorEntry());
  const std::vector<std::string> recent = recentExistingFiles(app, 6);
  for (const std::string& path : recent)
    m.push_back(item(fileNameOf(path), "", icNone,
                     [path](AppContext& a) { requestClose(a, "open:" + path, false); }));
  m.push_back(separatorEntry(!recent.empty()));
  m.push_back(item("Exit", "Alt+F4", icNone, quitApplication));
  return m;
}

// ---- Edit ----

std::vector<MenuEntry> editMenu(AppContext& app) {
  const bool welcome = welcomeOf(app);
  std::vector<MenuEntry> m;
  if (!welcome) {
    MenuEntry undo = item("Undo " + undoLabel(app), "Ctrl+Z", icUndo, undoCommand);
    undo.enabled = canUndoAny(app);
    MenuEntry redo = item("Redo " + redoLabel(app), "Ctrl+Y", icRedo, redoCommand);
    redo.enabled = canRedoAny(app);
    MenuEntry add = item("Add to Selection", "", icMultiSelect, toggleAddToSelection);
    add.checked = app.addToSelection;
    append(m, {undo, redo, separatorEntry(), item("Cut", "Ctrl+X", icCut, cutSelection),
               item("Copy", "Ctrl+C", icCopy, copySelection), item("Paste", "Ctrl+V", icPaste, pasteCommand),
               item("Duplicate", "Ctrl+D", icNone, [](AppContext& a) { duplicateSelection(a, 5, -5); }),
               item("Delete", "Del", icDelete, deleteSelection), separatorEntry(),
               item("Select All", "Ctrl+A", icNone, [](AppContext& a) { selectAll(a); }),
               item("Deselect", "Esc", icNone, deselectAll), add, separatorEntry(),
               item("Job Setup...", "F4", icJob, [](AppContext& a) { loadJobSetup(a, false); })});
  }
  m.push_back(item("Preferences...", "", icSettings, [](AppContext& a) { openPreferences(a, false, -1); }));
  m.push_back(item("Import and Export Settings...", "", icNone, [](AppContext& a) { openSettingsTransfer(a, ""); }));
  m.push_back(separatorEntry());
  const char* names[] = {"Light Theme", "Dark Theme", "Follow System Theme"};
  for (int mode = 0; mode < 3; ++mode) {
    MenuEntry e = item(names[mode], "", icNone, [mode](AppContext& a) { setThemeMode(a, mode); });
    e.checked = app.settings.themeMode == mode;
    m.push_back(std::move(e));
  }
  m.back().enabled = canFollowSystemTheme();
  return m;
}

// ---- View ----

std::vector<MenuEntry> viewMenu(AppContext& app) {
  ViewsState& views = viewsOf(app);
  auto setView = [](MainView v) { return [v](AppContext& a) { a.edit.mainView = v; }; };
  std::vector<MenuEntry> m;
  MenuEntry v2 = item("2D View", "F2", icView2D, setView(MainView::design2D));
  v2.checked = app.edit.mainView == MainView::design2D;
  MenuEntry v3 = item("3D View", "F3", icView3D, setView(MainView::model3D));
  v3.checked = app.edit.mainView == MainView::model3D;
  append(m, {v2, v3, separatorEntry(),
             item("Zoom Extents", "F", icZoomFit, zoomExtents),
             item("Zoom to Material", "", icNone, zoomToStock2D),
             item("Zoom to Selection", "", icNone, zoomToSelection2D), separatorEntry()});
  MenuEntry grid = toggle("Show Grid", &Settings::showGrid, app);
  grid.icon = icGrid;
  MenuEntry snap = toggle("Snap to Grid", &Settings::snapGrid, app);
  snap.icon = icSnap;
  MenuEntry rulers = toggle("Rulers", &Settings::showRulers, app);
  rulers.icon = icRuler;
  MenuEntry tp2 = toggle("Toolpaths in 2D view", &Settings::showToolpaths2D, app);
  MenuEntry tp3 = toggle("Toolpaths in 3D view", &Settings::showToolpaths3D, app);
  MenuEntry tpm = toggle("Toolpaths in Machine view", &Settings::showToolpathsMachine, app);
  // Ctrl+T toggles the toolpaths of the view in front, so its text stands on that view's entry.
  (app.edit.mainView == MainView::design2D ? tp2 : app.edit.mainView == MainView::model3D ? tp3 : tpm).shortcut = "Ctrl+T";
  MenuEntry block = item("Material block in 3D", "", icNone,
                         [](AppContext& a) { viewsOf(a).showMaterialBlock3D = !viewsOf(a).showMaterialBlock3D; });
  block.checked = views.showMaterialBlock3D;
  MenuEntry debug = item("3D Debug Info", "Ctrl+Shift+D", icNone,
                         [](AppContext& a) { viewsOf(a).debugInfo3D = !viewsOf(a).debugInfo3D; });
  debug.checked = views.debugInfo3D;
  append(m, {grid, snap, toggle("Snap to Objects", &Settings::snapObjects, app), rulers, tp2, tp3, tpm,
             toggle("Toolpath direction arrows", &Settings::showToolpathArrows, app),
             toggle("Tool in Preview", &Settings::showToolInPreview, app),
             toggle("Vectors in 3D view", &Settings::showVectors3D, app),
             toggle("Images in 3D view", &Settings::showImages3D, app),
             toggle("Components in 2D view", &Settings::showComponents2D, app),
             toggle("Other side of a two-sided job", &Settings::showOtherSide, app), block, debug, separatorEntry()});
  MenuEntry left = item("Left Panel", "", icNone, [](AppContext& a) {
    a.settings.leftPanelOpen = !a.settings.leftPanelOpen;
    a.dockChanged = true;
  });
  left.checked = app.settings.leftPanelOpen;
  MenuEntry right = item("Right Panel", "", icNone, [](AppContext& a) {
    a.settings.rightPanelOpen = !a.settings.rightPanelOpen;
    a.dockChanged = true;
  });
  right.checked = app.settings.rightPanelOpen;
  MenuEntry hidden = item("Hidden sections...", "", icNone, [](AppContext& a) { a.hiddenMenuRequested = true; });
  hidden.enabled = !hiddenSectionIds(app).empty();
  append(m, {left, right, item("New workspace tab", "", icNone, [](AppContext& a) { newWorkspaceTab(a, 0, ""); }), hidden,
             item("Reset to Default View", "", icNone,
                  [](AppContext& a) {
                    resetDockLayout(a);
                    saveDockLayout(a);
                    a.redrawRequested = true;
                  }),
             separatorEntry()});
  auto camera = [](const char* name) {
    return [name](AppContext& a) { setView3D(a, name); };
  };
  MenuEntry ortho = item("Orthographic", "", icNone, toggleOrthographic3D);
  ortho.checked = orthographic3D(app);
  append(m, {item("Top", "", icViewTop, camera("top")), item("Isometric", "", icViewIso, camera("iso")),
             item("Front", "", icViewFront, camera("front")), item("Side", "", icViewSide, camera("right")), ortho});
  return m;
}

// ---- Vectors ----

std::vector<MenuEntry> vectorsMenu(AppContext& app) {
  std::vector<MenuEntry> m = {
      item("Rectangle", "", icRect, drawingTool(ToolMode::rectangle, FormKind::rect)),
      item("Circle", "", icCircle, drawingTool(ToolMode::circle, FormKind::circle)),
      item("Ellipse", "", icEllipse, drawingTool(ToolMode::ellipse, FormKind::ellipse)),
      item("Polygon", "", icPolygon, drawingTool(ToolMode::polygon, FormKind::polygon)),
      item("Star", "", icStar, drawingTool(ToolMode::star, FormKind::star)),
      item("Polyline", "", icPolyline, drawingTool(ToolMode::polyline, FormKind::polyline)),
      item("Freehand", "", icFreehand, drawingTool(ToolMode::freehand, FormKind::freehand)),
      item("Text", "", icText,
           [](AppContext& a) {
             finishTextEdit(a);
             drawingTool(ToolMode::text, FormKind::text)(a);
           }),
      separatorEntry(),
      item("Move...", "", icMove, drawingForm(FormKind::move)),
      item("Scale...", "", icScale, drawingForm(FormKind::scale)),
      item("Rotate...", "", icRotate, drawingForm(FormKind::rotate)),
      item("Mirror...", "", icMirrorH, drawingForm(FormKind::mirror)),
      item("Align...", "", icAlign, drawingForm(FormKind::align)),
  };
  if (twoSided(app)) {
    m.push_back(item("Switch Side", "F6", icMirrorV, switchToOtherSide));
    m.push_back(item("Copy Selection to Other Side", "", icNone, [](AppContext& a) { copySelectionToOtherSide(a); }));
  }
  append(m, {
                item("Nest Selected...", "", icDistribute,
                     [](AppContext& a) {
                       NestSettings& nest = shellOf(a).nestSettings;
                       if (nest.partSpacing <= 0 && nest.borderGap <= 0) initNestSettings(nest);
                       drawingForm(FormKind::nest)(a);
                     }),
                item("Dimension", "", icDimension,
                     [](AppContext& a) {
                       DimensionSettings& d = viewsOf(a).dimension;
                       if (!(d.textHeight > 0)) d = DimensionSettings{};
                       drawingTool(ToolMode::dimension, FormKind::dimension)(a);
                       viewsOf(a).drawPoints.clear();
                     }),
                item("Offset...", "", icOffset, drawingForm(FormKind::offset)),
                item("Avoid Area...", "", icAvoid, openAvoidAreaForm),
                separatorEntry(),
                item("Node Edit", "N", icNodeEdit, [](AppContext& a) { a.edit.toolMode = ToolMode::nodeEdit; }),
                item("Join Open Vectors", "", icJoin, [](AppContext& a) { joinOpenVectors(a, 0.05); }),
                item("Smart Cut", "", icSmartCut, openSmartCut),
                item("Fillet Corners", "", icFillet, openFilletCorners),
                item("Weld", "", icWeld, [](AppContext& a) { combineSelection(a, BoolOp::unite); }),
                item("Subtract", "", icSubtract, [](AppContext& a) { combineSelection(a, BoolOp::difference); }),
                item("Intersect", "", icIntersect, [](AppContext& a) { combineSelection(a, BoolOp::intersection); }),
                item("Group", "Ctrl+G", icGroup, groupSelection),
                item("Ungroup", "Ctrl+U", icUngroup, ungroupSelection),
                item("Convert Text to Vectors", "", icNone, convertTextToVectors),
                item("Trace Image...", "", icClipart, openTraceImageForm),
            });
  return m;
}

// ---- Model ----

std::vector<MenuEntry> modelMenu(AppContext& app) {
  MenuEntry bake = item("Bake Selected Components", "", icNone, [](AppContext& a) { bakeComponents(a); });
  bake.enabled = selectedComponents(app).size() > 1;
  MenuEntry fromModel =
      item("Component from Visible Model", "", icNone, [](AppContext& a) { makeVisibleModelComponent(a); });
  const ReliefPtr& relief = actionsOf(app).activeRelief;
  fromModel.enabled = relief && !reliefIsEmpty(*relief);
  return {
      item("Create Shape from Vectors...", "", icShape, modelingForm(FormKind::createShape)),
      item("Two Rail Sweep...", "", icSweep, modelingForm(FormKind::sweep)),
      item("Extrude...", "", icExtrude, modelingForm(FormKind::extrude)),
      item("Rope...", "", icRope,
           [](AppContext& a) {
             showPanel(a, 1);
             openRopeForm(a);
           }),
      item("Sculpt...", "", icSculpt,
           [](AppContext& a) {
             sculptDefaults(a);
             modelingForm(FormKind::sculpt)(a);
             a.edit.mainView = MainView::model3D;
           }),
      item("Component from Image...", "", icTexture,
           [](AppContext& a) {
             imageComponentDefaults(a);
             modelingForm(FormKind::bitmapComponent)(a);
           }),
      item("Import 3D Model...", "", icImport, modelingForm(FormKind::importMesh)),
      bake,
      fromModel,
      item("Flat Plane from Selected Vectors", "", icNone, [](AppContext& a) { flatPlane(a, false); }),
      item("Flat Plane from Material", "", icNone, [](AppContext& a) { flatPlane(a, true); }),
      item("Smooth Components...", "", icSmooth,
           [](AppContext& a) {
             showPanel(a, 1);
             openSmoothForm(a);
           }),
      item("Reduce Height...", "", icReduceHeight, openReduceHeightForm),
      item("Tilt Components...", "", icTilt, [](AppContext& a) { openTiltFadeForm(a, TiltFadeMode::tilt); }),
      item("Fade Components...", "", icFade, [](AppContext& a) { openTiltFadeForm(a, TiltFadeMode::fade); }),
      item("Delete Selected Component", "", icDelete, [](AppContext& a) { deleteComponents(a, false); }),
  };
}

// ---- Toolpaths ----

struct OperationRow {
  const char* label;
  Icon icon;
  FormKind kind;
  const char* name;
};

const OperationRow kOperations[] = {
    {"Profile...", icProfile, FormKind::profile, "Profile"},
    {"Chamfer...", icChamfer, FormKind::chamfer, "Chamfer"},
    {"Pocket...", icPocket, FormKind::pocket, "Pocket"},
    {"Drill...", icDrill, FormKind::drill, "Drill"},
    {"Thread Milling...", icThreadMill, FormKind::threadMill, "Thread Mill"},
    {"V-Carve...", icVCarve, FormKind::vCarve, "V-Carve"},
    {"Photo V-Carve...", icPhotoVCarve, FormKind::photoVCarve, "Photo V-Carve"},
    {"Quick Engrave...", icEngrave, FormKind::engrave, "Engrave"},
    {"3D Roughing...", icRough3D, FormKind::rough3D, "3D Rough"},
    {"3D Finishing...", icFinish3D, FormKind::finish3D, "3D Finish"},
    {"Fluting...", icFluting, FormKind::fluting, "Fluting"},
    {"Edge Form...", icEdgeForm, FormKind::edgeForm, "Edge Form"},
    {"Moulding...", icMoulding, FormKind::moulding, "Moulding"},
    {"Prism Carving...", icPrism, FormKind::prism, "Prism"},
    {"Inlay...", icInlay, FormKind::inlay, "Inlay"},
    {"Texture...", icTexture, FormKind::texture, "Texture"},
    {nullptr, icNone, FormKind::none, nullptr},
    {"Laser Cut...", icLaser, FormKind::laserCut, "Laser Cut"},
    {"Laser Fill...", icLaserFill, FormKind::laserFill, "Laser Fill"},
    {"Laser Picture...", icLaserPicture, FormKind::laserPicture, "Laser Picture"},
};

std::vector<MenuEntry> toolpathsMenu(AppContext& app) {
  MenuEntry tools = item("Tool Database...", "", icTool, [](AppContext& a) { openToolDatabaseWindow(a, 0); });
  MenuEntry materials = item("Material Database...", "", icMaterialDb, openMaterialDatabase);
  if (welcomeOf(app)) return {tools, materials};
  std::vector<MenuEntry> m;
  for (const OperationRow& row : kOperations) {
    if (!row.label) {
      m.push_back(separatorEntry());
      continue;
    }
    const FormKind kind = row.kind;
    const std::string name = row.name;
    m.push_back(item(row.label, "", row.icon, [kind, name](AppContext& a) { openOperationForm(a, kind, name); }));
  }
  append(m, {separatorEntry(), tools, materials,
             item("Preview Toolpaths...", "", icSimulate, [](AppContext& a) { a.formKind = FormKind::preview; }),
             item("Recalculate All", "", icNone, recalculateAll),
             item("Save Toolpaths...", "", icGcode, [](AppContext& a) { a.formKind = FormKind::saveToolpaths; }),
             item("Project Notes...", "", icNotes, openNotesWindow),
             item("Quote...", "", icPrice, openQuotes),
             item("Setup and Tool Sheets...", "", icPrint, rebuildSheets)});
  return m;
}

// ---- Machine ----

// A machine command, then a redraw to show what it changed.
Action machineCommand(Action command) {
  return [command](AppContext& a) {
    command(a);
    a.redrawRequested = true;
  };
}

std::vector<MenuEntry> machineMenu(AppContext& app) {
  const bool welcome = welcomeOf(app);
  const bool connected = machineConnected(app);
  std::vector<MenuEntry> m;
  MenuEntry connect = item(connected ? "Disconnect" : "Connect", "", icPlug,
                           machineCommand(connected ? Action(disconnectMachine) : Action(connectMachine)));
  connect.enabled = !welcome && !jobActive(app);
  m.push_back(hiddenOnWelcome(connect, welcome));
  m.push_back(item("Machine Setup...", "", icMachine, openMachineSetup));
  m.push_back(item("Gamepad Setup...", "", icPan, openGamepadSetup));
  m.push_back(item("Post Processor Editor...", "", icGcode, openPostEditor));
  MenuEntry controller = item("Controller Settings ($$)...", "", icSettings, openControllerSettings);
  controller.enabled = connected;
  m.push_back(hiddenOnWelcome(controller, welcome));
  MenuEntry machineView = item("Machine View", "F7", icMachine, [](AppContext& a) { a.edit.mainView = MainView::machine; });
  machineView.enabled = connected;
  machineView.checked = app.edit.mainView == MainView::machine;
  MenuEntry home = item("Home ($H)", "", icHome, machineCommand(homeMachine));
  home.enabled = canJog(app);
  auto whenConnected = [connected](MenuEntry e) {
    e.enabled = connected;
    return e;
  };
  auto realtime = [](uint8_t byte) {
    return machineCommand([byte](AppContext& a) { sendRealtime(a, byte); });
  };
  append(m, notOnWelcome(
                {
                    separatorEntry(),
                    machineView,
                    item("Machine Panel", "", icMachine, [](AppContext& a) { revealPanel(a, "mcconn"); }),
                    item("Run Panel", "", icPlay, [](AppContext& a) { revealPanel(a, "runrun"); }),
                    item("Console", "", icConsole, [](AppContext& a) { revealPanel(a, "console"); }),
                    separatorEntry(),
                    home,
                    whenConnected(item("Unlock ($X)", "", icUnlock, machineCommand(unlockMachine))),
                    whenConnected(item("Soft Reset (Ctrl-X)", "", icReset, machineCommand(softResetMachine))),
                    whenConnected(item("Feed Hold (!)", "", icPause, realtime(rtFeedHold))),
                    whenConnected(item("Cycle Start / Resume (~)", "", icPlay, realtime(rtCycleStart))),
                },
                welcome));
  m.push_back(separatorEntry());
  MenuEntry build = item("Build Job from Toolpaths", "", icGcode, [](AppContext& a) {
    buildJobNow(a);
    revealPanel(a, "runrun");
  });
  m.push_back(hiddenOnWelcome(build, welcome));
  m.push_back(item("Open G-code File...", "", icOpen, [](AppContext& a) { chooseGcodeFile(a, "Open G-code File"); }));
  return m;
}

// ---- Help ----

std::vector<MenuEntry> helpMenu(AppContext&) {
  return {
      item("Mirsel Help", "F1", icHelp, [](AppContext& a) { openHelp(a, -1); }),
      item("Keyboard Shortcuts", "", icNone,
           [](AppContext& a) { openHelpAt(a, "keyboard-shortcuts"); }),
      item("Print Manual...", "", icPrint, openPrintManual),
      item("Example Projects...", "", icOpen, openFreeProjectsPage),
      separatorEntry(),
      item("Check for Updates...", "", icNone, [](AppContext& a) { checkForUpdates(a, false); }),
      item("About Mirsel", "", icInfo, openAbout),
  };
}

}  // namespace

const std::vector<std::string>& importFilters() {
  static const std::vector<std::string> filters = importExtensions();
  return filters;
}

void chooseOpenProject(AppContext& app) { chooseFile(app, FilePurpose::openProject, extensionsOf({FileKind::project}), "", ""); }

void chooseImport(AppContext& app) { chooseFile(app, FilePurpose::import_, importFilters(), "", ""); }

void chooseGcodeFile(AppContext& app, const std::string& title) {
  chooseFile(app, FilePurpose::openGcode, extensionsOf({FileKind::gcode, FileKind::text}), "", title);
}

void openToolDatabaseWindow(AppContext& app, int purpose) {
  openToolDatabase(app, purpose, actionsOf(app).operation.clearanceToolIdx);
}

namespace {

// The drop-down of an open menu; a picked entry's command runs at once, before the next entry is
// drawn.
void drawMenu(AppContext& app, const MenuTable& menu) {
  UiContext& ui = *app.ui;
  for (const MenuEntry& e : menu.entries(app)) {
    if (!e.shown) continue;
    if (e.separator()) {
      menuSeparator(ui);
      continue;
    }
    if (menuItem(ui, e.label, e.shortcut, e.enabled, e.checked, e.icon, menu.checkColumn) && e.enabled && e.action)
      e.action(app);
  }
  endPopup(ui);
}

}  // namespace

std::vector<MenuTable> menuTables(AppContext& app) {
  if (welcomeOf(app))
    return {{"File", false, fileMenu},
            {"Edit", true, editMenu},
            {"Toolpaths", false, toolpathsMenu},
            {"Machine", true, machineMenu},
            {"Help", false, helpMenu}};
  return {{"File", false, fileMenu},         {"Edit", true, editMenu},        {"View", true, viewMenu},
          {"Vectors", false, vectorsMenu},   {"Model", false, modelMenu},     {"Toolpaths", false, toolpathsMenu},
          {"Machine", true, machineMenu},    {"Help", false, helpMenu}};
}

std::vector<MenuEntry> shownEntries(AppContext& app, const std::string& title) {
  std::vector<MenuEntry> shown;
  for (const MenuTable& menu : menuTables(app)) {
    if (menu.title != title) continue;
    for (MenuEntry& e : menu.entries(app))
      if (e.shown) shown.push_back(std::move(e));
  }
  return shown;
}

void drawMenuBar(AppContext& app, const Rect& bar) {
  UiContext& ui = *app.ui;
  ShellState& shell = shellOf(app);
  shell.menuTitleRects.clear();
  menuBar(ui, bar);
  for (const MenuTable& menu : menuTables(app)) {
    const double x = currentLayout(ui).cellX;
    if (beginMenu(ui, menu.title, 0)) drawMenu(app, menu);
    // The title's cell in the bar's row, read once its drop-down has closed its own layout box.
    shell.menuTitleRects.emplace_back(menu.title, Rect{x, bar.y, currentLayout(ui).cellX - x - spacing(ui), bar.h});
  }
  endMenuBar(ui);
}

}  // namespace mirsel
