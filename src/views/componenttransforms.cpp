/*
 * Turns, mirrors, scales and raises components of the current relief, and carries linked vectors
 * and other-side twins along where the edit calls for it. Groups are edited through their leaves:
 * ids are expanded, each leaf is changed and placed about a shared pivot, and the groups are then
 * refreshed from them. A component is first offered to transformComponent as a matrix and a pivot
 * in cells; when that declines, its height field is reworked and its cell position rounded. Undo
 * steps must be pushed before the first change, since they have to hold the earlier state.
 */
#include "views/componenttransforms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "document/document.h"
#include "document/undo.h"
#include "relief/componentedits.h"
#include "relief/queries.h"
#include "relief/transform.h"
#include "state/appcontext.h"

namespace mirsel {
namespace {

// The matrix is stored row by row: x' = t[0] * x + t[1] * y and y' = t[2] * x + t[3] * y. It
// starts as the identity, which a key that keyOp doesn't know leaves in place.
struct KeyOp {
  std::string label;
  double t[4] = {1, 0, 0, 1};
};

KeyOp keyOp(const std::string& key, double value) {
  KeyOp op;
  op.label = "Scale component";
  auto set = [&](double a, double b, double c, double d) {
    op.t[0] = a;
    op.t[1] = b;
    op.t[2] = c;
    op.t[3] = d;
  };
  if (key == "rotcw" || key == "rotccw" || key == "rotate") op.label = "Rotate component";
  if (key == "mirrorx" || key == "mirrory") op.label = "Mirror component";
  if (key == "rotcw") set(0, 1, -1, 0);
  else if (key == "rotccw") set(0, -1, 1, 0);
  else if (key == "rotate") {
    double a = value * std::numbers::pi / 180;
    set(std::cos(a), -std::sin(a), std::sin(a), std::cos(a));
  } else if (key == "mirrorx") set(-1, 0, 0, 1);
  else if (key == "mirrory") set(1, 0, 0, -1);
  else if (key == "scale") set(value, 0, 0, value);
  return op;
}

// The key's change of a field about its own centre.
void applyKeyToField(Component& c, const std::string& key, double value) {
  if (key == "rotcw") rotateComponent90(c, false);
  else if (key == "rotccw") rotateComponent90(c, true);
  else if (key == "rotate") rotateComponent(c, value);
  else if (key == "mirrorx") mirrorComponentX(c);
  else if (key == "mirrory") mirrorComponentY(c);
  else if (key == "scale") scaleComponent(c, value, value);
}

// The same mapping as keyOp's matrix, applied to an offset from the group's centre. For example,
// "rotcw" takes (3, 1) to (1, -3), with y pointing up.
Vec2 turnOffset(Vec2 r, const std::string& key, double value) {
  if (key == "rotcw") return {r.y, -r.x};
  if (key == "rotccw") return {-r.y, r.x};
  if (key == "rotate") {
    double a = value * std::numbers::pi / 180;
    return {r.x * std::cos(a) - r.y * std::sin(a), r.x * std::sin(a) + r.y * std::cos(a)};
  }
  if (key == "mirrorx") return {-r.x, r.y};
  if (key == "mirrory") return {r.x, -r.y};
  if (key == "scale") return {value * r.x, value * r.y};
  return r;
}

void pushTransformUndo(AppContext& app, const std::vector<int32_t>& ids, const std::string& label) {
  // One answer serves both undo stacks: when vectors are linked, the document gets a step of its
  // own and the model's step is told so.
  bool linked = componentsLinked(app, ids);
  if (linked && app.document) pushDocUndo(*app.document, label);
  pushUndo(app, label, false, linked, hasOtherSideTwin(app, ids));
}

void finishModelEdit(AppContext& app) {
  markModelChanged(app);
  if (app.document) app.document->modified = true;
}

void transformGroup(AppContext& app, Relief& relief, Component& g, const std::string& key, double value,
                    const KeyOp& op) {
  // The group's field is composed anew first, because its size and cell give the centre about
  // which all leaves turn.
  composeGroup(relief, g);
  int32_t w = g.field->w, hgt = g.field->h;
  Vec2 t{g.cellX + w / 2.0, g.cellY + hgt / 2.0};
  Vec2 k = (key == "rotcw" || key == "rotccw") ? snapCentre(t.x, t.y, w, hgt) : t;
  for (int32_t leafId : expandIds(relief, {g.id})) {
    ComponentPtr c = findComponent(relief, leafId);
    if (!c || !c->field) continue;
    if (transformComponent(*c, op.t, k.x, k.y, 0, 0)) continue;
    // The leaf's offset from the group's centre is taken before its field changes.
    Vec2 r{c->cellX + c->field->w / 2.0 - t.x, c->cellY + c->field->h / 2.0 - t.y};
    applyKeyToField(*c, key, value);
    Vec2 r2 = turnOffset(r, key, value);
    // The field's size is read again here because a quarter turn swaps it. With the centre at (20,
    // 10) and a 4 by 8 leaf offset by (6, 0), "rotcw" gives the offset (0, -6) and an 8 by 4
    // field, so the leaf lands at cell (16, 2).
    c->cellX = static_cast<int32_t>(std::lround(r2.x + t.x - c->field->w / 2.0));
    c->cellY = static_cast<int32_t>(std::lround(r2.y + t.y - c->field->h / 2.0));
  }
  transformLinkedVectors(app, {g.id}, key, value, 1, 1, relief.ox + relief.cell * t.x,
                                     relief.oy + relief.cell * t.y, 0, 0);
}

}  // namespace

// Keeps the order of ids but drops unknown ones, repeats, and components with a listed ancestor at
// any depth. If 7 is a child of 3, {7, 3} gives only 3, so a group and its child aren't both
// handled.
std::vector<ComponentPtr> topComponentsOf(const Relief& relief, const std::vector<int32_t>& ids) {
  std::vector<ComponentPtr> out;
  for (int32_t id : ids) {
    ComponentPtr c = findComponent(relief, id);
    if (!c || std::find(out.begin(), out.end(), c) != out.end()) continue;
    bool ancestorListed = false;
    for (ComponentPtr p = findParent(relief, id); p && !ancestorListed; p = findParent(relief, p->id))
      ancestorListed = std::find(ids.begin(), ids.end(), p->id) != ids.end();
    if (!ancestorListed) out.push_back(c);
  }
  return out;
}

double componentReach(AppContext& app, const ComponentPtr& c) {
  Relief* relief = currentRelief(app);
  if (!c || !relief) return 0;
  ZPlacement p = componentZPlacement(*relief, c);
  double reach = std::max(p.height, 0.0);
  if (hasChildren(*c)) {
    for (int32_t id : expandIds(*relief, {c->id})) {
      ComponentPtr leaf = findComponent(*relief, id);
      if (!leaf) continue;
      // The leaf's top measured from the group's own gap: with the group at gap 2 and height 5, a
      // leaf at gap 4 with reach 6 ends at 4 + 6 - 2 = 8, so the group's reach is 8.
      double e = componentZPlacement(*relief, leaf).gap + componentReach(app, leaf) - p.gap;
      reach = std::max(reach, e);
    }
    return reach;
  }
  auto [twinRelief, twin] = otherSideTwin(app, c);
  // A twin on the other side adds its height to the component's own; negative heights count as
  // zero.
  if (twinRelief && twin) reach += std::max(componentZPlacement(*twinRelief, twin).height, 0.0);
  return reach;
}

void transformComponents(AppContext& app, const std::vector<int32_t>& ids, const std::string& key, double value,
                         bool withUndo) {
  Relief* relief = currentRelief(app);
  if (!relief || ids.empty()) return;
  // A turn by nearly nothing ends before the undo step is pushed.
  if (key == "rotate" && std::fabs(value) < 1e-9) return;
  KeyOp op = keyOp(key, value);
  if (withUndo) pushTransformUndo(app, ids, op.label);
  for (int32_t id : ids) {
    ComponentPtr c = findComponent(*relief, id);
    if (!c || !c->field) continue;
    if (hasChildren(*c)) {
      transformGroup(app, *relief, *c, key, value, op);
      continue;
    }
    // The centre is kept from before the change, as the field's size and cell may differ
    // afterwards and the linked vectors have to turn about the old centre.
    Vec2 centre{relief->ox + relief->cell * (c->cellX + c->field->w / 2.0),
                relief->oy + relief->cell * (c->cellY + c->field->h / 2.0)};
    applyKeyToField(*c, key, value);
    transformLinkedVectors(app, {id}, key, value, 1, 1, centre.x, centre.y, 0, 0);
  }
  refreshGroups(*relief);
  relief->dirty = true;
  transformOtherSideTwins(app, ids, key, value, value, value);
  finishModelEdit(app);
}

void scaleComponents(AppContext& app, const std::vector<int32_t>& ids, double sx, double sy, double pivotX,
                     double pivotY, const std::string& label, bool withUndo) {
  Relief* relief = currentRelief(app);
  // Written as a negated comparison so that NaN is turned away together with zero and negative
  // factors.
  if (!(sx > 0) || !(sy > 0) || !relief || ids.empty()) return;
  if (std::fabs(sx - 1) < 1e-6 && std::fabs(sy - 1) < 1e-6) return;
  if (withUndo) pushTransformUndo(app, ids, label);
  // The pivot in cells is for transformComponent; the fallback below works in millimetres with the
  // original pivot.
  double px = (pivotX - relief->ox) / relief->cell, py = (pivotY - relief->oy) / relief->cell;
  const double m[4] = {sx, 0, 0, sy};
  for (int32_t id : expandIds(*relief, ids)) {
    ComponentPtr c = findComponent(*relief, id);
    if (!c || !c->field) continue;
    if (transformComponent(*c, m, px, py, 0, 0)) continue;
    double mx = relief->ox + relief->cell * c->cellX, my = relief->oy + relief->cell * c->cellY;
    scaleComponent(*c, sx, sy);
    // The old corner's distance from the pivot is scaled, then rounded to a whole cell. With ox 0,
    // a cell of 1, pivot 4 and sx 2, a corner at 10 moves to (10 - 4) * 2 + 4 = 16.
    c->cellX = static_cast<int32_t>(std::lround(((mx - pivotX) * sx + pivotX - relief->ox) / relief->cell));
    c->cellY = static_cast<int32_t>(std::lround(((my - pivotY) * sy + pivotY - relief->oy) / relief->cell));
  }
  refreshGroups(*relief);
  relief->dirty = true;
  transformOtherSideTwins(app, ids, "scale", 0, sx, sy);
  transformLinkedVectors(app, ids, "scale", 0, sx, sy, pivotX, pivotY, 0, 0);
  finishModelEdit(app);
}

void scaleComponentHeights(AppContext& app, const std::vector<int32_t>& ids, double factor, const std::string& label,
                           bool withUndo, bool keepTop, bool twinsToo) {
  Relief* relief = currentRelief(app);
  if (ids.empty() || !relief || !(factor > 0 && factor < 1000000) || std::fabs(factor - 1) < 1e-9) return;
  if (withUndo) pushUndo(app, label, false, false, false);
  struct Top {
    ComponentPtr c;
    double offset, reach;
  };
  // Offsets and reaches are measured before any height changes; the placement after the scaling is
  // worked out from these old values.
  std::vector<Top> tops;
  double lowest = std::numeric_limits<double>::infinity(), highest = -std::numeric_limits<double>::infinity();
  for (const ComponentPtr& t : topComponentsOf(*relief, ids)) {
    if (!t->field) continue;
    Top top{t, componentZPlacement(*relief, t).gap, componentReach(app, t)};
    lowest = std::min(lowest, top.offset);
    highest = std::max(highest, top.offset + top.reach);
    tops.push_back(top);
  }
  double span = highest - lowest;
  for (int32_t id : expandIds(*relief, ids)) {
    ComponentPtr c = findComponent(*relief, id);
    if (!c) continue;
    c->zScale *= factor;
    c->baseHeight *= factor;
    // Only a component inside a group has its gap scaled here. The top-level ones are placed by
    // the moves further down.
    if (findParent(*relief, id)) c->topGap *= factor;
  }
  refreshGroups(*relief);
  relief->dirty = true;
  if (!tops.empty()) {
    std::vector<double> reaches;
    double newSpan = 0;
    for (const Top& t : tops) {
      // The twins are scaled only at the end of this method. When they are to follow, their part
      // of the reach is therefore scaled in advance; otherwise the reach is measured anew and
      // contains the twin at its unchanged height.
      double n = twinsToo ? t.reach * factor : componentReach(app, t.c);
      reaches.push_back(n);
      newSpan = std::max(newSpan, (t.offset - lowest) * factor + n);
    }
    // Keeps the highest top where it was. Offsets 0 and 4 with reaches of 6 span 10; factor 0.5
    // gives reaches of 3 and a new span of 5, so the lowest starts at 5, the other at 7, and the
    // top stays at 10.
    double newLowest = lowest + span - newSpan;
    for (size_t i = 0; i < tops.size(); ++i) {
      const Top& t = tops[i];
      // The loop above went through the leaves, so a group's own base height is scaled here.
      if (hasChildren(*t.c)) t.c->baseHeight *= factor;
      if (!keepTop || !modeBuildsUp(*t.c)) continue;
      double to = tops.size() == 1 ? t.offset + t.reach - reaches[i] : (t.offset - lowest) * factor + newLowest;
      moveComponentToZ(*relief, t.c, to);
    }
  }
  transformOtherSideTwins(app, ids, twinsToo ? "height" : "", 0, factor, factor);
  finishModelEdit(app);
}

void setComponentBase(AppContext& app, const ComponentPtr& component, double base) {
  Relief* relief = currentRelief(app);
  if (!relief || !component) return;
  // A negative base is taken as 0, and only the difference is applied, so the leaves of a group
  // all rise by the same amount. No undo step is pushed here.
  double delta = std::max(base, 0.0) - component->baseHeight;
  if (std::fabs(delta) < 1e-9) return;
  if (hasChildren(*component)) {
    for (int32_t id : expandIds(*relief, {component->id}))
      if (ComponentPtr leaf = findComponent(*relief, id)) raiseComponent(*leaf, delta);
    component->baseHeight += delta;
  } else {
    raiseComponent(*component, delta);
  }
  // Inside a group the raise is taken off topGap for modes that build up: going from base 3 to 5
  // lowers topGap by 2.
  if (modeBuildsUp(*component) && findParent(*relief, component->id)) component->topGap -= delta;
  relief->dirty = true;
  finishModelEdit(app);
}

}  // namespace mirsel
