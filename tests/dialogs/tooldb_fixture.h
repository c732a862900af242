// The Tool Database window over scripted frames on the recording canvas and GPU: a context whose
// configuration folder is a scratch folder, a small library built per test, the widgets of each
// frame by the label they report (menu items apart, in order), and clicks, drags and typing.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dialogs/boxes.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/tooldb.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "../ui/widget_helpers.h"
#include "ui/dialogs.h"

namespace mirsel::tooldbtest {

namespace fs = std::filesystem;

struct ToolSpec {
  std::string name;
  std::string folder;
  int32_t id = 0;
  ToolKind kind = tkEndMill;
};

class ToolDbFixture : public uitest::UiFixture {
 protected:
  void SetUp() override { startUi(1100, 860, 1.0); }
  void startUi(int32_t w, int32_t h, double scale) {
    makeUi(w, h, scale);
    if (configDir().rfind(root.path.string(), 0) != 0) std::abort();  // never the real configuration
    fs::create_directories(root.str("config"));
    fs::create_directories(configDir());
    app.ui = ui;
    ui->widgetRectReport = [this](const std::string& context, const std::string& label, const Rect& r) {
      if (context == "tooldb-menu") {
        menuItems.push_back(label);
        menuRects[label] = r;
      } else {
        shown[label] = r;
      }
    };
  }
  void library(const std::vector<ToolSpec>& specs) {
    app.tools.clear();
    for (const ToolSpec& spec : specs) {
      Tool t = newTool(spec.name, spec.kind, 6);
      t->folder = spec.folder;
      t->id = spec.id;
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

  void draw(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    menuItems.clear();
    menuRects.clear();
    frame(events, [this] {
      const int32_t index = toolDatabaseWindow(app);
      if (index >= 0) picks.push_back(index);
      const std::string answer = confirmBox(app);
      if (!answer.empty()) answers.push_back(answer);
    });
  }
  void open(int purpose = 0, int32_t secondTool = 0) {
    openToolDatabase(app, purpose, secondTool);
    draw();
    draw();
  }
  bool has(const std::string& label) const { return shown.count(label) > 0; }
  Rect at(const std::string& label) const {
    EXPECT_TRUE(has(label)) << label;
    return has(label) ? shown.at(label) : Rect{};
  }
  void clickAt(double x, double y, uint8_t button = mbLeft) {
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y, button)});
    draw({uitest::releaseAt(x, y, button)});
    draw();
  }
  // A click on the widget's text, clear of a folder row's chevron.
  void click(const std::string& label, uint8_t button = mbLeft) {
    const Rect r = at(label);
    clickAt(r.x + std::min(r.w / 2, 60.0), r.y + r.h / 2, button);
  }
  // Right-clicks the widget, then clicks the item of the context menu.
  void menu(const std::string& on, const std::string& item) {
    click(on, mbRight);
    ASSERT_TRUE(menuRects.count(item)) << item;
    const Rect r = menuRects.at(item);
    clickAt(r.x + r.w / 2, r.y + r.h / 2);
  }
  // Presses at one point, moves to another in two steps and releases there, with Escape before
  // the release if asked.
  void dragFrom(double x, double y, double toX, double toY, bool escape = false) {
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y)});
    draw({uitest::moveTo((x + toX) / 2, (y + toY) / 2)});
    draw({uitest::moveTo(toX, toY)});
    if (escape) draw({uitest::keyEvent(keyEscape)});
    draw({uitest::releaseAt(toX, toY)});
    draw();
  }
  void typeInto(const std::string& field, const std::u32string& text, uint8_t endKey = keyEnter) {
    click(field);
    typeHere(text, endKey);
  }
  // Types over the whole text of the field that has the focus.
  void typeHere(const std::u32string& text, uint8_t endKey = keyEnter) {
    draw({uitest::keyEvent(keyA, modControl)});
    if (text.empty()) draw({uitest::keyEvent(keyBackspace)});
    else draw(uitest::typed(text));
    draw({uitest::keyEvent(endKey)});
    draw();
  }
  std::string toolsFile() const { return (fs::path(configDir()) / "tools.json").string(); }
  ino_t inodeOf(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  testsupport::ScratchDir root{"tooldb"};
  testsupport::EnvVar homeVar{"HOME", root.str("home")};
  testsupport::EnvVar configVar{"XDG_CONFIG_HOME", root.str("config")};
  AppContext app;
  std::map<std::string, Rect> shown;
  std::vector<std::string> menuItems;
  std::map<std::string, Rect> menuRects;
  std::vector<int32_t> picks;
  std::vector<std::string> answers;
};

}  // namespace mirsel::tooldbtest
