// LightBurn project files (".lbrn2"): the records both directions share, the text grammars of the
// vertex, primitive and tab lists, the number text, and the reader that turns a project into
// shapes, cut settings and optimisation settings. Coordinates are taken as they stand: no change
// of units and no flip of the y axis.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/types.h"
#include "importexport/xml.h"

namespace mirsel {

enum class LbCutKind : uint8_t { cut = 0, scan = 1, scanCut = 2, offset = 3, image = 4, tool = 5 };

// One LightBurn layer or sub-layer. `speed` is in mm/min; the file holds mm/s.
struct LbCutSetting {
  int32_t index = -1;
  std::string name;
  LbCutKind kind = LbCutKind::cut;
  double speed = 0;
  double maxPower = 0;
  double minPower = 0;
  int32_t numPasses = 1;
  double interval = 0;
  double angle = 0;
  bool crossHatch = false;
  bool bidir = true;
  double zOffset = 0;
  bool wobbleEnable = false;
  double wobbleStep = 0;
  double wobbleSize = 0;
  bool doOutput = true;
  int32_t priority = 0;
  bool perforate = false;
  double perfLen = 1.0;
  double perfSkip = 1.0;
  bool tabsEnabled = false;
  double tabSize = 0.5;
  int32_t tabCount = 1;
  int32_t tabCountMax = 1;
  bool tabsUseSpacing = false;
  double tabSpacing = 50;
  double tabCutPower = 0;
  bool skipInnerTabs = false;
  bool manualTabs = false;
  bool floodFill = false;
  double rampLength = 0;
  bool rampOuter = false;
  double angleIncrement = 0;
  std::string scanOpt;
  std::vector<LbCutSetting> subLayers;
};

// The optimisation settings of a project's UIPrefs.
struct LbOptimize {
  bool byLayer = false;
  bool byGroup = false;
  bool byPriority = false;
  bool innerToOuter = false;
  bool reduceTravel = false;
  bool allowReverse = false;
  bool chooseCorners = false;
  bool optimalEntryPoint = false;
  bool removeOverlaps = false;
  double overlapDist = 0;
  bool byDirection = false;
  bool reduceDirChanges = false;
  bool hideBacklash = false;
};

// c0 leaves the vertex (first control of a curve starting there), c1 arrives at it.
struct LbVert {
  Vec2 p;
  Vec2 c0, c1;
  bool hasC0 = false;
  bool hasC1 = false;
};

// One primitive of a PrimList: a letter of "ABCLQS" and two vertex indices. The single
// primitive of kind kLbLineClosed stands for the word "LineClosed".
inline constexpr char kLbLineClosed = 'Z';
struct LbPrim {
  char kind = 'L';
  int32_t a = 0;
  int32_t b = 0;
};

struct LbShape {
  std::string name;  // the layer's name, or a text's own text
  int32_t cutIndex = 0;
  bool grouped = false;
  std::vector<Path> paths;  // design coordinates; empty for a group
  std::vector<LbShape> children;
  std::vector<Vec2> tabs;
};

struct LbImport {
  std::vector<LbShape> shapes;
  std::vector<LbCutSetting> cutSettings;
  int32_t skipped = 0;
  int32_t nonFinite = 0;  // contours left out because a coordinate overflowed to infinity
  LbOptimize optimize{false, false, false, false, false, false, false, false, false, 0, false, false, false};
  bool hasUIPrefs = false;
};

// Polygons and stars with more points than this are left out as unsupported, and a project whose
// shapes hold more vertices than kLbMaxPoints in all (shared lists counted at every use) is refused:
// a few bytes of text must not ask for gigabytes of geometry.
inline constexpr int32_t kLbMaxShapePoints = 10'000;
inline constexpr int64_t kLbMaxPoints = 20'000'000;

// Element access over the XML tree: the first child element with exactly this tag, or -1.
int32_t xmlChild(const XmlDocument& doc, int32_t element, std::string_view tag);
// The number the whole text (white space at both ends removed) spells, else `fallback`. Text
// such as "nan" or "inf", and a number past the range of a double, also give `fallback`.
double parseFloatOr(std::string_view text, double fallback);

std::string lbLayerName(int32_t index);
std::string lbNumber(double x);
std::string lbKindName(LbCutKind kind);
LbCutKind lbKindFromType(std::string_view type, bool insideImageSetting);
LbOptimize defaultLbOptimize();
bool isLightBurnText(std::string_view text);

// The grammars. parsePrimList raises ValueError "Parsed integer outside of valid range" for an
// index past 32 bits.
std::vector<LbVert> parseVertList(std::string_view text);
std::vector<LbPrim> parsePrimList(std::string_view text);
std::vector<Vec2> parseLbTabs(std::string_view text);
Affine2 parseLbXForm(std::string_view text);

std::vector<Path> buildLbPaths(const std::vector<LbVert>& verts, const std::vector<LbPrim>& prims);
Path lbPolygonPath(double rx, double ry, int32_t n);
Path lbStarPath(double rx, double ry, int32_t n, const std::vector<double>& factors);

// Raises ValueError "not a LightBurn project" for a text without a LightBurnProject root, and
// "LightBurn: the project holds too many points" past kLbMaxPoints.
LbImport importLbrn2(std::string_view text);
// What the import left out, in the words of the other readers' notes ("2 contours with coordinates
// too large to hold were not imported"); empty when nothing was.
std::string lbImportNote(const LbImport& im);

}  // namespace mirsel
