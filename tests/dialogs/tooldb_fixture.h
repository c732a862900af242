// The Tool Database window over scripted frames, on the dialogs' fixture (scratch home and
// configuration folders, the shared dialogs drawn under it): a small library built per test, the
// widgets of each frame by the label and rectangle they report (menu items apart, in order), and
// clicks on rows, context menus, drags and typing.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "chooser_fixture.h"
#include "dialogs/boxes.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/tooldb.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "ui/dialogs.h"

namespace mirsel::tooldbtest {

namespace fs = std::filesystem;

struct LibraryTool {
  std::string name;
  std::string folder;
  int32_t id = 0;
  ToolKind kind = ToolKind::endMill;
};

class ToolDbFixture : public dialogstest::DialogsFixture {
 protected:
  void SetUp() override {
    DialogsFixture::SetUp();
    watchWidgets();
  }
  // A window of another size; the widgets are watched as before.
  void startUi(int32_t w, int32_t h, double scale) {
    makeUi(w, h, scale);
    app.ui = ui;
    watchWidgets();
  }
  // Widgets by label with the rectangle they reported; the context menu's items apart, in order.
  void watchWidgets() {
    ui->widgetReport = nullptr;
    ui->widgetRectReport = [this](const std::string& context, const std::string& label, const Rect& r) {
      if (context == "tooldb-menu") {
        menuItems.push_back(label);
        menuRects[label] = r;
      } else {
        shown[label] = r;
      }
    };
  }
  // The tool window under the shared dialogs, which it opens.
  void drawDialogs() override {
    menuItems.clear();
    menuRects.clear();
    const int32_t index = toolDatabaseWindow(app);
    if (index >= 0) picks.push_back(index);
    DialogsFixture::drawDialogs();
  }
  void library(const std::vector<LibraryTool>& rows) {
    app.tools.clear();
    for (const LibraryTool& row : rows) {
      Tool t = newTool(row.name, row.kind, 6);
      t->folder = row.folder;
      t->id = row.id;
      app.tools.push_back(t);
    }
  }
  ToolDbState& db() { return toolDbOf(app); }
  std::vector<std::string> folders() const {
    std::vector<std::string> out;
    for (const Tool& t : app.tools) out.push_back(t->folder);
    return out;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Tool& t : app.tools) out.push_back(t->name);
    return out;
  }
  std::string selectedName() { return db().tool ? db().tool->name : std::string("(none)"); }

  void open(int purpose = 0, int32_t secondTool = 0) {
    openToolDatabase(app, purpose, secondTool);
    settle();
  }
  // A click on the widget's text, clear of a folder row's chevron.
  void click(const std::string& label, MouseButton button = MouseButton::left) {
    const Rect r = at(label);
    clickAt(r.x + std::min(r.w / 2, 60.0), r.y + r.h / 2, button);
  }
  void clickMenuItem(const std::string& item) {
    ASSERT_TRUE(menuRects.count(item)) << item;
    const Rect r = menuRects.at(item);
    clickAt(r.x + r.w / 2, r.y + r.h / 2);
  }
  // Right-clicks the widget, then clicks the item of the context menu.
  void menu(const std::string& on, const std::string& item) {
    click(on, MouseButton::right);
    clickMenuItem(item);
  }
  // Presses at one point, moves to another in two steps and releases there, with Escape before
  // the release if asked.
  void dragFrom(double x, double y, double toX, double toY, bool escape = false) {
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y)});
    draw({uitest::moveTo((x + toX) / 2, (y + toY) / 2)});
    draw({uitest::moveTo(toX, toY)});
    if (escape) draw({uitest::keyEvent(Key::escape)});
    draw({uitest::releaseAt(toX, toY)});
    draw();
  }
  // Types over the whole text of the field that has the focus, and ends with the key.
  void typeHere(const std::u32string& text, Key endKey = Key::enter) {
    draw({uitest::keyEvent(Key::a, modControl)});
    if (text.empty()) draw({uitest::keyEvent(Key::backspace)});
    else draw(uitest::typed(text));
    draw({uitest::keyEvent(endKey)});
    draw();
  }
  void typeInto(const std::string& field, const std::u32string& text) {
    click(field);
    typeHere(text);
  }
  std::string toolsFile() const { return (fs::path(configDir()) / "tools.json").string(); }
  ino_t inodeOf(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  std::vector<std::string> menuItems;
  std::map<std::string, Rect> menuRects;
  std::vector<int32_t> picks;
};

}  // namespace mirsel::tooldbtest
