// The 3D model of one job side: a lattice of square cells over the stock, a tree of components
// (height fields placed on the lattice, combined in order), and the composite height grid they make
// together. Components may be linked to a shared source grid from which their field was rendered, so
// that later moves and turns render again from the untouched source.
//
// Lengths are millimetres in float64, heights inside grids float32; the y axis points up and row 0 of
// every grid is its lowest row. The model belongs to the main thread and is not locked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "geometry/types.h"

namespace mirsel {

// A rectangular height field. Cell (i, j) covers [ox + i cell, ox + (i + 1) cell) x
// [oy + j cell, oy + (j + 1) cell); its height is data[j w + i]; NaN means no surface there.
struct HeightGrid {
  int32_t w = 0;
  int32_t h = 0;
  double ox = 0;
  double oy = 0;
  double cell = 1;
  std::vector<float> data;
};
using HeightGridPtr = std::shared_ptr<HeightGrid>;

// Masks: empty means every cell inside; otherwise one byte a cell, 0 outside, 1 and 255 fully inside,
// 2 to 254 partly inside with weight byte / 255.
using Mask = std::vector<uint8_t>;

enum class CombineMode : uint8_t {
  add = 0,
  subtract = 1,
  mergeHigh = 2,
  mergeLow = 3,
  multiply = 4,
};
// "Add", "Subtract", "Merge High", "Merge Low", "Multiply"; "" for a value outside the table.
const char* combineModeLabel(CombineMode mode);

// A source height field shared by components; never changed once made. Its grid is in source cells
// (cell 1 and origin (0, 0) when made from a field); the mask always has grid.w * grid.h bytes.
struct GridSource {
  HeightGrid grid;
  Mask mask;
  double cx = 0;  // the source point, in source cells, that a mapping puts at the mapped centre
  double cy = 0;
};
using GridSourcePtr = std::shared_ptr<const GridSource>;

// The link from a component to the source its field was rendered from; never changed once made.
// A source step (dx, dy) moves by (m[0] dx + m[1] dy, m[2] dx + m[3] dy) mm; (ox, oy) is the mapped
// source centre relative to the centre of the component's field; heights are source z + coverage base.
struct SourceRef {
  GridSourcePtr source;
  double m[4] = {1, 0, 0, 1};
  double ox = 0;
  double oy = 0;
  double z = 1;
  double base = 0;
  uint64_t hash = 0;  // fieldHash of the field and mask this mapping produced
};
using SourceRefPtr = std::shared_ptr<const SourceRef>;

struct Component;
using ComponentPtr = std::shared_ptr<Component>;

struct Component {
  int32_t id = 0;
  std::string name;
  std::string kind;
  bool visible = true;
  CombineMode mode = CombineMode::add;
  HeightGridPtr field;
  Mask mask;
  int32_t cellX = 0;  // lattice column and row of the field's cell (0, 0)
  int32_t cellY = 0;
  JsonPtr params;  // the builder's parameters, shared between a component and its clones
  double zOffset = 0;
  double zScale = 1;
  double topGap = 0;
  int32_t heightAnchor = 0;
  double baseHeight = 0;
  int32_t layerId = 0;
  bool viewHidden = false;  // not stored
  int32_t sheet = 0;        // counted from 1; 0 follows the relief's active sheet
  std::vector<ComponentPtr> children;
  bool expanded = false;
  int32_t composedX = 0;  // where a group's field was last composed (groups only; not stored)
  int32_t composedY = 0;
  double cachedHeight = 0;  // not stored
  double placedZ = 0;       // not stored
  int32_t part = 0;
  SourceRefPtr ref;
};

struct Relief {
  int32_t width = 0;  // lattice columns and rows
  int32_t height = 0;
  double cell = 1;
  double ox = 0;
  double oy = 0;
  double top = 0;
  bool legacyZ = false;
  std::vector<double> planes;        // per sheet index; NaN where unset
  std::vector<double> pairedPlanes;  // what the other side leaves; not stored
  int32_t activeSheet = 0;
  std::vector<ComponentPtr> components;
  HeightGridPtr composite;
  bool dirty = true;
  int32_t nextId = 1;
  int32_t revision = 0;
  int32_t maxCacheRev = 0;
  double maxCache = 0;
};
using ReliefPtr = std::shared_ptr<Relief>;

// ---- Records and small queries ----

// The largest grids that files, source renderings and group compositions may make: 32768 cells a
// side and 2^27 cells in all (512 MiB of heights).
inline constexpr int32_t kGridMaxSide = 32768;
inline constexpr int64_t kGridMaxCells = 134217728;

// A grid of w * h cells all equal to fill. A negative size raises std::range_error, a cell count
// beyond the int32 range OverflowError.
HeightGridPtr newHeightGrid(int32_t w, int32_t h, double ox, double oy, double cell, float fill);
// The lattice for a stock of width x height mm: the longer side gets max(resolution, 16) cells.
ReliefPtr newRelief(double width, double height, double ox, double oy, int32_t resolution);

bool hasChildren(const Component& c);
// Every component of the tree, depth first, each before its children.
std::vector<ComponentPtr> allComponents(const Relief& relief);
void collectComponents(const std::vector<ComponentPtr>& list, std::vector<ComponentPtr>& out);
ComponentPtr findComponentIn(const std::vector<ComponentPtr>& list, int32_t id);
ComponentPtr findComponent(const Relief& relief, int32_t id);
bool reliefIsEmpty(const Relief& relief);
double planeHeight(const Relief& relief, int32_t sheetIndex);
double pairedPlaneHeight(const Relief& relief, int32_t sheetIndex);
// Grows the list with NaN up to index and writes value when it differs (NaN equals NaN); true when
// it wrote. A negative index writes nothing.
bool setSheetValue(std::vector<double>& list, int32_t index, double value);
int32_t componentSheet(const Relief& relief, const Component& c);
double maskWeight(uint8_t byte);

// FNV-1a over whole words: w, h, every height's bits, every mask byte. Never 0.
uint64_t fieldHash(const HeightGrid& grid, const Mask& mask);
// The field is still what its source link rendered.
bool fieldMatchesRef(const Component& c);
// The matching link only restates the field (identity map, same heights and mask).
bool refIsIdentity(const Component& c);
// Links a component to a source made from its own field, unless it already matches one.
void ensureSourceRef(Component& c);
// Base64 of the heights as little-endian float32.
std::string gridDataBase64(const HeightGrid& grid);

// ---- Groups ----

void composeGroup(const Relief& relief, Component& group);
void refreshGroups(const Relief& relief);
// Moves a component, and a group's descendants with it, by whole lattice cells.
void shiftComponent(Component& c, int32_t dx, int32_t dy);
// The highest defined height inside the mask, times zScale; 0 when there is none.
double maxComponentHeight(const Component* c);
bool modeBuildsUp(const Component& c);
// visible, not viewHidden, and has a field: the one rule for taking part in a composition.
bool takesPart(const Component& c);

// ---- Composite and Z placement ----

struct ZPlacement {
  double gap = 0;
  double height = 0;
  double scale = 1;
};

void updateRelief(Relief& relief);
void updateComposite(Relief& relief);
void placeComponents(Relief& relief);
ZPlacement componentZPlacement(Relief& relief, const ComponentPtr& c);
void moveComponentToZ(Relief& relief, const ComponentPtr& c, double gap);
void convertLegacyPlacement(Relief& relief, double headroom);
void setPlane(Relief& relief, int32_t sheetIndex, double value);
void setPairedPlane(Relief& relief, int32_t sheetIndex, double value);
bool sheetHasBuildingComponents(const Relief& relief, int32_t sheetIndex);

// Bilinear height at a world point; the edge values continue outside. A grid without cells raises
// IndexError.
double sampleGrid(const HeightGrid& grid, double x, double y);
HeightGridPtr copyHeightGrid(const HeightGrid& grid);
Polygons gridContours(const HeightGrid& grid, double level, double tolerance);
// Smallest and largest heights, NaN skipped; (+inf, -inf) for none.
std::pair<double, double> gridMinMax(const HeightGrid& grid);
std::pair<Vec2, Vec2> gridRect(const HeightGrid& grid);
std::pair<Vec2, Vec2> reliefRect(const Relief& relief);
// The rectangle the relief's lattice covers, as Bounds.
Bounds gridExtent(const Relief& relief);
Bounds fieldRect(const Relief& relief, const Component& c);

// ---- Tree edits ----

struct ModelSnapshot {
  std::string name;
  int32_t id = 0;
  int32_t side = 0;                      // filled by the project commands
  std::vector<ModelSnapshot> others;     // filled by the project commands
  int32_t width = 0;
  int32_t height = 0;
  double cell = 0;
  double ox = 0;
  double oy = 0;
  int32_t nextId = 1;
  std::vector<double> planes;
  std::vector<ComponentPtr> components;
};

ComponentPtr newComponent(Relief& relief, const std::string& name, const std::string& kind);
ComponentPtr cloneComponent(const Component& c);
ComponentPtr cloneWithNewIds(Relief& relief, const Component& c);
void addComponent(Relief& relief, const ComponentPtr& c, bool keepGap);
bool removeFromTree(std::vector<ComponentPtr>& list, const ComponentPtr& c);
bool removeComponent(Relief& relief, const ComponentPtr& c);
ComponentPtr findParentIn(const std::vector<ComponentPtr>& list, const ComponentPtr& parent, int32_t id,
                          bool& found);
ComponentPtr findParent(const Relief& relief, int32_t id);
std::vector<int32_t> expandIds(const Relief& relief, const std::vector<int32_t>& ids);
void collectLeafIds(const Component& c, std::vector<int32_t>& out);

struct MaskBounds {
  bool found = false;
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};
MaskBounds maskBounds(const Component& c);
// Bakes the listed top-level components into one "baked" component with id 0; none when no listed
// component has a field. The relief's placement must be current.
ComponentPtr flattenComponents(const Relief& relief, const std::vector<int32_t>& ids, const std::string& name);
ModelSnapshot snapshotRelief(const Relief& relief, const std::string& name, int32_t id);
void restoreRelief(Relief& relief, const ModelSnapshot& snapshot);
// The lattice position (in cells) of the mapped source centre; the component must have a field and
// a ref.
Vec2 componentCentre(const Component& c);
enum class TiltFadeMode : uint8_t { fade = 0, tilt = 1 };
std::string tiltFadeModeName(TiltFadeMode mode);

}  // namespace mirsel
