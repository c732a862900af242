// The project document: job setup, sheets and their stock, layers, design objects, guides, model
// tabs, notes, quotes and toolpaths, with the file path, modified flag and undo stacks. Lengths are
// millimetres; the job's units change only what is shown and typed. The y axis points up.
// The current document is used on the main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "codecs/bitmap.h"
#include "geometry/types.h"
#include "quotes/quote.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

enum class Units : uint8_t { mm = 0, inches = 1 };
enum class Origin : uint8_t { bottomLeft = 0, bottomRight = 1, topRight = 2, topLeft = 3, center = 4 };
enum class ZZero : uint8_t { materialSurface = 0, machineBed = 1 };
enum class Resolution : uint8_t { standard = 0, high = 1, veryHigh = 2, low = 3 };
enum class ObjKind : uint8_t { path = 0, text = 1, group = 2, bitmap = 3 };
enum class TextAlign : uint8_t { left = 0, center = 1, right = 2 };

struct Job {
  std::string name;
  Units units = Units::mm;
  double width = 0;
  double height = 0;
  double thickness = 0;
  Origin origin = Origin::bottomLeft;
  ZZero zZero = ZZero::materialSurface;
  Resolution resolution = Resolution::standard;
  double modelingPlane = 0;
  std::string notes;
  bool doubleSided = false;
  bool flipHorizontal = false;
  std::string material;
  std::string skin;
};

// One sheet's override of the stock; a size not above 0 and a flag not set override nothing.
struct SheetStock {
  std::string material;
  std::string skin;
  double thickness = 0;
  double width = 0;
  double height = 0;
  bool hasOrigin = false;
  Origin origin = Origin::bottomLeft;
  bool hasZZero = false;
  ZZero zZero = ZZero::materialSurface;
};

struct DefaultStock {
  double thickness = 0;
  double width = 0;
  double height = 0;
  Origin origin = Origin::bottomLeft;
  ZZero zZero = ZZero::materialSurface;
};

// The line x = pos when vertical, else y = pos.
struct Guide {
  bool vertical = false;
  double pos = 0;
};

struct ModelTab {
  int32_t part = 0;
  double x = 0, y = 0;
  double dx = 0, dy = 0;
  int32_t sheet = 0;
  double width = 0;
  double inward = 0;
  double length = 0;
  double angle = 0;
  double thickness = 0;
  std::optional<double> top;
};

struct ModelTabs {
  std::vector<ModelTab> items;
  // The sizes given to new tabs.
  double width = 0;
  double inward = 0;
  double length = 0;
  double thickness = 0;
};

struct LayerData {
  int32_t id = 0;
  std::string name;
  bool visible = true;
  bool locked = false;
  std::array<float, 3> color{};
};
using Layer = std::shared_ptr<LayerData>;

struct TextProps {
  std::string text;
  std::string fontFamily;
  std::string fontPath;
  bool bold = false;
  bool italic = false;
  double size = 0;
  TextAlign align = TextAlign::left;
  double charSpacing = 0;
  double lineSpacing = 0;
  Vec2 anchor;
  double rotation = 0;  // radians, counter-clockwise
  bool onCurve = false;
  Path curve;
  double curveOffset = 0;
  double curvePos = 0;  // along the curve, used when hasCurvePos
  bool hasCurvePos = false;
  bool weld = false;
};

struct DocObjectData;
using DocObject = std::shared_ptr<DocObjectData>;

// One design object; fields a kind does not use stay empty or zero.
struct DocObjectData {
  int32_t id = 0;  // unique among objects at any depth, groups and layers; 0 = none given yet
  ObjKind kind = ObjKind::path;
  std::string name;
  int32_t layer = 0;
  bool selected = false;
  Path path;
  TextProps text;
  std::vector<Path> paths;  // outline of a text object
  std::vector<DocObject> children;
  int32_t side = 0;
  int32_t sheet = 0;
  Bitmap bitmap;
  Vec2 bitmapOrigin;
  Vec2 bitmapSize;
  bool avoid = false;
  double clearance = 0;
  bool passOver = false;
};

// A toolpath a command changed under an undo step: the toolpath as it was, the copy the command
// changed and left in the list, and the place in the list it had. The command never writes to the
// toolpath as it was, so the step keeps it unchanged; Undo and Redo find a toolpath by the object
// itself, so one that a later calculation put in its place is left alone.
struct ToolpathRecord {
  size_t place = 0;
  Toolpath before;
  Toolpath after;
};

// A snapshot of the design taken before an edit.
struct UndoStep {
  std::string name;
  int32_t id = 0;
  int32_t otherId = 0;
  std::vector<DocObject> objects;
  std::vector<Layer> layers;
  Job job;
  int32_t activeLayer = 0;
  std::vector<std::string> sheets;
  std::vector<SheetStock> sheetStock;
  std::vector<std::string> sheetNotes;
  DefaultStock defaultStock;
  int32_t activeSheet = 0;
  std::vector<Guide> guides;
  ModelTabs modelTabs;
  // Only the toolpaths the few commands that move them recorded; every other toolpath stays out
  // of the history.
  std::vector<ToolpathRecord> toolpaths;
};

// A file embedded in the notes.
struct NoteFile {
  std::string name;
  std::string bytes;
};

struct DocumentData {
  Job job;  // its stock fields always show the active sheet's stock
  int32_t activeSide = 0;
  std::vector<std::string> sheets;
  int32_t activeSheet = 0;
  std::vector<SheetStock> sheetStock;
  DefaultStock defaultStock;
  std::vector<Guide> guides;
  ModelTabs modelTabs;
  std::string notes;
  std::vector<std::string> sheetNotes;
  std::vector<NoteFile> noteFiles;  // in insertion order, one per name
  // Quotes and invoices, in the order they were made; not in the undo history.
  std::vector<Quote> quotes;
  std::vector<Layer> layers;
  std::vector<DocObject> objects;
  int32_t activeLayer = 0;
  int32_t nextId = 0;
  int32_t nextPart = 0;
  std::vector<Toolpath> toolpaths;
  std::string path;
  bool modified = false;
  bool demo = false;
  std::string mirselVersion;
  std::vector<UndoStep> undoStack;  // oldest first
  std::vector<UndoStep> redoStack;
  int32_t undoLimit = 100;
  std::vector<int32_t> selectionOrder;
};
using Document = std::shared_ptr<DocumentData>;

Job initJob();
Document makeDocument();

// The current nextId, which then grows by 1; raises OverflowError when it cannot grow.
int32_t newId(DocumentData& doc);
// Gives the object and its descendants that have id 0 fresh ids, depth first.
void assignIds(DocumentData& doc, DocObjectData& obj);
void clearIds(DocObjectData& obj);

Layer addLayer(DocumentData& doc, std::string name);
// The first layer with the id, else the first layer; none only when there are no layers.
Layer layerById(const DocumentData& doc, int32_t id);
Layer cloneLayer(const LayerData& layer);
Guide newGuide(bool vertical, double pos);

double toJobUnits(const Job& job, double mm);
double fromJobUnits(const Job& job, double value);
std::string unitName(const Job& job);
// "12.5 mm", "0.492 in": fixed-point with `decimals` digits (-1: six), trailing zeros dropped.
// Raises ValueError for decimals outside -1 to 32.
std::string formatJobLength(const Job& job, double mm, int32_t decimals);

Vec2 originOffset(const Job& job);
Bounds stockRect(const Job& job);
double jobStockTopZ(const Job& job);
double jobStockBottomZ(const Job& job);
// The mirror that takes a point of one side of a double-sided job to the other; its own inverse.
Affine2 flipTransform(const DocumentData& doc);
int32_t resolutionCells(Resolution res);
int32_t jobResolutionCells(const Job& job);
std::vector<std::string> resolutionChoices();

}  // namespace mirsel
