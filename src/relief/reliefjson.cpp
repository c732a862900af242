// Writing and reading the JSON form of a relief model and of single components.
#include "relief/reliefjson.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/base64.h"
#include "base/errors.h"
#include "base/floattext.h"
#include "base/jsontree.h"

namespace mirsel {

namespace {

// Sheet numbers a file may give a component. Planes are kept in a list indexed by sheet, so a
// sheet number of two billion would ask for a list of that length; no job comes near this many.
constexpr int32_t kMaxSheetNumber = 65536;

// convertInvert tests a component's kind against these four texts; a component of another kind
// keeps "invert" in its params untouched.
const char* const kInvertKinds[] = {"rope", "extrude", "shape", "sweep"};

// A length or height; a value that is not finite travels as the text "nan", "inf" or "-inf".
Json numberJson(double v) {
  if (std::isfinite(v)) return Json(v);
  return Json(formatFloat(v));
}

// Used for keys that have no usable default, so that a file without them is refused instead of
// being read with made-up sizes.
void requireKey(const Json& obj, const char* key) {
  if (!jsonHas(obj, key)) throw FileFormatError(std::string("key not found: ") + key);
}

// The comparison comes before the subtraction, so the budget cannot go negative and a refused grid
// leaves it unchanged. A grid that uses up exactly what is left still passes. From a full budget
// of 2^30 cells, eight grids of the largest size, 2^27 cells, fit and a ninth throws.
void chargeBudget(GridBudget& budget, int64_t cells) {
  if (cells > budget.cells)
    throw FileFormatError("the model is too large to load: its grids hold too many cells");
  budget.cells -= cells;
}

// Exactly n heights from Base64 text: the first n little-endian float32 values when there are
// enough bytes, else all 0.
std::vector<float> decodeHeights(const std::string& text, size_t n) {
  std::vector<float> out(n, 0.0f);
  std::string bytes = base64Decode(text);
  // Dividing the byte count, rather than multiplying n, cannot overflow. Ten bytes hold two whole
  // heights, so n = 2 is served and n = 3 gives three zeros; bytes beyond the first n heights are
  // ignored.
  if (bytes.size() / 4 < n) return out;
  if constexpr (std::endian::native == std::endian::little) {
    // For n = 0 the vector's data pointer may be null, which memcpy must not be given even for
    // zero bytes.
    if (n) std::memcpy(out.data(), bytes.data(), n * 4);
  } else {
    // On a big-endian machine the value is put together byte by byte, the lowest byte first: 00 00
    // 80 3F becomes 0x3F800000, which is 1.0.
    for (size_t i = 0; i < n; ++i) {
      uint32_t u = 0;
      for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[4 * i + k])) << (8 * k);
      out[i] = std::bit_cast<float>(u);
    }
  }
  return out;
}

// All six keys are written because readField throws when one of them is absent.
Json gridToJson(const HeightGrid& g) {
  Json o = Json::object();
  o["w"] = g.w;
  o["h"] = g.h;
  o["ox"] = numberJson(g.ox);
  o["oy"] = numberJson(g.oy);
  o["cell"] = numberJson(g.cell);
  o["data"] = gridDataBase64(g);
  return o;
}

// The link's hash is not written; readLink computes it anew from the field it has just read. The
// caller must make sure that r.source is set, since the inline form dereferences it.
Json refToJson(const SourceRef& r, std::vector<GridSourcePtr>* sources) {
  Json o = Json::object();
  Json m = Json::array();
  for (double v : r.m) m.push_back(numberJson(v));
  o["m"] = std::move(m);
  o["ox"] = numberJson(r.ox);
  o["oy"] = numberJson(r.oy);
  o["z"] = numberJson(r.z);
  o["base"] = numberJson(r.base);
  if (sources) {
    // Sources are compared by pointer, not by content: components that share one source object get
    // the same index, while two equal copies are stored twice.
    auto it = std::find(sources->begin(), sources->end(), r.source);
    if (it == sources->end()) {
      sources->push_back(r.source);
      // push_back may move the vector's storage, so the iterator is taken again before the index
      // is worked out from it.
      it = sources->end() - 1;
    }
    o["src"] = static_cast<int32_t>(it - sources->begin());
  } else {
    o["source"] = gridSourceToJson(*r.source);
  }
  return o;
}

// The caller must already have found "field" in the node. Any fault in the grid throws, unlike a
// fault in a link's matrix, because a component's heights cannot be guessed.
void readField(const Json& node, Component& c, GridBudget& budget) {
  const Json& f = *jsonGet(node, "field");
  requireKey(f, "w");
  requireKey(f, "h");
  requireKey(f, "cell");
  int32_t w = jsonInt(f, "w"), h = jsonInt(f, "h");
  double cell = jsonNumber(f, "cell");
  // This must precede the conversion to size_t below: a negative width would turn into a huge
  // count there.
  checkGrid(w, h, cell, "component");
  requireKey(f, "ox");
  requireKey(f, "oy");
  requireKey(f, "data");
  size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  // The charge is made before anything of size n is allocated. It is made once per cell and covers
  // both the height and its mask byte.
  chargeBudget(budget, static_cast<int64_t>(n));
  auto g = std::make_shared<HeightGrid>();
  g->w = w;
  g->h = h;
  g->ox = jsonNumber(f, "ox");
  g->oy = jsonNumber(f, "oy");
  g->cell = cell;
  g->data = decodeHeights(jsonString(f, "data"), n);
  std::string mask = base64Decode(jsonString(node, "mask"));
  // No mask bytes at all is the model's own "every cell inside", which is how such a component was
  // written; a mask that is merely short is damaged and reads as all outside.
  if (mask.empty())
    c.mask.clear();
  else if (mask.size() >= n)
    c.mask.assign(mask.begin(), mask.begin() + static_cast<std::ptrdiff_t>(n));
  else
    c.mask.assign(n, 0);
  c.field = std::move(g);
}

// A link is optional, so an unusable source, matrix or offset just returns and the component keeps
// its field without a link. Errors from the Base64 decoder or the budget still end the whole read.
// An inline "source" object takes precedence over a "src" index.
void readLink(const Json& link, Component& c, const std::vector<GridSourcePtr>& sources, GridBudget& budget) {
  GridSourcePtr src;
  if (const Json* inl = jsonObject(link, "source"); inl && inl->is_object()) {
    src = gridSourceFromJson(*inl, budget);
  } else if (const Json* s = jsonGet(link, "src"); s && s->is_number_integer()) {
    int32_t i = jsonInt(link, "src");
    // The entry found may itself be null, as reliefFromJson keeps a place for each invalid source;
    // the test below catches both that and an index out of range.
    if (i >= 0 && static_cast<size_t>(i) < sources.size()) src = sources[static_cast<size_t>(i)];
  }
  if (!src) return;
  const Json* m = jsonArray(link, "m");
  if (!m || !m->is_array() || m->size() != 4) return;
  double mm[4];
  for (size_t k = 0; k < 4; ++k) mm[k] = jsonAsNumber((*m)[k]);
  double det = mm[0] * mm[3] - mm[1] * mm[2];
  // resampleSource has to invert this matrix, so one that flattens the source is refused: {2, 0,
  // 0, 3} has determinant 6 and passes, {1, 2, 2, 4} has 0 and the link is dropped.
  if (std::isnan(det) || !(std::fabs(det) > 1e-18 && std::fabs(det) < 1e18)) return;
  double ox = jsonNumber(link, "ox"), oy = jsonNumber(link, "oy");
  double z = jsonNumber(link, "z", 1), base = jsonNumber(link, "base");
  if (std::isnan(ox) || std::isnan(oy) || std::isnan(z) || std::isnan(base)) return;
  auto ref = std::make_shared<SourceRef>();
  ref->source = std::move(src);
  std::copy(mm, mm + 4, ref->m);
  ref->ox = ox;
  ref->oy = oy;
  ref->z = z;
  ref->base = base;
  // Needs c.field and c.mask as readField left them. convertInvert runs later, so the hash stands
  // for the heights as the file held them, before any change of sign.
  ref->hash = fieldHash(*c.field, c.mask);
  c.ref = std::move(ref);
}

// Older files marked a carved-in shape by "invert" in its parameters; it is now a Subtract component.
void convertInvert(Component& c) {
  // A component that is already in another mode is left alone, so heights that were converted and
  // saved once are not turned round again.
  if (c.mode != CombineMode::add || !c.field || !c.params || !c.params->is_object()) return;
  if (std::find(std::begin(kInvertKinds), std::end(kInvertKinds), c.kind) == std::end(kInvertKinds)) return;
  if (!jsonBool(*c.params, "invert")) return;
  // Flipping the top bit changes only the sign, whatever the value: 1.5 (0x3FC00000) becomes -1.5
  // (0xBFC00000), and a NaN stays a NaN. Cells outside the mask keep their bits.
  std::vector<float>& d = c.field->data;
  for (size_t i = 0; i < d.size(); ++i)
    if (c.mask.empty() || c.mask[i] != 0) d[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(d[i]) ^ 0x80000000u);
  c.mode = CombineMode::subtract;
  c.params->erase("invert");
}

}  // namespace

void checkGrid(int64_t w, int64_t h, double cell, const std::string& what) {
  // The sides are tested before the product, which therefore stays at or below 2^30 and cannot
  // overflow. A NaN cell fails "cell > 0" and is refused as well.
  bool ok = w >= 1 && w <= kGridMaxSide && h >= 1 && h <= kGridMaxSide && w * h <= kGridMaxCells && cell > 0 &&
            cell < 1000000;
  if (!ok)
    throw FileFormatError("it is damaged: the " + what + " grid is invalid (" + std::to_string(w) + " x " +
                          std::to_string(h) + ", cell " + formatFloat(cell) + ")");
}

// The grid's own cell size is left out, since a source is measured in its own cells;
// gridSourceFromJson sets it to 1.
Json gridSourceToJson(const GridSource& s) {
  Json o = Json::object();
  o["w"] = s.grid.w;
  o["h"] = s.grid.h;
  o["cx"] = numberJson(s.cx);
  o["cy"] = numberJson(s.cy);
  o["data"] = gridDataBase64(s.grid);
  o["mask"] = base64Encode(std::string_view(reinterpret_cast<const char*>(s.mask.data()), s.mask.size()));
  return o;
}

// Starts a full budget of its own, so this form suits a lone source and not one of several in the
// same read.
GridSourcePtr gridSourceFromJson(const Json& node) {
  GridBudget budget;
  return gridSourceFromJson(node, budget);
}

GridSourcePtr gridSourceFromJson(const Json& node, GridBudget& budget) {
  if (!node.is_object()) return nullptr;
  int32_t w = jsonInt(node, "w"), h = jsonInt(node, "h");
  if (w < 1 || w > kGridMaxSide || h < 1 || h > kGridMaxSide || int64_t{w} * h > kGridMaxCells) return nullptr;
  size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::string mask = base64Decode(jsonString(node, "mask"));
  if (mask.size() < n) return nullptr;
  // Charged only once the size and mask have passed, so a source that is turned down costs the
  // rest of the read nothing.
  chargeBudget(budget, static_cast<int64_t>(n));
  auto s = std::make_shared<GridSource>();
  s->grid.w = w;
  s->grid.h = h;
  s->grid.cell = 1;
  // Without a stored centre the middle of the grid is used: a source 5 cells wide gets cx = 2.5.
  s->cx = jsonNumber(node, "cx", w * 0.5);
  s->cy = jsonNumber(node, "cy", h * 0.5);
  s->grid.data = decodeHeights(jsonString(node, "data"), n);
  s->mask.assign(mask.begin(), mask.begin() + static_cast<std::ptrdiff_t>(n));
  return s;
}

// Children are written by the same function with the same source list, so an index means the same
// source at every depth of the tree.
Json componentToJson(const Component& c, std::vector<GridSourcePtr>* sources) {
  Json o = Json::object();
  o["id"] = c.id;
  o["name"] = c.name;
  o["kind"] = c.kind;
  o["visible"] = c.visible;
  // The number itself is stored, so the order of the CombineMode values is part of the file
  // format.
  o["mode"] = static_cast<int32_t>(c.mode);
  o["cellX"] = c.cellX;
  o["cellY"] = c.cellY;
  o["zOffset"] = numberJson(c.zOffset);
  o["zScale"] = numberJson(c.zScale);
  o["topGap"] = numberJson(c.topGap);
  o["baseHeight"] = numberJson(c.baseHeight);
  o["heightAnchor"] = c.heightAnchor;
  o["layerId"] = c.layerId;
  o["expanded"] = c.expanded;
  o["params"] = c.params ? *c.params : Json::object();
  // Sheets count from 1 in memory and from 0 in the file: sheet 3 is written as 2 and read back as
  // 3. Sheet 1 is left out.
  if (c.sheet > 1) o["sheet"] = c.sheet - 1;
  if (c.part > 0) o["part"] = c.part;
  if (!c.children.empty()) {
    Json kids = Json::array();
    for (const ComponentPtr& ch : c.children) kids.push_back(componentToJson(*ch, sources));
    o["children"] = std::move(kids);
  }
  if (c.field) {
    o["field"] = gridToJson(*c.field);
    o["mask"] = base64Encode(std::string_view(reinterpret_cast<const char*>(c.mask.data()), c.mask.size()));
    // The null tests must stay in front, because refToJson dereferences the source when it writes
    // it inline.
    if (c.ref && c.ref->source && fieldMatchesRef(c) && !refIsIdentity(c)) o["ref"] = refToJson(*c.ref, sources);
  }
  return o;
}

ComponentPtr componentFromJson(const Json& node, const std::vector<GridSourcePtr>& sources) {
  GridBudget budget;
  return componentFromJson(node, sources, budget);
}

// The steps depend on one another: the field is read first, then the link that hashes it, then
// convertInvert, which may change heights, mode and params. Children are read last and draw on the
// same budget as their parent.
ComponentPtr componentFromJson(const Json& node, const std::vector<GridSourcePtr>& sources, GridBudget& budget) {
  if (!node.is_object()) throw FileFormatError("it is damaged: a component record is invalid");
  auto c = std::make_shared<Component>();
  c->id = jsonInt(node, "id");
  c->name = jsonString(node, "name");
  c->kind = jsonString(node, "kind");
  c->visible = jsonBool(node, "visible", true);
  // An out-of-range number is pulled to the nearest end before the cast, so 9 reads as 4 and -1 as
  // 0.
  c->mode = static_cast<CombineMode>(std::clamp(jsonInt(node, "mode"), 0, 4));
  c->cellX = jsonInt(node, "cellX");
  c->cellY = jsonInt(node, "cellY");
  c->zOffset = jsonNumber(node, "zOffset");
  c->zScale = jsonNumber(node, "zScale", 1);
  c->topGap = jsonNumber(node, "topGap");
  c->baseHeight = jsonNumber(node, "baseHeight");
  c->heightAnchor = std::clamp(jsonInt(node, "heightAnchor"), 0, 2);
  c->layerId = jsonInt(node, "layerId");
  const Json* params = jsonGet(node, "params");
  // The component gets its own copy, so convertInvert can erase a key without touching the
  // caller's node.
  c->params = std::make_shared<Json>(params ? *params : Json::object());
  int32_t sheet = jsonInt(node, "sheet");
  // The limit applies to the file's number: 65535 becomes sheet 65536, while 65536 or a negative
  // number falls back to sheet 1.
  c->sheet = (sheet >= 0 && sheet < kMaxSheetNumber) ? sheet + 1 : 1;
  c->part = jsonInt(node, "part");
  if (jsonHas(node, "field")) readField(node, *c, budget);
  c->expanded = jsonBool(node, "expanded");
  if (c->field) {
    if (const Json* link = jsonObject(node, "ref"); link && link->is_object()) readLink(*link, *c, sources, budget);
  }
  convertInvert(*c);
  if (const Json* kids = jsonArray(node, "children"); kids && kids->is_array()) {
    for (const Json& k : *kids) c->children.push_back(componentFromJson(k, sources, budget));
    // A group's composed position starts equal to its cell position, so the two show no move right
    // after loading.
    if (!c->children.empty()) {
      c->composedX = c->cellX;
      c->composedY = c->cellY;
    }
  }
  return c;
}

Json reliefToJson(const Relief& relief) {
  // Filled by componentToJson as it meets links, so the components must be converted before
  // "sources" is written below.
  std::vector<GridSourcePtr> sources;
  Json comps = Json::array();
  for (const ComponentPtr& c : relief.components) comps.push_back(componentToJson(*c, &sources));
  Json o = Json::object();
  o["width"] = relief.width;
  o["height"] = relief.height;
  o["cell"] = numberJson(relief.cell);
  o["ox"] = numberJson(relief.ox);
  o["oy"] = numberJson(relief.oy);
  o["nextId"] = relief.nextId;
  o["components"] = std::move(comps);
  if (!sources.empty()) {
    Json arr = Json::array();
    for (const GridSourcePtr& s : sources) arr.push_back(gridSourceToJson(*s));
    o["sources"] = std::move(arr);
  }
  if (!relief.planes.empty()) {
    Json arr = Json::array();
    // JSON has no NaN, so such a plane is written as null; reliefFromJson turns an entry that is
    // not a number back into NaN, which keeps the later entries at their index.
    for (double p : relief.planes) arr.push_back(std::isnan(p) ? Json(nullptr) : Json(p));
    o["planes"] = std::move(arr);
  }
  return o;
}

ReliefPtr reliefFromJson(const Json& node) {
  GridBudget budget;
  return reliefFromJson(node, budget);
}

ReliefPtr reliefFromJson(const Json& node, GridBudget& budget) {
  if (!node.is_object()) throw FileFormatError("it is damaged: the model record is invalid");
  for (const char* key : {"width", "height", "cell", "ox", "oy"}) requireKey(node, key);
  auto r = std::make_shared<Relief>();
  r->width = jsonInt(node, "width");
  r->height = jsonInt(node, "height");
  r->cell = jsonNumber(node, "cell");
  r->ox = jsonNumber(node, "ox");
  r->oy = jsonNumber(node, "oy");
  r->nextId = jsonInt(node, "nextId", 1);
  // The composite made at the end holds only zeros, so the model has to be marked as needing to be
  // composed.
  r->dirty = true;
  checkGrid(r->width, r->height, r->cell, "model");
  // Pays for the composite grid that is allocated at the end of the read.
  chargeBudget(budget, int64_t{r->width} * r->height);

  std::vector<GridSourcePtr> sources;
  // Sources come before components because "src" indices are resolved while a component is read.
  // An invalid source is kept as a null entry, so the indices after it still point at the right
  // grid.
  if (const Json* arr = jsonArray(node, "sources"); arr && arr->is_array())
    for (const Json& s : *arr) sources.push_back(gridSourceFromJson(s, budget));
  if (const Json* arr = jsonArray(node, "components"); arr && arr->is_array()) {
    for (const Json& k : *arr) {
      r->components.push_back(componentFromJson(k, sources, budget));
      // componentToJson writes "topGap" for every component, so one top-level record without it is
      // enough to mark the model's heights as the older kind.
      if (!jsonHas(k, "topGap")) r->legacyZ = true;
    }
  }
  if (const Json* arr = jsonArray(node, "planes"); arr && arr->is_array())
    for (const Json& p : *arr) r->planes.push_back(p.is_number() ? p.get<double>() : std::nan(""));
  r->composite = newHeightGrid(r->width, r->height, r->ox, r->oy, r->cell, 0.0f);
  return r;
}

}  // namespace mirsel
