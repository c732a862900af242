// Laser and photo-carving parameters and pictures: arbitrary parameter JSON for the four readers,
// and pictures whose stated size need not match their pixels, through Laser Picture and Photo
// V-Carve (and Laser Cut and Laser Fill on a small fixed drawing with the parameters read).
// Layout: width (2 bytes), height (2), placement width and height in mm (1 each), JSON length (2),
// the JSON text, then the pixels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/jsontree.h"
#include "geometry/path.h"
#include "operations/laserfill.h"
#include "operations/lasercut.h"
#include "operations/laserpicture.h"
#include "operations/photovcarve.h"

namespace {

uint16_t u16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mirsel;
  if (size < 8) return 0;
  PictureInput pic;
  pic.width = static_cast<int16_t>(u16(data));
  pic.height = static_cast<int16_t>(u16(data + 2));
  pic.w = data[4] / 4.0;
  pic.h = data[5] / 4.0;
  const size_t jsonLen = std::min<size_t>(u16(data + 6), size - 8);
  const std::string_view text(reinterpret_cast<const char*>(data + 8), jsonLen);
  pic.rgba.assign(reinterpret_cast<const char*>(data + 8 + jsonLen), size - 8 - jsonLen);

  Json node;
  try {
    node = parseJson(text);
  } catch (const ValueError&) {
  }
  try {
    Tool laser = newTool("laser", ToolKind::laser, 0.2);
    laser->power = 60;
    laser->stepover = 0.1;
    Tool vbit = newTool("v", ToolKind::vBit, 6);
    vbit->includedAngle = 90;
    OpSetup setup;
    setup.safeZ = 5;
    const std::vector<Path> paths{rectPath(0, 0, 10, 10), rectPath(10, 0, 10, 10), rectPath(3, 3, 2, 2),
                                  pathFromPoints({{0, 12}, {20, 12}}, false)};
    laserPictureOp(pic, laser, laserPictureFromJson(node), setup, "pic");
    photoVCarveOp(pic, paths, vbit, photoVCarveFromJson(node), setup, "photo");
    laserCutOp(paths, laser, laserCutFromJson(node), setup, "cut", {1, 2, 3, 4});
    laserFillOp(paths, laser, laserFillFromJson(node), setup, "fill");
  } catch (const OverflowError&) {
  } catch (const ValueError&) {
  }
  return 0;
}
