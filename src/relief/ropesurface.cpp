// The rope's height along its drives.
#include <algorithm>
#include <cmath>
#include <limits>

#include "relief/relief_internal.h"
#include "relief/ropebuild.h"

namespace mirsel {

namespace {

// Computes the rope's height at arc length s and signed offset off from a drive. ropeHeightAt
// takes a base from one of three shapes (link copies, braid, twisted strands) and adds a smooth
// rise or dip for each crossing near s. prepareRopeContext has to succeed first, since it fills
// the lay lengths, spacings and bumps, which are all indexed by drive. On closed drives the
// pattern length is fitted to the loop so that the surface meets itself at the seam.
constexpr double kTwoPi = 6.283185307179586;

bool linkCellInside(const Component& c, size_t k) { return c.mask.empty() || c.mask[k] != 0; }

// A whole number of steps round a closed loop of length L.
double fitToLoop(double step, const RopeDrive& d) {
  if (!d.closed) return step;
  // A loop of length 100 with step 30 takes round(3.33) = 3 steps of 33.33. The minimum of one
  // step keeps short loops from dividing by zero.
  return d.length / std::max(std::round(d.length / step), 1.0);
}

// The greatest scaled height of the link above its lowest cell. The floor of 1e-6 matters because
// ropeHeightAt divides by this depth.
double linkDepth(const LinkShape& link) {
  double best = -std::numeric_limits<double>::infinity();
  const HeightGrid& f = *link.field;
  for (int32_t i = link.minRow; i < link.minRow + link.rows; ++i)
    for (int32_t j = link.minCol; j < link.minCol + link.cols; ++j) {
      size_t k = static_cast<size_t>(i) * f.w + j;
      if (!link.mask.empty() && link.mask[k] == 0) continue;
      double v = (f.data[k] - link.minH) * link.scale;
      if (v > best) best = v;
    }
  return best >= 1e-6 ? best : 1e-6;  // NaN and none give 1e-6 as well
}

void addBumps(RopeContext& ctx, const std::vector<Path>& paths) {
  ctx.bumps.assign(ctx.drives.size(), {});
  double u = ctx.depthScale * std::max(ctx.params.crossingHeight, 0.0) / 100;
  if (!(u > 0)) return;
  // The two passes are moved apart by u in total. Height 6 and crossingHeight 150 give u = 9: the
  // upper pass rises 3.6 and the lower one is given -5.4.
  double up = 0.4 * u, down = -0.6 * u;
  for (const RopeCrossing& c : ropeCrossings(paths, ctx.params)) {
    ctx.bumps[static_cast<size_t>(c.a)].push_back({c.sA, c.laterOver ? down : up});
    ctx.bumps[static_cast<size_t>(c.b)].push_back({c.sB, c.laterOver ? up : down});
  }
}

double componentBase(const RopeContext& ctx, int32_t d, double s, double off) {
  double f = ctx.spacings[static_cast<size_t>(d)];
  // Copy i covers i * f to i * f + linkLength. With length 10, spacing 8 and s = 25, first is 2
  // and last is 3, so the copies are entered at u = 9 and u = 1 and the higher one counts.
  double g = std::floor((s - ctx.link.linkLength) / f);
  // A loop may use copy -1, which is the last copy reaching over the seam; an open drive starts
  // with copy 0.
  double first = ctx.drives[static_cast<size_t>(d)].closed ? g + 1 : std::max(g + 1, 0.0);
  double last = std::floor(s / f);
  double base = -1;
  // Copies overlap only when the spacing is shorter than a link; the count stays small.
  for (double i = first; i <= last && i - first < 1000; ++i)
    base = std::max(base, linkHeightAt(ctx.link, s - i * f, ctx.halfWidth - off));
  return base;
}

double braidBase(const RopeContext& ctx, int32_t d, double s, double off) {
  double k = kTwoPi / ctx.layLengths[static_cast<size_t>(d)];
  double base = -1;
  for (int32_t i = 0; i < ctx.strands; ++i) {
    double phi = kTwoPi * i / ctx.strands + k * s;
    double slope = ctx.amplitude * k * std::cos(phi);
    // Dividing by the root turns the sideways gap into roughly the distance square to the slanting
    // strand, so m reaches ±1 at the strand's edge.
    double m = (off - ctx.amplitude * std::sin(phi)) / (std::sqrt(1 + slope * slope) * ctx.strandHalfWidth);
    if (!(std::fabs(m) < 1)) continue;
    // Chooses which strand is on top. Two strands meet where sin(phi) is 0 and their cosines are 1
    // and -1; three strands meet in pairs, for instance at phases 30 and 150 degrees, where sin(2
    // phi) is 0.87 and -0.87. The height factor stays between 0.5 and 1.
    double t = ctx.strands == 2 ? std::cos(phi) * ctx.twistSign : std::sin(2 * phi);
    base = std::max(base, (0.75 + 0.25 * t) * ctx.params.height * std::sqrt(1 - m * m));
  }
  return base;
}

double twistedBase(const RopeContext& ctx, int32_t d, double s, double off) {
  double x = std::clamp(off / ctx.halfWidth, -1.0, 1.0);
  // Counts strands along and round the rope, with asin(x) as the angle round its cross-section.
  // For 3 strands, lay 30 and off = 0, s = 5 gives e = 0.5, a strand's crest, and s = 10 gives e =
  // 1, a groove.
  double e = ctx.strands * (s / ctx.layLengths[static_cast<size_t>(d)] + std::asin(x) * ctx.twistSign / kTwoPi);
  double f = e - std::floor(e);
  double q = 2 * f - 1;
  // Full height at the crest, 1 - groove between strands: with groove 0.35 and height 6 the centre
  // line varies from 6 down to 3.9.
  double bead = 1 - (1 - std::sqrt(std::max(1 - q * q, 0.0))) * ctx.groove;
  return bead * std::sqrt(std::max(1 - x * x, 0.0)) * ctx.params.height;
}

}  // namespace

LinkShape linkFromComponent(const Component* c, double width) {
  LinkShape l;
  if (!c || !c->field) return l;
  const HeightGrid& f = *c->field;
  relief_detail::checkMaskSize(c->mask, f);
  int64_t minC = INT64_MAX, maxC = -1, minR = INT64_MAX, maxR = -1;
  double minH = std::numeric_limits<double>::infinity();
  for (int64_t i = 0; i < f.h; ++i)
    for (int64_t j = 0; j < f.w; ++j) {
      size_t k = static_cast<size_t>(i * f.w + j);
      if (!linkCellInside(*c, k)) continue;
      // NaN cells do not affect the minimum but still count towards the extent.
      if (!std::isnan(f.data[k])) minH = std::min(minH, static_cast<double>(f.data[k]));
      minC = std::min(minC, j), maxC = std::max(maxC, j), minR = std::min(minR, i), maxR = std::max(maxR, i);
    }
  if (maxC < 0) return l;
  l.found = true;
  l.field = c->field;
  l.mask = c->mask;
  l.minCol = static_cast<int32_t>(minC);
  l.minRow = static_cast<int32_t>(minR);
  l.cols = static_cast<int32_t>(maxC - minC + 1);
  l.rows = static_cast<int32_t>(maxR - minR + 1);
  l.minH = minH;
  // 40 covered rows of 0.25 mm are 10 mm, so width 12 gives scale 1.2. The same factor applies to
  // length and heights, which keeps the link's proportions.
  l.scale = width / (l.rows * f.cell);
  l.linkLength = l.cols * f.cell * l.scale;
  return l;
}

double linkHeightAt(const LinkShape& link, double u, double v) {
  if (!link.found) return -1;
  const HeightGrid& f = *link.field;
  double fc = std::floor(u / link.scale / f.cell), fr = std::floor(v / link.scale / f.cell);
  // Written so that NaN is rejected as well, before the casts to integers.
  if (!(fc >= 0 && fc < link.cols && fr >= 0 && fr < link.rows)) return -1;
  int64_t col = link.minCol + static_cast<int64_t>(fc), row = link.minRow + static_cast<int64_t>(fr);
  size_t k = static_cast<size_t>(row * f.w + col);
  if (!link.mask.empty() && link.mask[k] == 0) return -1;
  return (f.data[k] - link.minH) * link.scale;
}

// Expects a freshly constructed ctx, because the per-drive lists are appended to and must stay in
// step with ctx.drives.
bool prepareRopeContext(RopeContext& ctx, const std::vector<Path>& paths, const RopeParams& params,
                        const Component* linkComponent) {
  ctx.params = params;
  ctx.drives = prepareRopeDrives(paths, 0.01, params);
  ctx.halfWidth = params.width / 2;
  ctx.isComponent = params.link == RopeLink::component;
  ctx.isBraided = params.link == RopeLink::braided;
  if (ctx.isComponent) ctx.link = linkFromComponent(linkComponent, params.width);
  if (ctx.drives.empty() || !(ctx.halfWidth > 1e-9) || (ctx.isComponent && !ctx.link.found)) return false;
  // braidBase has crossing rules for two and three strands only.
  ctx.strands = ctx.isBraided ? std::clamp(params.strands, 2, 3) : std::max(params.strands, 1);
  ctx.twistSign = params.twist == TwistHand::right ? 1.0 : -1.0;
  ctx.groove = std::isnan(params.grooveDepth) ? 0 : std::clamp(params.grooveDepth / 100, 0.0, 1.0);
  ctx.strandHalfWidth = 0.2 * params.width;
  ctx.amplitude = ctx.halfWidth - ctx.strandHalfWidth;
  ctx.crossHalfLength = 1.5 * params.width;
  ctx.depthScale = ctx.isComponent ? linkDepth(ctx.link) : params.height;
  for (const RopeDrive& d : ctx.drives) {
    double lay = std::max(params.layLength, 0.1);
    ctx.layLengths.push_back(fitToLoop(lay, d));
    if (ctx.isComponent) {
      // Negative spacing overlaps the links, but the step stays positive: a 24 mm link with
      // linkSpacing -30 still advances 2.4 mm.
      double step = std::max(ctx.link.linkLength + params.linkSpacing, 0.1 * ctx.link.linkLength);
      ctx.spacings.push_back(fitToLoop(step, d));
    } else {
      ctx.spacings.push_back(1);
    }
  }
  // Comes last, as it needs the drives and depthScale.
  addBumps(ctx, paths);
  return true;
}

double ropeHeightAt(const RopeContext& ctx, int32_t d, double s, double off) {
  double base = ctx.isComponent ? componentBase(ctx, d, s, off)
                : ctx.isBraided ? braidBase(ctx, d, s, off)
                                : twistedBase(ctx, d, s, off);
  if ((ctx.isComponent || ctx.isBraided) && base < 0) return -1;
  const RopeDrive& drive = ctx.drives[static_cast<size_t>(d)];
  double g = base;
  for (const CrossingBump& b : ctx.bumps[static_cast<size_t>(d)]) {
    double h = std::fabs(s - b.s);
    if (drive.closed) h = std::min(h, drive.length - h);
    h /= ctx.crossHalfLength;
    if (!(h < 1)) continue;
    // A raised cosine: all of dz at the crossing, none at crossHalfLength. With dz = 3.6 and width
    // 12 the reach is 18, and 9 mm away the rise is 1.8.
    double m = (std::cos(M_PI * h) + 1) * b.dz / 2;
    // Braids and links are pressed down in proportion to their own height, which keeps their
    // relief. With dz = -5.4 and depthScale 6, a base of 6 becomes 0.6 and a base of 3 becomes
    // 0.3.
    if (m < 0 && (ctx.isBraided || ctx.isComponent)) m = std::max(m / ctx.depthScale, -1.0) * base;
    g += m;
  }
  // A dip may take twisted rope below 0, and buildRope would read a negative height as no rope.
  return std::max(g, 0.0);
}

}  // namespace mirsel
