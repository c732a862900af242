/*
 * Writes the G-code that finds a job's zero with a touch plate, and the words that tell the
 * operator where to put the tool first. probingGcode works in millimetres and sends its lines
 * through ProbeText, whose n converts lengths to the program's units. It zeroes the probed axes
 * where the tool stands, measures from there, and last moves the zero to the job's origin.
 * probePlacementText must agree with those first moves, and probedCornerXY with the last zero set,
 * so change them together.
 */
#include "post/probing.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"

namespace mirsel {

namespace {

// The tool's place after probing both X and Y at the corner, in job coordinates.
void cornerPosition(const ProbeSetup& s, const GcodeJob& job, double& x, double& y) {
  // For a front left corner and an origin 50 in from the left, x is -50.
  x = (probeCornerOnLeft(s.probeCorner) ? 0.0 : job.xLength) - job.xOrigin;
  y = (probeCornerAtFront(s.probeCorner) ? 0.0 : job.yLength) - job.yOrigin;
}

struct ProbeText {
  double unit = 1;
  bool trackOther = false;
  // Where the axis that is not probed stands, in millimetres from the start; its relative moves
  // are worked out from this.
  double lastOther = 0;
  std::vector<std::string> lines;

  // A length in the program's units: three decimals at most, no trailing zeros, never "-0".
  std::string n(double v) const {
    std::string t = formatVarNumber(v * unit, "1.3");
    // Zeros are cut only after a decimal point, since a plain "20" would otherwise become "2".
    if (t.find('.') != std::string::npos) {
      while (!t.empty() && t.back() == '0') t.pop_back();
      if (!t.empty() && t.back() == '.') t.pop_back();
    }
    if (t == "-0") t = "0";
    return t;
  }
  void add(std::string line) { lines.push_back(std::move(line)); }
};

}  // namespace

bool probeCornerOnLeft(ProbeCorner corner) {
  return corner == ProbeCorner::frontLeft || corner == ProbeCorner::backLeft;
}
bool probeCornerAtFront(ProbeCorner corner) {
  return corner == ProbeCorner::frontLeft || corner == ProbeCorner::frontRight;
}

std::string probeCornerName(ProbeCorner corner) {
  switch (corner) {
    case ProbeCorner::frontLeft:
      return "Front left";
    case ProbeCorner::frontRight:
      return "Front right";
    case ProbeCorner::backLeft:
      return "Back left";
    case ProbeCorner::backRight:
      return "Back right";
    default:
      return "";
  }
}

bool probingWanted(const ProbeSetup& s) {
  return (s.probeAtStart || s.probeAtChanges) && (s.probeX || s.probeY || s.probeZ);
}

// Z is switched on even if the setup had it off; X and Y are left out, so their zeros stay as they
// are.
ProbeSetup probeSetupAfterChange(const ProbeSetup& s) {
  ProbeSetup out = s;
  if (s.probeChangesZOnly) {
    out.probeX = false;
    out.probeY = false;
    out.probeZ = true;
  }
  return out;
}

// Gives the job coordinates that probingGcode assigns when X and Y are both probed: 0, 0 on the
// centre mark, otherwise the corner. On false, x and y are left untouched.
bool probedCornerXY(const ProbeSetup& s, const GcodeJob& job, double& x, double& y) {
  if (!(s.probeX && s.probeY)) return false;
  if (s.centreMode == CentreMode::mark) {
    x = 0;
    y = 0;
  } else {
    cornerPosition(s, job, x, y);
  }
  return true;
}

std::string probePlacementText(const ProbeSetup& s) {
  bool left = probeCornerOnLeft(s.probeCorner), front = probeCornerAtFront(s.probeCorner);
  if (s.centreMode == CentreMode::mark && (s.probeX || s.probeY))
    return "with its tip just above the centre mark of the stock (where lines drawn corner to corner cross)";
  if (s.probeZ || (s.probeX && s.probeY)) {
    if (s.probeX || s.probeY) return "a few mm above the plate's outer corner";
    if (s.zOnBed) return "a few mm above the plate, laid flat on the bed beside the stock";
    return "a few mm above the plate";
  }
  // With one side axis and no Z the program makes no approach and no move down, so the operator
  // must place the tip beside the plate and below its top.
  const char* tail = " edge, half way along it, its tip a few mm below the plate's top";
  if (s.probeX)
    return std::string("20 mm ") + (left ? "to the left of" : "to the right of") + " the plate's " +
           (left ? "left" : "right") + tail;
  if (s.probeY)
    return std::string("20 mm ") + (front ? "in front of" : "behind") + " the plate's " +
           (front ? "front" : "back") + tail;
  return "";
}

std::vector<std::string> probingGcode(const ProbeSetup& s, double toolDiameter, const GcodeJob& job,
                                      bool inch) {
  const bool X = s.probeX, Y = s.probeY, Z = s.probeZ;
  if (!X && !Y && !Z) return {};
  ProbeText p;
  p.unit = inch ? 1.0 / 25.4 : 1.0;
  // The signs point from outside the corner into the stock: both are 1 at the front left and -1 at
  // the back right.
  const double xDir = probeCornerOnLeft(s.probeCorner) ? 1 : -1;
  const double yDir = probeCornerAtFront(s.probeCorner) ? 1 : -1;
  double cornerX, cornerY;
  cornerPosition(s, job, cornerX, cornerY);
  const double r = toolDiameter / 2;
  const double T = job.zLength;
  const double stockTop = job.zZeroTop ? 0 : T;
  const bool zBed = Z && s.zOnBed;
  const bool zBedOnly = zBed && !X && !Y;
  // When only Z is probed, on the bed, the bed counts as Z0, so the plate's top lies at the
  // plate's thickness.
  const double top = zBedOnly ? 0 : stockTop;
  const double plateTop = top + s.probePlateZ;
  // Five above the higher of stock and plate: 25 for a 20 mm stock and a 12 mm plate. The NaN test
  // is needed because std::max would pass a NaN height on.
  const double clear = std::isnan(T) ? s.probePlateZ + 5 : std::max(T, s.probePlateZ) + 5;
  double c = s.probePlateZ - 2;
  // How far the tip goes below the plate's top: the thickness less 2, held between 1 and 6. A 5 mm
  // plate gives 3 and a 12 mm plate gives 6. NaN needs its own case because clamp would let it
  // through.
  c = std::isnan(c) ? 1 : std::clamp(c, 1.0, 6.0);
  const double down = plateTop - c;
  // The probe for the plate's top backs up 5, so going down to a lip takes those 5 and c more.
  const double drop = 5 + c;
  const bool mark = s.centreMode == CentreMode::mark;
  p.trackOther = Z && (X != Y) && !mark;
  // A feed or travel of 1 or less (or none) would stall or not reach the plate.
  const double feed = s.probeFeed > 1 ? s.probeFeed : 1;
  const double dist = s.probeDistance > 1 ? s.probeDistance : 1;
  const std::string probeTail = " F" + p.n(feed);

  std::string axes = std::string(X ? "X" : "") + (Y ? "Y" : "") + (Z ? "Z" : "");
  std::string place;
  if (zBedOnly) {
    place = "touch plate flat on the bed beside the stock";
  } else if (mark && (X || Y)) {
    place = "the job's origin is the centre of the stock: X and Y on its centre mark, by eye";
    if (Z)
      place +=
          zBed ? ", Z with the touch plate flat on the bed" : ", Z with the touch plate flat on the stock";
  } else {
    const std::string corner = lowerText(probeCornerName(s.probeCorner));
    place = "touch plate on the " + corner + " corner of the stock";
    if (zBed) place += ", then flat on the bed for Z";
  }
  p.add("(Probe " + axes + ": " + place + ", tool diameter " + formatVarNumber(toolDiameter, "1.3") + " mm)");
  p.add("(Start with the tool " + probePlacementText(s) + ")");
  p.add("G90");
  p.add(inch ? "G20" : "G21");

  auto done = [&]() {
    p.add("(Probe done: remove the plate and its clip, then resume)");
    p.add("M0");
    return p.lines;
  };
  const char* layOnBed =
      "Lay the plate flat on the bed beside the stock, its clip still on, and jog the tool over it, a few mm "
      "above";

  // On the centre mark the tool already stands at the origin, so X and Y are zeroed in place and
  // no lip is probed; the branch returns before the corner work.
  if (mark && (X || Y)) {
    p.add(std::string("G10 P0 L20") + (X ? " X0" : "") + (Y ? " Y0" : "") + " (the centre mark)");
    if (Z) {
      p.add(std::string("M0 (") +
            (zBed ? layOnBed
                  : "Raise the tool, lay the plate flat on the stock under it, its clip on, and jog down to "
                    "a few mm "
                    "above it") +
            ")");
      p.add("G91");
      p.add("G38.2 Z-" + p.n(dist) + probeTail + (zBed ? " (probe Z on the bed)" : " (probe Z)"));
      p.add("G4 P0.4");
      p.add("G90");
      if (zBed) {
        p.add("G10 P0 L20 Z" + p.n(s.probePlateZ) + " (the plate's top, on the bed)");
        // The tool is down beside the stock here, so it must rise above the stock and not just
        // above the plate.
        p.add("G0 Z" + p.n(clear) + " (retract over the stock's top)");
      } else {
        p.add("G10 P0 L20 Z" + p.n(stockTop + s.probePlateZ) + " (the plate's top)");
        p.add("G0 Z" + p.n(stockTop + s.probePlateZ + 5) + " (retract)");
      }
    }
    return done();
  }

  // A move to (x, y); with Z probed and only one of X and Y, the other axis follows relatively so
  // that its zero is left alone.
  auto position = [&](double x, double y, const char* comment) {
    p.add(std::string("G0") + (X ? " X" + p.n(x) : "") + (Y ? " Y" + p.n(y) : "") + " (" + comment + ")");
    if (!Z || !p.trackOther) return;
    const char* axis = X ? "Y" : "X";
    double target = X ? y : x;
    // With X and Z at the front left, Y moves by 22.5, then -12.5, then -10. These add up to 0, so
    // the tool ends where it began on Y.
    if (std::abs(target - p.lastOther) > 1e-9) {
      p.add("G91");
      p.add(std::string("G0 ") + axis + p.n(target - p.lastOther) + " (" + axis +
            " moves relative: its zero is left alone)");
      p.add("G90");
      p.lastOther = target;
    }
  };

  // This temporary zero makes the absolute moves below count from the outer corner where the
  // operator placed the tool.
  p.add(std::string("G10 P0 L20") + (X ? " X0" : "") + (Y ? " Y0" : "") + (Z ? " Z0" : "") +
        " (zero the current position)");
  if (Z) {
    if (X || Y) position(22.5 * xDir, 22.5 * yDir, "over the plate");
    p.add("G38.2 Z-" + p.n(dist) + probeTail + " (probe Z)");
    p.add("G4 P0.4");
    // The tip now rests on the plate, so this gives Z its real height, on which the later absolute
    // Z moves depend.
    p.add("G10 P0 L20 Z" + p.n(plateTop) +
          (zBedOnly ? " (the plate's top, on the bed)" : " (the plate's top)"));
    p.add(zBedOnly ? "G0 Z" + p.n(clear) + " (retract over the stock's top)"
                   : "G0 Z" + p.n(plateTop + 5) + " (retract)");
  }
  // The plate's top is still needed to know how deep to go beside the lips, but Z must keep its
  // zero, so its moves are relative.
  if (X && Y && !Z) {
    p.add("G0 X" + p.n(22.5 * xDir) + " Y" + p.n(22.5 * yDir) + " (over the plate)");
    p.add("G91");
    p.add("G38.2 Z-" + p.n(dist) + probeTail + " (find the plate's top: Z is not zeroed)");
    p.add("G4 P0.4");
    p.add("G0 Z" + p.n(5) + " (up off the plate)");
    p.add("G90");
  }
  // One lip: approach beside it, probe towards the stock, set the axis, back off.
  auto probeLip = [&](bool isX) {
    const char* axis = isX ? "X" : "Y";
    double dir = isX ? xDir : yDir;
    double lip = isX ? s.probePlateX : s.probePlateY;
    double ax = isX ? -20 * xDir : 15 * xDir;
    double ay = isX ? 10 * yDir : -20 * yDir;
    const char* where = isX ? "beside the X lip" : "in front of the Y lip";
    if (Z) {
      position(ax, ay, where);
      p.add("G0 Z" + p.n(down) + " (down next to the plate)");
    } else if (X && Y) {
      p.add("G0 X" + p.n(ax) + " Y" + p.n(ay) + " (" + where + ")");
      p.add("G91");
      p.add("G0 Z" + p.n(-drop) + " (down next to the plate)");
      p.add("G90");
    }
    p.add(std::string("G38.2 ") + axis + p.n(dir * dist) + probeTail + " (probe " + axis + ")");
    p.add("G4 P0.4");
    // On contact the tool's centre is the lip and one radius outside the stock's edge. At the
    // left, a 10 mm lip and a 6 mm tool give X-13, which puts X0 on the edge; the next move backs
    // off to X-15.
    p.add(std::string("G10 P0 L20 ") + axis + p.n(-dir * (lip + r)) + " (the lip plus the tool radius)");
    p.add(std::string("G0 ") + axis + p.n(-dir * (2 + lip + r)));
    if (Z) {
      p.add("G0 Z" + p.n(plateTop + 5) + " (retract)");
    } else if (X && Y) {
      // Undoes the move down exactly, so the second lip starts from the same height as the first.
      p.add("G91");
      p.add("G0 Z" + p.n(drop) + " (back up over the plate)");
      p.add("G90");
    }
  };
  if (X) probeLip(true);
  if (Y) probeLip(false);
  // False when just one axis is probed: a side axis alone leaves the tool beside its lip.
  bool overCorner = ((X || Y) && Z) || (X && Y);
  if (overCorner) position(0, 0, X && Y ? "over the corner of the stock" : "over the edge of the stock");
  if ((X && std::abs(cornerX) > 1e-9) || (Y && std::abs(cornerY) > 1e-9)) {
    // A tool still beside the lip is 2 mm plus lip and radius outside the edge, and the new
    // coordinate must include that. With the corner at X-50, a 10 mm lip and a 6 mm tool at the
    // left, it is X-65.
    double ox = overCorner ? 0 : xDir * (s.probePlateX + r + 2);
    double oy = overCorner ? 0 : yDir * (s.probePlateY + r + 2);
    p.add(std::string("G10 P0 L20") + (X ? " X" + p.n(cornerX - ox) : "") +
          (Y ? " Y" + p.n(cornerY - oy) : "") + " (the job's origin)");
  }
  // Comes last because the plate must stay on the corner until both lips are done. The earlier Z
  // zero served the moves around the plate and is replaced here by one measured from the bed.
  if (zBed && !zBedOnly) {
    p.add(std::string("M0 (") + layOnBed + ")");
    p.add("G91");
    p.add("G38.2 Z-" + p.n(dist) + probeTail + " (probe Z on the bed)");
    p.add("G4 P0.4");
    p.add("G90");
    p.add("G10 P0 L20 Z" + p.n(s.probePlateZ) + " (the plate's top, on the bed)");
    p.add("G0 Z" + p.n(clear) + " (retract over the stock's top)");
  }
  return done();
}

}  // namespace mirsel
