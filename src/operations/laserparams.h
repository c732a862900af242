// The parameter records of the three laser operations (Laser Cut, Laser Fill, Laser Picture), their
// defaults and their JSON form. The beam's width, power, speed, line interval and focal length are
// not here: they belong to the laser tool. Readers never fail on a missing or mistyped key (it reads
// as its default); an integer beyond 32 bits fails the read with OverflowError.
#pragma once

#include <cstdint>
#include <vector>

#include "base/json.h"
#include "toolpaths/opparams.h"

namespace mirsel {

enum class LaserFillPattern : uint8_t { lines = 0, rings = 1 };

struct LaserCutParams {
  CutSide side = CutSide::onLine;
  CutDirection direction = CutDirection::climb;
  int32_t passes = 1;
  double zOffset = 0;
  double simDepth = 0;  // 0: through the material
  bool wobble = false;
  double wobbleStep = 0.05;
  double wobbleSize = 0.1;
  bool perforate = false;
  double perfCut = 1.0;
  double perfSkip = 1.0;
  bool tabs = false;
  double tabSize = 0.5;
  int32_t tabCount = 4;
  bool tabsBySpacing = false;
  double tabSpacing = 50.0;
  int32_t tabCountMax = 10;
  double tabPower = 0;  // 0: the beam is off along a tab
  bool skipInnerTabs = false;
  bool manualTabs = false;
  std::vector<TabPosition> tabPositions;
  bool innerFirst = true;
  bool shortestTravel = true;
  bool allowReverse = false;
  bool bestStart = false;
  bool startAtCorner = false;
  bool removeOverlaps = false;
  double overlapDist = 0.025;
};

struct LaserFillParams {
  double angle = 0;  // degrees, 0 along X
  bool bidirectional = true;
  bool crosshatch = false;
  bool outline = false;
  double zOffset = 0;
  double simDepth = 0.3;
  LaserFillPattern pattern = LaserFillPattern::lines;
  int32_t passes = 1;
  double angleStep = 0;
  bool eachShape = false;
  bool floodFill = false;
  double rampLength = 0;  // 0: no ramp
  bool rampOuter = false;
  double minPower = 0;  // percent at the ramped edges
};

struct LaserPictureParams {
  double minPower = 0;    // percent at white
  double maxPower = 100;  // percent at black
  bool invert = false;
  double gamma = 1.0;
  bool bidirectional = true;
  bool skipWhite = true;
  double zOffset = 0;
  double simDepth = 0.3;  // the preview depth at full power
};

LaserCutParams initLaserCutParams();
LaserFillParams initLaserFillParams();
LaserPictureParams initLaserPictureParams();

Json laserCutToJson(const LaserCutParams& p);
Json laserFillToJson(const LaserFillParams& p);
Json laserPictureToJson(const LaserPictureParams& p);

LaserCutParams laserCutFromJson(const Json& node);
LaserFillParams laserFillFromJson(const Json& node);
LaserPictureParams laserPictureFromJson(const Json& node);

}  // namespace mirsel
