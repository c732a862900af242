/*
 * Works out where the text tool's caret, selection and curve handle lie, and which text is under a
 * point. The layout comes from the edited document object or, for a text not yet placed, from the
 * tool's settings at the pending point. Either way it becomes lines of caret stops, from which the
 * caret line and selection quads are built; hit testing uses the same kind of stops for each
 * candidate text. Results are in document coordinates, except for the curve handle, which goes
 * through the view's projector.
 */
#include "views/textgeometry.h"

#include <algorithm>
#include <cmath>

#include "document/objects.h"
#include "document/textobjects.h"
#include "fonts/registry.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/texteditor.h"
#include "views/hittest.h"
#include "views/projection.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

bool textToolOpen(AppContext& app) {
  return app.edit.toolMode == ToolMode::text && app.formKind == FormKind::text;
}

// The text object being edited; none when the id no longer names a text.
DocObject editedText(const AppContext& app) {
  // An editing id of 0 means that no existing text is being edited.
  if (!app.document || app.textTool.editingId == 0) return nullptr;
  DocObject o = findObject(*app.document, app.textTool.editingId);
  return o && o->kind == ObjKind::text ? o : nullptr;
}

// How far apart a text's letters may stand before a click between two of them misses: half the
// widest step between neighbouring caret stops, at least a quarter of the text's size.
double ownTolerance(const TextCarets& carets, double size) {
  // With size 10, a widest step of 12 gives 6, while a widest step of 3 gives 2.5 from the size.
  // Lines with fewer than two stops add nothing.
  double widest = 0;
  for (const std::vector<CaretStop>& line : carets.lines)
    for (size_t i = 1; i < line.size(); ++i) widest = std::max(widest, dist(line[i - 1].position, line[i].position));
  return std::max(widest / 2, 0.25 * size);
}

}  // namespace

// Clamps before the cast, so a stored 7 becomes 2 and -1 becomes 0 instead of an invalid enum
// value.
TextAlign textToolAlign(int32_t align) { return TextAlign(std::clamp(align, 0, 2)); }

TextProps textPropsFromSettings(const TextToolSettings& t, const std::string& family, double x, double y) {
  TextProps p;
  p.text = t.text;
  p.fontFamily = family;
  p.bold = t.bold;
  p.italic = t.italic;
  p.size = t.size;
  p.align = textToolAlign(t.align);
  p.charSpacing = t.charSpacing;
  p.lineSpacing = t.lineSpacing;
  p.anchor = {x, y};
  p.rotation = 0;
  p.onCurve = t.onCurve;
  p.curve = t.curve;
  p.curveOffset = t.curveOffset;
  p.curvePos = t.curvePos;
  p.hasCurvePos = t.onCurve;
  p.weld = t.weld;
  return p;
}

// A family that is not installed is replaced in the result only; the tool's settings keep the
// chosen name.
TextProps textToolProps(AppContext& app, double x, double y) {
  const TextToolState& t = app.textTool;
  FontRegistry& fonts = fontRegistry();
  ensureFontsScanned(fonts);  // before the first scan no family counts as installed
  return textPropsFromSettings(t, hasFontFamily(fonts, t.fontFamily) ? t.fontFamily : defaultFontFamily(fonts), x, y);
}

TextCarets textToolLayout(AppContext& app) {
  // An editing id that no longer names a text gives an empty layout and does not fall back to the
  // pending box.
  if (app.textTool.editingId != 0) {
    const DocObject o = editedText(app);
    return o ? objectTextCarets(*o) : TextCarets{};
  }
  if (!app.textTool.pendingBox) return {};
  const TextProps p = textToolProps(app, app.textTool.pendingPoint.x, app.textTool.pendingPoint.y);
  FontRegistry& fonts = fontRegistry();
  // Tries the wanted family and style first, then the default file. With neither there is no
  // layout, which textEditGeometry takes as nothing to show.
  std::string ref = findFontFile(fonts, p.fontFamily, p.bold, p.italic);
  if (ref.empty()) ref = defaultFontFile(fonts);
  if (ref.empty()) return {};
  return textCarets(p, fontForFile(fonts, ref));
}

TextEditGeometry textEditGeometry(AppContext& app) {
  TextEditGeometry out;
  if (!textToolOpen(app) || (app.textTool.editingId == 0 && !app.textTool.pendingBox)) return out;
  const TextCarets layout = textToolLayout(app);
  if (layout.lines.empty()) return out;
  const TextEditor& editor = rawTextToolEditor(app);
  const CaretFound caret = caretStopAt(layout.lines, editor.caret.line, editor.caret.col);
  if (caret.found) {
    const CaretStop& c = caret.stop;
    // Both ends are measured along the stop's own up vector, so the caret turns with rotated or
    // curved text.
    out.caretLines.push_back({c.position + c.up * layout.ascent, c.position + c.up * layout.descent});
  }
  if (!hasSelection(editor)) return out;
  const auto [start, end] = selectionRange(editor);
  for (const std::vector<CaretStop>& line : layout.lines)
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      const CaretStop& g = line[i];
      const CaretStop& h = line[i + 1];
      const TextPos at{g.line, g.byteIndex};
      // A piece between two stops belongs to the selection when its first stop is at or after the
      // start and before the end. With stops at bytes 0 to 3 and bytes 1 to 3 selected, the pieces
      // starting at 1 and 2 are kept.
      if (textPosLess(at, start) || !textPosLess(at, end)) continue;
      // The corners run round the quad, and each side uses its own stop's up vector, so the quads
      // follow a curve.
      out.selectionQuads.push_back({g.position + g.up * layout.ascent, h.position + h.up * layout.ascent,
                                    h.position + h.up * layout.descent, g.position + g.up * layout.descent});
    }
  return out;
}

TextCurveHandle textCurveHandle(AppContext& app, const ViewProjector& proj) {
  const TextToolState& t = app.textTool;
  if (!textToolOpen(app) || !t.onCurve || t.pickCurve) return {};
  const TextCurveFrame frame = textCurveFrame(textToolProps(app, 0, 0));
  const Vec2 p = frame.point, d = frame.direction;
  if (!frame.found || !pointVisible(proj, p.x, p.y)) return {};
  TextCurveHandle h;
  h.b = proj.project(p.x, p.y);
  // The direction is turned a quarter clockwise: (1, 0) becomes (0, -1). The factor 11 is applied
  // after projection.
  h.a = h.b + projectedDirection(proj, p.x, p.y, d.y, -d.x) * 11.0;
  h.dir = projectedDirection(proj, p.x, p.y, d.x, d.y);
  h.ok = true;
  return h;
}

// Returns the first candidate within reach, not the nearest of all, so the order of the candidates
// decides between overlapping texts.
TextHit textAt(AppContext& app, double x, double y, double tolerance) {
  if (!app.document) return {};
  const DocumentData& doc = *app.document;
  std::vector<DocObject> candidates;
  const DocObject edited = editedText(app);
  // The edited text comes first and skips the filters below; the others follow from the last
  // object to the first.
  if (edited) candidates.push_back(edited);
  for (auto it = doc.objects.rbegin(); it != doc.objects.rend(); ++it) {
    const DocObject& o = *it;
    if (o->kind != ObjKind::text || o == edited || !objectTakesPart(doc, *o)) continue;
    const Bounds b = objectBounds(*o);
    // A cheap test that spares laying out carets for distant texts. Size 10 and tolerance 2 widen
    // the bounds by 12 on each side.
    const double grow = o->text.size + tolerance;
    if (isEmpty(b) || x < b.minX - grow || x > b.maxX + grow || y < b.minY - grow || y > b.maxY + grow) continue;
    candidates.push_back(o);
  }
  for (const DocObject& o : candidates) {
    const TextCarets carets = objectTextCarets(*o);
    const NearestCaret near = nearestCaretStop(carets.lines, carets.ascent, carets.descent, {x, y});
    if (!near.found) continue;
    // The larger limit wins, so a click between widely spaced letters still hits even with a small
    // tolerance.
    if (near.distance <= std::max(tolerance, ownTolerance(carets, o->text.size)))
      return {o, near.distance, near.line, near.byteIndex};
  }
  return {};
}

}  // namespace mirsel
