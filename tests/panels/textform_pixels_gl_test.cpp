// The text form's font list and the anchor picker drawn for real on llvmpipe under the test Xvfb:
// each family's name is inked in its own face (DejaVu Sans and Liberation Serif from Debian's font
// packages, copied into a scratch font folder), and the picker's chosen cell wears the accent
// colour. The pictures are written under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "fonts/registry.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/shapeforms.h"
#include "panels/textform.h"
#include "panels/transformsubforms.h"
#include "postui/fontpreview.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

uint8_t textFormByte(float c) { return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

bool textFormNear(const uint8_t* px, const Color& c, int tolerance) {
  return std::abs(px[0] - textFormByte(c.r)) <= tolerance && std::abs(px[1] - textFormByte(c.g)) <= tolerance &&
         std::abs(px[2] - textFormByte(c.b)) <= tolerance;
}

// Where text ink lies in an area: its rows (top down, relative to the area) and its horizontal span.
struct TextFormInk {
  std::vector<bool> rows;
  int32_t x0 = 1 << 30, x1 = -1;
  int32_t count = 0;
};

class TextFormPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(420, 700, 1.0);
    fontPreviewCache() = FontPreviewCache{};
    fontDir = testsupport::scratchPath("textform-pixels-fonts");
    std::filesystem::remove_all(fontDir);
    std::filesystem::create_directories(fontDir);
    for (const char* f : {"dejavu/DejaVuSans.ttf", "liberation2/LiberationSerif-Regular.ttf"}) {
      const std::filesystem::path from = std::string("/usr/share/fonts/truetype/") + f;
      std::filesystem::copy_file(from, std::filesystem::path(fontDir) / from.filename());
    }
    fontRegistry() = FontRegistry{};
    const std::string root = fontDir;
    fontRegistry().folders = [root] { return std::vector<std::string>{root}; };
    fontRegistry().cachePath = fontDir + "/fonts.cache";
    app.formKind = FormKind::text;
  }
  void TearDown() override {
    fontPreviewCache() = FontPreviewCache{};
    fontRegistry() = FontRegistry{};
    releaseCanvasGpu(*canvas);
    std::filesystem::remove_all(fontDir);
  }

  Rect column() const { return {10, 10, 320, 680}; }

  void glFrame(const std::function<void()>& body, const std::vector<InputEvent>& events = {}) {
    shown.clear();
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, 1.0 / 60);
    fillRect(*canvas, {0, 0, 420, 700}, ui->theme.panelBg);
    pushLayoutRect(*ui, column());
    body();
    popLayout(*ui);
    endUiFrame(*ui);
  }

  TextFormInk inkIn(const Pixels& p, const Rect& area) {
    TextFormInk ink;
    ink.rows.assign(size_t(area.h), false);
    for (int32_t y = 0; y < int32_t(area.h); ++y)
      for (int32_t x = 0; x < int32_t(area.w); ++x) {
        const int32_t px = int32_t(area.x) + x, py = int32_t(area.y) + y;
        if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
        // Text is dark on the light field: far from the field's own colour.
        if (textFormNear(p.at(px, p.height - 1 - py), ui->theme.controlBg, 60)) continue;
        ink.rows[size_t(y)] = true;
        ink.x0 = std::min(ink.x0, px);
        ink.x1 = std::max(ink.x1, px);
        ++ink.count;
      }
    return ink;
  }

  std::string fontDir;
};

TEST_F(TextFormPixels, FamilyNamesAreInkedInTheirOwnFaces) {
  const auto form = [&] { textForm(app); };
  std::map<std::string, TextFormInk> inks;
  for (const std::string family : {"DejaVu Sans", "Liberation Serif"}) {
    SCOPED_TRACE(family);
    app.textTool.fontFamily = family;
    // Previews may wait for a later frame's load budget; the form asks for those frames.
    for (int i = 0; i < 4; ++i) glFrame(form);
    ASSERT_TRUE(shown.count("fontcombo"));
    const Rect combo = shown.at("fontcombo");
    const Pixels p = uitest::renderCanvas(*canvas);
    savePng(p, testsupport::scratchFolder() + "/text_form_" + family.substr(0, family.find(' ')) + ".png");
    const TextFormInk ink = inkIn(p, {combo.x + 3, combo.y + 3, combo.w - 30, combo.h - 6});
    ASSERT_GT(ink.count, 40);
    // The ink is as wide as the name set in the family's own preview face.
    const FontPreview preview = fontPreviewAtlas(family, uint32_t(ui->frame) + 1);
    ASSERT_TRUE(preview.atlas);
    const double ownWidth = measureText(*preview.atlas, family, fontSize(*ui));
    EXPECT_NEAR(double(ink.x1 - ink.x0 + 1), ownWidth, 3.0);
    inks[family] = ink;
  }
  // Serif letters set narrower than DejaVu's: the same name in the window's font would be wider.
  const double uiWidth = textWidth(*ui, "Liberation Serif", 0, 0);
  const TextFormInk& serif = inks["Liberation Serif"];
  EXPECT_GT(uiWidth - double(serif.x1 - serif.x0 + 1), 8.0);
  EXPECT_NE(inks["DejaVu Sans"].rows, serif.rows);

  // The open list: both families, for a person to look at.
  const Rect combo = shown.at("fontcombo");
  const double cx = combo.x + combo.w / 2, cy = combo.y + combo.h / 2;
  glFrame(form, {uitest::moveTo(cx, cy)});
  glFrame(form, {uitest::pressAt(cx, cy)});
  glFrame(form, {uitest::releaseAt(cx, cy)});
  glFrame(form, {uitest::moveTo(400, 690)});
  glFrame(form);
  const Pixels open = uitest::renderCanvas(*canvas);
  const std::string listPng = testsupport::scratchFolder() + "/text_form_font_list.png";
  savePng(open, listPng);
  EXPECT_GT(inkIn(open, {combo.x, combo.y + combo.h + 40, 220, 60}).count, 80);
  EXPECT_TRUE(std::filesystem::exists(listPng));
}

TEST_F(TextFormPixels, AnchorPickerChosenCellInTheAccentColour) {
  for (const int32_t field : {3, 12}) {
    SCOPED_TRACE(field);
    int32_t value = field;
    glFrame([&] { anchorPicker(app, value); });
    glFrame([&] { anchorPicker(app, value); });
    const Pixels p = uitest::renderCanvas(*canvas);
    savePng(p, testsupport::scratchFolder() + "/anchor_picker_" + std::to_string(field) + ".png");
    for (int32_t code = 0; code <= 8; ++code) {
      const Rect cell = shown.at("anchor#" + std::to_string(code));
      const uint8_t* c = p.at(int32_t(cell.x + cell.w / 2), p.height - 1 - int32_t(cell.y + cell.h / 2));
      EXPECT_EQ(textFormNear(c, ui->theme.accent, 4), code == field) << code;
      if (code != field) {
        EXPECT_TRUE(textFormNear(c, ui->theme.controlBg, 4)) << code;
      }
    }
  }
}

TEST_F(TextFormPixels, DrawingFormsStayInTheirColumnWithThePrimaryActionInAccent) {
  struct Case {
    const char* png;
    FormKind kind;
    std::function<void()> draw;
    const char* primary;  // empty: the form has none
  };
  const std::vector<Case> cases = {
      {"shape_form_rectangle", FormKind::rect, [&] { shapeForm(app); }, "Create"},
      {"shape_form_star", FormKind::star, [&] { shapeForm(app); }, "Create"},
      {"scale_to_form", FormKind::scale, [&] { scaleToObjectForm(app, false); }, "Apply"},
      {"mirror_form", FormKind::mirror, [&] { mirrorForm(app, "Mirror Selection", false); }, "Apply"},
      {"align_form", FormKind::align, [&] { alignForm(app, false); }, ""},
  };
  const Rect col = column();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    app.formKind = c.kind;
    glFrame(c.draw);
    glFrame(c.draw);
    const Pixels p = uitest::renderCanvas(*canvas);
    savePng(p, testsupport::scratchFolder() + "/" + c.png + ".png");
    ASSERT_FALSE(shown.empty());
    for (const auto& [label, r] : shown) {
      EXPECT_GE(r.x, col.x - 0.5) << label;
      EXPECT_LE(r.x + r.w, col.x + col.w + 0.5) << label;
    }
    if (*c.primary == 0) continue;
    ASSERT_TRUE(shown.count(c.primary));
    const Rect b = shown.at(c.primary);
    const uint8_t* px = p.at(int32_t(b.x + 5), p.height - 1 - int32_t(b.y + b.h / 2));
    // Apply of the scale-to form is disabled while nothing is selected: it keeps the muted look.
    EXPECT_EQ(textFormNear(px, ui->theme.accent, 4), c.kind != FormKind::scale);
  }
}

}  // namespace
}  // namespace mirsel
