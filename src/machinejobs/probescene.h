// The animated picture of a probing routine: the very lines the routine would send, played over a
// model of the stock, the plate and the bed, as a list of travel and probing steps. Pure data: it
// draws nothing and sends nothing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "post/gcodewriter.h"

namespace mirsel {

// Scene coordinates in mm: the origin is the front-left corner of the stock's top, x to the right,
// y to the back, z up; the bed is at z = -jobThickness.
struct ProbeSceneParams {
  double lip = 0;
  double plateSize = 5;
  double plateThickness = 0.5;
  double lipDrop = 0;
  double toolDiameter = 6;
  double jobThickness = 0;
  bool zeroOnStock = true;
};

enum class PlateMode : uint8_t { none = 0, frontLeft = 1, backRight = 2, underTool = 3, onBed = 4 };

struct ProbeAnimStep {
  std::array<double, 3> from{};
  std::array<double, 3> to{};
  int32_t kind = 0;  // 0 travel, 1 probing move
  int32_t axis = 0;
  bool notZeroed = false;
  bool isTravel = false;
  bool plateMoved = false;
  PlateMode plate = PlateMode::none;
};

struct ProbeScene {
  std::vector<ProbeAnimStep> steps;
  std::array<double, 3> start{};
  PlateMode initialPlate = PlateMode::none;
  bool centred = false;
  double sizeX = 0, sizeY = 0;
  std::array<double, 2> origin{};
  std::array<double, 2> bedPlateCentre{};
};

ProbeScene buildProbeScene(const ProbeSetup& setup, const ProbeSceneParams& params);
// The routine ends with a Z touch on a plate laid on the bed.
bool sceneHasBedZ(const ProbeSetup& setup, const ProbeSceneParams& params);

}  // namespace mirsel
