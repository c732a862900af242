/*
 * Builds the menu bar's contents from the state of the program and draws them. Each builder
 * returns a fresh list of entries whose shown, enabled and checked flags are worked out on the
 * spot, while the action inside an entry looks at the AppContext it is given when it runs.
 * menuTables chooses the menus for the welcome page or for an open job. drawMenuBar walks them and
 * has an open one built and drawn, running a picked command in the middle of that walk;
 * shownEntries yields the same entries without drawing. Nothing is kept between draws but the
 * title rectangles in the shell state, so flags follow the state by being rebuilt.
 */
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

// The flags shown, enabled and checked keep the defaults of MenuEntry; a builder that wants others
// sets them on the result before adding it to its list.
MenuEntry item(std::string label, std::string shortcut, Icon icon, Action action) {
  MenuEntry e;
  e.label = std::move(label);
  e.shortcut = std::move(shortcut);
  e.icon = icon;
  e.action = std::move(action);
  return e;
}

// Carries nothing but its shown flag; drawMenu tells it from a command through separator().
MenuEntry separatorEntry(bool shown = true) {
  MenuEntry e;
  e.shown = shown;
  return e;
}

// Overwrites the shown flag instead of combining with it, so an entry hidden for another reason
// would appear again off the welcome page. Returns the same entry, which lets a caller change it
// and add it in one expression.
MenuEntry& hiddenOnWelcome(MenuEntry& e, bool welcome) {
  e.shown = !welcome;
  return e;
}

// Entries drawn only off the welcome page.
std::vector<MenuEntry> notOnWelcome(std::vector<MenuEntry> entries, bool welcome) {
  // Separators in the list are treated like commands, so a group takes its own dividing lines away
  // with it on the welcome page.
  for (MenuEntry& e : entries) hiddenOnWelcome(e, welcome);
  return entries;
}

// The list is taken by value and emptied by moving. Entries named in a braced list are copied into
// it, so a flag or shortcut set on the local variable after the call no longer reaches the menu.
void append(std::vector<MenuEntry>& to, std::vector<MenuEntry> more) {
  for (MenuEntry& e : more) to.push_back(std::move(e));
}

// Read afresh by each builder that needs it, so a menu built after the page was left has its full
// set of entries.
bool welcomeOf(AppContext& app) { return shellOf(app).welcomeShown; }

// False without a document, so it can be asked before any job exists.
bool twoSided(const AppContext& app) { return app.document && app.document->job.doubleSided; }

// Sets the tool and the form and brings the Drawing panel forward.
Action drawingTool(ToolMode tool, FormKind form) {
  // Tool and form are captured by value, since the action runs long after this call has returned.
  // showPanel comes last and thus already finds the new tool and form in place.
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
  // Unlike in the Drawing helpers, the form is assigned after showPanel, so it stands whatever
  // showPanel leaves in formKind.
  return [form](AppContext& app) {
    showPanel(app, 1);
    app.formKind = form;
  };
}

// Takes a pointer to member, so one helper serves every boolean setting. The value is inverted as
// it is when the command runs, not as it was when the menu was built.
Action flip(bool Settings::*key) {
  return [key](AppContext& app) { app.settings.*key = !(app.settings.*key); };
}

// The check mark is a snapshot of the setting. It stays right because an open menu is built again
// at each draw, so a click shows its effect from the next draw on.
MenuEntry toggle(std::string label, bool Settings::*key, AppContext& app) {
  MenuEntry e = item(std::move(label), "", Icon::none, flip(key));
  e.checked = app.settings.*key;
  return e;
}

// Every toolpath of the document calculated again.
// ---- File ----

std::vector<MenuEntry> fileMenu(AppContext& app) {
  // On the welcome page the commands that need no job stay: New Job, New Window, Open, Import, the
  // recent files and Exit.
  const bool welcome = welcomeOf(app);
  // The welcome page counts as having no selection, even if a document is still held, and the
  // document is tested before it is dereferenced. The function needs its qualified name, because
  // the variable being declared already hides it within its own initializer.
  const bool anySelected = !welcome && app.document && mirsel::anySelected(*app.document);
  const int components = welcome ? 0 : int(selectedComponents(app).size());
  std::vector<MenuEntry> m;
  // What is to happen after the close travels as text: "new" here, "close" for Close Job and
  // "open:" with a path for a recent file. The command goes through requestClose instead of
  // replacing the job directly.
  m.push_back(item("New Job...", "Ctrl+N", Icon::newFile, [](AppContext& a) { requestClose(a, "new", false); }));
  m.push_back(item("New Window", "", Icon::none, newWindowProcess));
  m.push_back(item("Open...", "Ctrl+O", Icon::open, chooseOpenProject));
  append(m, notOnWelcome(
                {
                    item("Save", "Ctrl+S", Icon::save, [](AppContext& a) { saveCommand(a, false); }),
                    item("Save As...", "", Icon::none, [](AppContext& a) { saveCommand(a, true); }),
                    item("Close Job", "", Icon::none, [](AppContext& a) { requestClose(a, "close", false); }),
                },
                welcome));
  m.push_back(separatorEntry());
  m.push_back(item("Import...", "Ctrl+I", Icon::importFile, chooseImport));
  // Two of these entries are reached by their position further down, so an entry inserted among
  // the first six means changing those indices as well.
  std::vector<MenuEntry> more = {
      item("Import Vectors...", "", Icon::importFile,
           [](AppContext& a) {
             chooseFile(a, FilePurpose::import_, extensionsOf({FileKind::vectors, FileKind::lightBurn}), "", "Import Vectors");
           }),
      item("Import Image...", "", Icon::clipart,
           [](AppContext& a) {
             chooseFile(a, FilePurpose::import_, extensionsOf({FileKind::image}), "", "Import Image");
           }),
      item("Import 3D Model...", "", Icon::none,
           [](AppContext& a) {
             // Panel first and form second, the same order as in modelingForm.
             showPanel(a, 1);
             a.formKind = FormKind::importMesh;
           }),
      item("Export Vectors...", "", Icon::exportFile,
           [](AppContext& a) {
             chooseFile(a, FilePurpose::exportVectors, extensionsOf({FileKind::vectors, FileKind::lightBurn}), "vectors.svg",
                        "Export Vectors");
           }),
      item("Export Component...", "", Icon::none, exportSelectedComponent),
      item("Export Selection as Clipart...", "", Icon::clipart,
           [anySelected](AppContext& a) { startClipExport(a, anySelected); }),
      item("Add File to Clipart Library...", "", Icon::none,
           [](AppContext& a) {
             // A copy, because importFilters returns a reference to a list shared by its callers;
             // shortening that one would take projects out of the Import chooser too. Dropping the
             // last element relies on the project extension standing at the end.
             std::vector<std::string> filters = importFilters();
             filters.pop_back();  // ".mirsel": a project is no clipart
             chooseFile(a, FilePurpose::addToClipart, filters, "", "Add to Clipart Library");
           }),
      item("Save Image...", "", Icon::exportFile,
           [](AppContext& a) {
             // Brings the 3D view to the front and raises a request; no image is written by this
             // handler itself.
             a.edit.mainView = MainView::model3D;
             shellOf(a).saveImageRequested = true;
           }),
      item("Save Toolpaths...", "", Icon::gcode, [](AppContext& a) { a.formKind = FormKind::saveToolpaths; }),
      item("Project Notes...", "", Icon::notes, openNotesWindow),
      item("Quote...", "", Icon::price, openQuotes),
      item("Setup and Tool Sheets...", "", Icon::print, rebuildSheets),
  };
  // Counted from 0, entry 4 is Export Component and entry 5 is Export Selection as Clipart. The
  // flags have to be set here, before the list is moved into the menu.
  more[4].enabled = components >= 1;
  // Either kind of selection will do. With one component and no vectors selected the entry is
  // enabled, and its action hands startClipExport the false that was captured when the menu was
  // built.
  more[5].enabled = anySelected || components >= 1;
  append(m, notOnWelcome(std::move(more), welcome));
  m.push_back(separatorEntry());
  const std::vector<std::string> recent = recentExistingFiles(app, 6);
  // The path is captured by value, as the list of recent files ends with this function. A file at
  // /jobs/sign.mirsel is requested as "open:/jobs/sign.mirsel" and labelled with its file name
  // alone.
  for (const std::string& path : recent)
    m.push_back(item(fileNameOf(path), "", Icon::none,
                     [path](AppContext& a) { requestClose(a, "open:" + path, false); }));
  // Hidden when there are no recent files; otherwise it would directly follow the separator above
  // the list and leave two lines in a row before Exit.
  m.push_back(separatorEntry(!recent.empty()));
  m.push_back(item("Exit", "Alt+F4", Icon::none, quitApplication));
  return m;
}

// ---- Edit ----

std::vector<MenuEntry> editMenu(AppContext& app) {
  // The welcome page keeps the preferences, the settings transfer and the themes; undo, clipboard,
  // selection and job setup concern an open job and are not even built there.
  const bool welcome = welcomeOf(app);
  std::vector<MenuEntry> m;
  if (!welcome) {
    // The label names the step that would be undone, so it changes with the history. Label and
    // enabled flag are both asked for anew at each build.
    MenuEntry undo = item("Undo " + undoLabel(app), "Ctrl+Z", Icon::undo, undoCommand);
    undo.enabled = canUndoAny(app);
    MenuEntry redo = item("Redo " + redoLabel(app), "Ctrl+Y", Icon::redo, redoCommand);
    redo.enabled = canRedoAny(app);
    MenuEntry add = item("Add to Selection", "", Icon::multiSelect, toggleAddToSelection);
    add.checked = app.addToSelection;
    // The entries are copied at this point, which is why undo, redo and add have received their
    // flags above.
    append(m, {undo, redo, separatorEntry(), item("Cut", "Ctrl+X", Icon::cut, cutSelection),
               item("Copy", "Ctrl+C", Icon::copy, copySelection), item("Paste", "Ctrl+V", Icon::paste, pasteCommand),
               item("Duplicate", "Ctrl+D", Icon::none, [](AppContext& a) { duplicateSelection(a, 5, -5); }),
               item("Delete", "Del", Icon::deleteItem, deleteSelection), separatorEntry(),
               item("Select All", "Ctrl+A", Icon::none, [](AppContext& a) { selectAll(a); }),
               item("Deselect", "Esc", Icon::none, deselectAll), add, separatorEntry(),
               item("Job Setup...", "F4", Icon::job, [](AppContext& a) { loadJobSetup(a, false); })});
  }
  m.push_back(item("Preferences...", "", Icon::settings, [](AppContext& a) { openPreferences(a, false, -1); }));
  m.push_back(item("Import and Export Settings...", "", Icon::none, [](AppContext& a) { openSettingsTransfer(a, ""); }));
  m.push_back(separatorEntry());
  // The position of a name is the value stored in settings.themeMode: 0 light, 1 dark, 2 following
  // the system. Reordering the names alone would make each label set a different theme from the
  // one it states.
  const char* names[] = {"Light Theme", "Dark Theme", "Follow System Theme"};
  for (int mode = 0; mode < 3; ++mode) {
    MenuEntry e = item(names[mode], "", Icon::none, [mode](AppContext& a) { setThemeMode(a, mode); });
    e.checked = app.settings.themeMode == mode;
    m.push_back(std::move(e));
  }
  // The last entry is Follow System Theme only because the loop has just added it; anything
  // appended between the loop and this line would be switched on or off in its place.
  m.back().enabled = canFollowSystemTheme();
  return m;
}

// ---- View ----

std::vector<MenuEntry> viewMenu(AppContext& app) {
  // No test for the welcome page is needed in this builder, because menuTables leaves the View
  // menu out there.
  ViewsState& views = viewsOf(app);
  // A function that makes actions: the outer lambda takes the view, and the one it returns keeps a
  // copy of it for when the entry is picked.
  auto setView = [](MainView v) { return [v](AppContext& a) { a.edit.mainView = v; }; };
  std::vector<MenuEntry> m;
  MenuEntry v2 = item("2D View", "F2", Icon::view2D, setView(MainView::design2D));
  v2.checked = app.edit.mainView == MainView::design2D;
  MenuEntry v3 = item("3D View", "F3", Icon::view3D, setView(MainView::model3D));
  v3.checked = app.edit.mainView == MainView::model3D;
  append(m, {v2, v3, separatorEntry(),
             item("Zoom Extents", "F", Icon::zoomFit, zoomExtents),
             item("Zoom to Material", "", Icon::none, zoomToStock2D),
             item("Zoom to Selection", "", Icon::none, zoomToSelection2D), separatorEntry()});
  // These are held in variables instead of being built within the list, since toggle gives no icon
  // or shortcut and both have to be added before the copy below.
  MenuEntry grid = toggle("Show Grid", &Settings::showGrid, app);
  grid.icon = Icon::grid;
  MenuEntry snap = toggle("Snap to Grid", &Settings::snapGrid, app);
  snap.icon = Icon::snap;
  MenuEntry rulers = toggle("Rulers", &Settings::showRulers, app);
  rulers.icon = Icon::ruler;
  MenuEntry tp2 = toggle("Toolpaths in 2D view", &Settings::showToolpaths2D, app);
  MenuEntry tp3 = toggle("Toolpaths in 3D view", &Settings::showToolpaths3D, app);
  MenuEntry tpm = toggle("Toolpaths in Machine view", &Settings::showToolpathsMachine, app);
  // Ctrl+T toggles the toolpaths of the view in front, so its text stands on that view's entry.
  (app.edit.mainView == MainView::design2D ? tp2 : app.edit.mainView == MainView::model3D ? tp3 : tpm).shortcut = "Ctrl+T";
  // This switch and the debug one live in ViewsState, not in Settings, so toggle cannot serve
  // them. The action fetches the views state again from the context it receives and holds no
  // reference from build time.
  MenuEntry block = item("Material block in 3D", "", Icon::none,
                         [](AppContext& a) { viewsOf(a).showMaterialBlock3D = !viewsOf(a).showMaterialBlock3D; });
  block.checked = views.showMaterialBlock3D;
  MenuEntry debug = item("3D Debug Info", "Ctrl+Shift+D", Icon::none,
                         [](AppContext& a) { viewsOf(a).debugInfo3D = !viewsOf(a).debugInfo3D; });
  debug.checked = views.debugInfo3D;
  append(m, {grid, snap, toggle("Snap to Objects", &Settings::snapObjects, app), rulers, tp2, tp3, tpm,
             toggle("Toolpath direction arrows", &Settings::showToolpathArrows, app),
             toggle("Tool in Preview", &Settings::showToolInPreview, app),
             toggle("Vectors in 3D view", &Settings::showVectors3D, app),
             toggle("Images in 3D view", &Settings::showImages3D, app),
             toggle("Components in 2D view", &Settings::showComponents2D, app),
             toggle("Other side of a two-sided job", &Settings::showOtherSide, app), block, debug, separatorEntry()});
  // More than a plain toggle: dockChanged is raised along with the setting, so the change of the
  // dock is noted too. The same goes for the right panel.
  MenuEntry left = item("Left Panel", "", Icon::none, [](AppContext& a) {
    a.settings.leftPanelOpen = !a.settings.leftPanelOpen;
    a.dockChanged = true;
  });
  left.checked = app.settings.leftPanelOpen;
  MenuEntry right = item("Right Panel", "", Icon::none, [](AppContext& a) {
    a.settings.rightPanelOpen = !a.settings.rightPanelOpen;
    a.dockChanged = true;
  });
  right.checked = app.settings.rightPanelOpen;
  // Enabled only while at least one section is hidden. The action merely raises a request and
  // leaves the opening of the list to whoever reads it.
  MenuEntry hidden = item("Hidden sections...", "", Icon::none, [](AppContext& a) { a.hiddenMenuRequested = true; });
  hidden.enabled = !hiddenSectionIds(app).empty();
  append(m, {left, right, item("New workspace tab", "", Icon::none, [](AppContext& a) { newWorkspaceTab(a, 0, ""); }), hidden,
             item("Reset to Default View", "", Icon::none,
                  [](AppContext& a) {
                    // The reset has to come before the save; the other way round, the old layout
                    // would be written and the reset would hold only in memory.
                    resetDockLayout(a);
                    saveDockLayout(a);
                    a.redrawRequested = true;
                  }),
             separatorEntry()});
  // Keeps the bare pointer, not a copy of the text, so it may be given string literals only, which
  // live as long as the program.
  auto camera = [](const char* name) {
    return [name](AppContext& a) { setView3D(a, name); };
  };
  // The mark comes from orthographic3D and the switching is done by toggleOrthographic3D, so this
  // menu holds no knowledge of where the projection is stored.
  MenuEntry ortho = item("Orthographic", "", Icon::none, toggleOrthographic3D);
  ortho.checked = orthographic3D(app);
  append(m, {item("Top", "", Icon::viewTop, camera("top")), item("Isometric", "", Icon::viewIso, camera("iso")),
             item("Front", "", Icon::viewFront, camera("front")), item("Side", "", Icon::viewSide, camera("right")), ortho});
  return m;
}

// ---- Vectors ----

std::vector<MenuEntry> vectorsMenu(AppContext& app) {
  std::vector<MenuEntry> m = {
      item("Rectangle", "", Icon::rect, drawingTool(ToolMode::rectangle, FormKind::rect)),
      item("Circle", "", Icon::circle, drawingTool(ToolMode::circle, FormKind::circle)),
      item("Ellipse", "", Icon::ellipse, drawingTool(ToolMode::ellipse, FormKind::ellipse)),
      item("Polygon", "", Icon::polygon, drawingTool(ToolMode::polygon, FormKind::polygon)),
      item("Star", "", Icon::star, drawingTool(ToolMode::star, FormKind::star)),
      item("Polyline", "", Icon::polyline, drawingTool(ToolMode::polyline, FormKind::polyline)),
      item("Freehand", "", Icon::freehand, drawingTool(ToolMode::freehand, FormKind::freehand)),
      item("Text", "", Icon::text,
           [](AppContext& a) {
             // Text being edited is finished before the tool is set anew. The helper then makes
             // its action and the trailing (a) runs it at once.
             finishTextEdit(a);
             drawingTool(ToolMode::text, FormKind::text)(a);
           }),
      separatorEntry(),
      item("Move...", "", Icon::move, drawingForm(FormKind::move)),
      item("Scale...", "", Icon::scale, drawingForm(FormKind::scale)),
      item("Rotate...", "", Icon::rotate, drawingForm(FormKind::rotate)),
      item("Mirror...", "", Icon::mirrorH, drawingForm(FormKind::mirror)),
      item("Align...", "", Icon::align, drawingForm(FormKind::align)),
  };
  // The two entries exist only for a double-sided job, so the positions of those after them vary;
  // no code here may address the later ones by index.
  if (twoSided(app)) {
    m.push_back(item("Switch Side", "F6", Icon::mirrorV, switchToOtherSide));
    m.push_back(item("Copy Selection to Other Side", "", Icon::none, [](AppContext& a) { copySelectionToOtherSide(a); }));
  }
  append(m, {
                item("Nest Selected...", "", Icon::distribute,
                     [](AppContext& a) {
                       // Defaults are filled in only when neither distance is above zero. A
                       // spacing of 0 with a border gap of 3 is kept as the user's choice, while 0
                       // and 0 count as not yet set.
                       NestSettings& nest = shellOf(a).nestSettings;
                       if (nest.partSpacing <= 0 && nest.borderGap <= 0) initNestSettings(nest);
                       drawingForm(FormKind::nest)(a);
                     }),
                item("Dimension", "", Icon::dimension,
                     [](AppContext& a) {
                       DimensionSettings& d = viewsOf(a).dimension;
                       // Written as a negation so that a height that is not a number is caught
                       // too, which a test for <= 0 would let through. The whole record goes back
                       // to its defaults, not the height alone.
                       if (!(d.textHeight > 0)) d = DimensionSettings{};
                       drawingTool(ToolMode::dimension, FormKind::dimension)(a);
                       // Drops the points gathered so far, so that the dimension starts with none
                       // of those placed under another tool.
                       viewsOf(a).drawPoints.clear();
                     }),
                item("Offset...", "", Icon::offset, drawingForm(FormKind::offset)),
                item("Avoid Area...", "", Icon::avoid, openAvoidAreaForm),
                separatorEntry(),
                item("Node Edit", "N", Icon::nodeEdit, [](AppContext& a) { a.edit.toolMode = ToolMode::nodeEdit; }),
                item("Join Open Vectors", "", Icon::join, [](AppContext& a) { joinOpenVectors(a, 0.05); }),
                item("Smart Cut", "", Icon::smartCut, openSmartCut),
                item("Fillet Corners", "", Icon::fillet, openFilletCorners),
                item("Weld", "", Icon::weld, [](AppContext& a) { combineSelection(a, BoolOp::unite); }),
                item("Subtract", "", Icon::subtract, [](AppContext& a) { combineSelection(a, BoolOp::difference); }),
                item("Intersect", "", Icon::intersect, [](AppContext& a) { combineSelection(a, BoolOp::intersection); }),
                item("Group", "Ctrl+G", Icon::group, groupSelection),
                item("Ungroup", "Ctrl+U", Icon::ungroup, ungroupSelection),
                item("Convert Text to Vectors", "", Icon::none, convertTextToVectors),
                item("Trace Image...", "", Icon::clipart, openTraceImageForm),
            });
  return m;
}

// ---- Model ----

std::vector<MenuEntry> modelMenu(AppContext& app) {
  // Baking needs at least two components: with one selected the entry is greyed, with two it is
  // enabled.
  MenuEntry bake = item("Bake Selected Components", "", Icon::none, [](AppContext& a) { bakeComponents(a); });
  bake.enabled = selectedComponents(app).size() > 1;
  MenuEntry fromModel =
      item("Component from Visible Model", "", Icon::none, [](AppContext& a) { makeVisibleModelComponent(a); });
  // The pointer may be null when no relief is active. The test for null comes first, so
  // reliefIsEmpty is reached only with a relief to look at.
  const ReliefPtr& relief = actionsOf(app).activeRelief;
  fromModel.enabled = relief && !reliefIsEmpty(*relief);
  // bake and fromModel are copied into the returned list, so their enabled flags had to be settled
  // before this point.
  return {
      item("Create Shape from Vectors...", "", Icon::shape, modelingForm(FormKind::createShape)),
      item("Two Rail Sweep...", "", Icon::sweep, modelingForm(FormKind::sweep)),
      item("Extrude...", "", Icon::extrude, modelingForm(FormKind::extrude)),
      item("Rope...", "", Icon::rope,
           [](AppContext& a) {
             // The panel is brought forward before openRopeForm runs, so the form it opens is not
             // set ahead of the panel change. Smooth Components keeps the same order.
             showPanel(a, 1);
             openRopeForm(a);
           }),
      item("Sculpt...", "", Icon::sculpt,
           [](AppContext& a) {
             // Defaults are prepared before the form opens, so the form never starts from values
             // not yet set up. The view changes to 3D at the end.
             sculptDefaults(a);
             modelingForm(FormKind::sculpt)(a);
             a.edit.mainView = MainView::model3D;
           }),
      item("Component from Image...", "", Icon::texture,
           [](AppContext& a) {
             // Prepared ahead of the form, as for sculpting, but the view in front is left as it
             // is.
             imageComponentDefaults(a);
             modelingForm(FormKind::bitmapComponent)(a);
           }),
      item("Import 3D Model...", "", Icon::importFile, modelingForm(FormKind::importMesh)),
      bake,
      fromModel,
      item("Flat Plane from Selected Vectors", "", Icon::none, [](AppContext& a) { flatPlane(a, false); }),
      item("Flat Plane from Material", "", Icon::none, [](AppContext& a) { flatPlane(a, true); }),
      item("Smooth Components...", "", Icon::smooth,
           [](AppContext& a) {
             showPanel(a, 1);
             openSmoothForm(a);
           }),
      item("Reduce Height...", "", Icon::reduceHeight, openReduceHeightForm),
      item("Tilt Components...", "", Icon::tilt, [](AppContext& a) { openTiltFadeForm(a, TiltFadeMode::tilt); }),
      item("Fade Components...", "", Icon::fade, [](AppContext& a) { openTiltFadeForm(a, TiltFadeMode::fade); }),
      item("Delete Selected Component", "", Icon::deleteItem, [](AppContext& a) { deleteComponents(a, false); }),
  };
}

// ---- Toolpaths ----

struct OperationRow {
  // Null marks a separator row, whose other fields are then not read.
  const char* label;
  Icon icon;
  FormKind kind;
  // Handed to openOperationForm along with the kind. It is not the label without its dots: "Thread
  // Milling..." goes with "Thread Mill" and "3D Roughing..." with "3D Rough".
  const char* name;
};

// The order of the rows is the order in the menu, and the null row sets the laser operations
// apart. A new operation needs only a row here, with both texts given.
const OperationRow kOperations[] = {
    {"Profile...", Icon::profile, FormKind::profile, "Profile"},
    {"Chamfer...", Icon::chamfer, FormKind::chamfer, "Chamfer"},
    {"Pocket...", Icon::pocket, FormKind::pocket, "Pocket"},
    {"Drill...", Icon::drill, FormKind::drill, "Drill"},
    {"Thread Milling...", Icon::threadMill, FormKind::threadMill, "Thread Mill"},
    {"V-Carve...", Icon::vCarve, FormKind::vCarve, "V-Carve"},
    {"Photo V-Carve...", Icon::photoVCarve, FormKind::photoVCarve, "Photo V-Carve"},
    {"Quick Engrave...", Icon::engrave, FormKind::engrave, "Engrave"},
    {"3D Roughing...", Icon::rough3D, FormKind::rough3D, "3D Rough"},
    {"3D Finishing...", Icon::finish3D, FormKind::finish3D, "3D Finish"},
    {"Fluting...", Icon::fluting, FormKind::fluting, "Fluting"},
    {"Edge Form...", Icon::edgeForm, FormKind::edgeForm, "Edge Form"},
    {"Moulding...", Icon::moulding, FormKind::moulding, "Moulding"},
    {"Prism Carving...", Icon::prism, FormKind::prism, "Prism"},
    {"Inlay...", Icon::inlay, FormKind::inlay, "Inlay"},
    {"Texture...", Icon::texture, FormKind::texture, "Texture"},
    {nullptr, Icon::none, FormKind::none, nullptr},
    {"Laser Cut...", Icon::laser, FormKind::laserCut, "Laser Cut"},
    {"Laser Fill...", Icon::laserFill, FormKind::laserFill, "Laser Fill"},
    {"Laser Picture...", Icon::laserPicture, FormKind::laserPicture, "Laser Picture"},
};

// Made before the welcome page is tested, as the two databases are offered with and without a job.
std::vector<MenuEntry> toolpathsMenu(AppContext& app) {
  MenuEntry tools = item("Tool Database...", "", Icon::tool, [](AppContext& a) { openToolDatabaseWindow(a, 0); });
  MenuEntry materials = item("Material Database...", "", Icon::materialDb, openMaterialDatabase);
  // A short list of its own instead of hidden entries, so the operations are not built at all on
  // the welcome page.
  if (welcomeOf(app)) return {tools, materials};
  std::vector<MenuEntry> m;
  for (const OperationRow& row : kOperations) {
    // This test must precede the use of row.name: building a std::string from the separator's null
    // pointer would be undefined behaviour.
    if (!row.label) {
      m.push_back(separatorEntry());
      continue;
    }
    // Kind and name are copied into locals for the action to capture, so the entry depends on
    // neither the loop variable nor the table.
    const FormKind kind = row.kind;
    const std::string name = row.name;
    m.push_back(item(row.label, "", row.icon, [kind, name](AppContext& a) { openOperationForm(a, kind, name); }));
  }
  append(m, {separatorEntry(), tools, materials,
             item("Preview Toolpaths...", "", Icon::simulate, [](AppContext& a) { a.formKind = FormKind::preview; }),
             item("Recalculate All", "", Icon::none, recalculateAll),
             item("Save Toolpaths...", "", Icon::gcode, [](AppContext& a) { a.formKind = FormKind::saveToolpaths; }),
             item("Project Notes...", "", Icon::notes, openNotesWindow),
             item("Quote...", "", Icon::price, openQuotes),
             item("Setup and Tool Sheets...", "", Icon::print, rebuildSheets)});
  return m;
}

// ---- Machine ----

// A machine command, then a redraw to show what it changed.
Action machineCommand(Action command) {
  // The wrapped command is captured by value and runs first, so the redraw is requested once its
  // change has been made.
  return [command](AppContext& a) {
    command(a);
    a.redrawRequested = true;
  };
}

std::vector<MenuEntry> machineMenu(AppContext& app) {
  const bool welcome = welcomeOf(app);
  // Taken once, so the label, the action and the enabled flags of one build agree with each other.
  const bool connected = machineConnected(app);
  std::vector<MenuEntry> m;
  // Label and command hang on the same condition, so one entry serves both ways: it reads
  // Disconnect while connected and goes back to Connect at the first build after the connection
  // has ended.
  MenuEntry connect = item(connected ? "Disconnect" : "Connect", "", Icon::plug,
                           machineCommand(connected ? Action(disconnectMachine) : Action(connectMachine)));
  // Greyed while a job is active, so the connection cannot be dropped from this menu in the middle
  // of it.
  connect.enabled = !welcome && !jobActive(app);
  m.push_back(hiddenOnWelcome(connect, welcome));
  m.push_back(item("Machine Setup...", "", Icon::machine, openMachineSetup));
  m.push_back(item("Gamepad Setup...", "", Icon::pan, openGamepadSetup));
  m.push_back(item("Post Processor Editor...", "", Icon::gcode, openPostEditor));
  MenuEntry controller = item("Controller Settings ($$)...", "", Icon::settings, openControllerSettings);
  controller.enabled = connected;
  m.push_back(hiddenOnWelcome(controller, welcome));
  MenuEntry machineView = item("Machine View", "F7", Icon::machine, [](AppContext& a) { a.edit.mainView = MainView::machine; });
  // Enabled and checked are independent: if the connection ends with the machine view in front,
  // the entry is greyed yet keeps its mark.
  machineView.enabled = connected;
  machineView.checked = app.edit.mainView == MainView::machine;
  MenuEntry home = item("Home ($H)", "", Icon::home, machineCommand(homeMachine));
  // Homing follows canJog, not the bare connection that suffices for unlock, reset, hold and
  // resume.
  home.enabled = canJog(app);
  // Takes the entry by value and returns it, so the flag can be set inside the braced list below
  // without a variable for each entry.
  auto whenConnected = [connected](MenuEntry e) {
    e.enabled = connected;
    return e;
  };
  // Makes a command that sends one fixed byte by way of sendRealtime. Being wrapped in
  // machineCommand, it asks for a redraw like the others.
  auto realtime = [](uint8_t byte) {
    return machineCommand([byte](AppContext& a) { sendRealtime(a, byte); });
  };
  append(m, notOnWelcome(
                {
                    separatorEntry(),
                    machineView,
                    item("Machine Panel", "", Icon::machine, [](AppContext& a) { revealPanel(a, "mcconn"); }),
                    item("Run Panel", "", Icon::play, [](AppContext& a) { revealPanel(a, "runrun"); }),
                    item("Console", "", Icon::console, [](AppContext& a) { revealPanel(a, "console"); }),
                    separatorEntry(),
                    home,
                    whenConnected(item("Unlock ($X)", "", Icon::unlock, machineCommand(unlockMachine))),
                    whenConnected(item("Soft Reset (Ctrl-X)", "", Icon::reset, machineCommand(softResetMachine))),
                    whenConnected(item("Feed Hold (!)", "", Icon::pause, realtime(rtFeedHold))),
                    whenConnected(item("Cycle Start / Resume (~)", "", Icon::play, realtime(rtCycleStart))),
                },
                welcome));
  // Shown on the welcome page too, where it divides the three setup entries from Open G-code File,
  // with the connection and panel entries gone.
  m.push_back(separatorEntry());
  // The job is built before the Run panel comes forward. The outcome is not looked at here, so the
  // panel is revealed whether or not the build produced a job.
  MenuEntry build = item("Build Job from Toolpaths", "", Icon::gcode, [](AppContext& a) {
    buildJobNow(a);
    revealPanel(a, "runrun");
  });
  m.push_back(hiddenOnWelcome(build, welcome));
  m.push_back(item("Open G-code File...", "", Icon::open, [](AppContext& a) { chooseGcodeFile(a, "Open G-code File"); }));
  return m;
}

// ---- Help ----

std::vector<MenuEntry> helpMenu(AppContext&) {
  // The context goes unused and has no name; the parameter is there to match the other builders,
  // which menuTables stores in the same field.
  return {
      item("Mirsel Help", "F1", Icon::help, [](AppContext& a) { openHelp(a, -1); }),
      item("Keyboard Shortcuts", "", Icon::none,
           [](AppContext& a) { openHelpAt(a, "keyboard-shortcuts"); }),
      item("Print Manual...", "", Icon::print, openPrintManual),
      item("Example Projects...", "", Icon::open, openFreeProjectsPage),
      separatorEntry(),
      item("Check for Updates...", "", Icon::none, [](AppContext& a) { checkForUpdates(a, false); }),
      item("About Mirsel", "", Icon::info, openAbout),
  };
}

}  // namespace

// Filled at the first call and kept until the program ends, so the reference stays valid. A caller
// that needs a different list has to change a copy.
const std::vector<std::string>& importFilters() {
  static const std::vector<std::string> filters = importExtensions();
  return filters;
}

// Offers project files alone, whereas chooseImport below offers the whole import list, in which
// projects are included.
void chooseOpenProject(AppContext& app) { chooseFile(app, FilePurpose::openProject, extensionsOf({FileKind::project}), "", ""); }

void chooseImport(AppContext& app) { chooseFile(app, FilePurpose::import_, importFilters(), "", ""); }

// Plain text files are accepted beside the G-code extensions. The caller supplies the title, so
// the same chooser can be opened under different wording.
void chooseGcodeFile(AppContext& app, const std::string& title) {
  chooseFile(app, FilePurpose::openGcode, extensionsOf({FileKind::gcode, FileKind::text}), "", title);
}

// The clearance tool of the current operation is read at the moment of opening and passed along
// with the purpose, so callers need not know of it.
void openToolDatabaseWindow(AppContext& app, int purpose) {
  openToolDatabase(app, purpose, actionsOf(app).operation.clearanceToolIdx);
}

namespace {

// The drop-down of an open menu; a picked entry's command runs at once, before the next entry is
// drawn.
void drawMenu(AppContext& app, const MenuTable& menu) {
  UiContext& ui = *app.ui;
  // The list is built once for this draw and lives until the loop ends, so a command that changes
  // the state cannot invalidate it. Entries below the picked one are still drawn with the flags
  // they had before; the next draw shows the new ones.
  for (const MenuEntry& e : menu.entries(app)) {
    if (!e.shown) continue;
    if (e.separator()) {
      menuSeparator(ui);
      continue;
    }
    // menuItem stands first in the condition because it draws the entry, which must happen for
    // disabled ones as well. The later tests keep a greyed entry from acting and an empty action
    // from being called, which would throw.
    if (menuItem(ui, e.label, e.shortcut, e.enabled, e.checked, e.icon, menu.checkColumn) && e.enabled && e.action)
      e.action(app);
  }
  // Closes the drop-down that beginMenu opened, so this function may be called only after
  // beginMenu has returned true, and no path may leave the loop past this line.
  endPopup(ui);
}

}  // namespace

std::vector<MenuTable> menuTables(AppContext& app) {
  // View, Vectors and Model are left out on the welcome page. The flag beside each title becomes
  // checkColumn, and it is true for the menus with checkable entries: Edit, View and Machine. A
  // checked entry added to another menu needs that menu's flag changed in both lists.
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

// Gives an empty list for a title that is not in the bar at present, such as "View" on the welcome
// page. Separators and disabled entries are included, so a caller has to test for both before
// running an action.
std::vector<MenuEntry> shownEntries(AppContext& app, const std::string& title) {
  std::vector<MenuEntry> shown;
  for (const MenuTable& menu : menuTables(app)) {
    // Compared before entries is called, so only the wanted menu is built.
    if (menu.title != title) continue;
    for (MenuEntry& e : menu.entries(app))
      if (e.shown) shown.push_back(std::move(e));
  }
  return shown;
}

void drawMenuBar(AppContext& app, const Rect& bar) {
  UiContext& ui = *app.ui;
  ShellState& shell = shellOf(app);
  // Emptied and refilled at each draw, because the set of menus changes with the welcome page and
  // old rectangles would point at titles no longer there.
  shell.menuTitleRects.clear();
  menuBar(ui, bar);
  for (const MenuTable& menu : menuTables(app)) {
    // The left edge must be read before beginMenu moves the layout on. If the cell starts at 100
    // and the next at 148 with a spacing of 4, the title is 148 - 100 - 4 = 44 wide.
    const double x = currentLayout(ui).cellX;
    if (beginMenu(ui, menu.title, 0)) drawMenu(app, menu);
    // The title's cell in the bar's row, read once its drop-down has closed its own layout box.
    shell.menuTitleRects.emplace_back(menu.title, Rect{x, bar.y, currentLayout(ui).cellX - x - spacing(ui), bar.h});
  }
  // Closes the row begun by menuBar, after the last title has been placed.
  endMenuBar(ui);
}

}  // namespace mirsel
