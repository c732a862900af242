// Transforms of one component: through its source when it has one, else by moving or resampling the
// cells of its field.
#include "relief/transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/errors.h"
#include "relief/relief_internal.h"

namespace mirsel {

using relief_detail::toInt32Checked;

namespace {

// Row by row, as transformComponent multiplies them: (x, y) becomes (t0 x + t1 y, t2 x + t3 y), so
// this one takes (1, 0) to (0, 1). The entries are exact, where a cosine of 90 degrees would leave
// rounding noise.
const double kQuarterCcw[4] = {0, -1, 1, 0};
const double kQuarterCw[4] = {0, 1, -1, 0};
const double kMirrorX[4] = {-1, 0, 0, 1};
const double kMirrorY[4] = {1, 0, 0, -1};

// Taking the absolute value first keeps the test independent of the sign fmod gives for negative
// cells.
bool isEven(double wholeNumber) { return std::fmod(std::fabs(wholeNumber), 2.0) == 0; }

size_t at(int32_t i, int32_t j, int32_t w) { return static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i); }

// The field's cells turned a quarter about its centre (the fallback for groups and refused renders).
void turnCells(Component& c, bool ccw) {
  const HeightGrid& f = *c.field;
  int32_t w = f.w, h = f.h;
  relief_detail::checkMaskSize(c.mask, f);
  auto g = std::make_shared<HeightGrid>();
  g->w = h;
  g->h = w;
  g->ox = f.ox;
  g->oy = f.oy;
  g->cell = f.cell;
  g->data.resize(f.data.size());
  Mask mask(c.mask.size());
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) {
      // With w = 3 and h = 2, cell (2, 0) goes to (1, 2) counter-clockwise and to (0, 0)
      // clockwise; rows of the result are h cells long.
      int32_t ni = ccw ? h - 1 - j : j, nj = ccw ? i : w - 1 - i;
      g->data[at(ni, nj, h)] = f.data[at(i, j, w)];
      if (!mask.empty()) mask[at(ni, nj, h)] = c.mask[at(i, j, w)];
    }
  // The centre is held in lattice cells. When w and h differ by an odd number the exact corner
  // falls on a half cell and is rounded: a 3 x 2 field at (0, 0) lands at (1, -1). Both corners
  // are computed before c is assigned, so an exception here leaves the component whole.
  double cx = w * 0.5 + c.cellX, cy = h * 0.5 + c.cellY;
  int32_t nx = toInt32Checked(std::round(cx - h * 0.5)), ny = toInt32Checked(std::round(cy - w * 0.5));
  c.field = std::move(g);
  c.mask = std::move(mask);
  c.cellX = nx;
  c.cellY = ny;
}

// The field's cells mirrored in place (a copy of the grid, so that clones sharing nothing stay apart).
void mirrorCells(Component& c, bool leftRight) {
  relief_detail::checkMaskSize(c.mask, *c.field);
  auto g = std::make_shared<HeightGrid>(*c.field);
  int32_t w = g->w, h = g->h;
  // Only half the columns are visited, since each swap settles two; going further would undo the
  // mirror. With w = 5, columns 0 and 1 trade with 4 and 3 while column 2 stays. cellX and cellY
  // need no change because the field keeps its rectangle.
  if (leftRight) {
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w / 2; ++i) {
        std::swap(g->data[at(i, j, w)], g->data[at(w - 1 - i, j, w)]);
        if (!c.mask.empty()) std::swap(c.mask[at(i, j, w)], c.mask[at(w - 1 - i, j, w)]);
      }
  } else {
    for (int32_t j = 0; j < h / 2; ++j)
      for (int32_t i = 0; i < w; ++i) {
        std::swap(g->data[at(i, j, w)], g->data[at(i, h - 1 - j, w)]);
        if (!c.mask.empty()) std::swap(c.mask[at(i, j, w)], c.mask[at(i, h - 1 - j, w)]);
      }
  }
  c.field = std::move(g);
}

void mirrorComponent(Component& c, const double t[4], bool leftRight) {
  if (!c.field) return;
  Vec2 p = fieldCentre(c);
  if (!transformComponent(c, t, p.x, p.y, 0, 0)) mirrorCells(c, leftRight);
}

}  // namespace

bool transformComponent(Component& c, const double t[4], double px, double py, double dx, double dy) {
  // Groups are turned away before anything is touched, so the caller can fall back to moving
  // cells.
  if (!c.field || hasChildren(c)) return false;
  ensureSourceRef(c);
  // Holding the pointer keeps the old link alive even if the rendering replaces c.ref.
  SourceRefPtr ref = c.ref;
  const HeightGrid& f = *c.field;
  // The mapped source centre relative to the pivot, in cells. The link's offset is in mm, hence
  // the division: offset 1, cell 0.5, w = 10, cellX = 4 and pivot 9 give 2 + 5 + 4 - 9 = 2.
  double fx = ref->ox / f.cell + f.w * 0.5 + c.cellX - px;
  double fy = ref->oy / f.cell + f.h * 0.5 + c.cellY - py;
  const double* m = ref->m;
  // The product T M applies the existing map first and the new transform after it; the other order
  // would turn or scale along the source's axes.
  const double mm[4] = {t[0] * m[0] + t[1] * m[2], t[0] * m[1] + t[1] * m[3], t[2] * m[0] + t[3] * m[2],
                        t[2] * m[1] + t[3] * m[3]};
  double ax = t[0] * fx + t[1] * fy + px + dx, ay = t[2] * fx + t[3] * fy + py + dy;
  // The last two arguments are the world position of lattice cell (0, 0), recovered from the
  // field's corner.
  return applySourceMapping(c, ref->source, mm, ax, ay, ref->z, ref->base, f.cell, f.ox - c.cellX * f.cell,
                            f.oy - c.cellY * f.cell);
}

// Sides of equal parity need no shift. Otherwise one centre coordinate lies on a half cell and is
// moved to the whole number that makes the pivot's sum even. That choice repeats the same pivot on
// the next turn: a 3 x 2 field centred at (1.5, 1) turns about (1, 1), and so does the resulting 2
// x 3 field centred at (1, 1.5), so four turns return to the start.
Vec2 snapCentre(double cx, double cy, int32_t w, int32_t h) {
  if ((static_cast<int64_t>(w) - h) % 2 == 0) return {cx, cy};
  if (w % 2 != 0) return {isEven(std::floor(cx) + std::round(cy)) ? cx - 0.5 : cx + 0.5, cy};
  return {cx, isEven(std::round(cx) + std::floor(cy)) ? cy - 0.5 : cy + 0.5};
}

void rotateComponent90(Component& c, bool ccw) {
  if (!c.field) return;
  int32_t w = c.field->w, h = c.field->h;
  Vec2 p = snapCentre(w * 0.5 + c.cellX, h * 0.5 + c.cellY, w, h);
  if (transformComponent(c, ccw ? kQuarterCcw : kQuarterCw, p.x, p.y, 0, 0)) return;
  turnCells(c, ccw);
}

void rotateComponent(Component& c, double degrees) {
  if (!c.field) return;
  // The result of fmod keeps the sign, so -90 becomes 270. A tiny negative angle ends up near 360,
  // which is why both ends count as no turn.
  double b = std::fmod(degrees, 360.0);
  if (b < 0) b += 360;
  if (std::fabs(b) < 1e-9 || std::fabs(b - 360) < 1e-9) return;
  if (std::fabs(b - 90) < 1e-9) return rotateComponent90(c, true);
  if (std::fabs(b - 270) < 1e-9) return rotateComponent90(c, false);
  // Two quarter turns keep cells on cells, with no interpolation.
  if (std::fabs(b - 180) < 1e-9) {
    rotateComponent90(c, true);
    rotateComponent90(c, true);
    return;
  }
  double a = b * M_PI / 180;
  const double t[4] = {std::cos(a), -std::sin(a), std::sin(a), std::cos(a)};
  Vec2 p = fieldCentre(c);
  if (transformComponent(c, t, p.x, p.y, 0, 0)) return;
  RotatedGrid r = rotateGrid(*c.field, c.mask, c.cellX, c.cellY, b, 1);
  c.field = std::make_shared<HeightGrid>(std::move(r.grid));
  c.mask = std::move(r.mask);
  c.cellX = r.cellX;
  c.cellY = r.cellY;
}

void mirrorComponentX(Component& c) { mirrorComponent(c, kMirrorX, true); }
void mirrorComponentY(Component& c) { mirrorComponent(c, kMirrorY, false); }

void scaleComponent(Component& c, double sx, double sy) {
  // Written as negations so that NaN factors are refused too.
  if (!(sx > 0) || !(sy > 0) || !c.field) return;
  if (std::fabs(sx - 1) < 1e-9 && std::fabs(sy - 1) < 1e-9) return;
  const double t[4] = {sx, 0, 0, sy};
  Vec2 p = fieldCentre(c);
  if (transformComponent(c, t, p.x, p.y, 0, 0)) return;
  MaskedGrid r = resizeGrid(*c.field, c.mask, sx, sy, 1);
  // Keeps the centre to the nearest cell: a result 15 wide about centre 5 starts at round(-2.5) =
  // -3.
  int32_t nx = toInt32Checked(std::round(p.x - r.grid.w * 0.5)), ny = toInt32Checked(std::round(p.y - r.grid.h * 0.5));
  c.field = std::make_shared<HeightGrid>(std::move(r.grid));
  c.mask = std::move(r.mask);
  c.cellX = nx;
  c.cellY = ny;
}

Vec2 rotateLookup(double x, double y, double cosT, double sinT, int32_t targetW, int32_t targetH, int32_t w, int32_t h) {
  double dx = x - targetW * 0.5, dy = y - targetH * 0.5;
  return {dx * cosT + dy * sinT + w * 0.5 - 0.5, -dx * sinT + dy * cosT + h * 0.5 - 0.5};
}

RotatedGrid rotateGrid(const HeightGrid& grid, const Mask& mask, int32_t cellX, int32_t cellY, double degrees,
                       int32_t step) {
  double th = degrees * M_PI / 180, cs = std::cos(th), sn = std::sin(th);
  int32_t w = grid.w, h = grid.h;
  // The box around the turned rectangle. The small subtraction stops rounding noise from adding an
  // empty column, and a side is at least 1.
  int32_t W = std::max(toInt32Checked(std::ceil(std::fabs(cs) * w + std::fabs(sn) * h - 1e-6)), 1);
  int32_t H = std::max(toInt32Checked(std::ceil(std::fabs(sn) * w + std::fabs(cs) * h - 1e-6)), 1);
  MaskedGrid r = warpGrid(
      grid, mask, W, H, [=](double x, double y) { return rotateLookup(x, y, cs, sn, W, H, w, h); }, step, false, true);
  int32_t cx = toInt32Checked(std::round(cellX + w * 0.5 - W * 0.5));
  int32_t cy = toInt32Checked(std::round(cellY + h * 0.5 - H * 0.5));
  // The limits start inverted, so c1 stays -1 when no cell is covered; the uncropped box is then
  // returned.
  int32_t c0 = W, r0 = H, c1 = -1, r1 = -1;
  for (int32_t j = 0; j < H; ++j)
    for (int32_t i = 0; i < W; ++i)
      if (r.mask[at(i, j, W)] != 0) c0 = std::min(c0, i), c1 = std::max(c1, i), r0 = std::min(r0, j), r1 = std::max(r1, j);
  RotatedGrid out;
  if (c1 < 0) {
    out.grid = std::move(r.grid);
    out.mask = std::move(r.mask);
    out.cellX = cx;
    out.cellY = cy;
    return out;
  }
  int32_t nw = c1 - c0 + 1, nh = r1 - r0 + 1;
  out.grid = {nw, nh, grid.ox, grid.oy, grid.cell, std::vector<float>(static_cast<size_t>(nw) * static_cast<size_t>(nh))};
  out.mask.resize(out.grid.data.size());
  for (int32_t j = 0; j < nh; ++j)
    for (int32_t i = 0; i < nw; ++i) {
      out.grid.data[at(i, j, nw)] = r.grid.data[at(c0 + i, r0 + j, W)];
      out.mask[at(i, j, nw)] = r.mask[at(c0 + i, r0 + j, W)];
    }
  // Cropping moves the corner by the columns and rows dropped: a box at -3 with c0 = 2 starts at
  // -1.
  out.cellX = relief_detail::addChecked(cx, c0);
  out.cellY = relief_detail::addChecked(cy, r0);
  return out;
}

}  // namespace mirsel
