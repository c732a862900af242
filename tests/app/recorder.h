// A list of the calls a test's own stand-ins record (the machine messages the menus send, ...),
// each with its arguments, for the test to read. Everything else the commands do is checked by its
// effect.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "app/shell.h"
#include "dialogs/about.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/jobsetup.h"
#include "dialogs/materialdb.h"
#include "dialogs/preferences.h"
#include "dialogs/tooldb.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "machineui/gamepadcontrol.h"
#include "posteditor/posteditor.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "ui/dialogs.h"
#include "views/camera.h"
#include "views/navigation3d.h"
#include "views/renderer3d.h"

namespace mirsel::apptest {

inline std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : " ") + s;
  return out;
}

inline std::string numberText(double v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The main 3D camera put well off its fit (a renderer without GPU objects is made when there is
// none), so that a test sees whether a command fitted it to the job again.
inline void unfitCamera3D(AppContext& app) {
  if (!app.renderer3d) app.renderer3d = std::make_shared<Renderer3D>();
  app.renderer3d->camera.target = {-1234, 567, 89};
  app.renderer3d->camera.distance = 4321;
}

// Whether the main 3D camera stands as a fit to the job's stock puts it.
inline bool camera3DFitted(AppContext& app) {
  const OrbitCamera& now = app.renderer3d->camera;
  OrbitCamera fitted = now;
  fitCameraToJob(app, fitted);
  return now.distance == fitted.distance && now.target.x == fitted.target.x && now.target.y == fitted.target.y &&
         now.target.z == fitted.target.z;
}

// What a command left open or said, read from the program's own state: the file chooser ("chooser"
// with its purpose, filters, suggested name and title), the windows it opened, a quit asked for and
// the status line. Each is closed or cleared again, so the next command starts from nothing.
inline std::string openedAndSaid(AppContext& app) {
  std::vector<std::string> out;
  const auto taken = [](const std::shared_ptr<DialogState>& d) {
    const bool open = d && d->open;
    if (d) d->open = false;
    return open;
  };
  FileChooserState& chooser = dialogsOf(app).chooser;
  if (taken(chooser.dialog))
    out.push_back("chooser " + std::to_string(int(chooser.purpose)) + " [" + joined(chooser.filters) + "] '" +
                  chooser.name + "' '" + chooser.titleOverride + "'");
  if (taken(jobSetupOf(app).dialog)) out.push_back(jobSetupOf(app).newJob ? "jobSetup new" : "jobSetup current");
  if (taken(preferencesOf(app).dialog)) out.push_back("preferences");
  if (taken(toolDbOf(app).window)) out.push_back("toolDatabase " + std::to_string(toolDbOf(app).purpose));
  if (taken(materialDbOf(app).window)) out.push_back("materialDatabase");
  if (taken(aboutDialogOf(app))) out.push_back("about");
  if (PostEditor& ed = postEditorOf(app); ed.window && ed.window->open) {
    ed.window->open = false;
    ed.wasOpen = false;
    out.push_back("postEditor");
  }
  if (AppDialogState& g = gamepadControlOf(app).setup; g.open) {
    g.open = false;
    out.push_back("gamepadSetup");
  }
  if (shellOf(app).quitRequested) {
    shellOf(app).quitRequested = false;
    out.push_back("quit");
  }
  if (!app.status.message.empty()) out.push_back("status '" + app.status.message + "'");
  app.status.message.clear();
  return joined(out);
}

// A rectangle of the design, selected or not.
inline DocObject addRectangle(AppContext& app, double x, double y, double w, double h, bool selected,
                              const std::string& name = "R") {
  DocObject o = addPathObject(*app.document, rectPath(x, y, w, h), name);
  o->selected = selected;
  return o;
}

// The names of the design's objects, in order, a star after each selected one.
inline std::string objectNames(AppContext& app) {
  std::vector<std::string> out;
  for (const DocObject& o : app.document->objects) out.push_back(o->name + (o->selected ? "*" : ""));
  return joined(out);
}

// The active model, fitted to the job's stock.
inline Relief& fittedModel(AppContext& app) {
  syncReliefToStock(app);
  return *actionsOf(app).activeRelief;
}

// A raised block of w x h cells of the active model, its lower-left cell at (x, y).
inline ComponentPtr addModelBlock(AppContext& app, int32_t x, int32_t y, int32_t w, int32_t h, float height) {
  Relief& model = fittedModel(app);
  ComponentPtr c = newComponent(model, "Block", "shape");
  c->field = newHeightGrid(w, h, 0, 0, model.cell, height);
  c->cellX = x;
  c->cellY = y;
  addComponent(model, c, true);
  updateRelief(model);
  return c;
}

// The names of the active model's top-level components, a star after each selected one.
inline std::string componentNames(AppContext& app) {
  std::vector<std::string> out;
  const ActionsState& a = actionsOf(app);
  if (!a.activeRelief) return {};
  for (const ComponentPtr& c : a.activeRelief->components) {
    const bool selected =
        std::find(a.selectedComponentIds.begin(), a.selectedComponentIds.end(), c->id) != a.selectedComponentIds.end();
    out.push_back(c->name + (selected ? "*" : ""));
  }
  return joined(out);
}

struct Recorder {
  std::vector<std::string> calls;
};

}  // namespace mirsel::apptest
