// Component mesh export.
#include "relief/meshexport.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>

#include "base/fileio.h"
#include "base/text.h"
#include "relief/relief_internal.h"

namespace mirsel {

namespace {

// The coarse grid of an export: one sample per block of factor x factor field cells.
struct ExportWork {
  const Component* c = nullptr;
  int64_t cols = 0;
  int64_t rows = 0;
  double step = 0;
  std::vector<double> heights;
  std::vector<uint8_t> inside;
  std::vector<double> corners;
  double bottom = 0;
  std::vector<int32_t> vertexOf;  // top then bottom per corner; -1 until made
  Mesh mesh;

  // Coordinates are tested before the array is read, so callers may pass neighbours such as column
  // -1 or row rows; these count as outside, which is what puts walls along the grid's border.
  bool exportCellInside(int64_t col, int64_t row) const {
    return col >= 0 && row >= 0 && col < cols && row < rows && inside[static_cast<size_t>(row * cols + col)] != 0;
  }
  // A corner gets its vertex on first use and the same index afterwards, so neighbouring cells
  // share vertices. Corners that no inside cell touches add nothing to the mesh.
  int32_t exportVertex(int64_t col, int64_t row, bool top) {
    size_t corner = static_cast<size_t>(row * (cols + 1) + col);
    size_t slot = corner * 2 + (top ? 0 : 1);
    if (vertexOf[slot] < 0) {
      vertexOf[slot] = static_cast<int32_t>(mesh.vertices.size());
      mesh.vertices.push_back({step * static_cast<double>(col), step * static_cast<double>(row),
                               top ? corners[corner] : bottom});
    }
    return vertexOf[slot];
  }
};

// Raises the block side until the estimated top and bottom corners fit the budget. For o = e =
// 1000 and 600000, side 1 gives 2 * 1001 * 1001 = 2004002, too many, and side 2 gives 2 * 501 *
// 501 = 502002, so the result is 2. The product falls to 2 once the side exceeds both extents, so
// the loop ends for a budget of 2 or more.
int64_t coarseningFactor(int64_t o, int64_t e, int64_t budget) {
  int64_t i = 1;
  while (2 * (o / i + 1) * (e / i + 1) > budget) ++i;
  return i;
}

bool sampleCoarseCells(ExportWork& w, const MaskBounds& mb, int64_t factor) {
  const Component& c = *w.c;
  const HeightGrid& f = *c.field;
  w.heights.assign(static_cast<size_t>(w.cols * w.rows), 0.0);
  w.inside.assign(static_cast<size_t>(w.cols * w.rows), 0);
  double low = std::numeric_limits<double>::infinity();
  for (int64_t j = 0; j < w.rows; ++j)
    for (int64_t k = 0; k < w.cols; ++k) {
      // The block is represented by its first cell, not by a mean: both its height and whether it
      // is inside come from that one cell.
      int64_t fx = std::min<int64_t>(mb.minX + factor * k, mb.maxX), fy = std::min<int64_t>(mb.minY + factor * j, mb.maxY);
      size_t at = static_cast<size_t>(fy * f.w + fx);
      // An empty mask means that the whole field belongs to the component.
      if (!c.mask.empty() && c.mask[at] == 0) continue;
      size_t cell = static_cast<size_t>(j * w.cols + k);
      w.inside[cell] = 1;
      w.heights[cell] = static_cast<double>(f.data[at]) * c.zScale;
      if (w.heights[cell] < low) low = w.heights[cell];
    }
  // This happens even when the mask has cells set, if none of the sampled cells is among them.
  if (std::isinf(low)) return false;
  // The underside lies at 0 unless the relief goes below it: a lowest sample of 1.5 gives 0, one
  // of -0.8 gives -0.8. No top corner can then fall under the bottom.
  w.bottom = std::min(low, 0.0);
  return true;
}

void averageCorners(ExportWork& w) {
  w.corners.assign(static_cast<size_t>((w.cols + 1) * (w.rows + 1)), w.bottom);
  for (int64_t k = 0; k <= w.rows; ++k)
    for (int64_t l = 0; l <= w.cols; ++l) {
      double sum = 0;
      int n = 0;
      // The four cells that meet at corner (l, k) are those at offsets -1 and 0 both ways. Only
      // inside cells enter the mean, so heights 1, 2 and 3 beside one outside cell give 2, and the
      // rim is not pulled down.
      for (int64_t dy = -1; dy <= 0; ++dy)
        for (int64_t dx = -1; dx <= 0; ++dx)
          if (w.exportCellInside(l + dx, k + dy)) sum += w.heights[static_cast<size_t>((k + dy) * w.cols + l + dx)], ++n;
      if (n) w.corners[static_cast<size_t>(k * (w.cols + 1) + l)] = sum / n;
    }
}

void addFaces(ExportWork& w) {
  w.vertexOf.assign(static_cast<size_t>(2 * (w.cols + 1) * (w.rows + 1)), -1);
  auto tri = [&](int32_t a, int32_t b, int32_t c) { w.mesh.triangles.push_back({a, b, c}); };
  for (int64_t V = 0; V < w.rows; ++V)
    for (int64_t l = 0; l < w.cols; ++l) {
      if (!w.exportCellInside(l, V)) continue;
      int32_t a = w.exportVertex(l, V, true), b = w.exportVertex(l + 1, V, true);
      int32_t c = w.exportVertex(l + 1, V + 1, true), d = w.exportVertex(l, V + 1, true);
      int32_t a2 = w.exportVertex(l, V, false), b2 = w.exportVertex(l + 1, V, false);
      int32_t c2 = w.exportVertex(l + 1, V + 1, false), d2 = w.exportVertex(l, V + 1, false);
      // Seen from above, a, b, c, d run counter-clockwise, so the top faces up. The bottom uses
      // the reverse order to face down; changing one order without the other turns part of the
      // surface inside out.
      tri(a, b, c), tri(a, c, d);
      tri(a2, c2, b2), tri(a2, d2, c2);
      // A wall is made only where the neighbour is outside, and it runs along the cell's top and
      // bottom edges in the opposite direction, which closes the solid with outward normals.
      if (!w.exportCellInside(l, V - 1)) tri(a2, b2, b), tri(a2, b, a);
      if (!w.exportCellInside(l, V + 1)) tri(c2, d2, d), tri(c2, d, c);
      if (!w.exportCellInside(l - 1, V)) tri(d2, a2, a), tri(d2, a, d);
      if (!w.exportCellInside(l + 1, V)) tri(b2, c2, c), tri(b2, c, b);
    }
}

// std::to_chars ignores the locale, so the decimal separator is a point everywhere. A number that
// does not fit the buffer gives "0".
std::string fixed(double v, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

// The extension of the file name: from its last dot, "" when none.
size_t extensionAt(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot in a folder name is no extension: in "v1.2/leaf" the last dot comes before the last
  // slash.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

}  // namespace

ComponentPtr exportTarget(ComponentExportHost& app) {
  Relief* relief = app.relief();
  if (!relief) return nullptr;
  std::vector<int32_t> ids = app.selectedComponents();
  if (ids.empty()) return nullptr;
  if (ids.size() == 1) {
    ComponentPtr c = findComponent(*relief, ids[0]);
    // componentTriangles reads the component's own field and mask and not its children, so a group
    // has to be composed first.
    if (c && hasChildren(*c)) composeGroup(*relief, *c);
    return c;
  }
  updateRelief(*relief);
  return flattenComponents(*relief, ids, "Export");
}

// Sampling, corner averaging and faces must run in this order, each reading what the one before
// stored in the work record. Without a field, a mask area or an inside sample the mesh comes back
// without triangles, which callers must test.
Mesh componentTriangles(const Component& c, int64_t budget) {
  ExportWork w;
  w.c = &c;
  if (!c.field) return w.mesh;
  MaskBounds mb = maskBounds(c);
  if (!mb.found) return w.mesh;
  // Sampling indexes the mask with field positions, so the sizes are checked before it starts.
  relief_detail::checkMaskSize(c.mask, *c.field);
  int64_t o = static_cast<int64_t>(mb.maxX) - mb.minX + 1, e = static_cast<int64_t>(mb.maxY) - mb.minY + 1;
  // A single cell already needs 8 corners, four on top and four below, hence the lower limit.
  int64_t factor = coarseningFactor(o, e, std::max<int64_t>(budget, 8));
  // Rounded up so that a partial block at the end is kept: 7 cells at factor 3 make 3 blocks.
  w.cols = (o + factor - 1) / factor;
  w.rows = (e + factor - 1) / factor;
  w.step = static_cast<double>(factor) * c.field->cell;
  if (!sampleCoarseCells(w, mb, factor)) return w.mesh;
  averageCorners(w);
  addFaces(w);
  w.mesh.sampleStep = w.step;
  meshBounds(w.mesh);
  computeNormals(w.mesh);
  // A member of a local is not moved implicitly on return; without std::move the whole mesh would
  // be copied.
  return std::move(w.mesh);
}

std::string exportFileName(const std::string& name) {
  std::string out = name;
  for (char& ch : out)
    if (std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos) ch = '_';
  if (out.empty()) out = "component";
  return out + ".stl";
}

void exportComponentCommand(ComponentExportHost& app) {
  ComponentPtr c = exportTarget(app);
  if (!c) {
    app.setStatus("Select a component to export");
    return;
  }
  app.chooseExportFile({".stl", ".obj"}, exportFileName(c->name), "");
}

// The target is worked out again here, so the selection at the time the path arrives decides what
// is written, not the one when the dialog opened.
void exportComponentMesh(ComponentExportHost& app, const std::string& path) {
  ComponentPtr c = exportTarget(app);
  if (!c) {
    app.setStatus("Select a component to export");
    return;
  }
  Mesh mesh = componentTriangles(*c, kExportVertexBudget);
  if (mesh.triangles.empty()) {
    app.setStatus("The component is empty");
    return;
  }
  try {
    if (endsWithIgnoringCase(path, ".obj")) {
      std::string objName = c->name;
      // OBJ separates fields by spaces, so "Big Leaf" goes out as "Big_Leaf".
      std::replace(objName.begin(), objName.end(), ' ', '_');
      writeObj(mesh, path, objName);
    } else {
      writeBinaryStl(mesh, path);
    }
  } catch (const std::exception& e) {
    app.setStatus(std::string("Export failed: ") + e.what());
    return;
  }
  app.setStatus("Exported " + c->name + " as " + lastPathPart(path) + " (" + std::to_string(mesh.triangles.size()) +
                " triangles, " + fixed(mesh.boundsMax.x - mesh.boundsMin.x, 1) + " x " +
                fixed(mesh.boundsMax.y - mesh.boundsMin.y, 1) + " x " + fixed(mesh.boundsMax.z - mesh.boundsMin.z, 2) +
                " mm)");
}

std::pair<int64_t, int64_t> fileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {0, 0};
  // The seconds are widened to 64 bits before the multiplication, which a 32-bit type could not
  // hold.
  return {static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, static_cast<int64_t>(st.st_size)};
}

// "clip/a.b.stl" becomes "clip/a.b.txt", while a name without an extension just gets ".txt"
// appended.
std::string sidecarTextPath(const std::string& path) {
  size_t dot = extensionAt(path);
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ".txt";
}

}  // namespace mirsel
