// The Form Tool Designer's tests: the panels context in a wide window on the recording GPU, a
// library tool, and frames of the designer window or of its canvas alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panels/formtooldesigner.h"
#include "panels_fixture.h"
#include "tools/cutter.h"
#include "tools/tool.h"
#include "ui/dialogs.h"

namespace mirsel {

class FormToolDesignerTest : public PanelsTest {
 protected:
  FormToolDesignerTest() { resizeWindow(1100, 800); }

  // A window of that size (scale 1); the designer's state lives in the context and stays.
  void resizeWindow(int32_t w, int32_t h) { makeUi(1.0, h, w); }

  // A 20 mm T-slot-like form tool in the library, opened in the designer.
  Tool openLibraryFormTool() {
    const Tool t = newTool("Slot cutter", ToolKind::formTool, 20);
    t->id = 7;
    setFormProfile(*t, {{0, 0}, {10, 0}, {10, 5}, {4, 5}});
    app.tools.push_back(t);
    openFormToolDesigner(app, t);
    return t;
  }
  void showDesigner() {
    draw = [this] { formToolDesigner(app); };
  }
  // The designer filling a window of its own of that size, as when it is popped out.
  void designerFillingWindow(int32_t w, int32_t h) {
    resizeWindow(w, h);
    ui->dialog = designer().dialog;
    showDesigner();
  }
  // The canvas alone in a fixed rectangle.
  void showCanvas() {
    draw = [this] { formSectionCanvas(app, canvasRect()); };
  }
  static Rect canvasRect() { return {20, 20, 400, 300}; }

  FormToolDesignerState& designer() { return formToolDesignerOf(app); }
  std::vector<Vec2>& section() { return designer().working->profile; }
  Vec2 screenOf(double r, double z) { return canvasToScreen(designer(), r, z); }

  // A left-button drag from one pixel to another over three frames, with the modifiers held.
  void dragPixels(Vec2 from, Vec2 to, uint8_t modifiers = 0) {
    frame({uitest::moveTo(from.x, from.y)});
    InputEvent press = uitest::pressAt(from.x, from.y);
    press.modifiers = modifiers;
    frame({press});
    InputEvent move = uitest::moveTo(to.x, to.y);
    move.modifiers = modifiers;
    frame({move});
    InputEvent release = uitest::releaseAt(to.x, to.y);
    release.modifiers = modifiers;
    frame({release});
  }
  // The grid lines drawn in the last frame: segments in the border colour at alpha 0.35.
  size_t gridSegmentVertices() {
    const Color c = withAlpha(ui->theme.border, 0.35);
    const auto byte = [](float v) { return int(v * 255.0f + 0.5f); };
    size_t n = 0;
    for (const CanvasVertex& v : flushedVertices(*canvas))
      if (int(v.q[2]) == int(DrawMode::segment) && std::abs(v.a - byte(c.a)) <= 1 && std::abs(v.r - byte(c.r)) <= 1 &&
          std::abs(v.g - byte(c.g)) <= 1 && std::abs(v.b - byte(c.b)) <= 1)
        ++n;
    return n;
  }
};

}  // namespace mirsel
