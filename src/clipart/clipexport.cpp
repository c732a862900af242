/*
 * Turns vector objects or relief components into clip JSON with a PNG preview and writes both as
 * one .mirselclip file. Vectors pass through buildVectorClip and components through
 * prepareClipComponent, and both paths end in writeClipFile. The component preview is a small
 * height-field renderer: a table of inside cells, slopes taken from it, one smoothing pass, then
 * supersampled shading. Originals are cloned before they are moved, cropped or renamed.
 * startClipExport only fills the shared dialog state; the save functions take all they need as
 * arguments.
 */
#include "clipart/clipexport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/sourceids.h"
#include "base/jsontree.h"
#include "clipart/clipdialog.h"
#include "clipart/clipfile.h"
#include "clipart/clipfileops.h"
#include "clipart/clipindex.h"
#include "clipart/clippack.h"
#include "clipart/clipscan.h"
#include "codecs/png.h"
#include "document/docjson.h"
#include "document/mirselfile.h"
#include "document/objects.h"
#include "document/previews.h"
#include "geometry/vec.h"
#include "gpu/gpu.h"
#include "relief/componentedits.h"
#include "relief/queries.h"
#include "relief/reliefjson.h"
#include "relief/resample.h"
#include "state/appcontext.h"
#include "state/assets.h"

namespace mirsel {

namespace {

constexpr int kVectorClipPreviewSize = 256;
constexpr int kComponentClipPreviewSize = 512;
constexpr int kExportDialogPreviewSize = 160;

Json tagsArray(const std::vector<std::string>& tags) {
  Json out = Json::array();
  for (const std::string& t : tags) out.push_back(t);
  return out;
}

// The keys every clip file starts with.
Json clipHead(const std::string& kind, const std::string& name, const std::string& description,
              const std::vector<std::string>& tags) {
  Json clip = Json::object();
  clip["format"] = "mirselclip";
  clip["version"] = 1;
  clip["kind"] = kind;
  clip["name"] = name;
  clip["description"] = description;
  clip["tags"] = tagsArray(tags);
  return clip;
}

// The masked cells of a component's field as a table of flags over their bounding rectangle.
struct InsideTable {
  // x0 and y0 place the table in the component's grid, while at() takes table coordinates. It
  // answers false outside the table, so callers may probe neighbours without range checks.
  int32_t x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<uint8_t> inside;
  bool at(int32_t i, int32_t j) const {
    return i >= 0 && j >= 0 && i < w && j < h && inside[size_t(j) * size_t(w) + size_t(i)] != 0;
  }
};

InsideTable insideTableOf(const Component& c, const MaskBounds& b) {
  const HeightGrid& f = *c.field;
  // The bounds are inclusive, hence the + 1: minX 3 and maxX 5 give a width of 3 cells.
  InsideTable t{b.minX, b.minY, b.maxX - b.minX + 1, b.maxY - b.minY + 1, {}};
  t.inside.assign(size_t(t.w) * size_t(t.h), 1);
  // A mask whose size does not match the grid is ignored, and every cell of the box then counts as
  // inside.
  const bool masked = c.mask.size() == size_t(f.w) * size_t(f.h);
  if (masked)
    for (int32_t j = 0; j < t.h; ++j)
      for (int32_t i = 0; i < t.w; ++i)
        t.inside[size_t(j) * size_t(t.w) + size_t(i)] = c.mask[size_t(t.y0 + j) * size_t(f.w) + size_t(t.x0 + i)] != 0;
  return t;
}

// One slope along an axis from the inside neighbours; a cell without a surface gives none.
double oneSlope(bool before, bool after, double hb, double h, double ha) {
  // With both neighbours inside, the difference spans two cells, so heights 1 and 5 give (5 - 1) /
  // 2 = 2. At the rim it spans one cell and is not halved; a lone cell keeps slope 0.
  double g = 0;
  if (before && after)
    g = (ha - hb) / 2;
  else if (after)
    g = ha - h;
  else if (before)
    g = h - hb;
  // An infinite or NaN slope would otherwise spread to the neighbouring cells in smoothSlopes.
  return std::isfinite(g) ? g : 0.0;
}

// Two slopes per cell in InsideTable's row order; cells outside the mask stay at 0.
struct SlopeField {
  std::vector<double> gx, gy;
};

SlopeField componentSlopes(const Component& c, const InsideTable& t, double scale) {
  const HeightGrid& f = *c.field;
  // The 0 for an outside cell never reaches a slope, because oneSlope ignores a height whose flag
  // is false. The test also keeps the index within the grid.
  auto height = [&](int32_t i, int32_t j) {
    if (!t.at(i, j)) return 0.0;
    return double(f.data[size_t(t.y0 + j) * size_t(f.w) + size_t(t.x0 + i)]);
  };
  SlopeField s;
  s.gx.assign(t.inside.size(), 0);
  s.gy.assign(t.inside.size(), 0);
  for (int32_t j = 0; j < t.h; ++j)
    for (int32_t i = 0; i < t.w; ++i) {
      if (!t.at(i, j)) continue;
      const size_t k = size_t(j) * size_t(t.w) + size_t(i);
      const double h = height(i, j);
      s.gx[k] = oneSlope(t.at(i - 1, j), t.at(i + 1, j), height(i - 1, j), h, height(i + 1, j)) * scale;
      s.gy[k] = oneSlope(t.at(i, j - 1), t.at(i, j + 1), height(i, j - 1), h, height(i, j + 1)) * scale;
    }
  return s;
}

// A 3 x 3 weighted average that counts inside cells only, so the rim is not pulled towards the
// zeros beyond it. It writes to a second field because later cells still need the unsmoothed
// values.
SlopeField smoothSlopes(const SlopeField& s, const InsideTable& t) {
  static constexpr double kWeight[3] = {1, 2, 1};
  SlopeField out;
  out.gx.assign(s.gx.size(), 0);
  out.gy.assign(s.gy.size(), 0);
  for (int32_t j = 0; j < t.h; ++j)
    for (int32_t i = 0; i < t.w; ++i) {
      if (!t.at(i, j)) continue;
      double sx = 0, sy = 0, sw = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (!t.at(i + dx, j + dy)) continue;
          const double wgt = kWeight[dx + 1] * kWeight[dy + 1];
          const size_t k = size_t(j + dy) * size_t(t.w) + size_t(i + dx);
          sx += s.gx[k] * wgt;
          sy += s.gy[k] * wgt;
          sw += wgt;
        }
      const size_t k = size_t(j) * size_t(t.w) + size_t(i);
      // sw is at least 4, the cell's own weight, so this never divides by zero. An interior cell
      // reaches 16; one with only its right, upper and diagonal neighbours inside reaches 4 + 2 +
      // 2 + 1 = 9.
      out.gx[k] = sx / sw;
      out.gy[k] = sy / sw;
    }
  return out;
}

void shadeComponentPixels(ImageData& image, const InsideTable& t, const SlopeField& s) {
  const int n = image.width;
  // The longer side fills the square. 1024 cells across 512 pixels give 2 cells per pixel, so 4
  // samples per axis, 16 per pixel; the clamp bounds the cost for large grids.
  const double cellsPerPixel = double(std::max(t.w, t.h)) / n;
  const int samples = std::clamp(int(std::ceil(2 * cellsPerPixel)), 3, 6);
  // Margins in pixels that centre the shorter side: 512 rows at 2 cells per pixel take 256 of 512
  // pixels, leaving oy = 128.
  const double ox = (n - t.w / cellsPerPixel) / 2, oy = (n - t.h / cellsPerPixel) / 2;
  const double lightLength = std::sqrt(0.45 * 0.45 + 0.55 * 0.55 + 0.7 * 0.7);
  const double lx = -0.45 / lightLength, ly = 0.55 / lightLength, lz = 0.7 / lightLength;
  for (int k = 0; k < n; ++k)
    for (int l = 0; l < n; ++l) {
      double sum = 0;
      int hits = 0;
      for (int a = 0; a < samples; ++a)
        for (int b = 0; b < samples; ++b) {
          // Image rows run downwards and grid rows upwards, hence n - k. The - 0.5 puts whole
          // coordinates at cell centres, as the blend of four corners below expects.
          const double y = (n - k - (a + 0.5) / samples - oy) * cellsPerPixel - 0.5;
          const double x = ((b + 0.5) / samples + l - ox) * cellsPerPixel - 0.5;
          const double fx0 = std::floor(x), fy0 = std::floor(y);
          // Only an early exit: all four corners of such a sample lie outside the table and would
          // be rejected anyway.
          if (fx0 < -2 || fy0 < -2 || fx0 > t.w + 1 || fy0 > t.h + 1) continue;
          const int32_t cx = int32_t(fx0), cy = int32_t(fy0);
          const double fx = x - fx0, fy = y - fy0;
          double gx = 0, gy = 0, wsum = 0;
          auto corner = [&](int32_t i, int32_t j, double wgt) {
            if (!t.at(i, j)) return;
            const size_t idx = size_t(j) * size_t(t.w) + size_t(i);
            gx += s.gx[idx] * wgt;
            gy += s.gy[idx] * wgt;
            wsum += wgt;
          };
          corner(cx, cy, (1 - fx) * (1 - fy));
          corner(cx + 1, cy, fx * (1 - fy));
          corner(cx, cy + 1, (1 - fx) * fy);
          corner(cx + 1, cy + 1, fx * fy);
          // The four weights sum to 1, so this drops a sample with less than half its weight on
          // the surface. Beside a straight left edge, x = -0.25 has 0.75 inside and counts, while
          // x = -0.75 has 0.25 and does not, which puts the outline on the cell's edge.
          if (wsum < 0.5) continue;
          // Dividing by wsum averages over the inside corners alone; with 1 as the third part,
          // this is the surface normal before scaling to unit length.
          const double nx = -gx / wsum, ny = -gy / wsum;
          const double len = std::sqrt(nx * nx + ny * ny + 1);
          // 0.22 is a floor for faces turned from the light, and 0.78 + 0.22 keeps a sample at 1
          // or below.
          sum += std::max((nx * lx + ny * ly + lz) / len, 0.0) * 0.78 + 0.22;
          ++hits;
        }
      if (hits == 0) continue;
      uint8_t* px = &image.data[(size_t(k) * size_t(n) + size_t(l)) * 4];
      // The average is over hits only, so the rim does not darken. A flat surface gives (0.702 *
      // 0.78 + 0.22) * 235, about 180.
      const auto grey = uint8_t(std::lround(std::clamp(sum / hits * 235, 0.0, 255.0)));
      px[0] = px[1] = px[2] = grey;
      // Opacity is the share of samples that hit, which smooths the outline: 8 of 16 gives 128.
      px[3] = uint8_t(std::lround(std::clamp(double(hits) / (samples * samples) * 255, 0.0, 255.0)));
    }
}

// The copy rebuilt from the shared source it still matches, its grid origin measured from the
// source's mapped centre; null when the source would render too large.
ComponentPtr rebuiltFromSource(const Component& c) {
  // c.field and c.ref are read unchecked, so the caller must test both first, as
  // prepareClipComponent does.
  ComponentPtr copy = cloneComponent(c);
  const double cell = c.field->cell;
  if (!applySourceMapping(*copy, c.ref->source, c.ref->m, 0, 0, c.ref->z, c.ref->base, cell, 0, 0)) return nullptr;
  return copy;
}

void growByGrid(Bounds& box, const HeightGrid& g, bool negateX, bool negateY) {
  // Negating an axis also swaps its ends: a grid from 2 to 5 becomes -5 to -2, so the lower corner
  // still comes first.
  const double x0 = g.ox, x1 = g.ox + g.w * g.cell, y0 = g.oy, y1 = g.oy + g.h * g.cell;
  extend(box, {negateX ? -x1 : x0, negateY ? -y1 : y0});
  extend(box, {negateX ? -x0 : x1, negateY ? -y0 : y1});
}

std::string writeClipFile(const std::string& folder, const std::string& name, const Json& json,
                          const std::string& png) {
  std::filesystem::create_directories(folder);
  // Only the file name is cleaned and numbered; the JSON keeps the name as typed. "Rose/1" is
  // written as "Rose_1.mirselclip".
  const std::string path = uniqueFilePath(folder, safeFileName(name), ".mirselclip");
  saveMirselFile(path, "clip", json, png, {}, {}, {});
  return path;
}

// The name a vector export starts with: the one selected object's own name, else a numbered clip.
std::string vectorExportName(const DocumentData& doc, const std::vector<DocObject>& picked) {
  // The name "Group" counts as no name of its own.
  if (picked.size() == 1 && !picked[0]->name.empty() && picked[0]->name != "Group") return picked[0]->name;
  // The number is the document's object count, not a count of clips, so the name may repeat;
  // uniqueFilePath settles clashes when the file is written.
  return "Clip " + std::to_string(doc.objects.size());
}

void freeExportPreviewTexture(ClipDialogState& st) {
  if (st.previewTexture) gpuDestroyTexture(st.previewTexture);
  st.previewTexture = nullptr;
}

bool fillComponentExport(AppContext& app, ClipDialogState& st) {
  const std::vector<int32_t> ids = selectedComponents(app);
  const ReliefPtr model = actionsOf(app).activeRelief;
  // Checked before the dialog state is touched, so a refused export leaves its fields as they
  // were.
  if (ids.empty() || !model) {
    setStatus(app, "Select the component to export");
    return false;
  }
  const ComponentPtr first = findComponent(*model, ids[0]);
  st.name = ids.size() == 1 && first ? first->name : std::string("Component clip");
  const ComponentPtr shown = componentForExport(app, ids, st.name);
  st.preview = nullptr;
  if (shown) {
    // For a single id componentForExport returns the component it found in the model, so the crop
    // must work on a clone.
    ComponentPtr copy = cloneComponent(*shown);
    cropComponentToMask(*copy);
    st.preview = componentPreviewImage(*copy, kExportDialogPreviewSize);
  }
  return true;
}

}  // namespace

std::pair<Json, std::string> buildVectorClip(const std::vector<DocObject>& objects, const std::string& name,
                                             const std::string& description, const std::vector<std::string>& tags) {
  std::vector<DocObject> copies;
  Bounds box = emptyBounds();
  for (const DocObject& o : objects) {
    DocObject copy = cloneObject(*o);
    copy->selected = false;
    const Bounds b = objectBounds(*copy);
    // An object with empty bounds still goes into the clip but has no say in its size or centre.
    if (!isEmpty(b)) {
      extend(box, {b.minX, b.minY});
      extend(box, {b.maxX, b.maxY});
    }
    copies.push_back(std::move(copy));
  }
  const bool empty = isEmpty(box);
  if (!empty) {
    // One shift for all objects keeps their places relative to each other: a box from 10 to 30
    // moves by -20 to run from -10 to 10. An empty box has no usable centre, so nothing moves
    // then.
    const Affine2 centre = translation(-(box.minX + box.maxX) / 2, -(box.minY + box.maxY) / 2);
    for (DocObject& c : copies) transformObject(*c, centre);
  }
  const std::string png = encodePng(clipThumbnail(copies, kVectorClipPreviewSize), true);
  Json clip = clipHead("vectors", name, description, tags);
  clip["width"] = empty ? 0.0 : box.maxX - box.minX;
  clip["height"] = empty ? 0.0 : box.maxY - box.minY;
  Json list = Json::array();
  for (const DocObject& c : copies) list.push_back(objectToJson(*c));
  clip["objects"] = std::move(list);
  clip["created"] = localDateText();
  return {std::move(clip), png};
}

Image componentPreviewImage(const Component& c, int size) {
  Image image = newImage(size, size, 4);
  // The early returns below hand back this image unshaded when there is no field, its data does
  // not fit its size, or no masked cell is found.
  if (!c.field || c.field->w <= 0 || c.field->h <= 0) return image;
  if (c.field->data.size() != size_t(c.field->w) * size_t(c.field->h)) return image;
  const MaskBounds b = maskBounds(c);
  if (!b.found) return image;
  const InsideTable table = insideTableOf(c, b);
  const auto [zmin, zmax] = componentHeightRange(&c);
  // Scales the height range to a quarter of the longer side, so shallow and deep reliefs shade
  // alike: 400 cells and a range of 5 give 400 / 5 * 0.25 = 20. The 1e-6 keeps a flat component
  // from dividing by zero.
  const double scale = std::max(table.w, table.h) / std::max(zmax - zmin, 1e-6) * 0.25;
  const SlopeField slopes = smoothSlopes(componentSlopes(c, table, scale), table);
  shadeComponentPixels(*image, table, slopes);
  return image;
}

// Gives one of two forms. With keep and a field that matches its source, the copy is rebuilt from
// that source; otherwise, or when the rebuild fails, the field is cropped to its mask and stored
// without the reference.
ComponentPtr prepareClipComponent(const Component& c, bool twoSided, const std::string& name, bool keep) {
  ComponentPtr copy;
  if (keep && c.field && c.ref && fieldMatchesRef(c)) {
    copy = rebuiltFromSource(c);
    if (copy && !twoSided) copy->field->ox = copy->field->oy = 0;
  }
  if (!copy) {
    copy = cloneComponent(c);
    copy->ref = nullptr;
    cropComponentToMask(*copy);
    if (copy->field) {
      const HeightGrid& full = *c.field;
      // Measured from the centre of the uncropped grid, so front and back stay aligned however
      // each was cropped. If the crop moves cellX by 10 in a grid 100 cells wide with cell 0.5, ox
      // is (10 - 50) * 0.5 = -20.
      copy->field->ox = twoSided ? ((copy->cellX - c.cellX) - full.w / 2.0) * full.cell : 0.0;
      copy->field->oy = twoSided ? ((copy->cellY - c.cellY) - full.h / 2.0) * full.cell : 0.0;
    }
  }
  // Must follow the origin calculation, which reads how far the crop moved these cells.
  copy->cellX = copy->cellY = 0;
  copy->children.clear();
  copy->topGap = 0;
  copy->part = 0;
  copy->name = name;
  return copy;
}

std::string saveComponentClip(const Component& front, const std::string& folder, const std::string& name,
                              const std::string& description, const std::vector<std::string>& tags,
                              const Component* back, bool backFlipHorizontal) {
  // Both sides are asked for in the same form, because a rebuilt origin is measured from the
  // source's centre and a cropped one from the grid's centre.
  const bool keep = fieldMatchesRef(front) && (!back || fieldMatchesRef(*back));
  const ComponentPtr frontCopy = prepareClipComponent(front, back != nullptr, name, keep);
  const std::string png = encodePng(componentPreviewImage(*frontCopy, kComponentClipPreviewSize), true);
  Bounds box = emptyBounds();
  if (frontCopy->field) growByGrid(box, *frontCopy->field, false, false);
  Json clip = clipHead("component", name, description, tags);
  clip["component"] = componentToJson(*frontCopy, nullptr);
  clip["created"] = localDateText();
  if (back) {
    const ComponentPtr backCopy = prepareClipComponent(*back, true, name, keep);
    // Replaces the 1 from clipHead only when there is a back, so one-sided clips keep the lower
    // version that checkClip compares with its limit.
    clip["version"] = 2;
    clip["backComponent"] = componentToJson(*backCopy, nullptr);
    clip["backFlipHorizontal"] = backFlipHorizontal;
    // The back is mirrored in x or in y, never both, before it joins the box. With a front from
    // -10 to 30 and a back of the same extent mirrored in x to -30 to 10, the width is 60.
    if (backCopy->field) growByGrid(box, *backCopy->field, backFlipHorizontal, !backFlipHorizontal);
  }
  const bool empty = isEmpty(box);
  clip["width"] = empty ? 0.0 : box.maxX - box.minX;
  clip["height"] = empty ? 0.0 : box.maxY - box.minY;
  return writeClipFile(folder, name, clip, png);
}

std::string saveVectorClip(const std::vector<DocObject>& objects, const std::string& folder, const std::string& name,
                           const std::string& description, const std::vector<std::string>& tags) {
  const auto [json, png] = buildVectorClip(objects, name, description, tags);
  return writeClipFile(folder, name, json, png);
}

ComponentPtr componentForExport(AppContext& app, const std::vector<int32_t>& ids, const std::string& name) {
  const ReliefPtr model = actionsOf(app).activeRelief;
  if (!model || ids.empty()) return nullptr;
  updateRelief(*model);
  // One id yields the component itself, several a new one flattened from them. The group rebuild
  // below therefore acts on the model's own component in the first case.
  ComponentPtr c = ids.size() == 1 ? findComponent(*model, ids[0]) : flattenComponents(*model, ids, name);
  if (c && hasChildren(*c)) composeGroup(*model, *c);
  return c;
}

void startClipExport(AppContext& app, bool vectors) {
  ClipDialogState& st = clipDialogState();
  if (vectors) {
    if (!app.document || !anySelected(*app.document)) {
      setStatus(app, "Select the vectors to export");
      return;
    }
    st.name = vectorExportName(*app.document, selectedObjects(*app.document));
    st.preview = nullptr;
  } else if (!fillComponentExport(app, st)) {
    return;
  }
  freeExportPreviewTexture(st);
  st.mode = vectors ? ClipDialogMode::vectors : ClipDialogMode::component;
  st.item = nullptr;
  st.description.clear();
  st.tags.clear();
  // Must come before the folder lookup below, which needs the library tree; it waits until the
  // library has been read.
  ensureClipartRead(app);
  // Index 0 stands when no folder is selected, the selected one is not the user's own, or it is
  // missing from ownFolders.
  st.folderIndex = 0;
  const ClipFolder* selected = clipLibrary().selectedFolder;
  if (selected && selected->own) {
    const std::vector<ClipFolder*> folders = ownFolders(app);
    for (size_t i = 0; i < folders.size(); ++i)
      if (folders[i] == selected) st.folderIndex = int(i);
  }
  st.dialog->open = true;
  st.dialog->placed = false;
}

}  // namespace mirsel
