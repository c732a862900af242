#include "panels/formframe.h"

#include <algorithm>
#include <array>
#include <vector>

#include "gpu/glyphatlas.h"
#include "panels/panelhooks.h"
#include "panels/panelsstate.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

const FormKindInfo kNoForm{};

// Every byte from 0 to 64; a kind without a form keeps ffNone.
std::array<FormKindInfo, kFormKindCount> buildKindTable() {
  std::array<FormKindInfo, kFormKindCount> t{};
  auto set = [&t](int kind, FormFamily family, const char* title, const char* help) {
    t[size_t(kind)] = FormKindInfo{family, title, help};
  };
  set(2, ffDrawing, "Draw Rectangle", "drawing");
  set(3, ffDrawing, "Draw Circle", "drawing");
  set(4, ffDrawing, "Draw Ellipse", "drawing");
  set(5, ffDrawing, "Draw Polygon", "drawing");
  set(6, ffDrawing, "Draw Star", "drawing");
  set(7, ffDrawing, "Draw Polyline", "drawing");
  set(8, ffDrawing, "Create Text", "drawing");
  set(9, ffDrawing, "Move Selection", "drawing");
  set(10, ffDrawing, "Scale Selection", "drawing");
  set(11, ffDrawing, "Rotate Selection", "drawing");
  set(12, ffDrawing, "Mirror Selection", "drawing");
  set(13, ffDrawing, "Align Vectors", "drawing");
  set(14, ffDrawing, "Array Copy", "drawing");
  set(15, ffDrawing, "Circular Array Copy", "drawing");
  set(16, ffDrawing, "Offset Vectors", "drawing");
  set(17, ffDrawing, "Measure", "drawing");
  set(18, ffOwn, "Create Shape", "modeling");
  set(19, ffOwn, "Import 3D Model", "modeling");
  set(21, ffToolpath, "Profile Toolpath", "profile");
  set(22, ffToolpath, "Pocket Toolpath", "pocket");
  set(23, ffToolpath, "Drilling Toolpath", "drill");
  set(24, ffToolpath, "V-Carve / Engraving Toolpath", "vcarve");
  set(25, ffToolpath, "Quick Engrave", "engrave");
  set(26, ffToolpath, "3D Roughing Toolpath", "rough-3d");
  set(27, ffToolpath, "3D Finishing Toolpath", "finish-3d");
  set(28, ffOwn, "Save Toolpaths", "save-toolpaths");
  set(29, ffOwn, "Preview Toolpaths", "preview");
  set(30, ffDrawing, "Fillet Corners", "fillet");
  set(31, ffToolpath, "Fluting Toolpath", "fluting");
  set(32, ffToolpath, "Prism Carving", "prism");
  set(33, ffToolpath, "Inlay Toolpath", "inlay");
  set(34, ffDrawing, "Trace Image", "drawing");
  set(35, ffOwn, "Two Rail Sweep", "modeling");
  set(36, ffOwn, "Extrude", "modeling");
  set(37, ffToolpath, "Texture Toolpath", "texture");
  set(38, ffDrawing, "Dimension", "drawing");
  set(39, ffDrawing, "Nesting", "drawing");
  set(40, ffOwn, "Component from Image", "modeling");
  set(41, ffOwn, "Sculpting", "modeling");
  set(42, ffComponent, "Component Size", "modeling");
  set(43, ffComponent, "Move Components", "modeling");
  set(44, ffComponent, "Align Components", "modeling");
  set(45, ffComponent, "Rotate Components", "modeling");
  set(46, ffComponent, "Mirror Components", "modeling");
  set(47, ffComponent, "Cut Component by Vectors", "modeling");
  set(48, ffToolpath, "Laser Cut", "laser-cut");
  set(49, ffToolpath, "Laser Fill", "laser-fill");
  set(50, ffToolpath, "Laser Picture", "laser-picture");
  set(51, ffToolpath, "Edge Form Toolpath", "edge-form");
  set(52, ffToolpath, "Moulding Toolpath", "moulding");
  set(53, ffOwn, "Rope", "modeling");
  set(54, ffToolpath, "Thread Milling Toolpath", "thread-mill");
  set(55, ffToolpath, "Chamfer Toolpath", "chamfer");
  set(56, ffToolpath, "Photo V-Carve", "photo-vcarve");
  set(57, ffDrawing, "Smooth Vectors", "drawing");
  set(58, ffComponent, "Smooth Components", "modeling");
  set(59, ffDrawing, "Avoid Area", "drawing");
  set(60, ffComponent, "Reduce Height", "modeling");
  set(61, ffDrawing, "Draw Freehand", "freehand");
  set(62, ffDrawing, "Smart Cut", "smartcut");
  set(63, ffOwn, "Tabs", "modeling");
  set(64, ffComponent, "Fade Components", "modeling");
  return t;
}

const std::array<FormKindInfo, kFormKindCount>& kindTable() {
  static const std::array<FormKindInfo, kFormKindCount> table = buildKindTable();
  return table;
}

// Draws the open form when it belongs to the family, under the help section given (the kind's own
// when empty).
bool drawFamilyForm(AppContext& app, FormFamily family, const std::string& helpSection) {
  const FormKind kind = app.formKind;
  if (!kindInSet(formFamilyKinds(family), kind)) return false;
  const std::function<bool(AppContext&)>& drawer = panelsOf(app).formDrawers[size_t(formKindIndex(kind))];
  if (!drawer) return false;
  if (app.ui) app.ui->contextLabel = helpSection.empty() ? std::string(formKindInfo(kind).help) : helpSection;
  return drawer(app);
}

// The title's lines beside the help button: one line when it fits the room, else wrapped at 0.9
// of the room.
std::vector<std::string> titleLines(UiContext& ui, const std::string& title, double room) {
  const double size = headingSize(ui);
  if (textWidth(ui, title, size, 1) <= room) return {title};
  std::vector<std::string> lines = wrapText(ui, title, 0.9 * room, size);
  if (lines.empty()) lines.push_back(title);
  return lines;
}

}  // namespace

const FormKindInfo& formKindInfo(FormKind kind) {
  const size_t i = size_t(formKindIndex(kind));
  return i < kindTable().size() ? kindTable()[i] : kNoForm;
}

FormKindSet formFamilyKinds(FormFamily family) {
  FormKindSet set;
  for (size_t k = 0; k < kindTable().size(); ++k)
    if (family != ffNone && kindTable()[k].family == family) set.set(k);
  return set;
}

void setFormDrawer(AppContext& app, FormKind kind, FormDrawer drawer) {
  const size_t i = size_t(formKindIndex(kind));
  if (i < panelsOf(app).formDrawers.size()) panelsOf(app).formDrawers[i] = std::move(drawer);
}

bool drawDrawingToolForm(AppContext& app) {
  return drawFamilyForm(app, ffDrawing, "");
}

bool drawOpenForm(AppContext& app) {
  if (app.ui) app.ui->contextLabel = "drawing";
  if (drawDrawingToolForm(app)) return true;
  if (app.ui) app.ui->contextLabel = "modeling";
  if (drawFamilyForm(app, ffComponent, "modeling")) return true;
  return drawFamilyForm(app, ffOwn, "") || drawFamilyForm(app, ffToolpath, "");
}

void setFormKind(AppContext& app, FormKind kind) {
  app.formKind = kind;
  if (app.drawingTab >= 0) showPanel(app, app.drawingTab);
}

void formHelpButton(AppContext& app, const std::string& title, const std::string& helpText) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const int32_t topic = ui.helpLookup ? ui.helpLookup(ui.contextLabel, title) : -1;
  if (topic < 0) {
    heading(ui, title);
  } else {
    const double buttonCell = 26 * s;
    const double room = layoutRemainingWidth(ui) - buttonCell - spacing(ui);
    const std::vector<std::string> lines = titleLines(ui, title, room);
    const double size = headingSize(ui);
    const double lh = ui.boldFont ? lineHeight(*ui.boldFont, size) : size * 1.2;
    const double rowH = lines.size() == 1 ? itemHeight(ui) + 4 * s : double(lines.size()) * lh + 4 * s;
    RowScope row(ui, rowH, {-1, buttonCell});
    const Rect r = nextRect(ui, rowH, 0);
    if (lines.size() == 1) {
      drawLabel(ui, title, r, ui.theme.text, 0, size, 1);
    } else {
      for (size_t i = 0; i < lines.size(); ++i)
        drawLabel(ui, lines[i], {r.x, r.y + 2 * s + double(i) * lh, r.w, lh}, ui.theme.text, 0, size, 1);
    }
    noteWidget(ui, title, r);
    if (iconButton(ui, icHelp, "Help on this form (F1 over any option)", 24 * s, false, false, ButtonKind::flat))
      panelHooks().openHelp(app, topic);
  }
  if (!helpText.empty()) paragraph(ui, helpText, TextTone::muted, smallFontSize(ui) + s);
  separator(ui);
}

FormFooter formCloseButton(AppContext& app, const std::string& primaryLabel, bool hasPrimary, bool primaryDisabled) {
  UiContext& ui = *app.ui;
  FormFooter result;
  addSpace(ui, 6 * ui.scale);
  RowScope row(ui, rowHeight(ui), {-1, -1});
  if (hasPrimary) result.primaryClicked = button(ui, primaryLabel, ButtonKind::primary, icNone, 0, primaryDisabled);
  else nextRect(ui, 0, 0);
  result.closeClicked = button(ui, "Close");
  return result;
}

}  // namespace mirsel
