/*
 * Draws the cross-section of a cut and turns presses, drags and right-clicks over it into edits of
 * the passes. In a frame, passDiagram fixes the geometry, lets diagramPointer change the passes,
 * reads them again and only then paints the backdrop, the levels and the passes. The selection,
 * the pass being dragged and the place a menu was opened live in the PassEditorState from
 * panelsOf, so they last between frames. The deepest pass can be selected but not dragged or
 * deleted here, because it stands for the cut depth.
 */
#include "panels/passdiagram.h"

#include <cmath>
#include <string>

#include "panels/passdiagramgeometry.h"
#include "panels/passes.h"
#include "panels/panelsstate.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/menubar.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

struct MaterialColours {
  Color material, edge, cleared;
};

MaterialColours materialColours(const Theme& theme) {
  const Color& bg = theme.panelBg;
  // Weighs the channels by how bright they look, so the picture follows the panel's real colour
  // and needs no theme flag: a grey of 0.2 gives 0.2 and takes the dark set.
  const bool dark = 0.3 * bg.r + 0.59 * bg.g + 0.11 * bg.b < 0.5;
  if (dark) return {hexColor(0x8A6A45, 1), hexColor(0xC9A675, 1), hexColor(0x5A4A36, 0.45)};
  return {hexColor(0xE2C79A, 1), hexColor(0x9C7A48, 1), hexColor(0xC9B08A, 0.35)};
}

// The last pass but the last one whose line lies within reach (pixels) of y; -1 none.
int32_t diagramPassNear(const PassDiagramGeometry& g, const std::vector<double>& depths, double y, double reach) {
  int32_t found = -1;
  // Writing the bound as i + 1 leaves out the final pass and also copes with an empty list, where
  // size() - 1 would wrap round. A later match replaces an earlier one, so of two lines within
  // reach the later pass wins.
  for (size_t i = 0; i + 1 < depths.size(); ++i)
    if (std::abs(diagramY(g, depths[i]) - y) <= reach) found = int32_t(i);
  return found;
}

struct DiagramPointer {
  int32_t hovered = -1;
};

// Edits go through movePass and addPassAt while depths stays as it was passed in, so the caller
// has to read the passes again afterwards.
DiagramPointer diagramPointer(AppContext& app, const PassInfo& info, const std::vector<double>& depths,
                              const PassDiagramGeometry& g) {
  UiContext& ui = *app.ui;
  PassEditorState& editor = panelsOf(app).passEditor;
  const double s = ui.scale;
  const int32_t n = int32_t(depths.size());
  const WidgetId id = widgetId(ui, "passdiagram");
  addHitRegion(ui, g.rect);
  const ButtonState button = buttonBehavior(ui, id, g.rect, MouseButton::left);
  DiagramPointer out;
  // Hovering counts only inside the material column, so pointing at the labels beside it
  // highlights nothing.
  if (button.hovered && std::abs(ui.pointerX - g.cx) <= g.columnW / 2)
    out.hovered = diagramPassNear(g, depths, ui.pointerY, 5 * s);

  const bool inches = app.settings.inches;
  if (button.pressed) {
    int32_t hit = -1;
    // Unlike the hover test, this loop takes in the last pass, so that it can be selected.
    for (int32_t i = 0; i < n; ++i)
      if (std::abs(diagramY(g, depths[size_t(i)]) - ui.pointerY) <= 5 * s) hit = i;
    // A press that meets no line stores -1 and so clears the selection.
    editor.selected = hit;
    // With three passes, indices 0 and 1 start a drag, while a press on index 2 only selects it.
    editor.dragging = hit >= 0 && hit < n - 1 ? hit : -1;
  }
  // The index is checked against n again because it was stored in an earlier frame and the list
  // may have become shorter since.
  if (button.held && editor.dragging >= 0 && editor.dragging < n - 1) {
    double depth = diagramPointerDepth(g, ui.pointerY, inches, shiftDown(ui));
    // Keeps a dragged pass at least 0.01 mm below the start depth and 0.01 mm above the cut depth,
    // so it never lands on either.
    depth = std::clamp(depth, info.startDepth + 0.01, info.cutDepth - 0.01);
    // The pointer's depth is snapped, so small movements often give the depth the pass already
    // has; the passes are then left untouched.
    if (std::abs(depth - depths[size_t(editor.dragging)]) > 1e-9)
      movePass(app, info, depths, editor.dragging, depth, true);
  } else if (!button.held) {
    editor.dragging = -1;
  }
  if (out.hovered >= 0 || editor.dragging >= 0) ui.cursor = CursorKind::sizeNS;

  if (button.hovered && ui.doubleClicked[MouseButton::left])
    addPassAt(app, info, depths, diagramPointerDepth(g, ui.pointerY, inches, shiftDown(ui)));
  // The pass and the depth are stored now because the menu is used in later frames, when the
  // pointer has moved on to its items. The reach is 7 pixels here against 5 for a press, and a
  // right-click that misses keeps the selection.
  if (rightPressed(ui, g.rect)) {
    editor.menuPass = diagramPassNear(g, depths, ui.pointerY, 7 * s);
    editor.menuDepth = diagramPointerDepth(g, ui.pointerY, inches, shiftDown(ui));
    if (editor.menuPass >= 0) editor.selected = editor.menuPass;
    openContextMenuAt(ui, "passdiagram", ui.pointerX, ui.pointerY);
  }
  return out;
}

// Leaves the clip to the diagram's rectangle pushed, so that the levels and passes drawn next are
// cut off at it too; passDiagram pops it.
void drawDiagramBackdrop(UiContext& ui, const PassDiagramGeometry& g, const MaterialColours& colours) {
  Canvas& c = *ui.canvas;
  const double s = ui.scale;
  const Theme& th = ui.theme;
  const Rect& r = g.rect;
  fillRoundRect(c, r, 4 * s, th.controlBg);
  strokeRoundRect(c, r, 4 * s, 1, th.border);
  pushClip(c, r);
  const double top = diagramY(g, 0);
  // Without a bottom line the column ends 16 scaled pixels above the rectangle's lower edge, which
  // is exactly where the depth g.range falls.
  const double bottom = g.showBottom ? diagramY(g, g.thickness) : r.y + r.h - 16 * s;
  fillRect(c, {g.columnX, top, g.columnW, bottom - top}, colours.material);
  const double cut = g.cutDepth;
  // The groove is painted over the material in the background colour, from the material top to the
  // cut depth, so it looks cut out. A flat cutter gives a rectangle, a V a trapezium.
  fillConvexPolygon(c,
                    {{g.cx - diagramHalfWidth(g, 0), top},
                     {g.cx - diagramHalfWidth(g, cut), diagramY(g, cut)},
                     {g.cx + diagramHalfWidth(g, cut), diagramY(g, cut)},
                     {g.cx + diagramHalfWidth(g, 0), top}},
                    th.controlBg);
}

void drawDiagramLevels(UiContext& ui, const PassDiagramGeometry& g, const MaterialColours& colours) {
  Canvas& c = *ui.canvas;
  const double s = ui.scale;
  const Theme& th = ui.theme;
  const double fs = smallFontSize(ui);
  const double top = diagramY(g, 0);
  // A start depth of zero gets no tint, dashed line or label, as they would coincide with the
  // material top.
  if (g.startDepth > 1e-9) {
    const double ys = diagramY(g, g.startDepth);
    fillRect(c, {g.columnX, top, g.columnW, ys - top}, colours.cleared);
    drawDashedLine(c, g.columnX, ys, g.columnX + g.columnW, ys, 1, th.textMuted, 5 * s, 3 * s);
    drawLabel(ui, "Start depth", {g.rect.x + 14 * s, ys - 1.4 * fs, g.columnW, 1.3 * fs}, th.textMuted, 0, fs, 0);
  }
  drawSegment(c, g.columnX, top, g.columnX + g.columnW, top, 1.5, colours.edge);
  drawLabel(ui, "Material top", {g.labelX, top - 0.7 * fs, g.labelW, 1.4 * fs}, th.textMuted, 0, fs, 0);
  if (g.showBottom) {
    const double yb = diagramY(g, g.thickness);
    drawSegment(c, g.columnX, yb, g.columnX + g.columnW, yb, 1.5, colours.edge);
    // The bottom's label is dropped when it would sit within 1.6 font sizes of the cut depth,
    // where the last pass has its own label; the line itself is still drawn.
    if (yb > diagramY(g, g.cutDepth) + 1.6 * fs)
      drawLabel(ui, "Material bottom", {g.labelX, yb - 0.7 * fs, 96 * s, 1.4 * fs}, th.textMuted, 0, fs, 0);
  }
}

// Paints from back to front: bands, finishing strips, the cutter's outline, then lines and labels,
// so the lines stay readable over the fills.
void drawDiagramPasses(AppContext& app, const PassInfo& info, const std::vector<double>& depths,
                const std::vector<bool>& skipped, const PassDiagramGeometry& g, int32_t hovered) {
  UiContext& ui = *app.ui;
  Canvas& c = *ui.canvas;
  const double s = ui.scale;
  const Theme& th = ui.theme;
  const int32_t selected = panelsOf(app).passEditor.selected;
  // An index beyond the end of skipped counts as not skipped, so a shorter or empty list is
  // accepted.
  auto isSkipped = [&](size_t i) { return i < skipped.size() && skipped[i]; };
  for (size_t i = 0; i < depths.size(); ++i) {
    // Each band starts where the pass before it ended: with a start depth of 2 and passes at 4 and
    // 6, the bands are 2 to 4 and 4 to 6.
    const std::array<Vec2, 4> band = passBand(g, i == 0 ? info.startDepth : depths[i - 1], depths[i]);
    const Color fill = isSkipped(i) ? withAlpha(th.textMuted, 0.12) : withAlpha(th.accent, i % 2 == 0 ? 0.32 : 0.14);
    fillConvexPolygon(c, {band.begin(), band.end()}, fill);
  }
  if (hasFinishingPass(info))
    for (const Rect& strip : finishStrips(g, info.finish->allowance)) fillRect(c, strip, withAlpha(th.success, 0.55));
  if (!depths.empty()) {
    // With no usable selection the cutter is shown at the last pass, the full depth of the cut.
    const bool valid = selected >= 0 && size_t(selected) < depths.size();
    const std::vector<Vec2> cutter = cutterOutline(g, depths[valid ? size_t(selected) : depths.size() - 1]);
    fillConvexPolygon(c, cutter, withAlpha(th.text, 0.1));
    drawPolyline(c, cutter, 1, withAlpha(th.text, 0.45), true);
  }
  const double fs = smallFontSize(ui);
  const std::vector<double> tops = passLabelTops(g, depths, fs);
  for (size_t i = 0; i < depths.size(); ++i) {
    const PassLineGeometry line = passLine(g, depths[i]);
    const PassLineStyle style = passLineStyle(th, int32_t(i), selected, hovered, isSkipped(i));
    if (style.dashed)
      drawDashedLine(c, line.x0, line.y, line.x1, line.y, style.width, style.colour, 5 * s, 3 * s);
    else
      drawSegment(c, line.x0, line.y, line.x1, line.y, style.width, style.colour);
    drawLabel(ui, passLabelText(app, i, depths[i], isSkipped(i)), {g.labelX, tops[i], g.labelW, 1.4 * fs},
              style.colour, 0, fs, style.bold ? 1 : 0);
  }
}

}  // namespace

// The order of the tests is the priority: a selected pass that is also skipped is drawn solid in
// the selection's style, and only its label still tells that it is cleared.
PassLineStyle passLineStyle(const Theme& theme, int32_t index, int32_t selected, int32_t hovered, bool skipped) {
  if (index == selected) return {theme.danger, 2.5, false, true};
  if (index == hovered) return {theme.accentHover, 2.5, false, false};
  if (skipped) return {theme.textMuted, 1.5, true, false};
  return {theme.accent, 1.5, false, false};
}

std::string passLabelText(AppContext& app, size_t index, double depth, bool skipped) {
  return std::to_string(index + 1) + "  " + formatUserLength(app, depth, 2) + (skipped ? " (cleared)" : "");
}

void passDiagram(AppContext& app, const PassInfo& info, const std::vector<double>& depths,
                 const std::vector<bool>& skipped, const Rect& rect) {
  if (!app.ui || !info.applicable) return;
  UiContext& ui = *app.ui;
  const double thickness = app.document ? app.document->job.thickness : 0;
  // The geometry takes nothing from the list of passes, so it still serves for drawing after the
  // pointer has edited them.
  const PassDiagramGeometry g = passDiagramGeometry(info, thickness, rect, ui.scale);
  // The pointer first, so that a press or a drag shows in the same frame; the picture draws the
  // passes the edits left.
  const DiagramPointer pointer = diagramPointer(app, info, depths, g);
  const PassInfo now = passInfo(app, info.kind);
  const std::vector<double> shown = passDepthsOf(now);
  // The caller's flags match its own depths by index, so they are worked out anew once the list
  // has changed.
  const std::vector<bool> shownSkipped = shown == depths ? skipped : restSkippedPasses(app, shown);
  const MaterialColours colours = materialColours(ui.theme);
  drawDiagramBackdrop(ui, g, colours);
  drawDiagramLevels(ui, g, colours);
  drawDiagramPasses(app, now, shown, shownSkipped, g, pointer.hovered);
  popClip(*ui.canvas);
  noteWidget(ui, "Pass diagram", rect);
  // Drawn after the clip is popped, so the menu is not cut off at the diagram's edge.
  passDiagramMenu(app, now, shown);
}

void passDiagramMenu(AppContext& app, const PassInfo& info, const std::vector<double>& depths) {
  if (!app.ui || !info.passes) return;
  UiContext& ui = *app.ui;
  if (!contextMenu(ui, "passdiagram", 200 * ui.scale, false)) return;
  PassEditorState& editor = panelsOf(app).passEditor;
  const int32_t n = int32_t(depths.size());
  // The menu context is put back before the menu ends, so the "passes" tag applies to these items
  // alone.
  const std::string savedContext = ui.menuContext;
  ui.menuContext = "passes";
  // The stored index is tested against the present list, which may have changed since the menu
  // opened; -1, a right-click away from any line, disables the item.
  if (menuItem(ui, "Delete pass", "Delete", editor.menuPass >= 0 && editor.menuPass < n - 1, false, Icon::deleteItem))
    deletePass(app, info, depths, editor.menuPass);
  if (menuItem(ui, "Add pass here", "", canAddPassAt(info, depths, editor.menuDepth), false, Icon::plus))
    addPassAt(app, info, depths, editor.menuDepth);
  menuSeparator(ui);
  if (menuItem(ui, "Space evenly", "", info.passes->mode != pmEven)) {
    info.passes->mode = pmEven;
    // Takes over the number of passes now shown, so three passes set by hand become three even
    // ones.
    info.passes->count = n;
  }
  if (menuItem(ui, "Use pass depth", "", info.passes->mode != pmPassDepth)) {
    info.passes->mode = pmPassDepth;
    // The pass depth may give another number of passes, so the old index could point at a
    // different pass or at none.
    editor.selected = -1;
  }
  ui.menuContext = savedContext;
  endContextMenu(ui);
}

}  // namespace mirsel
