// The input fingerprint of a toolpath and the stale check built on it.
#include "actions/stalecheck.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <nlohmann/json.hpp>

#include "actions/actions_internal.h"
#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/hashing.h"
#include "actions/modeltabgeom.h"
#include "actions/operation.h"
#include "actions/stockbefore.h"
#include "base/json.h"
#include "base/text.h"
#include "document/objects.h"
#include "state/appcontext.h"
#include "state/libraries.h"

namespace mirsel {
namespace {

struct ReliefHashEntry {
  std::shared_ptr<Relief> relief;  // keeps the very relief alive, so its address is never reused
  // The relief's revision when the hash was taken; a later revision makes the entry miss.
  int32_t version = 0;
  int32_t hash = 0;
};

// The entries share ownership of their reliefs, so a relief that is out of use elsewhere stays in
// memory until its entry is pushed out or clearReliefHashCache runs.
std::vector<ReliefHashEntry>& reliefHashCache() {
  static std::vector<ReliefHashEntry> cache;
  return cache;
}

bool takesModelTabs(const std::string& opKind) {
  return opKind == "Pocket" || opKind == "Profile" || actions_detail::is3dOpKind(opKind);
}

void mixFloat(uint32_t& h, double x) {
  h = mixHash(h, hashFloat(x));
}

void mixVertex(uint32_t& h, const PathVertex& v) {
  mixFloat(h, v.p.x);
  mixFloat(h, v.p.y);
  mixFloat(h, v.bulge);
  h = mixHash(h, static_cast<uint32_t>(v.kind));
  // Control points count only for bezier segments. Values left in c1 and c2 of another kind of
  // segment do not change the hash.
  if (v.kind == SegmentKind::bezier) {
    mixFloat(h, v.c1.x);
    mixFloat(h, v.c1.y);
    mixFloat(h, v.c2.x);
    mixFloat(h, v.c2.y);
  }
}

// A form that says "keepTabs": false leaves the model tabs out of the toolpath.
bool keepsTabs(const ToolpathData& tp) {
  if (!tp.params || !tp.params->is_object()) return true;
  auto form = tp.params->find("form");
  if (form == tp.params->end() || !form->is_object()) return true;
  auto keep = form->find("keepTabs");
  return keep == form->end() || !keep->is_boolean() || keep->get<bool>();
}

// The default is the reverse of the one in keepsTabs: missing parameters, a missing entry or one
// that is not a boolean all mean no mark, and only an explicit true sets it.
bool needsCalcMark(const ToolpathData& tp) {
  if (!tp.params || !tp.params->is_object()) return false;
  auto it = tp.params->find("needsCalc");
  return it != tp.params->end() && it->is_boolean() && it->get<bool>();
}

void mixSources(AppContext& app, const ToolpathData& tp, uint32_t& h) {
  for (int32_t id : tp.sourceIds) {
    DocObject obj = findObject(*app.document, id);
    if (!obj) {
      // A deleted source is not skipped but leaves a marker and its id in the hash, so that losing
      // an object shows up as a change of input.
      h = mixHash(h, hashText("missing"));
      h = mixHash(h, static_cast<uint32_t>(id));
      continue;
    }
    if (obj->kind == ObjKind::bitmap) {
      mixFloat(h, obj->bitmapOrigin.x);
      mixFloat(h, obj->bitmapOrigin.y);
      mixFloat(h, obj->bitmapSize.x);
      mixFloat(h, obj->bitmapSize.y);
      // The picture counts by its id and size, and its pixels are not read. A change to the pixels
      // shows here only if the id or the size changes with it.
      if (obj->bitmap) {
        h = mixHash(h, static_cast<uint32_t>(obj->bitmap->id));
        h = mixHash(h, static_cast<uint32_t>(obj->bitmap->width));
        h = mixHash(h, static_cast<uint32_t>(obj->bitmap->height));
      }
    }
    for (const Path& path : objectPaths(*obj)) {
      // The flag tells an open path from a closed one with the same vertices.
      h = mixHash(h, path.closed ? 1 : 0);
      for (const PathVertex& v : path.verts) mixVertex(h, v);
    }
  }
}

void mixModelTabs(AppContext& app, const ToolpathData& tp, uint32_t& h) {
  const ModelTabs& tabs = app.document->modelTabs;
  if (!takesModelTabs(tp.opKind) || tabs.items.empty() || !keepsTabs(tp)) return;
  bool any = false;
  for (const ModelTab& tab : tabs.items) {
    if (tab.sheet != tp.sheet) continue;
    mixFloat(h, tab.x);
    mixFloat(h, tab.y);
    mixFloat(h, tab.dx);
    mixFloat(h, tab.dy);
    any = true;
  }
  // Without a tab on this toolpath's sheet nothing is mixed in, so changing the common tab width
  // or thickness does not make toolpaths on other sheets stale.
  if (!any) return;
  h = mixHash(h, hashText("tabs"));
  mixFloat(h, tabs.width);
  mixFloat(h, tabs.thickness);
  mixFloat(h, placedModelBaseDepth(app, tp.side));
}

void mixModel(AppContext& app, const ToolpathData& tp, uint32_t& h) {
  ActionsState& st = actionsOf(app);
  if (!actions_detail::is3dOpKind(tp.opKind) || !st.activeRelief) return;
  // Where the models lie now: fitting them to the stock here would put them back under the old job
  // while a job change is half applied, and the hash stored then would not hold once it is done. The
  // model tabs above read the models the same way, for the same reason.
  ReliefPtr relief = app.document->job.doubleSided ? reliefOfSideAsPlaced(app, tp.side) : st.activeRelief;
  if (!relief) return;
  // This hash covers the height data alone. The top, the offsets and the job's thickness are mixed
  // in separately, so that a model that was only moved still changes the result.
  h = mixHash(h, static_cast<uint32_t>(reliefHash(relief)));
  mixFloat(h, relief->top);
  mixFloat(h, app.document->job.thickness);
  mixFloat(h, relief->ox);
  mixFloat(h, relief->oy);
}

bool anyIdIn(const std::vector<Toolpath>& list, const std::vector<int32_t>& ids) {
  for (const Toolpath& tp : list)
    for (int32_t id : ids)
      if (tp->id == id) return true;
  return false;
}

bool anyStale(const std::vector<Toolpath>& list) {
  for (const Toolpath& tp : list)
    if (tp->stale) return true;
  return false;
}

// Pass after pass until nothing changes: a chain of any length ends stale.
void spreadStaleMarks(AppContext& app) {
  // If B rests on A and C rests on B, a stale A marks B and then C, even when C comes before B in
  // the list: the second pass catches it. The loop ends because marks are only ever set here, and
  // each repeat needs at least one new mark.
  for (bool changed = true; changed;) {
    changed = false;
    for (const Toolpath& tp : app.document->toolpaths) {
      if (tp->stale || !projectedOrRested(*tp)) continue;
      if (anyStale(upstreamToolpaths(app, *tp))) {
        tp->stale = true;
        changed = true;
      }
    }
  }
}

}  // namespace

int32_t reliefHash(const std::shared_ptr<Relief>& relief) {
  if (!relief) return 0;
  // The update runs before the cache is searched, so the revision compared below belongs to the
  // data that would be hashed. The result 0 stands for no relief or no height data.
  updateRelief(*relief);
  if (!relief->composite || relief->composite->data.empty()) return 0;
  auto& cache = reliefHashCache();
  for (const ReliefHashEntry& e : cache)
    if (e.relief == relief && e.version == relief->revision) return e.hash;
  const std::vector<float>& data = relief->composite->data;
  uint32_t h = 0;
  // Both branches hash the same bytes, low byte first, so equal heights give equal hashes on
  // either kind of machine. The height 1.0 is 0x3f800000 and goes in as 00, 00, 80, 3f. On a
  // little-endian machine the memory already has that order and no copy is needed.
  if constexpr (std::endian::native == std::endian::little) {
    h = hashBytes(std::string_view(reinterpret_cast<const char*>(data.data()), data.size() * sizeof(float)));
  } else {
    std::string bytes(data.size() * sizeof(float), '\0');
    for (size_t i = 0; i < data.size(); ++i) {
      uint32_t bits = std::bit_cast<uint32_t>(data[i]);
      for (int k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<char>((bits >> (8 * k)) & 0xff);
    }
    h = hashBytes(bytes);
  }
  // The entry for an earlier revision of this relief goes first, otherwise it would take up one of
  // the two places. With two places, switching back and forth between two reliefs does not hash
  // them again each time.
  std::erase_if(cache, [&](const ReliefHashEntry& e) { return e.relief == relief; });
  cache.push_back({relief, relief->revision, static_cast<int32_t>(h)});
  if (cache.size() > 2) cache.erase(cache.begin());
  return static_cast<int32_t>(h);
}

void clearReliefHashCache() {
  reliefHashCache().clear();
}

// Objects that are not avoid areas add nothing, so editing an unrelated vector does not change the
// hash. A group is searched for avoid areas at any depth, but a group that is itself an avoid area
// counts through its avoidPaths and its children are not visited.
void hashAvoidAreas(const DocObjectData& obj, uint32_t& h) {
  if (obj.avoid) {
    h = mixHash(h, hashText("avoid"));
    mixFloat(h, obj.clearance);
    h = mixHash(h, obj.passOver ? 1 : 0);
    for (const Path& path : avoidPaths(obj))
      for (const PathVertex& v : path.verts) mixVertex(h, v);
    return;
  }
  if (obj.kind == ObjKind::group)
    for (const DocObject& child : obj.children)
      if (child) hashAvoidAreas(*child, h);
}

// The hash takes in what the toolpath's cuts depend on: its sources, the avoid areas on its sheet
// and side, the model tabs, the model and, for projected or rest toolpaths, the stock left by
// earlier cuts. A stockStamp of 0 means that the stamp is worked out here; a caller that already
// has it passes it in.
int32_t computeSourceHash(AppContext& app, const ToolpathData& tp, int32_t stockStamp) {
  const DocumentData& doc = *app.document;
  uint32_t h = hashText(tp.opKind);
  mixSources(app, tp, h);
  if (projectedOrRested(tp))
    h = mixHash(h, static_cast<uint32_t>(stockStamp != 0 ? stockStamp : precedingStockStamp(app, tp)));
  for (const DocObject& obj : doc.objects) {
    if (!obj || obj->sheet != tp.sheet) continue;
    if (doc.job.doubleSided && obj->side != tp.side) continue;
    hashAvoidAreas(*obj, h);
  }
  mixModelTabs(app, tp, h);
  mixModel(app, tp, h);
  const uint32_t out = finishHash(h);
  // The value 0 is kept free because markStaleToolpaths reads it as "no hash stored yet"; a real
  // hash of 0 becomes 1.
  return out == 0 ? 1 : static_cast<int32_t>(out);
}

std::vector<Toolpath> precedingToolpaths(const AppContext& app, int32_t side, int32_t sheet, int32_t group) {
  // The top side's toolpaths must come first: precedingStockStamp passes their count along with
  // this list.
  std::vector<Toolpath> list = topSideToolpaths(app, side, sheet);
  for (Toolpath& tp : earlierToolpaths(app, side, sheet, group)) list.push_back(std::move(tp));
  return list;
}

int32_t precedingStockStamp(const AppContext& app, const ToolpathData& tp) {
  const Job& job = app.document->job;
  const int32_t group = toolpathGroup(tp);
  // The count tells where in the list the top side ends. Two top toolpaths followed by three
  // earlier ones give a list of five with a count of 2.
  const int32_t topCount = static_cast<int32_t>(topSideToolpaths(app, tp.side, tp.sheet).size());
  return stampToolpaths(precedingToolpaths(app, tp.side, tp.sheet, group), topCount, job.flipHorizontal,
                        jobSimCells(job));
}

std::vector<Toolpath> upstreamToolpaths(const AppContext& app, const ToolpathData& tp) {
  const DocumentData& doc = *app.document;
  const bool twoSided = doc.job.doubleSided;
  std::vector<Toolpath> out;
  // For the bottom side every enabled top toolpath on the sheet comes before it, wherever it
  // stands in the document's list.
  if (twoSided && tp.side == 1)
    for (const Toolpath& other : doc.toolpaths)
      if (other->sheet == tp.sheet && other->side == 0 && other->enabled) out.push_back(other);
  const int32_t group = toolpathGroup(tp);
  for (const Toolpath& other : doc.toolpaths) {
    // The walk stops at the first member of the toolpath's own group, so members of a group do not
    // depend on each other, nor on anything after them. With groups 1, 1, 2, 3 on one sheet and
    // side, all enabled, a toolpath of group 2 gets the two of group 1.
    if (toolpathGroup(*other) == group) break;
    if (other->sheet == tp.sheet && other->enabled && (!twoSided || other->side == tp.side)) out.push_back(other);
  }
  return out;
}

DependencySplit splitByDependency(const AppContext& app, const std::vector<Toolpath>& toolpaths) {
  std::vector<int32_t> ids;
  for (const Toolpath& tp : toolpaths) ids.push_back(tp->id);
  DependencySplit out;
  for (const Toolpath& tp : toolpaths) {
    // A toolpath waits only if something it builds on is in this same batch and is about to
    // change. If its upstream toolpaths are all outside the batch, it is ready at once. It cannot
    // wait for itself, since its own group is not part of its upstream.
    if (projectedOrRested(*tp) && anyIdIn(upstreamToolpaths(app, *tp), ids))
      out.waiting.push_back(tp->id);
    else
      out.ready.push_back(tp);
  }
  return out;
}

void markStaleToolpaths(AppContext& app) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  // While the relief is dirty and the document has a 3D toolpath, the whole check is put off. The
  // marks, those of 2D toolpaths included, stay as they are until a later call.
  const ReliefPtr& relief = actionsOf(app).activeRelief;
  // A composite about to be rebuilt would be hashed for nothing and flag every 3D toolpath.
  if (relief && relief->dirty)
    for (const Toolpath& tp : doc.toolpaths)
      if (actions_detail::is3dOpKind(tp->opKind)) return;
  for (const Toolpath& tp : doc.toolpaths) {
    // Only the active sheet's model is at hand.
    if (actions_detail::is3dOpKind(tp->opKind) && tp->sheet != doc.activeSheet) continue;
    const int32_t current = computeSourceHash(app, *tp, 0);
    // A toolpath without a stored hash takes the current one as its reference, so it starts out as
    // up to date unless it carries the needsCalc mark.
    if (tp->sourceHash == 0) tp->sourceHash = current;
    tp->stale = current == tp->sourceHash ? needsCalcMark(*tp) : true;
  }
  // The spread must come after the loop. The loop sets each mark afresh from the toolpath's own
  // inputs, which wipes marks that came only from an upstream toolpath. The 3D toolpaths skipped
  // on other sheets keep their marks, and the spread reads those too.
  spreadStaleMarks(app);
}

bool madeCuts(const ToolpathData& tp) {
  // A toolpath flagged restEmptied counts as made even with no cutting move in it; otherwise at
  // least one move that is not a rapid is needed.
  if (tp.restEmptied) return true;
  for (const Move& m : tp.moves)
    if (m.kind != MoveKind::rapid) return true;
  return false;
}

bool anyMadeCuts(const std::vector<Toolpath>& toolpaths) {
  for (const Toolpath& tp : toolpaths)
    if (tp && madeCuts(*tp)) return true;
  return false;
}

void reportNothingToCut(AppContext& app, const std::vector<Operation>& operations, bool kept) {
  if (operations.empty()) return;
  std::vector<std::string> names, tools;
  for (const Operation& op : operations) {
    names.push_back(op.name);
    Tool tool = toolAt(app, op.toolIdx);
    const std::string toolName = tool ? tool->name : std::string();
    // Each tool name is listed once, however many operations use it, while the operations are all
    // named. A tool that cannot be found enters as an empty name.
    if (std::find(tools.begin(), tools.end(), toolName) == tools.end()) tools.push_back(toolName);
  }
  const std::string toolSentence = "The tool (" + joinText(tools, ", ") +
                                   ") may be too big to fit the shapes or the model, or the depths may leave "
                                   "nothing to cut. ";
  // With kept set, the operations belong to toolpaths that keep their earlier cuts, and the
  // message says so in the singular or the plural. Otherwise it says that no toolpath was made.
  if (kept) {
    setStatus(app, "Not recalculated: " + joinText(names, ", ") + " has nothing to cut");
    showMessage(app, "No toolpath made",
                "There is nothing to cut in " + joinText(names, ", ") + ", so " +
                    (names.size() == 1 ? "it was not recalculated and keeps its earlier cuts. "
                                       : "they were not recalculated and keep their earlier cuts. ") +
                    toolSentence +
                    "Edit the toolpath to pick a smaller tool or change the settings, then calculate again.");
  } else {
    setStatus(app, "No toolpath made: " + joinText(names, ", ") + " has nothing to cut");
    showMessage(app, "No toolpath made",
                "There is nothing to cut, so no toolpath was made. " + toolSentence +
                    "Pick a smaller tool or change the settings, then calculate again.");
  }
}

}  // namespace mirsel
