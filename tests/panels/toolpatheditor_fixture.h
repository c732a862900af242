// The toolpath editor in a tall panel: a context with three tools (a 6 mm end mill, a V-bit and a
// laser), the form drawn whole in one column, and helpers to open a form, add vectors and read the
// colour a text was drawn in.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "panels/operationform.h"
#include "panels/toolpatheditor.h"
#include "panels_fixture.h"
#include "state/libraries.h"
#include "tools/tool.h"
#include "ui/canvas.h"

namespace mirsel {

// A number row of a section: the form kind it shows in, its label, the value it edits and its range.
struct EditorNumberRow {
  FormKind kind;
  std::string label;
  std::function<double()> value;
  double low, high;
};

class ToolpathEditorPanel : public PanelsTest {
 protected:
  ToolpathEditorPanel() {
    Tool mill = newTool("End Mill 6", ToolKind::endMill, 6);
    mill->id = 1;
    mill->passDepth = 3;
    mill->stepover = 2.4;
    mill->feedRate = 1500;
    Tool vbit = newTool("V-Bit 90", ToolKind::vBit, 12);
    vbit->id = 2;
    vbit->includedAngle = 90;
    Tool laser = newTool("Diode 5W", ToolKind::laser, 0.1);
    laser->id = 3;
    app.tools = {mill, vbit, laser};
    setOperationFormDefaults(app);
    refreshToolCutData(app);
    makeUi(1.0, kEditorHeight);
    draw = [this] {
      // The whole form in one column, as a tall side panel shows it.
      pushLayoutRect(*ui, {10, 10, 320, kEditorHeight - 20});
      toolpathEditorForm(app);
      popLayout(*ui);
    };
  }

  static constexpr int32_t kEditorHeight = 2000;
  void open(FormKind kind, const std::string& name = "Op") {
    openOperationForm(app, kind, name);
    frame();
  }
  bool has(const std::string& label) const { return shown.count(label) > 0; }
  DocObject addShape(const std::vector<Vec2>& points, bool closed, const std::string& name, bool selected = true) {
    DocObject o = addPathObject(*app.document, pathFromPoints(points, closed), name);
    o->selected = selected;
    syncSelectionOrder(*app.document);
    return o;
  }
  DocObject square(double x, const std::string& name) {
    return addShape({{x, 10}, {x + 40, 10}, {x + 40, 50}, {x, 50}}, true, name);
  }
  // The colour of the first glyph drawn inside the rectangle in the last frame.
  std::array<uint8_t, 4> glyphColourIn(const Rect& r) const {
    for (const CanvasVertex& v : canvas->vertices)
      if (v.q[2] == float(DrawMode::glyph) && v.x >= r.x - 1 && v.x <= r.x + r.w + 1 && v.y >= r.y - 1 && v.y <= r.y + r.h + 1)
        return {v.r, v.g, v.b, v.a};
    return {0, 0, 0, 0};
  }
  // Each row, in a form of its kind opened afresh and prepared so that the row shows, refuses text
  // that is no number and clamps values past its range.
  void expectRowsRefuseAndClamp(const std::vector<EditorNumberRow>& rows, const std::function<void()>& prepare) {
    for (const EditorNumberRow& row : rows) {
      SCOPED_TRACE(formKindName(row.kind) + " " + row.label);
      open(row.kind);
      prepare();
      frame();
      expectNumberRowRefusesAndClamps(row.label, row.value, row.low, row.high);
    }
  }
  static std::array<uint8_t, 4> colourBytes(const Color& c) {
    auto b = [](float f) { return uint8_t(f <= 0 ? 0 : f >= 1 ? 255 : f * 255.0f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
  }
};

}  // namespace mirsel
