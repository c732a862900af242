// The file chooser and the boxes over scripted frames on the recording canvas and GPU: a context
// whose home and configuration folders are scratch folders, the widget report (every button, field
// and list row by its label with its rectangle), and clicks and typing as a user gives them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/ui_fixture.h"
#include "support/ui/widget_helpers.h"
#include "dialogs/boxes.h"
#include "dialogs/filechooser.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "ui/dialogs.h"

namespace mirsel::dialogstest {

namespace fs = std::filesystem;

class DialogsFixture : public uitest::UiFixture {
 protected:
  void SetUp() override {
    makeUi(1000, 800, 1.0);
    if (configDir().rfind(root.path.string(), 0) != 0) std::abort();  // never the real configuration
    fs::create_directories(root.str("home"));
    fs::create_directories(root.str("config"));
    app.ui = ui;
    ui->widgetReport = [this](const std::string&, const std::string& label) { shown[label] = ui->lastRect; };
  }
  void TearDown() override { releaseChooserPreviews(); }

  // One frame of the dialogs.
  void draw(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    frame(events, [this] { drawDialogs(); });
  }
  // The dialogs of a frame; the chooser's path and the confirm box's answer of that frame are kept.
  virtual void drawDialogs() {
    const std::string path = fileChooserWindow(app);
    if (!path.empty()) chosen.push_back(path);
    const std::string answer = confirmBox(app);
    if (!answer.empty()) answers.push_back(answer);
    messageBox(app);
    if (alsoDraw) alsoDraw();
  }
  // Two frames, so that a newly opened dialog is placed and visible.
  void settle() {
    draw();
    draw();
  }
  bool has(const std::string& label) const { return shown.count(label) > 0; }
  Rect at(const std::string& label) const {
    EXPECT_TRUE(has(label)) << label;
    return has(label) ? shown.at(label) : Rect{};
  }
  void clickAt(double x, double y, MouseButton button = MouseButton::left) {
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y, button)});
    draw({uitest::releaseAt(x, y, button)});
    draw();
  }
  void click(const std::string& label) {
    const Rect r = at(label);
    clickAt(r.x + std::min(r.w / 2, 8.0), r.y + r.h / 2);
  }
  void doubleClick(const std::string& label) {
    const Rect r = at(label);
    const double x = r.x + std::min(r.w / 2, 30.0), y = r.y + r.h / 2;
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y)});
    draw({uitest::releaseAt(x, y)});
    draw({uitest::pressAt(x, y)});
    draw({uitest::releaseAt(x, y)});
    draw();
  }
  // Clicks into a field, selects its text, types over it and presses Enter.
  void typeInto(const std::string& field, const std::u32string& text) {
    click(field);
    draw({uitest::keyEvent(Key::a, modControl)});
    draw(uitest::typed(text));
    draw({uitest::keyEvent(Key::enter)});
    draw();
  }
  FileChooserState& chooser() { return dialogsOf(app).chooser; }
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (const ChooserEntry& e : chooser().entries) names.push_back((e.isDir ? "dir " : "") + e.name);
    return names;
  }
  std::string home() const { return root.str("home"); }

  testsupport::ScratchDir root{"dialogs"};
  testsupport::EnvVar homeVar{"HOME", root.str("home")};
  testsupport::EnvVar configVar{"XDG_CONFIG_HOME", root.str("config")};
  AppContext app;
  std::map<std::string, Rect> shown;
  std::vector<std::string> chosen, answers;
  // Another window of the module drawn in each frame after these.
  std::function<void()> alsoDraw;
};

}  // namespace mirsel::dialogstest
