/*
 * Builds the tool library that ships with the program from three constant tables, one each for
 * standard cutters, form cutters and thread mills. A converter per table turns a row into a Tool
 * and fills in the values that its rows share, such as spindle speed. The form and thread lists
 * can be had alone, without ids assigned here. defaultToolLibrary joins all three in a fixed order
 * and only then numbers the tools, so ids depend on row positions.
 */
#include "tools/builtin.h"

#include <optional>

#include "tools/cutter.h"

namespace mirsel {

namespace {

// Rows are filled by position and most columns are plain doubles, so a column inserted or swapped
// here shifts values without a compile error unless every row is changed too.
struct StandardRow {
  const char* name;
  ToolKind kind;
  // The angle is the full included one, in degrees: the tapered ball nose named 5.4deg, its slope
  // per side, is entered as 10.8.
  double d, tipD, angle, flute;
  int32_t flutes;
  double passDepth, stepover, feed, plunge;
  int32_t toolNumber;
  double shankD, overall;
};

// Tool numbers are set by hand and leave 13 to 16 to the thread mills and 21 upwards to the form
// cutters, so a new row needs a number that none of the three tables uses.
const StandardRow kStandard[] = {
    {"End Mill 6mm", ToolKind::endMill, 6, 0, 90, 22, 2, 3, 2.4, 1500, 500, 1, 6, 57},
    {"End Mill 3.175mm (1/8\")", ToolKind::endMill, 3.175, 0, 90, 12.7, 2, 1.5, 1.2, 1500, 500, 2, 3.175, 38},
    {"End Mill 1.5mm", ToolKind::endMill, 1.5, 0, 90, 4.5, 2, 0.75, 0.6, 800, 300, 3, 3.175, 38},
    {"Ball Nose 6mm", ToolKind::ballNose, 6, 0, 90, 22, 2, 3, 0.6, 1500, 500, 4, 6, 57},
    {"Ball Nose 3.175mm (1/8\")", ToolKind::ballNose, 3.175, 0, 90, 3 * 3.175, 2, 1.5, 0.3, 1500, 500, 5, 3.175, 38},
    {"Ball Nose 1.5mm", ToolKind::ballNose, 1.5, 0, 90, 4.5, 2, 0.75, 0.15, 1000, 500, 6, 3.175, 38},
    {"V-Bit 90deg 12.7mm", ToolKind::vBit, 12.7, 0, 90, 12.7, 2, 3, 1, 1200, 400, 7, 6.35, 50},
    {"V-Bit 60deg 12.7mm", ToolKind::vBit, 12.7, 0, 60, 19, 2, 3, 1, 1200, 400, 8, 6.35, 50},
    {"V-Bit 30deg 6.35mm", ToolKind::vBit, 6.35, 0, 30, 15, 2, 2, 0.5, 1000, 300, 9, 6.35, 50},
    {"Tapered Ball Nose 1mm 5.4deg", ToolKind::taperedBallNose, 6, 1, 10.8, 25, 2, 2, 0.1, 1500, 500, 10, 6.35, 75},
    {"Engraving 0.2mm 20deg", ToolKind::engraving, 3.175, 0.2, 20, 10, 2, 0.5, 0.1, 600, 200, 11, 3.175, 38},
    {"Drill 3mm", ToolKind::drill, 3, 0, 118, 33, 2, 3, 1, 300, 300, 12, 3, 61},
    {"Laser 0.1mm", ToolKind::laser, 0.1, 0, 90, 0, 0, 0, 0.1, 1000, 1000, 20, 0, 0},
};

struct FormRow {
  const char* name;
  // A row without a shape gets its outline from formTool, which then ignores h and neckD; that is
  // why they are 0 there.
  std::optional<FormShape> shape;  // none for the listed points
  double d, h, neckD;
  double shankD, neckLength, passDepth, stepover, feed, plunge;
  int32_t toolNumber;
  const char* notes;
};

const FormRow kForms[] = {
    {"T-Slot Cutter 20mm", FormShape::tSlot, 20, 5, 8, 8, 20, 5, 2, 1200, 300, 21,
     "Blade 20 x 5 mm on an 8 mm neck. Slots from an open edge (Edge Form, on the line) after a straight "
     "slot "
     "for the neck."},
    {"Keyhole Cutter 9.5mm (3/8\")", FormShape::keyhole, 9.5, 3.5, 4.8, 6.35, 6, 3.5, 1, 900, 250, 22,
     "Blade 9.5 x 3.5 mm on a 4.8 mm neck: keyhole hangers."},
    {"Dovetail 12.7mm 14deg", FormShape::dovetail, 12.7, 12.7, 6.35, 6.35, 5, 12.7, 2, 1000, 300, 23,
     "14 degree dovetail, 12.7 mm at the tip, 12.7 mm high: sliding dovetails from an open edge."},
    {"Undercut Cove 16mm (barrel)", FormShape::cove, 16, 16, 6, 6, 10, 4, 2, 1000, 300, 24,
     "A 16 mm barrel on a 6 mm neck: a cove under an edge, or a hidden groove at any height."},
    {"Half-Round Edge 19mm", FormShape::halfRound, 19, 12.7, 8, 8, 8, 4, 2, 1000, 300, 25,
     "A 12.7 mm half-round groove between two full-width flanges: a bullnose on a 12.7 mm edge."},
    {"Round-Over 6.35mm radius", FormShape::roundOver, 25.4, 6.35, 0, 0, 0, 6, 3, 1200, 300, 26,
     "Rounds an edge to a 6.35 mm radius. No undercut: it can plunge and run in any toolpath."},
    {"Classical Moulding 25mm (two beads)", std::nullopt, 25, 0, 0, 12.7, 6, 4, 2, 900, 250, 27,
     "Two beads with a cove between them: run along an edge it leaves a pocket under each bead with the "
     "cove's rib between."},
    {"Undercut Ball 12mm (lollipop)", FormShape::cove, 12, 12, 4, 6.35, 14, 3, 1, 900, 250, 28,
     "A 12 mm ball on a 4 mm neck: undercut edges, grooves inside a hole."},
};

struct ThreadRow {
  const char* name;
  double d;
  int32_t teeth;
  double flute, shankD, neckLength, pitch, stepover;
  int32_t toolNumber;
  const char* notes;
};

// For the mills with several teeth the flute length is teeth times pitch: 12 x 1.25 = 15, and 8 x
// 1.27 = 10.16, where 1.27 is 25.4 / 20 threads per inch. The single-point mill has pitch 0
// because it is not tied to one.
const ThreadRow kThreads[] = {
    {"Thread Mill M6 x 1.0", 4.8, 12, 12, 6, 0, 1, 0.3, 13,
     "60 degree teeth at 1 mm pitch: M6 x 1 inside a 5 mm hole, and fine M8 x 1 to M12 x 1 threads inside or "
     "out."},
    {"Thread Mill M8 x 1.25", 6, 12, 15, 6, 0, 1.25, 0.35, 14,
     "60 degree teeth at 1.25 mm pitch: M8 x 1.25 inside a 6.8 mm hole, and M10 x 1.25 or M12 x 1.25."},
    {"Thread Mill 1/4\"-20 UNC", 4.8, 8, 10.16, 6.35, 0, 1.27, 0.35, 15,
     "60 degree teeth at 20 threads per inch: 1/4\"-20 UNC inside a 5.1 mm (#7) hole, and other 20 TPI "
     "threads."},
    {"Single-Point Thread Mill 60deg 4.8mm", 4.8, 1, 1.5, 6, 12, 0, 0.3, 16,
     "One row of 60 degree teeth: any pitch from 0.5 to 2 mm (or 48 to 13 TPI), in holes from 6 mm up and on "
     "studs, one turn of thread per turn round."},
};

// Makes a new object on every call, so changing a returned tool does not affect a later library.
Tool standardTool(const StandardRow& r) {
  auto t = std::make_shared<ToolData>();
  t->name = r.name;
  t->kind = r.kind;
  t->diameter = r.d;
  t->tipDiameter = r.tipD;
  t->includedAngle = r.angle;
  t->fluteLength = r.flute;
  t->numFlutes = r.flutes;
  t->passDepth = r.passDepth;
  t->stepover = r.stepover;
  t->feedRate = r.feed;
  t->plungeRate = r.plunge;
  t->toolNumber = r.toolNumber;
  t->shankDiameter = r.shankD;
  t->overallLength = r.overall;
  t->feedUnits = FeedUnits::mmPerMin;
  // A laser has no spindle, so it gets power instead of speed; its row also has 0 for flutes,
  // flute length and pass depth.
  if (r.kind == ToolKind::laser) {
    t->spindleSpeed = 0;
    t->power = 100;
    t->notes = "Diameter = beam width (kerf), stepover = line interval";
  } else {
    t->spindleSpeed = 18000;
  }
  return t;
}

// The outline is set first and the row's values after it, so the row wins for every field assigned
// below.
Tool formTool(const FormRow& r) {
  Tool t = newTool(r.name, ToolKind::formTool, r.d);
  // Points are radius and height, from the tip upwards. The full radius 12.5 must stay half the
  // row's diameter of 25; it is reached from 3 to 6 and from 12 to 15, with a waist of radius 8
  // between, which makes the two beads.
  if (!r.shape)
    setFormProfile(
        *t, {{0, 0}, {7, 0}, {12.5, 3}, {12.5, 6}, {8, 8}, {8, 10}, {12.5, 12}, {12.5, 15}, {8, 16.5}});
  else
    setFormProfile(*t, formShapeProfile(*r.shape, r.d, r.h, r.neckD, 14));
  t->shankDiameter = r.shankD;
  t->neckLength = r.neckLength;
  t->passDepth = r.passDepth;
  t->stepover = r.stepover;
  t->feedRate = r.feed;
  t->plungeRate = r.plunge;
  t->toolNumber = r.toolNumber;
  t->numFlutes = 2;
  t->includedAngle = 90;
  t->spindleSpeed = 18000;
  t->notes = r.notes;
  return t;
}

Tool threadMill(const ThreadRow& r) {
  auto t = std::make_shared<ToolData>();
  t->name = r.name;
  t->kind = ToolKind::threadMill;
  t->diameter = r.d;
  t->threadTeeth = r.teeth;
  t->fluteLength = r.flute;
  t->shankDiameter = r.shankD;
  t->neckLength = r.neckLength;
  t->threadPitch = r.pitch;
  t->stepover = r.stepover;
  t->toolNumber = r.toolNumber;
  t->notes = r.notes;
  t->numFlutes = 3;
  t->includedAngle = 60;
  t->overallLength = 57;
  t->feedRate = 600;
  t->plungeRate = 300;
  // The whole row of teeth cuts at once, so one pass may be as deep as the flute is long: 12 for
  // the M6 mill, 1.5 for the single-point one.
  t->passDepth = r.flute;
  t->spindleSpeed = 18000;
  t->feedUnits = FeedUnits::mmPerMin;
  return t;
}

}  // namespace

std::vector<Tool> formToolLibrary() {
  std::vector<Tool> out;
  for (const FormRow& r : kForms) out.push_back(formTool(r));
  return out;
}

std::vector<Tool> threadMillLibrary() {
  std::vector<Tool> out;
  for (const ThreadRow& r : kThreads) out.push_back(threadMill(r));
  return out;
}

std::vector<Tool> defaultToolLibrary() {
  std::vector<Tool> out;
  for (const StandardRow& r : kStandard) out.push_back(standardTool(r));
  // The temporary list lives until the loop ends, so its tools can be moved out instead of sharing
  // them.
  for (Tool& t : formToolLibrary()) out.push_back(std::move(t));
  for (Tool& t : threadMillLibrary()) out.push_back(std::move(t));
  // Ids run from 1 without gaps and differ from tool numbers: the 13 standard tools get 1 to 13,
  // the 8 form cutters 14 to 21 and the 4 thread mills 22 to 25. The T-slot cutter is thus id 14
  // with tool number 21. A row added to an earlier table moves every later id.
  for (size_t i = 0; i < out.size(); ++i) out[i]->id = static_cast<int32_t>(i + 1);
  return out;
}

}  // namespace mirsel
