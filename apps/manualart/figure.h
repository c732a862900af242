// The drawings of the built-in manual: a small SVG builder over the program's own geometry, and
// the table of drawings by file name. Developer tool; never shipped.
#pragma once

#include <string>
#include <vector>

#include "geometry/types.h"

namespace mirsel::art {

// The manual's palette: one meaning per colour across every drawing.
inline constexpr const char* kInk = "#1f2933";       // outlines, labels
inline constexpr const char* kMuted = "#7b8794";     // dimensions, secondary labels
inline constexpr const char* kStock = "#e9d8b4";     // material
inline constexpr const char* kStockEdge = "#b08d57";
inline constexpr const char* kCut = "#2f6fd6";       // cutting moves
inline constexpr const char* kRapid = "#d64545";     // moves in the air
inline constexpr const char* kTool = "#9aa5b1";      // a tool's body
inline constexpr const char* kVector = "#111111";    // the design's vectors
inline constexpr const char* kSelected = "#e8590c";  // what the user picked
inline constexpr const char* kGood = "#2b8a3e";

struct Style {
  std::string stroke = kInk;
  double width = 1.5;  // in figure units whatever the view's scale
  std::string fill = "none";
  double fillOpacity = 1;
  std::string dash;  // an SVG dash array in figure units, empty for a solid line
};

struct TextStyle {
  double size = 13;
  std::string colour = kInk;
  bool bold = false;
  std::string anchor = "start";  // "start", "middle" or "end"
};

// A drawing `width` x `height` user units (one unit is one pixel of the help page at scale 1),
// y down. Design geometry in millimetres, y up, is placed through the view.
class Figure {
 public:
  Figure(double width, double height);

  // Millimetre (0, 0) lands at figure (originX, originY); one millimetre is `unitsPerMm` units.
  void setView(double unitsPerMm, double originX, double originY);
  Vec2 toFigure(Vec2 mm) const;

  // Geometry in millimetres through the view.
  void path(const Path& p, const Style& s);
  void polyline(const Polyline& points, bool closed, const Style& s);
  // Shapes in figure units.
  void line(double x1, double y1, double x2, double y2, const Style& s);
  void rect(double x, double y, double w, double h, const Style& s, double radius = 0);
  void circle(double cx, double cy, double r, const Style& s);
  void polygon(const std::vector<Vec2>& points, const Style& s);
  // A line with a filled head at (x2, y2).
  void arrow(double x1, double y1, double x2, double y2, const Style& s, double head = 8);
  // One line of DejaVu Sans with its baseline at y.
  void text(double x, double y, const std::string& s, const TextStyle& t = {});
  // Raw SVG markup for what the helpers above do not draw.
  void raw(const std::string& markup);

  std::string svg() const;

 private:
  double width_, height_;
  double k_ = 1, ox_ = 0, oy_ = 0;
  std::string body_;
};

struct ArtEntry {
  const char* name;  // file name under images/
  std::string (*draw)();
};

// The drawings of toolpaths ("tp-").
std::vector<ArtEntry> toolpathArt();
// The drawings of the advanced chapters, probing and the other operations ("adv-", "probe-", "ops-").
std::vector<ArtEntry> advancedArt();
// The drawings of the design, editing and modelling chapters (the rest).
std::vector<ArtEntry> designArt();

}  // namespace mirsel::art
