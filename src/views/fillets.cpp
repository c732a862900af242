/*
 * Finds the corner or fillet arc under the pointer, shows what a click there would do, and does
 * it. Hovering and clicking share cornerOrFilletAt, kindOf and cornerSize, so both aim at the same
 * target with the same size. cornerPreview writes its result to filletHover in the views state;
 * the label and the drawing only read it, so it must run before them. A click works from the
 * document afresh, pushes the undo step before replacing the path, and then clears the hover. The
 * command for the whole selection treats copies first and touches the document only when some
 * corner changed.
 */
#include "actions/lifecycle.h"
#include "views/fillets.h"

#include <cmath>
#include <string>

#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/segmentgrid.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "vectors/corners.h"
#include "views/hittest.h"
#include "views/projection.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

const Color kPreviewRed{229 / 255.0f, 57 / 255.0f, 53 / 255.0f, 1.0f};

// Without a views state, or with a stored kind beyond tBone, the answer is round, so the switches
// on it get a known kind.
CornerKind kindOf(const AppContext& app) {
  const CornerKind k = app.views ? app.views->fillet.kind : CornerKind::round;
  return k <= CornerKind::tBone ? k : CornerKind::round;
}

Job jobOf(const AppContext& app) { return app.document ? app.document->job : Job{}; }

// An empty box contains nothing, however large the margin. A box from 0 to 10 grown by 2 accepts x
// from -2 to 12.
bool containsGrown(const Bounds& b, Vec2 p, double grow) {
  return !isEmpty(b) && p.x >= b.minX - grow && p.x <= b.maxX + grow && p.y >= b.minY - grow && p.y <= b.maxY + grow;
}

// What the status line says of a treated corner of size l (3 decimals in the job's units).
std::string treatedText(const Job& job, CornerKind kind, double l, bool reduced) {
  const std::string len = formatJobLength(job, l, 3);
  std::string text;
  switch (kind) {
    case CornerKind::chamfer:
      text = "Chamfer of " + len;
      break;
    case CornerKind::dogBone:
      // For both bone kinds l is the cutter's radius as cornerSize gives it, so it is doubled
      // back: a 6 mm cutter arrives as 3 and is named as 6.
      text = "Dog-bone for a " + formatJobLength(job, 2 * l, 3) + " cutter";
      break;
    case CornerKind::tBone:
      text = "T-bone for a " + formatJobLength(job, 2 * l, 3) + " cutter";
      break;
    default:
      text = "Fillet of radius " + len;
      break;
  }
  if (reduced) text += " (as big as fits there)";
  return text;
}

}  // namespace

CornerTarget cornerOrFilletAt(AppContext& app, double x, double y, double tolerance) {
  CornerTarget out;
  if (!app.document) return out;
  const DocumentData& doc = *app.document;
  const Vec2 q{x, y};
  // Shrinks with each corner found and is shared by all objects, so the box test below gets
  // tighter as the search goes on. Of equally near corners the later one wins.
  double best = tolerance;
  for (const DocObject& o : doc.objects) {
    if (o->kind != ObjKind::path || !objectTakesPart(doc, *o)) continue;
    if (!containsGrown(pathBounds(o->path), q, best)) continue;
    for (size_t i = 0; i < o->path.verts.size(); ++i) {
      const double d = dist(o->path.verts[i].p, q);
      // The distance is tested first, so isCorner runs only for vertices near enough to win. A
      // nearer vertex that is no corner does not hide a real corner a little farther off.
      if (d <= best && isCorner(o->path, int(i))) {
        best = d;
        out = {o, int32_t(i), -1};
      }
    }
  }
  // A corner in reach goes before an arc, and kinds other than round never look for an arc.
  if (out.obj || kindOf(app) != CornerKind::round) return out;
  const DocObject o = pickObject(app, x, y, tolerance);
  if (!o || o->kind != ObjKind::path || segmentCount(o->path) == 0) return out;
  const PathHit hit = closestOnPath(o->path, x, y, 0.01);
  // The vertex stays -1 here; callers tell a fillet from a corner by that sign.
  if (isFillet(o->path, hit.segment)) out = {o, -1, hit.segment};
  return out;
}

double cornerSize(AppContext& app) {
  const FilletToolSettings& f = viewsOf(app).fillet;
  switch (kindOf(app)) {
    case CornerKind::chamfer:
      return f.chamferSize;
    case CornerKind::dogBone:
    case CornerKind::tBone:
      // The corner treatment takes a radius, so a cutter of diameter 6 gives 3.
      return f.cutterDiameter * 0.5;
    default:
      return f.radius;
  }
}

void cornerPreview(AppContext& app, double x, double y, double tolerance) {
  FilletHover& h = viewsOf(app).filletHover;
  // Cleared first, so the early returns leave nothing from the previous pointer position on show.
  h = FilletHover{};
  const CornerTarget t = cornerOrFilletAt(app, x, y, tolerance);
  if (!t.obj) return;
  h.objectId = t.obj->id;
  h.vertex = t.vertex;
  h.segment = t.segment;
  const Path& p = t.obj->path;
  if (t.vertex < 0) {
    const FilletRemoval r = takeOutFillet(p, t.segment);
    // A fillet whose neighbours never meet has no corner to show.
    if (!r.ok) return;
    h.sharpCorner = r.corner;
    // An open path of three points, from the arc's start over the sharp corner to the arc's end:
    // only the part that would replace the arc, not the whole outline.
    h.preview = pathFromPoints({p.verts[size_t(t.segment)].p, r.corner, nextPoint(p, t.segment)}, false);
    return;
  }
  // The same call with the same arguments as in filletToolClick; change one and the other must
  // follow, or the preview shows something the click does not do.
  const CornerResult r = treatCorner(p, t.vertex, kindOf(app), cornerSize(app), {x, y}, true);
  if (r.ok) {
    h.preview = r.path;
    h.size = r.size;
    h.reduced = r.reduced;
  } else {
    h.message = r.message;
  }
}

std::string cornerPreviewLabel(AppContext& app) {
  const FilletHover& h = viewsOf(app).filletHover;
  if (h.objectId == 0) return {};
  // A fillet that cannot be taken out left the preview empty, so it gets no label and no false
  // promise of a click.
  if (h.vertex < 0) return h.segment >= 0 && !h.preview.verts.empty() ? "Click: sharp corner" : "";
  if (!h.message.empty()) return h.message;
  const Job job = jobOf(app);
  const std::string len = formatJobLength(job, h.size, 3);
  std::string text;
  switch (kindOf(app)) {
    case CornerKind::chamfer:
      text = len;
      break;
    case CornerKind::dogBone:
    case CornerKind::tBone:
      text = "Cutter " + formatJobLength(job, 2 * h.size, 3);
      break;
    default:
      text = "R " + len;
      break;
  }
  if (h.reduced) text += "  (as big as fits)";
  return text;
}

void drawCornerPreview(AppContext& app, Canvas& canvas, const ViewProjector& proj, double px, double py) {
  const FilletHover& h = viewsOf(app).filletHover;
  if (h.objectId == 0) return;
  const bool overFillet = h.vertex < 0;
  if (!h.preview.verts.empty()) {
    const Polyline flat = flattenPath(h.preview, 0.02);
    if (overFillet) {
      // Starts at the second point because each dash run needs the one before it; an empty or
      // one-point line draws nothing.
      for (size_t k = 1; k < flat.size(); ++k)
        drawProjectedDashedLine(canvas, proj, flat[k - 1].x, flat[k - 1].y, flat[k].x, flat[k].y, 2, kPreviewRed);
    } else {
      // A closed outline drawn open would lose its closing edge from the picture.
      drawProjectedPolyline(canvas, proj, flat, 3, kPreviewRed, h.preview.closed);
    }
  }
  const std::string label = cornerPreviewLabel(app);
  if (label.empty() || !app.ui || !app.ui->font) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // Offsets and height grow with the UI scale: at scale 2 the box starts 28 px right of and 20 px
  // below the pointer and is 36 px high.
  const Rect box{px + 14 * s, py + 10 * s, 10 * s + textWidth(ui, label, 0, 0), 18 * s};
  fillRoundRect(canvas, box, 3 * s, withAlpha(ui.theme.panelBg, 0.9));
  // Red text marks a corner that was cut down in size or refused.
  const bool warn = !overFillet && (h.reduced || !h.message.empty());
  drawTextAligned(canvas, *ui.font, label, {box.x + 5 * s, box.y, box.w - 5 * s, box.h}, fontSize(ui),
                  warn ? kPreviewRed : ui.theme.text, 0);
}

bool filletToolClick(AppContext& app, double x, double y, double tolerance) {
  if (!app.document) return false;
  const CornerTarget t = cornerOrFilletAt(app, x, y, tolerance);
  if (!t.obj) return false;
  ViewsState& v = viewsOf(app);
  if (t.vertex < 0) {
    const FilletRemoval r = takeOutFillet(t.obj->path, t.segment);
    // Leaves before the undo push, so a click that changes nothing adds no undo step.
    if (!r.ok) return false;
    pushDocUndo(*app.document, "Take out fillet");
    t.obj->path = r.path;
    setStatus(app, "Fillet taken out: the corner is sharp again");
  } else {
    const CornerKind kind = kindOf(app);
    const CornerResult r = treatCorner(t.obj->path, t.vertex, kind, cornerSize(app), {x, y}, true);
    if (!r.ok) {
      setStatus(app, r.message);
      return false;
    }
    pushDocUndo(*app.document, cornerKindText(kind) + (kind == CornerKind::round ? " fillet" : ""));
    t.obj->path = r.path;
    setStatus(app, treatedText(app.document->job, kind, r.size, r.reduced));
  }
  ++v.cornersDone;
  // The stored preview belongs to the old path; with id 0 it is neither drawn nor labelled until
  // cornerPreview runs again.
  v.filletHover.objectId = 0;
  markVectorsChanged(app);
  return true;
}

int32_t filletSelectedCorners(AppContext& app) {
  if (!app.document) return 0;
  std::vector<DocObject> targets;
  for (const DocObject& o : selectedInOrder(*app.document))
    if (o->kind == ObjKind::path) targets.push_back(o);
  if (targets.empty()) {
    setStatus(app, "Select the vectors to round off first");
    return 0;
  }
  const CornerKind kind = kindOf(app);
  const double size = cornerSize(app);
  // Results are held here until the total is known, so a selection without treatable corners
  // leaves both the document and the undo list alone.
  std::vector<Path> treated;
  int32_t total = 0;
  for (const DocObject& o : targets) {
    auto [path, count] = treatAllCorners(o->path, kind, size);
    treated.push_back(std::move(path));
    total += count;
  }
  if (total == 0) {
    setStatus(app, "The selected vectors have no corners to do");
    return 0;
  }
  pushDocUndo(*app.document, "Fillet corners");
  // treated runs parallel to targets, one entry each even where the count was 0, so k matches the
  // right path.
  for (size_t k = 0; k < targets.size(); ++k) targets[k]->path = std::move(treated[k]);
  viewsOf(app).cornersDone += total;
  markVectorsChanged(app);
  setStatus(app, std::to_string(total) + (total == 1 ? " corner done" : " corners done"));
  return total;
}

}  // namespace mirsel
