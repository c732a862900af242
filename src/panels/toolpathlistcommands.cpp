#include "panels/toolpathlistcommands.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "actions/lifecycle.h"
#include "actions/savegcode.h"
#include "base/jsontree.h"
#include "base/fileio.h"
#include "document/document.h"
#include "panels/savetoolpaths.h"
#include "post/gcodewriter.h"
#include "post/postdef.h"
#include "state/appcontext.h"
#include "tools/tool.h"

namespace mirsel {

namespace {

void markListChanged(AppContext& app) {
  app.document->modified = true;
  markVectorsChanged(app);
}

// Where a toolpath dropped on empty space goes: after the last toolpath of the sheet (and, in a
// double-sided job, the side) being edited, so that other sheets' toolpaths keep their places.
size_t endOfSheet(const DocumentData& doc, const std::vector<Toolpath>& list) {
  size_t at = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const ToolpathData& tp = *list[i];
    if (tp.sheet == doc.activeSheet && (!doc.job.doubleSided || tp.side == doc.activeSide)) at = i + 1;
  }
  return at;
}

// What Save would write under its suggested name; the files of a program per tool one after the
// other, each under a line that names it.
std::string previewOf(AppContext& app, const std::vector<Toolpath>& toolpaths) {
  const GcodePlan plan = planGcode(app, toolpaths, saveDefaultFileName(app), false);
  // Nothing worth writing still shows the post's opening and closing lines.
  if (plan.programs.empty()) return gcodeText(plan.post, {}, plan.job, {}, plan.options);
  if (plan.programs.size() == 1) return postedGcode(plan, 0).text;
  std::string text;
  for (size_t k = 0; k < plan.programs.size(); ++k) {
    text += "( ===== file " + std::to_string(k + 1) + " of " + std::to_string(plan.programs.size()) + ": " +
            plan.programs[k].path + " ===== )" + plan.post->lineEnding;
    text += postedGcode(plan, k).text;
  }
  return text;
}

}  // namespace

bool moveToolpathBefore(AppContext& app, const Toolpath& toolpath, const Toolpath& before) {
  if (!app.document || !toolpath || toolpath == before) return false;
  std::vector<Toolpath>& list = app.document->toolpaths;
  auto it = std::find(list.begin(), list.end(), toolpath);
  if (it == list.end()) return false;
  const std::vector<Toolpath> old = list;
  list.erase(it);
  size_t at = 0;
  if (before) {
    auto b = std::find(list.begin(), list.end(), before);
    if (b == list.end()) {
      list = old;
      return false;
    }
    at = size_t(b - list.begin());
  } else {
    at = endOfSheet(*app.document, list);
  }
  list.insert(list.begin() + ptrdiff_t(at), toolpath);
  if (list == old) return false;
  markListChanged(app);
  return true;
}

Toolpath duplicateToolpathCommand(AppContext& app, const Toolpath& toolpath) {
  DocumentData& doc = *app.document;
  const ToolpathData& src = *toolpath;
  Toolpath copy = newToolpath(src.name + " copy", src.opKind, src.tool ? cloneTool(*src.tool) : nullptr);
  copy->id = newId(doc);
  copy->moves = src.moves;
  copy->safeZ = src.safeZ;
  copy->homeX = src.homeX;
  copy->homeY = src.homeY;
  copy->homeZ = src.homeZ;
  copy->visible = src.visible;
  copy->enabled = src.enabled;
  copy->color = src.color;
  copy->colorSet = src.colorSet;
  copy->params = std::make_shared<Json>(src.params ? *src.params : Json::object());
  copy->sourceIds = src.sourceIds;
  copy->time = src.time;
  copy->side = src.side;
  copy->sheet = src.sheet;
  copy->burnDepth = src.burnDepth;
  copy->restEmptied = src.restEmptied;
  Json& params = *copy->params;
  if (params.is_object()) {
    if (params.contains("name")) params["name"] = copy->name;
    // The copy is calculated on its own, apart from the group its source came from.
    for (const char* key : {"calcGroup", "editGroup", "calcIndex"}) params.erase(key);
  }
  auto it = std::find(doc.toolpaths.begin(), doc.toolpaths.end(), toolpath);
  if (it != doc.toolpaths.end()) doc.toolpaths.insert(it + 1, copy);
  markListChanged(app);
  return copy;
}

void deleteToolpath(AppContext& app, const Toolpath& toolpath) {
  std::vector<Toolpath>& list = app.document->toolpaths;
  auto it = std::find(list.begin(), list.end(), toolpath);
  if (it == list.end()) return;
  list.erase(it);
  markListChanged(app);
}

std::string gcodePreviewText(AppContext& app, const std::vector<Toolpath>& toolpaths) {
  if (app.posts.empty()) return "(no post processors found)";
  try {
    return previewOf(app, toolpaths);
  } catch (const std::exception& e) {
    return std::string("(error: ") + e.what() + ")";
  }
}

}  // namespace mirsel
