/*
 * Draws a looping 3D picture of a probing routine, with play, reset and scrub controls.
 * probeIllustrationScene turns the setup into steps, probeTimeline gives them spans of seconds,
 * and in each picture the current time picks a segment that decides the tool's place, the plate
 * shown and the caption. Steps and boxes are computed as if for the front left corner and mirrored
 * by the signs sx and sy when placed. Play state and GPU objects live in one static ProbeAnimPlay,
 * and keys made from the inputs tell when to rebuild meshes or restart.
 */
#include "machineui/probeanim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/floattext.h"
#include "base/text.h"
#include "geometry/vec.h"
#include "gpu/gpu.h"
#include "machineui/machinescene.h"
#include "machineui/machineui_internal.h"
#include "machineui/probeanim_internal.h"
#include "platform/input.h"
#include "platform/window.h"
#include "post/probing.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "tools/material.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "views/batches.h"
#include "views/camera.h"
#include "views/lines3d.h"
#include "views/renderer3d.h"

namespace mirsel {

namespace {

// Seconds that the picture rests at the start, when the plate is moved, and at the end before
// looping.
constexpr double kProbeAnimStart = 1.4;
constexpr double kProbeAnimPause = 2.2;
constexpr double kProbeAnimEnd = 1.8;
// The least duration of a step in seconds. A step of no length would otherwise get an empty span
// that probeSegmentAt could never select.
constexpr double kProbeAnimShortest = 0.12;
constexpr double kProbeAnimProbeSpeed = 14;   // mm/s
constexpr double kProbeAnimTravelSpeed = 60;  // mm/s
constexpr double kProbeAnimDeg = std::numbers::pi / 180;

// The fourth number is the alpha: the path is translucent and therefore drawn with blending, after
// the solid parts.
constexpr Rgba8 kProbeAnimProbeLine{45, 127, 224, 120};
constexpr Rgba8 kProbeAnimHandLine{214, 140, 30, 110};
constexpr Rgba8 kProbeAnimOtherLine{90, 96, 106, 90};
constexpr Rgba8 kProbeAnimStartMark{46, 158, 68, 200};
constexpr Rgba8 kProbeAnimEndMark{194, 37, 92, 200};
constexpr Rgba8 kProbeAnimCentreMark{60, 60, 70, 170};

// The GPU objects and the play state; one set for the program, as the picture is drawn in one
// place at a time.
struct ProbeAnimGpu {
  // Tells which window the GPU objects were made for, without keeping that window alive.
  std::weak_ptr<Window> window;
  Renderer3DRef renderer;
  // The scene is drawn into the multisampled target, and the resolved one is what the canvas
  // shows.
  GpuTarget sampled, resolved;
  MeshBatchRef still, tool;
  // Indexed by the PlateMode value less 1, as PlateMode::none has no mesh.
  std::array<MeshBatchRef, 4> plates;
  LineBatchRef lines;
  // The inputs that the stock and plate meshes were built from; the tool's mesh is checked by its
  // diameter instead.
  std::string sceneKey;
  double toolDiameter = -1;
};

struct ProbeAnimPlay {
  ProbeAnimGpu gpu;
  // The routine being played. A different one starts from the beginning with the view reset.
  std::string routineKey;
  double time = 0;
  bool paused = false;
  bool scrubbing = false;
  // True once a drag has stored a pointer position, so lastX and lastY are then those of the
  // drag's previous frame.
  bool dragging = false;
  // Zoom multiplies the camera's distance, so smaller is nearer. Turn and tilt are radians added
  // to the routine's own angles.
  double zoom = 1, turn = 0, tilt = 0;
  double lastX = 0, lastY = 0;
  double lastFrame = -1;  // UI time of the previous picture; below 0 before the first
  // A copy of the last picture's state for readers. It lies outside the GPU part, so its count of
  // scene builds outlasts a release.
  ProbeAnimView view;
};

// The static is made on the first call and shared from then on, so two pictures drawn in one frame
// would share time, view and meshes.
ProbeAnimPlay& probeAnimPlay() {
  static ProbeAnimPlay play;
  return play;
}

// Measured in scene terms; mirroring by the corner signs doesn't change a length.
double probeAnimLength(const ProbeAnimStep& st) {
  const double dx = st.to[0] - st.from[0], dy = st.to[1] - st.from[1], dz = st.to[2] - st.from[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool probeAnimXY(const ProbeSetup& s) {
  return s.probeX || s.probeY;
}

// Travel steps the operator makes: those after the plate moved and before the next touch, and
// the lift just before a plate is laid under the tool.
std::vector<bool> probeAnimHandMoves(const ProbeScene& scene, std::vector<PlateMode>& heading) {
  const size_t n = scene.steps.size();
  std::vector<bool> hand(n, false);
  // `heading` receives the plate of the next touch for each travel step, and stays none for the
  // touches themselves.
  heading.assign(n, PlateMode::none);
  bool moved = false;
  for (size_t i = 0; i < n; ++i) {
    const ProbeAnimStep& st = scene.steps[i];
    // Kind 1 is a touch. It ends the run of hand moves, so the travel after it is the machine's
    // again until the plate next moves.
    if (st.kind == 1) {
      moved = false;
      continue;
    }
    if (st.plateMoved) moved = true;
    size_t next = i + 1;
    while (next < n && scene.steps[next].kind != 1) ++next;
    // Holds only when the very next step is the touch and the plate is laid under the tool for it:
    // the operator has to raise the tool to make room.
    const bool liftForPlate =
        next == i + 1 && next < n && scene.steps[next].plateMoved && scene.steps[next].plate == PlateMode::underTool;
    // For a travel with the plate moved, a second travel, a touch and a last travel, the result is
    // true, true, false, false.
    hand[i] = moved || liftForPlate;
    // After the last touch there is nothing to head for, so the step's own plate is used.
    heading[i] = next < n ? scene.steps[next].plate : st.plate;
  }
  return hand;
}

// Only X and Y are mirrored; Z is the same for all corners.
Vec3 probeAnimPoint(const std::array<double, 3>& p, double sx, double sy) {
  return {p[0] * sx, p[1] * sy, p[2]};
}

// Keeps thin stock visible and thick stock from filling the picture: 1 mm is drawn as 3 and 100 mm
// as 30. The scene's steps use this same value, so touches on the bed meet the drawn bed.
double probeAnimStockThickness(const ProbeIllustration& sizes) {
  return std::clamp(sizes.stockThickness, 3.0, 30.0);
}

struct ProbeAnimBox {
  double x0, y0, z0, x1, y1, z1;
};

// A box given in scene terms, placed by the corner signs.
void probeAnimAddBox(MeshBatch& b, ProbeAnimBox box, double sx, double sy, Rgba8 c) {
  // A negative sign swaps a box's ends: x from -10 to 40 becomes 10 to -40. Taking the smaller and
  // larger again gives addBox its ends in order.
  const double ax = box.x0 * sx, bx = box.x1 * sx, ay = box.y0 * sy, by = box.y1 * sy;
  addBox(b, std::min(ax, bx), std::min(ay, by), std::min(box.z0, box.z1), std::max(ax, bx), std::max(ay, by),
         std::max(box.z0, box.z1), c);
}

// The stock's extent in scene terms: x0, y0, x1, y1.
std::array<double, 4> probeAnimStockRect(const ProbeSetup& setup, const ProbeScene& scene,
                                         const ProbeIllustration& z) {
  // A centred routine shows the stock at its full size, because both opposite corners matter.
  if (scene.centred) return {0, 0, scene.sizeX, scene.sizeY};
  const double p = std::max(5.0, z.plateSize), l = std::max(0.0, z.plateLip);
  const bool bedZ = setup.probeZ && !z.zeroOnTop;
  // Otherwise a piece of stock from the probed corner is enough, reaching 60 mm past the plate: a
  // 50 mm plate with a 10 mm lip gives 100 by 100.
  if (probeAnimXY(setup) || bedZ) return {0, 0, p - l + 60, p - l + 60};
  // For Z alone on the stock's top no edge is involved, so a square around the origin is drawn, 30
  // mm wider than the plate on each side.
  const double h = 30 + p / 2;
  return {scene.origin[0] - h, scene.origin[1] - h, scene.origin[0] + h, scene.origin[1] + h};
}

// Builds the parts that stay put during the loop. The stock's top is at Z 0 and its underside at
// minus its thickness.
void probeAnimFillStill(MeshBatch& b, const ProbeSetup& setup, const ProbeScene& scene,
                        const ProbeIllustration& z, double sx, double sy, Rgba8 stockColour) {
  clearMeshBatch(b);
  const double th = probeAnimStockThickness(z);
  const std::array<double, 4> r = probeAnimStockRect(setup, scene, z);
  probeAnimAddBox(b, {r[0], r[1], -th, r[2], r[3], 0}, sx, sy, stockColour);
  if (setup.probeZ && !z.zeroOnTop) {
    // The bed reaches past the stock on the side where the plate lies flat.
    const double p = std::max(5.0, z.plateSize);
    const double x0 = std::min(r[0], scene.bedPlateCentre[0] - p / 2 - 10);
    const double y0 = std::min(r[1], scene.bedPlateCentre[1] - p / 2 - 10);
    const double y1 = std::max(r[3], scene.bedPlateCentre[1] + p / 2 + 10);
    // The bed is a 4 mm slab whose top meets the stock's underside, the height at which the onBed
    // plate rests.
    probeAnimAddBox(b, {x0, y0, -th - 4, r[2] + 10, y1, -th}, sx, sy, kMachineBedColour);
  }
}

// Builds the plate for one resting place. Each place has its own mesh, so moving the plate during
// playback is a choice of mesh and not a rebuild.
void probeAnimFillPlate(MeshBatch& b, PlateMode place, const ProbeScene& scene, const ProbeIllustration& z,
                        double sx, double sy) {
  clearMeshBatch(b);
  const double l = std::max(0.0, z.plateLip), p = std::max(5.0, z.plateSize),
               t = std::max(0.5, z.plateThickness);
  const double th = probeAnimStockThickness(z);
  // A lip may hang at most 2 mm below the stock's underside, however deep its real drop is.
  const double drop = std::min(std::max(0.0, z.lipDrop), th + 2);
  switch (place) {
    case PlateMode::frontLeft:
    case PlateMode::backRight: {
      // The plate overhangs the corner by the lip's width, which puts the lips' inner faces on the
      // stock's edges at 0. With a 50 mm plate and a 10 mm lip it spans -10 to 40.
      std::vector<ProbeAnimBox> boxes = {{-l, -l, 0, p - l, p - l, t}};
      if (l > 0) {
        boxes.push_back({-l, -l, -drop, 0, p - l, 0});
        boxes.push_back({-l, -l, -drop, p - l, 0, 0});
      }
      for (ProbeAnimBox box : boxes) {
        // The opposite corner is the same plate turned by half a turn about the stock's centre.
        // Each end is subtracted from the size and the two are exchanged, which keeps the lower
        // end first.
        if (place == PlateMode::backRight)
          box = {scene.sizeX - box.x1, scene.sizeY - box.y1, box.z0,
                 scene.sizeX - box.x0, scene.sizeY - box.y0, box.z1};
        probeAnimAddBox(b, box, sx, sy, kMachinePlateColour);
      }
      break;
    }
    case PlateMode::underTool: {
      const double cx = scene.origin[0], cy = scene.origin[1];
      probeAnimAddBox(b, {cx - p / 2, cy - p / 2, 0, cx + p / 2, cy + p / 2, t}, sx, sy, kMachinePlateColour);
      break;
    }
    case PlateMode::onBed: {
      const double cx = scene.bedPlateCentre[0], cy = scene.bedPlateCentre[1], top = -th + t;
      probeAnimAddBox(b, {cx - p / 2, cy - p / 2, -th, cx + p / 2, cy + p / 2, top}, sx, sy, kMachinePlateColour);
      // The plate lies upside down here, so its lips stand up from the upper face instead of
      // hanging down.
      if (l > 0 && drop > 0) {
        probeAnimAddBox(b, {cx - p / 2, cy - p / 2, top, cx - p / 2 + l, cy + p / 2, top + drop}, sx, sy,
                        kMachinePlateColour);
        probeAnimAddBox(b, {cx - p / 2, cy - p / 2, top, cx + p / 2, cy - p / 2 + l, top + drop}, sx, sy,
                        kMachinePlateColour);
      }
      break;
    }
    case PlateMode::none:
      break;
  }
}

// A closed cylinder of 40 sides with the tip at the origin, so moving it to a pose puts the tip on
// the path. The radius is at least 0.2 mm, which keeps a tool of zero diameter visible.
void probeAnimFillTool(MeshBatch& b, double diameter) {
  clearMeshBatch(b);
  const double r = std::max(0.2, diameter / 2), len = 50;
  constexpr int kSides = 40;
  for (int i = 0; i < kSides; ++i) {
    const double a0 = 2 * std::numbers::pi * i / kSides, a1 = 2 * std::numbers::pi * (i + 1) / kSides;
    const Vec3 p0{r * std::cos(a0), r * std::sin(a0), 0}, p1{r * std::cos(a1), r * std::sin(a1), 0};
    const Vec3 q0{p0.x, p0.y, len}, q1{p1.x, p1.y, len};
    addQuad(b, p0, p1, q1, q0, kMachineToolMetalColour);
    // The two caps list their points in opposite directions, so both face outwards.
    addTriangle(b, {0, 0, 0}, p1, p0, kMachineToolMetalColour);
    addTriangle(b, {0, 0, len}, q0, q1, kMachineToolMetalColour);
  }
}

// Joins the choices, sizes and colour that the stock and plate meshes are drawn from. The
// separators keep neighbouring numbers from running together, as 1 and 23 would with 12 and 3.
std::string probeAnimSceneKey(const ProbeSetup& s, const ProbeIllustration& z, const Rgba8& colour) {
  std::string key = std::to_string(int(s.probeX)) + std::to_string(int(s.probeY)) +
                    std::to_string(int(s.probeZ)) + "|" + std::to_string(int(s.probeCorner)) + "|" +
                    std::to_string(int(s.centreMode));
  for (double v : {z.plateLip, z.plateSize, z.plateThickness, z.lipDrop, z.stockThickness})
    key += "|" + formatFloat(v);
  key += "|" + std::to_string(int(z.zeroOnTop)) + "|" + std::to_string(int(s.zOnBed));
  for (uint8_t c : colour) key += "," + std::to_string(int(c));
  return key;
}

// Leaves the plate's and the stock's sizes out, so editing a size rebuilds the meshes without
// sending the playback to the start.
std::string probeAnimRoutineKey(const ProbeSetup& s, const ProbeIllustration& z) {
  return std::to_string(int(s.probeX)) + std::to_string(int(s.probeY)) + std::to_string(int(s.probeZ)) + "|" +
         probeCornerName(s.probeCorner) + "|" + std::to_string(int(s.centreMode)) + "|" +
         std::to_string(int(s.zOnBed)) + "|" + std::to_string(int(z.zeroOnTop));
}

// Used by the reset button and on a change of routine. lastFrame is left alone, so the next
// picture still advances by the usual step.
void probeAnimRestart(ProbeAnimPlay& p) {
  p.time = 0;
  p.paused = false;
  p.zoom = 1;
  p.turn = 0;
  p.tilt = 0;
}

// Frees what exists and then resets the whole struct, including its window and keys. A caller must
// therefore set the window afterwards, and the next picture builds everything again.
void probeAnimDropGpu(ProbeAnimGpu& g) {
  if (g.sampled) gpuDestroyTarget(g.sampled);
  if (g.resolved) gpuDestroyTarget(g.resolved);
  for (MeshBatchRef* m : {&g.still, &g.tool, &g.plates[0], &g.plates[1], &g.plates[2], &g.plates[3]})
    if (*m) deleteGpuGeometry(**m);
  g = ProbeAnimGpu{};
}

// Turns the camera towards the probed corner, 35 degrees off the axis, so the plate isn't hidden
// behind the stock. A Z probe on the stock's top uses the front left view for all corners.
double probeAnimBaseTurn(const ProbeSetup& s) {
  if (!probeAnimXY(s) && !(s.probeZ && s.zOnBed)) return -35 * kProbeAnimDeg;
  switch (s.probeCorner) {
    case ProbeCorner::frontRight:
      return 35 * kProbeAnimDeg;
    case ProbeCorner::backLeft:
      return -145 * kProbeAnimDeg;
    case ProbeCorner::backRight:
      return 145 * kProbeAnimDeg;
    default:
      return -35 * kProbeAnimDeg;
  }
}

struct ProbeAnimPose {
  Vec3 tool;
  PlateMode plate = PlateMode::none;
};

// Gives the tool's tip and the plate's place at a time. Without a segment or steps, and in the
// start segment, it is the scene's starting pose.
ProbeAnimPose probeAnimPoseAt(const ProbeScene& scene, const ProbeTimeline& tl, int32_t seg, double time,
                              double sx, double sy) {
  ProbeAnimPose pose{probeAnimPoint(scene.start, sx, sy), scene.initialPlate};
  if (seg < 0 || scene.steps.empty()) return pose;
  const ProbeSegment& g = tl.segments[size_t(seg)];
  switch (g.kind) {
    case ProbeSegmentKind::start:
      break;
    // The tool waits where the step begins, while the plate is already shown in its new place.
    case ProbeSegmentKind::pause: {
      const ProbeAnimStep& st = scene.steps[size_t(g.step)];
      pose = {probeAnimPoint(st.from, sx, sy), st.plate};
      break;
    }
    case ProbeSegmentKind::move: {
      const ProbeAnimStep& st = scene.steps[size_t(g.step)];
      // The share of the move that is done: in a move from 1.4 to 3.4 s, time 1.9 gives 0.25. A
      // move without duration counts as finished, which avoids a division by zero.
      const double f = g.end > g.start ? std::clamp((time - g.start) / (g.end - g.start), 0.0, 1.0) : 1;
      const Vec3 a = probeAnimPoint(st.from, sx, sy), b = probeAnimPoint(st.to, sx, sy);
      pose = {a + (b - a) * f, st.plate};
      break;
    }
    case ProbeSegmentKind::end:
      pose = {probeAnimPoint(scene.steps.back().to, sx, sy), scene.steps.back().plate};
      break;
  }
  return pose;
}

// Three lines through the point, one along each axis and 6 mm long, so the mark can be seen from
// every side.
void probeAnimCross(LineBatch& b, Vec3 c, Rgba8 colour) {
  for (int a = 0; a < 3; ++a) {
    Vec3 d{0, 0, 0};
    (a == 0 ? d.x : a == 1 ? d.y : d.z) = 3;
    addLineSegment(b, c - d, c + d, colour);
  }
}

// A touch keeps its own colour whatever the hand flag says.
Rgba8 probeAnimLineColour(const ProbeAnimStep& st, bool hand) {
  if (st.kind == 1) return kProbeAnimProbeLine;
  return hand ? kProbeAnimHandLine : kProbeAnimOtherLine;
}

// The camera on the scene's drawn bounds.
void probeAnimAim(OrbitCamera& cam, const ProbeSetup& setup, const ProbeScene& scene,
                  const ProbeIllustration& z, double sx, double sy, double w, double h,
                  const ProbeAnimPlay& p) {
  const std::array<double, 4> r = probeAnimStockRect(setup, scene, z);
  // Inverted limits, so the first point sets both ends. Mirrored corners may come in either order,
  // as grow takes the smaller and larger.
  Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  const auto grow = [&lo, &hi](Vec3 q) {
    lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
    hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
  };
  const double th = probeAnimStockThickness(z);
  grow({r[0] * sx, r[1] * sy, -th});
  grow({r[2] * sx, r[3] * sy, 0});
  for (const ProbeAnimStep& st : scene.steps) {
    grow(probeAnimPoint(st.from, sx, sy));
    grow(probeAnimPoint(st.to, sx, sy));
  }
  cam.target = (lo + hi) * 0.5;
  cam.yaw = probeAnimBaseTurn(setup) + p.turn;
  // Keeps the camera just above the horizon and short of straight down, which would be about 1.57.
  cam.pitch = std::clamp(16 * kProbeAnimDeg + p.tilt, 0.02, 1.45);
  cam.ortho = false;
  const double half = length(hi - lo) / 2;
  // Moves back until a ball around the bounds fits the field of view, with 5% to spare. Narrow
  // pictures need more distance: 300 by 300 gives a factor of 1.2, while 400 by 300 would give 0.9
  // and stays at 1.
  cam.distance = half / std::tan(cam.fov / 2) * 1.05 * std::max(1.0, 1.2 * h / std::max(1.0, w)) * p.zoom;
}

// From the eye, lifted a little towards the upper right.
Vec3 probeAnimLight(const OrbitCamera& cam) {
  // Computed from the camera, so the faces in view stay lit as the picture is turned.
  const CameraBasis b = cameraBasis(cam);
  const Vec3 toEye = -b.forward;
  const Vec3 l = toEye + b.right * 0.3 + b.up * 0.4;
  return l / length(l);
}

void probeAnimEnsureTargets(ProbeAnimGpu& g, int32_t w, int32_t h) {
  if (!g.renderer) g.renderer = newRenderer3D();
  // Targets of the right size are reused. Otherwise both are replaced together, as they must match
  // in size; the renderer and the meshes are kept.
  if (g.sampled && g.resolved && g.sampled->width == w && g.sampled->height == h) return;
  if (g.sampled) gpuDestroyTarget(g.sampled);
  if (g.resolved) gpuDestroyTarget(g.resolved);
  g.sampled = gpuNewTarget(w, h, true, 4, TextureFormat::rgba8, false);
  g.resolved = gpuNewTarget(w, h, false, 0, TextureFormat::rgba8, false);
}

// A label centred on a projected point, kept inside the picture.
void probeAnimPointLabel(UiContext& ui, const Rect& pic, Vec2 at, const std::string& text, Color colour,
                         bool below) {
  const double f = fontSize(ui), s = ui.scale;
  const double w = textWidth(ui, text, f, 1) + 8 * s, h = 1.5 * f;
  // Above, the label ends 0.8 text sizes over the point; below, it starts 0.9 under it. The next
  // two lines change sides when the label would leave the picture.
  double top = below ? at.y + 0.9 * f : at.y - 2.3 * f;
  if (top < pic.y) top = at.y + 0.9 * f;
  if (top + h > pic.y + pic.h) top = at.y - 2.3 * f;
  Rect r{at.x - w / 2, top, w, h};
  // The inner maximum covers a label wider than the picture: std::clamp needs its upper limit not
  // to be below the lower one.
  r.x = std::clamp(r.x, pic.x, std::max(pic.x, pic.x + pic.w - w));
  r.y = std::clamp(r.y, pic.y, std::max(pic.y, pic.y + pic.h - h));
  fillRoundRect(*ui.canvas, r, 3 * s, withAlpha(ui.theme.panelBg, 0.45));
  drawLabel(ui, text, r, withAlpha(colour, 0.85), 0.5, f, 1);
  noteWidget(ui, text, r);
}

// Handles the buttons and the scrub bar before the picture is made, so a new time is already used
// in the same frame.
void probeAnimControls(AppContext& app, const Rect& rect, const Rect& band, const ProbeTimeline& tl,
                       ProbeAnimPlay& p) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const Rect play{band.x, band.y + 2 * s, 24 * s, 24 * s};
  const Rect reset{play.x + play.w + 4 * s, play.y, 24 * s, 24 * s};
  if (buttonEx(ui, widgetId(ui, "probeplay"), "", play, ButtonKind::normal, p.paused ? Icon::play : Icon::pause, false, false))
    p.paused = !p.paused;
  if (mouseOver(ui, play)) tooltip(ui, p.paused ? "Play" : "Pause");
  noteWidget(ui, "probeplay", play);
  if (buttonEx(ui, widgetId(ui, "probereset"), "", reset, ButtonKind::normal, Icon::reset, false, false))
    probeAnimRestart(p);
  if (mouseOver(ui, reset)) tooltip(ui, "Reset the view and start again");
  noteWidget(ui, "probereset", reset);

  const double x0 = reset.x + reset.w + 10 * s, x1 = rect.x + rect.w - 6 * s;
  const Rect bar{x0, band.y, std::max(0.0, x1 - x0), band.h};
  const ButtonState b = buttonBehavior(ui, widgetId(ui, "probescrub"), bar, MouseButton::left);
  noteWidget(ui, "probescrub", bar);
  // Holding the bar pauses the playback, and it stays paused on release at the time chosen. A
  // pointer three quarters along an 8 s loop gives 6 s; beyond the ends it is held to 0 or 8.
  if (b.held && tl.loop > 0) {
    p.paused = true;
    p.time = std::clamp((ui.pointerX - bar.x) / std::max(1.0, bar.w), 0.0, 1.0) * tl.loop;
  }
  p.scrubbing = b.held;
  const double cy = band.y + band.h / 2, th = 4 * s;
  fillRoundRect(*ui.canvas, {bar.x, cy - th / 2, bar.w, th}, th / 2, ui.theme.trackBg);
  const double f = tl.loop > 0 ? std::clamp(p.time / tl.loop, 0.0, 1.0) : 0;
  fillRoundRect(*ui.canvas, {bar.x, cy - th / 2, bar.w * f, th}, th / 2, ui.theme.accent);
  // Marks the touches above the track, as travel, pauses and rests have probe number 0. A mark is
  // at least 2 pixels wide, so short touches still show.
  for (const ProbeSegment& g : tl.segments) {
    if (g.probeNumber == 0 || tl.loop <= 0) continue;
    const double a = bar.x + bar.w * g.start / tl.loop,
                 w = std::max(2.0, bar.w * (g.end - g.start) / tl.loop);
    fillRect(*ui.canvas, {a, cy - th / 2 - 5 * s, w, 3 * s}, machineRgb(0x2D7FE0, 0.8f));
  }
  fillCircle(*ui.canvas, {bar.x + bar.w * f, cy}, 7 * s, b.held ? ui.theme.accentPressed : ui.theme.accent);
}

}  // namespace

// Applies the same lower limits as the mesh functions, so the tool's path meets the plate as drawn
// even for zero or negative sizes.
ProbeScene probeIllustrationScene(const ProbeSetup& setup, const ProbeIllustration& z) {
  ProbeSceneParams q;
  q.lip = std::max(0.0, z.plateLip);
  q.plateSize = std::max(5.0, z.plateSize);
  q.plateThickness = std::max(0.5, z.plateThickness);
  q.lipDrop = std::max(0.0, z.lipDrop);
  q.toolDiameter = z.toolDiameter;
  q.jobThickness = probeAnimStockThickness(z);
  q.zeroOnStock = z.zeroOnTop;
  return buildProbeScene(setup, q);
}

ProbeTimeline probeTimeline(const ProbeScene& scene) {
  ProbeTimeline tl;
  std::vector<PlateMode> heading;
  const std::vector<bool> hand = probeAnimHandMoves(scene, heading);
  double t = 0;
  tl.segments.push_back({ProbeSegmentKind::start, 0, kProbeAnimStart, -1, 0, false, PlateMode::none});
  t = kProbeAnimStart;
  int32_t number = 0;
  for (size_t i = 0; i < scene.steps.size(); ++i) {
    const ProbeAnimStep& st = scene.steps[i];
    if (st.plateMoved) {
      tl.segments.push_back({ProbeSegmentKind::pause, t, t + kProbeAnimPause, int32_t(i), 0, false, PlateMode::none});
      t += kProbeAnimPause;
    }
    const double speed = st.kind == 1 ? kProbeAnimProbeSpeed : kProbeAnimTravelSpeed;
    // A touch of 28 mm at 14 mm/s takes 2 s. A travel of 3 mm would take 0.05 s and is stretched
    // to 0.12.
    const double d = std::max(kProbeAnimShortest, probeAnimLength(st) / speed);
    // Touches are numbered from 1 in playing order for the captions; travel steps carry 0.
    ProbeSegment g{ProbeSegmentKind::move, t, t + d, int32_t(i), st.kind == 1 ? ++number : 0, hand[i], heading[i]};
    tl.segments.push_back(g);
    t += d;
  }
  tl.segments.push_back({ProbeSegmentKind::end, t, t + kProbeAnimEnd, -1, 0, false, PlateMode::none});
  tl.loop = t + kProbeAnimEnd;
  return tl;
}

int32_t probeSegmentAt(const ProbeTimeline& tl, double time) {
  if (tl.segments.empty()) return -1;
  // Held just under the loop's length, because segments exclude their end time. Scrubbing to the
  // far right thus stays in the end segment.
  const double t = std::clamp(time, 0.0, std::max(0.0, tl.loop - 0.001));
  for (size_t i = 0; i < tl.segments.size(); ++i)
    if (t >= tl.segments[i].start && t < tl.segments[i].end) return int32_t(i);
  return int32_t(tl.segments.size()) - 1;
}

// Words the segment for the operator. The timeline must come from this same scene, as the
// segment's step indexes the scene's steps unchecked. An index out of range gives an empty
// caption.
std::string probeCaption(const ProbeSetup& setup, const ProbeScene& scene, const ProbeTimeline& tl,
                         int32_t seg) {
  if (seg < 0 || size_t(seg) >= tl.segments.size()) return {};
  const ProbeSegment& g = tl.segments[size_t(seg)];
  const bool xy = probeAnimXY(setup);
  switch (g.kind) {
    case ProbeSegmentKind::start:
      return xy && setup.centreMode == CentreMode::mark ? "Start: tool over the centre mark"
                                              : "Start: put the tool here";
    case ProbeSegmentKind::pause:
      switch (scene.steps[size_t(g.step)].plate) {
        case PlateMode::backRight:
          return "Pause: plate on the opposite corner";
        case PlateMode::underTool:
          return "Pause: plate under the tool";
        case PlateMode::onBed:
          return "Pause: plate flat on the bed";
        default:
          return "Pause";
      }
    case ProbeSegmentKind::move: {
      const ProbeAnimStep& st = scene.steps[size_t(g.step)];
      if (st.kind == 1) {
        const std::string n = std::to_string(g.probeNumber);
        // This touch only finds where the plate's top is and sets no zero, so the caption names no
        // axis.
        if (st.notZeroed) return n + ". Find the plate's top";
        std::string text = n + ". Probe " + std::string(1, "XYZ"[std::clamp(st.axis, 0, 2)]);
        if (st.plate == PlateMode::backRight)
          text += " (2nd corner)";
        else if (st.plate == PlateMode::onBed && xy)
          text += " on the bed";
        return text;
      }
      // Hand moves are worded by where the plate will be at the next touch, not by where it is
      // now.
      if (g.byHand) {
        if (g.handPlate == PlateMode::backRight) return "Jog to the opposite corner";
        if (g.handPlate == PlateMode::underTool) return "Raise the tool";
        return "Jog over the plate";
      }
      return "Move";
    }
    case ProbeSegmentKind::end:
      // The order matters: a zero between two corners is named first, even if a plate is still in
      // place after the last step.
      if (xy && setup.centreMode == CentreMode::twoCorners) return "End: zero half way between the corners";
      if (!scene.steps.empty() && scene.steps.back().plate != PlateMode::none) return "End: take the plate off";
      return "End: X and Y zeroed here";
  }
  return {};
}

// The 28 units are the control band that probeAnimation cuts from the bottom, so the two must
// agree. At scale 1 a width of 300 gives 28 + 234 = 262; from about 436 on it stays at 368.
double probeAnimationHeight(const UiContext& ui, double width) {
  return 28 * ui.scale + std::min(0.78 * width, 340 * ui.scale);
}

// Leaves the time, pause and view as they were, so a later picture goes on from there with new GPU
// objects.
void releaseProbeAnimation() {
  probeAnimDropGpu(probeAnimPlay().gpu);
}

// Returns a copy of the state at the end of the last picture drawn. It is unchanged when no axis
// was chosen and the panel was left empty.
ProbeAnimView probeAnimationView() {
  return probeAnimPlay().view;
}

void probeAnimation(AppContext& app, const Rect& rect, const ProbeSetup& setup,
                    const ProbeIllustration& sizes) {
  UiContext& ui = *app.ui;
  const double s = ui.scale, f = fontSize(ui);
  // With no axis to probe there is no routine to show, so an empty panel is drawn and the play
  // state isn't touched.
  if (!setup.probeX && !setup.probeY && !setup.probeZ) {
    fillRoundRect(*ui.canvas, rect, cornerRadius(ui), ui.theme.panelBg);
    strokeRoundRect(*ui.canvas, rect, cornerRadius(ui), 1, ui.theme.border);
    return;
  }
  ProbeAnimPlay& p = probeAnimPlay();
  ProbeAnimGpu& g = p.gpu;
  // Also true when the old window is gone. The release must come before the new window is stored,
  // since it clears that field.
  if (g.window.lock() != ui.window) {
    probeAnimDropGpu(g);
    g.window = ui.window;
  }
  const Rect pic{rect.x, rect.y, rect.w, std::max(8.0, rect.h - 28 * s)};
  const Rect band{rect.x, pic.y + pic.h, rect.w, 28 * s};
  // The targets need whole pixels and never fall below 8, even when the panel is squeezed to
  // nothing.
  const int32_t w = std::max(8, int32_t(pic.w)), h = std::max(8, int32_t(pic.h));
  probeAnimEnsureTargets(g, w, h);

  // The scene has its corner at the front left; a right-hand corner mirrors X and a back corner
  // mirrors Y.
  const double sx = probeCornerOnLeft(setup.probeCorner) ? 1 : -1;
  const double sy = probeCornerAtFront(setup.probeCorner) ? 1 : -1;
  const ProbeScene scene = probeIllustrationScene(setup, sizes);
  const ProbeTimeline tl = probeTimeline(scene);

  const std::string routineKey = probeAnimRoutineKey(setup, sizes);
  if (routineKey != p.routineKey) {
    p.routineKey = routineKey;
    probeAnimRestart(p);
  }
  const std::array<float, 3> base = skinBaseColor(materialKind(app));
  const Rgba8 stockColour = rgba8FromFloats(base[0], base[1], base[2], 1);
  const std::string sceneKey = probeAnimSceneKey(setup, sizes, stockColour);
  // Batches are created once and refilled, so their GPU objects are reused. The missing mesh is
  // tested too, as after a release.
  if (sceneKey != g.sceneKey || !g.still) {
    g.sceneKey = sceneKey;
    if (!g.still) g.still = newMeshBatch();
    probeAnimFillStill(*g.still, setup, scene, sizes, sx, sy, stockColour);
    for (int i = 0; i < 4; ++i) {
      if (!g.plates[size_t(i)]) g.plates[size_t(i)] = newMeshBatch();
      // Index i holds the plate for PlateMode value i + 1, and the drawing below subtracts 1 to
      // find it.
      probeAnimFillPlate(*g.plates[size_t(i)], PlateMode(i + 1), scene, sizes, sx, sy);
    }
    ++p.view.sceneBuilds;
  }
  if (!g.tool || g.toolDiameter != sizes.toolDiameter) {
    if (!g.tool) g.tool = newMeshBatch();
    probeAnimFillTool(*g.tool, sizes.toolDiameter);
    g.toolDiameter = sizes.toolDiameter;
  }

  // Time: while playing, the time since the previous picture, at most 0.1 s.
  const double dt = p.lastFrame < 0 ? 0 : std::clamp(ui.time - p.lastFrame, 0.0, 0.1);
  // Updated while paused as well, so playing again doesn't jump by the length of the pause.
  p.lastFrame = ui.time;
  if (!p.paused && tl.loop > 0) {
    // The remainder wraps the time around: in a loop of 10 s, 9.95 plus 0.1 gives 0.05. Further
    // frames are requested only while playing, so a paused picture causes no redrawing.
    p.time = std::fmod(p.time + dt, tl.loop);
    ui.redraw = true;
    app.redrawRequested = true;
  }

  // Turning and zooming on the picture.
  const ButtonState drag = buttonBehavior(ui, widgetId(ui, "probeanim"), pic, MouseButton::left);
  noteWidget(ui, "probeanim", pic);
  if (drag.hovered) tooltip(ui, "Drag to turn the view, wheel to zoom");
  if (mouseOver(ui, pic) && ui.wheelY != 0) {
    // One step of the wheel brings the camera 15% nearer. The wheel is then set to 0, so that
    // widgets handled later don't scroll by it as well.
    p.zoom = std::clamp(p.zoom * std::pow(0.85, ui.wheelY), 0.2, 5.0);
    ui.wheelX = ui.wheelY = 0;
  }
  if (drag.held) {
    // The first frame of a drag only stores the pointer; a difference from the previous drag's
    // position would make the view jump.
    if (p.dragging) {
      p.turn += (ui.pointerX - p.lastX) * 0.01;
      p.tilt = std::clamp(p.tilt + (ui.pointerY - p.lastY) * 0.01, -0.5, 1.0);
    }
    p.dragging = true;
    p.lastX = ui.pointerX;
    p.lastY = ui.pointerY;
  } else {
    p.dragging = false;
  }
  probeAnimControls(app, rect, band, tl, p);

  const int32_t seg = probeSegmentAt(tl, p.time);
  // The same limit as in probeSegmentAt, so the time lies inside the segment chosen.
  const double t = std::min(p.time, std::max(0.0, tl.loop - 0.001));
  const ProbeAnimPose pose = probeAnimPoseAt(scene, tl, seg, t, sx, sy);
  // Safe to index, because a timeline has at least its start and end segments and the result is
  // never -1.
  const ProbeSegment& now = tl.segments[size_t(seg)];

  Renderer3D& r = *g.renderer;
  probeAnimAim(r.camera, setup, scene, sizes, sx, sy, w, h, p);
  r.lightDir = probeAnimLight(r.camera);

  if (!g.lines) g.lines = newLineBatch();
  LineBatch& lines = *g.lines;
  clearLineBatch(lines);
  std::vector<PlateMode> heading;
  const std::vector<bool> hand = probeAnimHandMoves(scene, heading);
  for (const ProbeSegment& sg : tl.segments) {
    // Draws just the path covered so far. A finished move runs to its end, and the current one
    // stops at the tool's tip.
    if (sg.kind != ProbeSegmentKind::move || sg.start > t) continue;
    const ProbeAnimStep& st = scene.steps[size_t(sg.step)];
    const Vec3 a = probeAnimPoint(st.from, sx, sy);
    const Vec3 b = sg.end <= t ? probeAnimPoint(st.to, sx, sy) : pose.tool;
    addLineSegment(lines, a, b, probeAnimLineColour(st, hand[size_t(sg.step)]));
  }
  const Vec3 startPt = probeAnimPoint(scene.start, sx, sy);
  const Vec3 endPt = scene.steps.empty() ? startPt : probeAnimPoint(scene.steps.back().to, sx, sy);
  probeAnimCross(lines, startPt, kProbeAnimStartMark);
  if (now.kind == ProbeSegmentKind::end) probeAnimCross(lines, endPt, kProbeAnimEndMark);
  // The two diagonals of a centre mark, 0.05 mm above the stock so that they don't flicker against
  // its top face. On stock of 100 by 60 they reach 10.8 mm each way.
  if (scene.centred && setup.centreMode == CentreMode::mark) {
    const double cx = scene.sizeX / 2, cy = scene.sizeY / 2;
    const double half = 0.18 * std::min(scene.sizeX, scene.sizeY);
    for (int k = -1; k <= 1; k += 2)
      addLineSegment(lines, {(cx - half) * sx, (cy - k * half) * sy, 0.05},
                     {(cx + half) * sx, (cy + k * half) * sy, 0.05}, kProbeAnimCentreMark);
  }

  const Color back = ui.theme.panelBg;
  // The drawing state is set in full, so the picture doesn't depend on what was drawn before it.
  gpuClearScissor();
  gpuSetBlendMode(BlendMode::none);
  gpuSetDepthTest(true);
  gpuSetDepthWrite(true);
  gpuBeginTarget(g.sampled, clearColor(back.r, back.g, back.b, 1, true));
  setViewSize(r, w, h);
  drawMeshBatch(r, *g.still, mat4Identity(), 1, false, false, false, false);
  // PlateMode::none has no mesh, and its index would fall below the array.
  if (pose.plate != PlateMode::none)
    drawMeshBatch(r, *g.plates[size_t(pose.plate) - 1], mat4Identity(), 1, false, false, false, false);
  drawMeshBatch(r, *g.tool, translation3(pose.tool.x, pose.tool.y, pose.tool.z), 1, false, false, false,
                false);
  // The target keeps an opaque alpha, so that the picture is not see-through on the panel.
  gpuSetBlendMode(BlendMode::alphaOver);
  drawLineBatch(r, lines, true, 2 * s, false, 0, 0.0005, LineSurfaces{});
  gpuSetBlendMode(BlendMode::none);
  gpuEndTarget(g.resolved);
  drawImage(*ui.canvas, gpuTargetColor(g.resolved), pic, {1, 1, 1, 1}, 0, 1, 1, 0);

  // Point labels.
  const Vec2 sa = projectToScreen(r.camera, startPt), sb = projectToScreen(r.camera, endPt);
  // The target has whole pixels while the picture's rect may not, so projected points are scaled
  // from one to the other before labels are placed.
  const Vec2 a{pic.x + sa.x * pic.w / w, pic.y + sa.y * pic.h / h},
      b{pic.x + sb.x * pic.w / w, pic.y + sb.y * pic.h / h};
  const Color green = machineRgb(0x2E9E44), red = machineRgb(0xC2255C);
  // With the two points closer than 1.5 text sizes their labels would overlap, so one label serves
  // both.
  if (now.kind == ProbeSegmentKind::end && length(b - a) < 1.5 * f) {
    probeAnimPointLabel(ui, pic, a, "Start and end", green, false);
  } else if (now.kind == ProbeSegmentKind::end) {
    // The point lower on screen gets its label below and the other above, so they grow apart; at
    // equal heights End goes below.
    probeAnimPointLabel(ui, pic, a, "Start", green, a.y > b.y);
    probeAnimPointLabel(ui, pic, b, "End", red, b.y >= a.y);
  } else {
    probeAnimPointLabel(ui, pic, a, "Start", green, false);
  }

  // Caption.
  const std::string caption = probeCaption(setup, scene, tl, seg);
  // Touches get the accent colour behind the caption, which sets them apart from travel and
  // pauses.
  const bool probing = now.kind == ProbeSegmentKind::move && now.probeNumber > 0;
  const double cw = std::min(textWidth(ui, caption, f, 1) + 12 * s, pic.w - 12 * s);
  const Rect cap{pic.x + 6 * s, pic.y + 6 * s, std::max(0.0, cw), 1.7 * f};
  fillRoundRect(*ui.canvas, cap, 4 * s,
                probing ? withAlpha(ui.theme.accent, 0.8) : withAlpha(ui.theme.panelBg, 0.55));
  drawLabel(ui, caption, cap, probing ? ui.theme.accentText : ui.theme.text, 0.5, f, 1);
  noteWidget(ui, caption, cap);

  // The same cases in which probeAnimBaseTurn follows the corner; in the others the view is fixed
  // and naming a corner would mislead.
  if (probeAnimXY(setup) || (setup.probeZ && setup.zOnBed)) {
    const std::string seen = "Seen from the " + lowerText(probeCornerName(setup.probeCorner));
    const Rect line{pic.x + 8 * s, pic.y + pic.h - 1.6 * f, pic.w - 16 * s, 1.4 * f};
    drawLabel(ui, seen, line, ui.theme.textMuted, 1, f, 0);
    noteWidget(ui, seen, line);
  }

  // Filled field by field, so the build count already in it isn't lost.
  ProbeAnimView& v = p.view;
  v.time = p.time;
  v.paused = p.paused;
  v.zoom = p.zoom;
  v.turn = p.turn;
  v.tilt = p.tilt;
  v.loop = tl.loop;
  v.targetWidth = g.sampled ? g.sampled->width : 0;
  v.targetHeight = g.sampled ? g.sampled->height : 0;
  v.camera = r.camera;
  v.lightDir = r.lightDir;
  v.picture = pic;
  v.segment = seg;
}

}  // namespace mirsel
