// One block of stock machined in simulation: the top surface as depth in a texture (1 the uncut top,
// 0 the bottom), a colour per cell, both cut on the processor's cores into a copy of their own and
// sent to the textures, the moves given to it, how many of them are cut, snapshots for
// going back, and for double-sided jobs the other side's surface. Cutting only ever lowers a cell.
// Main thread only, with the graphics context current.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/avoid.h"
#include "geometry/types.h"
#include "gpu/gpu.h"
#include "simulation/heightsurface.h"
#include "tools/tool.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// tools/material.h; its header reads JSON, which this widely included header keeps out.
enum class MaterialSkin : uint8_t;

// One move, also the GPU instance record (40 bytes). Alpha below 0.5: a travel, never cut.
struct SimMove {
  std::array<float, 3> p0{};
  std::array<float, 3> p1{};
  std::array<float, 4> colour{};
};
static_assert(sizeof(SimMove) == 40);

struct SimToolRun {
  Tool tool;
  int32_t firstMove = 0;
  int32_t moveCount = 0;
  std::vector<int32_t> sourceMoves;
};

struct SimSnapshot {
  int32_t moveIndex = -1;  // -1: a free slot
  GpuTarget target;
  GpuTexture depthTex;
  GpuTexture colourTex;
  std::shared_ptr<const std::vector<float>> otherHeights;
  std::shared_ptr<const std::vector<uint8_t>> otherColours;
  bool turned = false;
};

struct DrawState {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool blend = false;
  bool scissor = false;
};

struct StockSim {
  bool chain = false;
  std::map<int32_t, double> dwellDistances;
  double lastX = 0, lastY = 0, lastZ = 0;
  bool hasLast = false;
  double lastHomeX = 0, lastHomeY = 0, lastHomeZ = 0, lastToolRadius = 0, lastSafeZ = 0;
  std::vector<AvoidShape> avoidShapes;
  int32_t cols = 0, rows = 0;
  double originX = 0, originY = 0, cell = 1, zTop = 0, zBottom = 0;
  GpuTarget simTarget;
  GpuTexture depthTex;
  GpuTexture colourTex;
  std::vector<SimMove> moves;
  std::vector<double> distances;
  std::vector<float> zShifts;
  std::vector<SimToolRun> toolRuns;
  bool movesUploaded = false;
  int32_t done = 0;
  MaterialSkin material = {};  // pine
  HeightSurfaceRef blocks;
  bool colourByMove = true;
  bool writeColours = false;
  std::vector<SimSnapshot> snapshots;
  int32_t snapshotInterval = 0;
  int32_t maxSnapshots = 1;
  bool checkShank = false;
  bool noSnapshots = false;
  int32_t generation = 0;
  double reachRadius = 0;
  double patternOffsetX = 0, patternOffsetY = 0;
  GpuTarget patternTarget;
  GpuTexture patternTex;
  GpuShader patternProgram;
  GpuTarget turnedPatternTarget;
  GpuTexture turnedPatternTex;
  GpuMesh triangleMesh;
  std::vector<uint8_t> dirtyTiles;
  bool tilesDirty = false;
  GpuTexture viewDepthTex;
  GpuTarget viewDepthTarget;
  std::shared_ptr<const std::vector<float>> otherHeights;
  std::shared_ptr<const std::vector<uint8_t>> otherColours;
  GpuTexture otherHeightsTex;
  GpuTexture otherColoursTex;
  int32_t otherRevision = 0;
  int32_t otherTexRevision = -1;
  int32_t mark = -1;
  bool flipHorizontal = false;
  bool turned = false;
  // The block as the processor cuts it, equal to the textures while held: depth (0 the bottom, 1
  // the uncut top) and RGBA per cell, rows from the grid's origin.
  std::vector<float> cutDepths;
  std::vector<uint8_t> cutColours;
  bool cutCopyHeld = false;
};
using StockSimRef = std::shared_ptr<StockSim>;

// The text of the simulation's one program, the material pattern, as it is handed to gpuNewShader.
struct SimProgramText {
  std::string name, vertex, fragment;
};
SimProgramText simPatternProgramText();

// Creating and resetting.
StockSimRef newStockSim(double originX, double originY, double width, double height, double zBottom,
                        double zTop, int64_t resolution);
void resetStock(StockSim& sim);
void clearSimJob(StockSim& sim);
void setSimMaterial(StockSim& sim, MaterialSkin skin);
void setOtherSide(StockSim& sim, std::shared_ptr<const std::vector<float>> heights,
                  std::shared_ptr<const std::vector<uint8_t>> colours);
int32_t simMoveCount(const StockSim& sim);
bool simSingleSided(const StockSim& sim);
void releaseSimGpu(StockSim& sim);
void releaseSnapshotGpu(SimSnapshot& slot);

// The grid a block of width x height mm gets at a resolution: cell side, columns and rows.
struct SimGrid {
  double cell = 1;
  int32_t cols = 8, rows = 8;
};
SimGrid simGridFor(double width, double height, int64_t resolution);
// How many snapshots fit the snapshot budget for a grid; OverflowError when cols x rows x 8
// passes 32 bits.
int32_t simMaxSnapshots(int32_t cols, int32_t rows);

DrawState captureDrawState();
void restoreDrawState(const DrawState& state);
// Restores the drawing state on leaving a scope, also when a pass raises.
class DrawStateScope {
 public:
  DrawStateScope() : state_(captureDrawState()) {}
  ~DrawStateScope() { restoreDrawState(state_); }
  DrawStateScope(const DrawStateScope&) = delete;
  DrawStateScope& operator=(const DrawStateScope&) = delete;

 private:
  DrawState state_;
};

// A simulation of part of a parent's stock at its own cell size, continuing its pattern.
StockSimRef newPatchSim(const StockSim& parent, double originX, double originY, int32_t cols, int32_t rows,
                        double cell);

// Feeding: one entry per flattened toolpath move.
struct SimMoveTrace {
  double fromX = 0, fromY = 0, fromZ = 0;
  double toX = 0, toY = 0, toZ = 0;
  int32_t sourceMove = 0;
  int32_t simMove = -1;  // -1: no simulation move was made for it
  bool rapid = false;
};
std::vector<SimMoveTrace> appendToolpathMoves(StockSim& sim, const ToolpathData& toolpath,
                                              const std::array<float, 3>& colour);
void addToolpathToSim(StockSim& sim, const ToolpathData& toolpath, const std::array<float, 3>& colour);
void returnSimHome(StockSim& sim);
int32_t simToolIndexAt(const StockSim& sim, int32_t move);
Tool simToolAt(const StockSim& sim, int32_t move);
int32_t simToolFirstMove(const StockSim& sim, int32_t run);
bool simToolUndercuts(const StockSim& sim, int32_t run);
int32_t simSourceMoveAt(const StockSim& sim, int32_t run, int32_t move);
int32_t simSourceMovesDone(const StockSim& sim, int32_t run);

// The material pattern.
void drawMaterialPattern(StockSim& sim);
GpuTexture stockPatternTexture(StockSim& sim);

// Cutting.
int32_t stepSim(StockSim& sim, int32_t count);
void uploadSimMoves(StockSim& sim);
void ensureSnapshotSlots(StockSim& sim, int32_t n);
void takeSnapshot(StockSim& sim);
int32_t freeSnapshotSlots(const StockSim& sim);
bool hasSnapshotAt(const StockSim& sim, int32_t index);
void markMovesDirty(StockSim& sim, int32_t first, int32_t n);
void flushDirtyTiles(StockSim& sim);
// The cells a move may have changed, widened by margin cells; false when it lies wholly off the
// grid or is not a number.
bool simMoveCellRect(const StockSim& sim, const SimMove& m, double margin, int32_t& x0, int32_t& y0,
                     int32_t& x1, int32_t& y1);

// Playback and position.
void cutPartialMove(StockSim& sim, int32_t index, double fraction);
void rewindSim(StockSim& sim, int32_t target, bool force);
double simMoveLength(const StockSim& sim, int32_t index);
double simMoveDwell(const StockSim& sim, int32_t index);
Vec3 simMoveStart(const StockSim& sim, int32_t index);
Vec3 simMoveEnd(const StockSim& sim, int32_t index);
bool simMoveIsRapid(const StockSim& sim, int32_t index);
double simProgress(const StockSim& sim);
bool simFinished(const StockSim& sim);
double simTotalDistance(StockSim& sim);
double simDistanceAt(StockSim& sim, int32_t index, double fraction);
std::pair<int32_t, double> simMoveAtDistance(StockSim& sim, double distance);

// Read-back, saved stock and turning over.
std::vector<float> readStockHeights(StockSim& sim);
std::vector<uint8_t> readStockColours(StockSim& sim);
std::vector<uint8_t> readPatternColours(StockSim& sim);
std::vector<float> readStockFloors(const StockSim& sim);
void writeStockPatch(StockSim& sim, int32_t x0, int32_t y0, int32_t w, int32_t h,
                     const std::vector<float>& heights, const std::vector<uint8_t>& colours,
                     bool withColours);
int64_t turnedCellIndex(int32_t cols, int32_t rows, bool flipHorizontal, int64_t k);
void syncSimAtMark(StockSim& sim);
void loadStockHeights(StockSim& sim, int32_t w, int32_t h, const std::vector<float>& heights,
                      const std::vector<uint8_t>& colours);
void loadOtherSideHeights(StockSim& sim, int32_t w, int32_t h, const std::vector<float>& heights);

}  // namespace mirsel
