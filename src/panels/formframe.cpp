/*
 * Keeps one table that gives a form kind its family, title and help section, and uses it to decide
 * which registered drawer runs for app.formKind. drawOpenForm tries the families in turn; for the
 * one holding the open kind, drawFamilyForm takes the drawer stored by setFormDrawer, sets
 * ui->contextLabel and calls it. The label has to be set before the drawer runs, because
 * formHelpButton passes it to the help lookup. The header and footer functions keep nothing
 * between frames: clicks come back in FormFooter or go straight to the help hook.
 */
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

// formKindInfo returns a reference, so its fallback row needs static lifetime.
const FormKindInfo kNoForm{};

// Every byte from 0 to 64; a kind without a form keeps FormFamily::none.
std::array<FormKindInfo, kFormKindCount> buildKindTable() {
  std::array<FormKindInfo, kFormKindCount> t{};
  // Only the pointers are stored, so title and help must be literals or otherwise outlive the
  // table.
  auto set = [&t](int kind, FormFamily family, const char* title, const char* help) {
    t[size_t(kind)] = FormKindInfo{family, title, help};
  };
  set(2, FormFamily::drawing, "Draw Rectangle", "drawing");
  set(3, FormFamily::drawing, "Draw Circle", "drawing");
  set(4, FormFamily::drawing, "Draw Ellipse", "drawing");
  set(5, FormFamily::drawing, "Draw Polygon", "drawing");
  set(6, FormFamily::drawing, "Draw Star", "drawing");
  set(7, FormFamily::drawing, "Draw Polyline", "drawing");
  set(8, FormFamily::drawing, "Create Text", "drawing");
  set(9, FormFamily::drawing, "Move Selection", "drawing");
  set(10, FormFamily::drawing, "Scale Selection", "drawing");
  set(11, FormFamily::drawing, "Rotate Selection", "drawing");
  set(12, FormFamily::drawing, "Mirror Selection", "drawing");
  set(13, FormFamily::drawing, "Align Vectors", "drawing");
  set(14, FormFamily::drawing, "Array Copy", "drawing");
  set(15, FormFamily::drawing, "Circular Array Copy", "drawing");
  set(16, FormFamily::drawing, "Offset Vectors", "drawing");
  set(17, FormFamily::drawing, "Measure", "drawing");
  set(18, FormFamily::own, "Create Shape", "modeling");
  set(19, FormFamily::own, "Import 3D Model", "modeling");
  set(21, FormFamily::toolpath, "Profile Toolpath", "profile");
  set(22, FormFamily::toolpath, "Pocket Toolpath", "pocket");
  set(23, FormFamily::toolpath, "Drilling Toolpath", "drill");
  set(24, FormFamily::toolpath, "V-Carve / Engraving Toolpath", "vcarve");
  set(25, FormFamily::toolpath, "Quick Engrave", "engrave");
  set(26, FormFamily::toolpath, "3D Roughing Toolpath", "rough-3d");
  set(27, FormFamily::toolpath, "3D Finishing Toolpath", "finish-3d");
  set(28, FormFamily::own, "Save Toolpaths", "save-toolpaths");
  set(29, FormFamily::own, "Preview Toolpaths", "preview");
  set(30, FormFamily::drawing, "Fillet Corners", "fillet");
  set(31, FormFamily::toolpath, "Fluting Toolpath", "fluting");
  set(32, FormFamily::toolpath, "Prism Carving", "prism");
  set(33, FormFamily::toolpath, "Inlay Toolpath", "inlay");
  set(34, FormFamily::drawing, "Trace Image", "drawing");
  set(35, FormFamily::own, "Two Rail Sweep", "modeling");
  set(36, FormFamily::own, "Extrude", "modeling");
  set(37, FormFamily::toolpath, "Texture Toolpath", "texture");
  set(38, FormFamily::drawing, "Dimension", "drawing");
  set(39, FormFamily::drawing, "Nesting", "drawing");
  set(40, FormFamily::own, "Component from Image", "modeling");
  set(41, FormFamily::own, "Sculpting", "modeling");
  set(42, FormFamily::component, "Component Size", "modeling");
  set(43, FormFamily::component, "Move Components", "modeling");
  set(44, FormFamily::component, "Align Components", "modeling");
  set(45, FormFamily::component, "Rotate Components", "modeling");
  set(46, FormFamily::component, "Mirror Components", "modeling");
  set(47, FormFamily::component, "Cut Component by Vectors", "modeling");
  set(48, FormFamily::toolpath, "Laser Cut", "laser-cut");
  set(49, FormFamily::toolpath, "Laser Fill", "laser-fill");
  set(50, FormFamily::toolpath, "Laser Picture", "laser-picture");
  set(51, FormFamily::toolpath, "Edge Form Toolpath", "edge-form");
  set(52, FormFamily::toolpath, "Moulding Toolpath", "moulding");
  set(53, FormFamily::own, "Rope", "modeling");
  set(54, FormFamily::toolpath, "Thread Milling Toolpath", "thread-mill");
  set(55, FormFamily::toolpath, "Chamfer Toolpath", "chamfer");
  set(56, FormFamily::toolpath, "Photo V-Carve", "photo-vcarve");
  set(57, FormFamily::drawing, "Smooth Vectors", "drawing");
  set(58, FormFamily::component, "Smooth Components", "modeling");
  set(59, FormFamily::drawing, "Avoid Area", "drawing");
  set(60, FormFamily::component, "Reduce Height", "modeling");
  set(61, FormFamily::drawing, "Draw Freehand", "freehand");
  set(62, FormFamily::drawing, "Smart Cut", "smartcut");
  set(63, FormFamily::own, "Tabs", "modeling");
  set(64, FormFamily::component, "Fade Components", "modeling");
  return t;
}

// Built on the first call and kept for the whole run, so references handed out by formKindInfo
// stay valid.
const std::array<FormKindInfo, kFormKindCount>& kindTable() {
  static const std::array<FormKindInfo, kFormKindCount> table = buildKindTable();
  return table;
}

// Draws the open form when it belongs to the family, under the help section given (the kind's own
// when empty).
bool drawFamilyForm(AppContext& app, FormFamily family, const std::string& helpSection) {
  const FormKind kind = app.formKind;
  // This also guards the indexing below: kindInSet is false for an index outside the table.
  if (!kindInSet(formFamilyKinds(family), kind)) return false;
  // A reference into the stored array, not a copy, so a drawer must not replace its own entry
  // through setFormDrawer while it runs.
  const std::function<bool(AppContext&)>& drawer = panelsOf(app).formDrawers[size_t(formKindIndex(kind))];
  // Leaves before contextLabel is touched, so an unregistered kind keeps the label the caller set.
  if (!drawer) return false;
  if (app.ui) app.ui->contextLabel = helpSection.empty() ? std::string(formKindInfo(kind).help) : helpSection;
  return drawer(app);
}

// The title's lines beside the help button: one line when it fits the room, else wrapped at 0.9
// of the room.
std::vector<std::string> titleLines(UiContext& ui, const std::string& title, double room) {
  const double size = headingSize(ui);
  // With a room of 200, a title 190 wide stays on one line, while one 210 wide is wrapped at 180.
  if (textWidth(ui, title, size, 1) <= room) return {title};
  std::vector<std::string> lines = wrapText(ui, title, 0.9 * room, size);
  // The caller sizes its row by the number of lines, so there must be at least one.
  if (lines.empty()) lines.push_back(title);
  return lines;
}

}  // namespace

const FormKindInfo& formKindInfo(FormKind kind) {
  // A negative index would become a huge size_t here and so fail the range check too.
  const size_t i = size_t(formKindIndex(kind));
  return i < kindTable().size() ? kindTable()[i] : kNoForm;
}

FormKindSet formFamilyKinds(FormFamily family) {
  FormKindSet set;
  // Kinds without a form carry FormFamily::none in the table, yet asking for that family gives an
  // empty set.
  for (size_t k = 0; k < kindTable().size(); ++k)
    if (family != FormFamily::none && kindTable()[k].family == family) set.set(k);
  return set;
}

// Registering a kind again replaces its drawer, and an empty function turns the kind off, since
// drawFamilyForm skips it. Kinds outside the array are ignored.
void setFormDrawer(AppContext& app, FormKind kind, FormDrawer drawer) {
  const size_t i = size_t(formKindIndex(kind));
  if (i < panelsOf(app).formDrawers.size()) panelsOf(app).formDrawers[i] = std::move(drawer);
}

bool drawDrawingToolForm(AppContext& app) {
  return drawFamilyForm(app, FormFamily::drawing, "");
}

// A kind has one family, so the order of the attempts matters mainly for contextLabel. Pocket (22)
// fails the drawing, component and own tests, then draws under "pocket"; when nothing draws, the
// label is left at "modeling".
bool drawOpenForm(AppContext& app) {
  if (app.ui) app.ui->contextLabel = "drawing";
  if (drawDrawingToolForm(app)) return true;
  if (app.ui) app.ui->contextLabel = "modeling";
  if (drawFamilyForm(app, FormFamily::component, "modeling")) return true;
  return drawFamilyForm(app, FormFamily::own, "") || drawFamilyForm(app, FormFamily::toolpath, "");
}

void setFormKind(AppContext& app, FormKind kind) {
  app.formKind = kind;
  // formKind already holds the new kind when showPanel runs; a negative drawingTab means no tab is
  // being drawn.
  if (app.drawingTab >= 0) showPanel(app, app.drawingTab);
}

// Needs app.ui to be set, unlike the dispatch functions above, which test it. Without a lookup
// function or a topic the title becomes a plain heading with no button.
void formHelpButton(AppContext& app, const std::string& title, const std::string& helpText) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const int32_t topic = ui.helpLookup ? ui.helpLookup(ui.contextLabel, title) : -1;
  if (topic < 0) {
    heading(ui, title);
  } else {
    const double buttonCell = 26 * s;
    // At scale 1 with 300 left and a spacing of 6, the title gets 300 - 26 - 6 = 268.
    const double room = layoutRemainingWidth(ui) - buttonCell - spacing(ui);
    const std::vector<std::string> lines = titleLines(ui, title, room);
    const double size = headingSize(ui);
    const double lh = ui.boldFont ? lineHeight(*ui.boldFont, size) : size * 1.2;
    // Two lines of height 18 at scale 1 need 2 * 18 + 4 = 40: the lines start at 2 and 20, which
    // leaves 2 below the last.
    const double rowH = lines.size() == 1 ? itemHeight(ui) + 4 * s : double(lines.size()) * lh + 4 * s;
    RowScope row(ui, rowH, {-1, buttonCell});
    // Takes the wide first cell; the help button below then falls into the narrow one.
    const Rect r = nextRect(ui, rowH, 0);
    if (lines.size() == 1) {
      drawLabel(ui, title, r, ui.theme.text, 0, size, 1);
    } else {
      for (size_t i = 0; i < lines.size(); ++i)
        drawLabel(ui, lines[i], {r.x, r.y + 2 * s + double(i) * lh, r.w, lh}, ui.theme.text, 0, size, 1);
    }
    // Reports the whole title once, even when it was drawn as several wrapped lines.
    noteWidget(ui, title, r);
    if (iconButton(ui, Icon::help, "Help on this form (F1 over any option)", 24 * s, false, false, ButtonKind::flat))
      panelHooks().openHelp(app, topic);
  }
  if (!helpText.empty()) paragraph(ui, helpText, TextTone::muted, smallFontSize(ui) + s);
  separator(ui);
}

FormFooter formCloseButton(AppContext& app, const std::string& primaryLabel, bool hasPrimary, bool primaryDisabled) {
  UiContext& ui = *app.ui;
  FormFooter result;
  addSpace(ui, 6 * ui.scale);
  // Two equal cells, filled in call order, so the left one must be used up before "Close" is
  // drawn.
  RowScope row(ui, rowHeight(ui), {-1, -1});
  if (hasPrimary) result.primaryClicked = button(ui, primaryLabel, ButtonKind::primary, Icon::none, 0, primaryDisabled);
  else nextRect(ui, 0, 0);
  result.closeClicked = button(ui, "Close");
  return result;
}

}  // namespace mirsel
