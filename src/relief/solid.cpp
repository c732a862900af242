// Solids from height fields and component clips.
#include "relief/solid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/errors.h"
#include "base/jsontree.h"
#include "relief/relief_internal.h"
#include "relief/reliefjson.h"
#include "relief/resample.h"

namespace mirsel {

namespace {

const char* const kNotComponent = "this clip does not contain a 3D component";
const char* const kNewer = "this clip was saved by a newer version of Mirsel";
const char* const kNoHeight = "the clip has no solid height; add a base before exporting it";

// The solid's vertices beyond int32 indices cannot be written; such a field is refused before
// anything is allocated.
void checkSolidSize(int64_t w, int64_t h) {
  int64_t corners = (w + 1) * (h + 1);
  if (2 * corners + w * h > std::numeric_limits<int32_t>::max())
    throw OverflowError("the component is too large for a solid");
}

void addTri(Mesh& m, int64_t a, int64_t b, int64_t c) {
  m.triangles.push_back({static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c)});
}

void addCornerVertices(const Component& c, Mesh& m) {
  const HeightGrid& f = *c.field;
  for (int64_t k = 0; k <= f.h; ++k)
    for (int64_t i = 0; i <= f.w; ++i) {
      double sum = 0;
      int n = 0;
      for (int64_t dy = -1; dy <= 0; ++dy)
        for (int64_t dx = -1; dx <= 0; ++dx)
          if (solidCellInside(c, i + dx, k + dy)) sum += solidCellHeight(c, i + dx, k + dy), ++n;
      m.vertices.push_back({f.ox + static_cast<double>(i) * f.cell, f.oy + static_cast<double>(k) * f.cell,
                            n ? sum / n : 0.0});
    }
  size_t a = m.vertices.size();
  for (size_t i = 0; i < a; ++i) m.vertices.push_back({m.vertices[i].x, m.vertices[i].y, 0.0});
}

void addCellFaces(const Component& c, Mesh& m) {
  const HeightGrid& f = *c.field;
  int64_t W = static_cast<int64_t>(f.w) + 1, A = W * (static_cast<int64_t>(f.h) + 1);
  for (int64_t row = 0; row < f.h; ++row)
    for (int64_t col = 0; col < f.w; ++col) {
      if (!solidCellInside(c, col, row)) continue;
      int64_t u = static_cast<int64_t>(m.vertices.size());
      m.vertices.push_back({f.ox + (static_cast<double>(col) + 0.5) * f.cell,
                            f.oy + (static_cast<double>(row) + 0.5) * f.cell, solidCellHeight(c, col, row)});
      int64_t p = row * W + col, q = p + 1, r = q + W, t = p + W;
      addTri(m, p, q, u), addTri(m, q, r, u), addTri(m, r, t, u), addTri(m, t, p, u);
      addTri(m, p + A, r + A, q + A), addTri(m, p + A, t + A, r + A);
      const struct {
        int64_t a, b, nc, nr;
      } sides[4] = {{p, q, col, row - 1}, {q, r, col + 1, row}, {r, t, col, row + 1}, {t, p, col - 1, row}};
      for (const auto& s : sides) {
        if (solidCellInside(c, s.nc, s.nr)) continue;
        addTri(m, s.a, s.a + A, s.b + A), addTri(m, s.a, s.b + A, s.b);
      }
    }
}

void finishMesh(Mesh& m) {
  meshBounds(m);
  computeNormals(m);
}

// At least as many bytes as Base64 text of this length decodes to.
int64_t base64BytesAtMost(const Json* text) {
  if (!text || !text->is_string()) return 0;
  return static_cast<int64_t>(text->get_ref<const std::string&>().size() / 4 * 3 + 3);
}

// A component record whose heights (or mask) cannot fill the size its field claims would read as
// a flat field of that size and be meshed before it is refused for having no height: a few bytes
// claiming 4,000 x 4,000 cells would cost gigabytes. Such a clip is refused first. Sizes the
// record reader refuses anyway are left to it and its message.
void refuseUnfilledField(const Json& component) {
  if (!component.is_object()) return;
  const Json* field = jsonGet(component, "field");
  if (!field || !field->is_object()) return;
  const int64_t w = jsonInt(*field, "w"), h = jsonInt(*field, "h");
  if (w < 1 || h < 1 || w > kGridMaxSide || h > kGridMaxSide || w * h > kGridMaxCells) return;
  const int64_t cells = w * h;
  if (base64BytesAtMost(jsonGet(*field, "data")) / 4 < cells) throw ValueError(kNoHeight);
  // No mask at all means every cell is inside; a short one reads as every cell outside.
  const Json* mask = jsonGet(component, "mask");
  if (mask && mask->is_string() && !mask->get_ref<const std::string&>().empty() && base64BytesAtMost(mask) < cells)
    throw ValueError(kNoHeight);
}

}  // namespace

bool solidCellInside(const Component& c, int64_t col, int64_t row) {
  const HeightGrid& f = *c.field;
  if (col < 0 || row < 0 || col >= f.w || row >= f.h) return false;
  return c.mask.empty() || c.mask[static_cast<size_t>(row * f.w + col)] != 0;
}

double solidCellHeight(const Component& c, int64_t col, int64_t row) {
  const HeightGrid& f = *c.field;
  double v = static_cast<double>(f.data[static_cast<size_t>(row * f.w + col)]) * c.zScale;
  return v > 0 ? v : 0.0;  // NaN heights count as below 0 too, so the solid stays closed and finite
}

Mesh componentSolidMesh(const Component* c) {
  Mesh m;
  if (!c || !c->field || c->field->w < 1 || c->field->h < 1 || !(c->field->cell > 0)) return m;
  relief_detail::checkMaskSize(c->mask, *c->field);
  if (c->field->data.size() != static_cast<size_t>(c->field->w) * static_cast<size_t>(c->field->h)) return m;
  checkSolidSize(c->field->w, c->field->h);
  addCornerVertices(*c, m);
  addCellFaces(*c, m);
  m.sampleStep = c->field->cell;
  finishMesh(m);
  return m;
}

Mesh clipSolid(const Json& json) {
  if (!json.is_object()) throw ValueError(kNotComponent);
  auto fmt = json.find("format");
  auto kind = json.find("kind");
  if (fmt == json.end() || !fmt->is_string() || fmt->get<std::string>() != "mirselclip" || kind == json.end() ||
      !kind->is_string() || kind->get<std::string>() != "component")
    throw ValueError(kNotComponent);
  auto ver = json.find("version");
  if (ver != json.end()) {
    // A version that is not a whole number counts as one this program does not know.
    bool newer = !ver->is_number_integer() && !ver->is_number_unsigned();
    if (!newer) newer = ver->is_number_unsigned() ? ver->get<uint64_t>() > 2 : ver->get<int64_t>() > 2;
    if (newer) throw ValueError(kNewer);
  }
  auto front = json.find("component");
  if (front == json.end()) throw ValueError(kNotComponent);
  auto back = json.find("backComponent");
  refuseUnfilledField(*front);
  if (back != json.end()) refuseUnfilledField(*back);
  ComponentPtr fc = componentFromJson(*front, {});
  Mesh mesh = componentSolidMesh(fc.get());
  if (back != json.end()) {
    ComponentPtr bc = componentFromJson(*back, {});
    Mesh b = componentSolidMesh(bc.get());
    auto flipNode = json.find("backFlipHorizontal");
    bool flip = flipNode == json.end() || !flipNode->is_boolean() || flipNode->get<bool>();
    int64_t base = static_cast<int64_t>(mesh.vertices.size());
    if (base + static_cast<int64_t>(b.vertices.size()) > std::numeric_limits<int32_t>::max())
      throw OverflowError("the component is too large for a solid");
    for (const Vec3& v : b.vertices) mesh.vertices.push_back(flip ? Vec3{-v.x, v.y, -v.z} : Vec3{v.x, -v.y, -v.z});
    for (const auto& t : b.triangles)
      mesh.triangles.push_back({static_cast<int32_t>(t[0] + base), static_cast<int32_t>(t[1] + base),
                                static_cast<int32_t>(t[2] + base)});
    finishMesh(mesh);
  }
  if (mesh.triangles.empty() || !(mesh.boundsMax.z - mesh.boundsMin.z > 1e-9)) throw ValueError(kNoHeight);
  return mesh;
}

Mesh readClipSolid(const std::string& path, const ClipJsonReader& readClipJson) {
  return clipSolid(readClipJson(path));
}

namespace {

// The copy keeps the component's settings but stands alone: no link back to the source and no
// children, at lattice cell (0, 0) of its own.
ComponentPtr detachedCopy(const Component& c, HeightGridPtr field, Mask mask) {
  auto copy = std::make_shared<Component>(c);
  copy->children.clear();
  copy->ref.reset();
  copy->field = std::move(field);
  copy->mask = std::move(mask);
  copy->cellX = 0;
  copy->cellY = 0;
  return copy;
}

// The component's own field, moved so that its origin is `origin`.
SourceCopy copyAsItStands(const Component& c, Vec2 origin) {
  HeightGridPtr field;
  if (c.field) {
    field = std::make_shared<HeightGrid>(*c.field);
    field->ox = origin.x;
    field->oy = origin.y;
  }
  return {detachedCopy(c, std::move(field), c.mask), origin};
}

}  // namespace

SourceCopy componentAtSourceResolution(const Component& c, bool relative) {
  if (!c.field) return {detachedCopy(c, nullptr, {}), {0, 0}};
  const HeightGrid& f = *c.field;
  // The link keeps the mapped source centre relative to the field's centre; in world mm it is T.
  Vec2 centre{f.ox + f.w * 0.5 * f.cell, f.oy + f.h * 0.5 * f.cell};
  Vec2 T = c.ref ? Vec2{centre.x + c.ref->ox, centre.y + c.ref->oy} : centre;
  Vec2 shift = relative ? T : Vec2{0, 0};
  Vec2 own{f.ox - shift.x, f.oy - shift.y};
  // A field edited since it was rendered holds more than its source: rendering again would lose it.
  if (!c.ref || !c.ref->source || !fieldMatchesRef(c)) return copyAsItStands(c, own);

  const SourceRef& ref = *c.ref;
  const GridSource& src = *ref.source;
  const double* m = ref.m;
  // One copy cell per source step along the shorter mapped axis.
  double e = std::min(std::hypot(m[0], m[2]), std::hypot(m[1], m[3]));
  if (!(e > 1e-9)) e = 1e-9;
  // The source's corner (0, 0) lands at T - M c; moving it by the residue d onto a corner of the e
  // lattice keeps source cells on copy cells, and d is taken off again when placing the copy.
  double tx = (T.x - (m[0] * src.cx + m[1] * src.cy)) / e, ty = (T.y - (m[2] * src.cx + m[3] * src.cy)) / e;
  double dx = std::round(tx) - tx, dy = std::round(ty) - ty;
  SourceRaster r;
  try {
    r = resampleSource(src, m, T.x / e + dx, T.y / e + dy, e, ref.z, ref.base);
  } catch (const OverflowError&) {
    r.tooLarge = true;  // a degenerate map puts the source beyond any lattice index
  }
  if (r.tooLarge) return copyAsItStands(c, own);

  Vec2 offset{e * (r.x0 - dx) - shift.x, e * (r.y0 - dy) - shift.y};
  auto field = std::make_shared<HeightGrid>();
  field->w = r.w;
  field->h = r.h;
  field->ox = offset.x;
  field->oy = offset.y;
  field->cell = e;
  field->data = std::move(r.data);
  return {detachedCopy(c, std::move(field), std::move(r.mask)), offset};
}

}  // namespace mirsel
