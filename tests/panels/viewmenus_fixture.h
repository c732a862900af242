// The views' context menus drawn each frame by the dispatcher on the recording window, with the
// rows of the last frame kept for the tests, a menu opened as a right click opens it, and the
// design objects and components the menus act on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "panels/viewmenus.h"
#include "panels_fixture.h"
#include "relief/relief.h"
#include "ui/menubar.h"
#include "views/viewsstate.h"

namespace mirsel {

class ViewMenusTest : public PanelsTest {
 protected:
  ViewMenusTest() {
    makeUi(1.0, 900, 700);
    draw = [this] {
      rows.clear();
      drawViewMenus(app, &rows);
    };
  }

  // The menu of the label opened at the pointer, then one frame drawn.
  void openMenu(const std::string& menu) {
    openContextMenuAt(*ui, menu, 30, 30);
    frame();
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const MenuRowShown& r : rows) out.push_back(r.label);
    return out;
  }
  bool has(const std::string& label) const {
    return std::any_of(rows.begin(), rows.end(), [&](const MenuRowShown& r) { return r.label == label; });
  }
  // The first row of the label; a failure when there is none.
  MenuRowShown row(const std::string& label) const {
    for (const MenuRowShown& r : rows)
      if (r.label == label) return r;
    ADD_FAILURE() << "no row " << label;
    return {};
  }
  // Clicks the row in the open menu, as a person does.
  void clickRow(const std::string& label) {
    frame();
    click(label);
  }

  DocObject path(const Path& p, bool selected = true) {
    DocObject o = addPathObject(*app.document, p, "Vector");
    o->selected = selected;
    syncSelectionOrder(*app.document);
    return o;
  }
  static Path openPolyline(const std::vector<Vec2>& points) {
    Path p;
    for (const Vec2& q : points) {
      PathVertex v;
      v.p = q;
      p.verts.push_back(v);
    }
    return p;
  }
  // A model on the active side with components of the names, the first ones selected.
  std::vector<ComponentPtr> components(const std::vector<std::string>& names, size_t selected) {
    ActionsState& a = actionsOf(app);
    if (!a.activeRelief) a.activeRelief = std::make_shared<Relief>();
    std::vector<ComponentPtr> out;
    for (const std::string& n : names) {
      auto c = std::make_shared<Component>();
      c->id = int32_t(a.activeRelief->components.size() + out.size() + 100);
      c->name = n;
      out.push_back(c);
    }
    for (const ComponentPtr& c : out) a.activeRelief->components.push_back(c);
    a.selectedComponentIds.clear();
    for (size_t i = 0; i < selected && i < out.size(); ++i) a.selectedComponentIds.push_back(out[i]->id);
    a.activeComponentId = 0;
    return out;
  }
  ViewsState& views() { return viewsOf(app); }

  MenuRowLog rows;
};

}  // namespace mirsel
