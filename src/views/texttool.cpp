/*
 * Turns clicks, panel commands and curve drags of the Text tool into changes to the document's
 * text objects. A click goes one of three ways: it picks a curve, edits the text under the
 * pointer, or opens a box in empty space. Commits go through commitText, which rewrites the edited
 * object or adds a new one depending on editingId. Nearly everything shares app.textTool, so an
 * edit in progress has to end before a new text is committed, and beginTextCurveDrag has to run
 * before dragTextAlongCurve.
 */
#include "actions/lifecycle.h"
#include "views/texttool.h"

#include <cmath>
#include <limits>

#include "actions/texttoolkeys.h"
#include "base/floattext.h"
#include "base/text.h"
#include "document/carets.h"
#include "document/objects.h"
#include "document/textobjects.h"
#include "document/undo.h"
#include "fonts/registry.h"
#include "geometry/polyline.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "ui/context.h"
#include "ui/texteditor.h"
#include "views/hittest.h"
#include "views/textgeometry.h"

namespace mirsel {
namespace {

constexpr double kCurveFlatten = 0.02;  // mm: the curve as the text layout flattens it

// The distance along the polyline of the point on it nearest (x, y); the closing edge counts for a
// closed polyline.
double distanceAlong(const Polyline& points, Vec2 at, bool closed) {
  // Callers pass at least two points; with none, the unsigned n - 1 would wrap round to a huge
  // edge count.
  const size_t n = points.size();
  const size_t edges = closed ? n : n - 1;
  double best = std::numeric_limits<double>::infinity(), bestAlong = 0, walked = 0;
  for (size_t i = 0; i < edges; ++i) {
    const Vec2 a = points[i], b = points[(i + 1) % n];
    const SegmentPoint s = closestOnSegment(a, b, at);
    const double d = dist(s.point, at);
    // The strict comparison keeps the earlier edge on a tie. For (0,0), (10,0), (10,10) and the
    // point (12,4), the second edge wins at (10,4), 2 away, and the result is 10 + 4 = 14.
    if (d < best) {
      best = d;
      bestAlong = walked + dist(a, s.point);
    }
    walked += dist(a, b);
  }
  return bestAlong;
}

// The font family a commit uses: the panel's when installed, else the default one.
std::string installedFamily(const std::string& family) {
  FontRegistry& fonts = fontRegistry();
  // The scan comes before the lookup, or an installed family could be taken for a missing one and
  // replaced by the default.
  ensureFontsScanned(fonts);
  return hasFontFamily(fonts, family) ? family : defaultFontFamily(fonts);
}

void editExistingText(AppContext& app, DocObjectData& obj, const TextToolSettings& s, const std::string& family,
                      bool pushUndo, bool remember) {
  DocumentData& doc = *app.document;
  if (pushUndo) pushDocUndo(doc, "Edit text");
  // The text keeps its place and turn; the font file is found again for the family and style.
  const TextProps old = obj.text;
  // Every property is rebuilt from the settings. These come back unturned, so the old rotation is
  // put back before the paths are built from them.
  obj.text = textPropsFromSettings(s, family, old.anchor.x, old.anchor.y);
  obj.text.rotation = old.rotation;
  buildTextPaths(obj);
  markVectorsChanged(app);
  doc.modified = true;
  if (remember) rememberFont(app, family);
}

void createNewText(AppContext& app, const TextToolSettings& s, const std::string& family, double x, double y) {
  DocumentData& doc = *app.document;
  DocObject obj = newTextObject(s.text, s.size, x, y, family, s.bold, s.italic, textToolAlign(s.align));
  // newTextObject takes only the basic properties; this puts the full set in place, including
  // spacing and curve, before the paths are built.
  obj->text = textPropsFromSettings(s, family, x, y);
  buildTextPaths(*obj);
  pushDocUndo(doc, "Create text");
  clearSelection(doc);
  addObject(doc, obj);
  // The selection was cleared above, so the new text ends up as the only selected object; the flag
  // is set by hand, hence the sync that follows.
  obj->selected = true;
  syncSelectionOrder(doc);
  markVectorsChanged(app);
  rememberFont(app, family);
}

// A click with the tool waiting for the vector the text should follow.
void pickTextCurve(AppContext& app, double x, double y, double tolerance) {
  TextToolState& t = app.textTool;
  const DocObject o = pickObject(app, x, y, tolerance);
  if (o && o->kind == ObjKind::path && o->path.verts.size() >= 2) {
    t.curve = o->path;
    t.onCurve = true;
    // Works from t.curve, so the curve has to be assigned first. A miss leaves pickCurve on, and
    // the next click tries again.
    t.curvePos = curveAnchorPos(t.curve, textToolAlign(t.align));
    t.pickCurve = false;
    setStatus(app, "");
  } else {
    setStatus(app, "Click the vector the text should follow (Esc: cancel)");
  }
}

// A click on a text object: it becomes the one edited, with the caret or the word at the click.
void clickOnText(AppContext& app, const TextHit& hit, bool doubleClick, bool extend) {
  TextToolState& t = app.textTool;
  // Clicking inside the text already being edited skips this block, so the edit carries on and
  // only the caret or selection changes.
  if (hit.object->id != t.editingId) {
    clearSelection(*app.document);
    hit.object->selected = true;
    syncSelectionOrder(*app.document);
    editTextObject(app, hit.object);
  }
  TextEditor& editor = textToolEditor(app);
  if (doubleClick) selectWordAt(editor, hit.line, hit.column);
  else setCaret(editor, hit.line, hit.column, extend);
  // A double click has already selected its word, so only a single click starts a selection that
  // the pointer can go on extending.
  t.selecting = !doubleClick;
}

// A click beside every text: the edit in progress ends and a text box opens at the snapped point.
void clickInSpace(AppContext& app, double sx, double sy) {
  TextToolState& t = app.textTool;
  // Read before finishTextEdit, because the choice below depends on whether an edit was running
  // when the click came.
  const bool wasEditing = t.editingId != 0;
  finishTextEdit(app);
  clearSelection(*app.document);
  t.position = t.pendingPoint = {sx, sy};
  t.pendingBox = true;
  if (wasEditing) {
    // The panel held the finished text; nothing new is placed until something is typed.
    t.text.clear();
    t.onCurve = false;
    textToolEditor(app);
  } else if (!t.text.empty()) {
    // Text typed in the panel beforehand is placed at once, and commitNewTextAt then takes the
    // pending box away again.
    commitNewTextAt(app, sx, sy);
  }
}

}  // namespace

// The raw point is used to find curves and texts, so snapping cannot move the click onto another
// object; the snapped point only places a new box.
void textToolClick(AppContext& app, double x, double y, double sx, double sy, double tolerance, bool doubleClick,
                   bool extend) {
  if (!app.document) return;
  if (app.textTool.pickCurve) {
    pickTextCurve(app, x, y, tolerance);
    return;
  }
  // An input method starts again at the new caret.
  if (app.ui) markTextChanged(*app.ui);
  const TextHit hit = textAt(app, x, y, tolerance);
  if (hit.object) {
    clickOnText(app, hit, doubleClick, extend);
    return;
  }
  clickInSpace(app, sx, sy);
  TextEditor& editor = rawTextToolEditor(app);
  const int32_t last = int32_t(editor.lines.size()) - 1;
  // A fresh box starts with the caret after the last byte of the last line, so typing continues
  // any text the panel already holds.
  setCaret(editor, last, int32_t(editor.lines[size_t(last)].size()), false);
}

void textCaretToPoint(AppContext& app, double x, double y, bool extend) {
  const TextCarets layout = textToolLayout(app);
  const NearestCaret near = nearestCaretStop(layout.lines, layout.ascent, layout.descent, {x, y});
  if (near.found) setCaret(rawTextToolEditor(app), near.line, near.byteIndex, extend);
}

void commitText(AppContext& app, const TextToolSettings& settings, double x, double y, bool pushUndo,
                bool remember) {
  if (!app.document) return;
  const std::string family = installedFamily(settings.fontFamily);
  DocObject edited;
  if (settings.editingId != 0) {
    edited = findObject(*app.document, settings.editingId);
    // An id whose object is gone or is no longer a text counts as no edit, and a new text is
    // created instead. pushUndo and remember matter only when editing; a new text always gets its
    // undo step and has its font remembered.
    if (edited && edited->kind != ObjKind::text) edited = nullptr;
  }
  if (edited) editExistingText(app, *edited, settings, family, pushUndo, remember);
  else createNewText(app, settings, family, x, y);
}

void commitNewTextAt(AppContext& app, double x, double y) {
  if (!app.document) return;
  // While editingId still names a text, this would rewrite that text instead of adding one, so
  // callers finish the edit first.
  commitText(app, app.textTool, x, y, true, true);
  TextToolState& t = app.textTool;
  const DocumentData& doc = *app.document;
  // Relies on the object just added being the last in the list.
  if (!doc.objects.empty()) t.editingId = doc.objects.back()->id;
  t.pendingBox = false;
  t.undoTaken = true;
  t.createdUndoId = undoTopId(doc);
  t.signature = textSettingsSignature(t);
}

std::string textSettingsSignature(const TextToolSettings& s) {
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  std::string out = s.text;
  for (const std::string& f :
       {s.fontFamily, flag(s.bold), flag(s.italic), formatFloat(s.size), std::to_string(s.align),
        formatFloat(s.charSpacing), formatFloat(s.lineSpacing), flag(s.weld), flag(s.onCurve),
        formatFloat(s.curveOffset), formatFloat(s.curvePos), std::to_string(s.curve.verts.size())}) {
    // The separator keeps neighbouring fields apart: without it, size 1 with alignment 12 would
    // read the same as size 11 with alignment 2.
    out += char(31);
    out += f;
  }
  return out;
}

void rememberFont(AppContext& app, const std::string& family) {
  if (family.empty()) return;
  const std::vector<std::string>& old = app.settings.recentFonts;
  // A count below 2 still keeps one font, the one just used. With a limit of 3 and the list A, B,
  // C, using B gives B, A, C; using D gives D, A, B.
  const size_t limit = size_t(app.settings.recentFontCount < 2 ? 1 : app.settings.recentFontCount);
  std::vector<std::string> list{family};
  for (const std::string& f : old) {
    if (list.size() >= limit) break;
    if (!equalsIgnoringCase(f, family)) list.push_back(f);
  }
  if (list == old) return;
  app.settings.recentFonts = std::move(list);
  saveSettings(app);
}

void beginTextCurveDrag(AppContext& app, double x, double y) {
  TextToolState& t = app.textTool;
  const Polyline points = flattenPath(t.curve, kCurveFlatten);
  // The drag works by differences from this distance, so the text does not jump to the pointer
  // when it is gripped away from its anchor.
  t.curveDragAnchor = points.size() >= 2 ? distanceAlong(points, {x, y}, t.curve.closed) : 0;
}

void dragTextAlongCurve(AppContext& app, double x, double y) {
  TextToolState& t = app.textTool;
  const Polyline points = flattenPath(t.curve, kCurveFlatten);
  const bool closed = t.curve.closed;
  const double length = points.size() >= 2 ? polylineLength(points, closed) : 0;
  // Written as a negation so that a length that is not a number also stops here; a zero length
  // would break the fmod below.
  if (!(length > 1e-9)) return;
  const double along = distanceAlong(points, {x, y}, closed);
  double d = along - t.curveDragAnchor;
  if (closed) {
    // Crossing the start of a closed curve is a small step, not a run back round the whole curve.
    if (d > length / 2) d -= length;
    else if (d < -length / 2) d += length;
  }
  t.curveDragAnchor = along;
  if (std::fabs(d) < 1e-12) return;
  t.curvePos += d;
  if (closed) {
    // Keeps the position from 0 up to but not including the length: 97 + 5 = 102 becomes 2. fmod
    // keeps the sign, so -3 stays negative and becomes 97. Adding the length to a tiny negative
    // value can round to the length itself, which is then set to 0.
    t.curvePos = std::fmod(t.curvePos, length);
    if (t.curvePos < 0) t.curvePos += length;
    if (t.curvePos >= length) t.curvePos = 0;
  }
  const Job job = app.document ? app.document->job : Job{};
  setStatus(app, "Position on curve " + formatJobLength(job, t.curvePos, 2) + " of " + formatJobLength(job, length, 2));
  app.redrawRequested = true;
}

bool followSelectedVector(AppContext& app) {
  TextToolState& t = app.textTool;
  if (app.document)
    for (const DocObject& o : selectedObjects(*app.document)) {
      // The first selected path with at least two vertices wins; other selected objects are passed
      // over.
      if (o->kind != ObjKind::path || o->path.verts.size() < 2) continue;
      t.curve = o->path;
      t.onCurve = true;
      t.curvePos = curveAnchorPos(t.curve, textToolAlign(t.align));
      t.pickCurve = false;
      return true;
    }
  t.pickCurve = true;
  setStatus(app, "Click the vector the text should follow");
  return false;
}

void createTextAtPosition(AppContext& app) {
  if (!app.document) return;
  Vec2 at = app.textTool.position;
  if (at.x == 0 && at.y == 0) {
    const Bounds stock = stockRect(app.document->job);
    at = {(stock.minX + stock.maxX) / 2, (stock.minY + stock.maxY) / 2};
  }
  // Has to come before the commit, which would otherwise write the settings into the text being
  // edited.
  finishTextEdit(app);
  commitNewTextAt(app, at.x, at.y);
}

}  // namespace mirsel
