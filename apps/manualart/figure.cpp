/*
 * Collects SVG elements as text in one string, body_, which svg() wraps in the root element, so
 * elements paint in call order and later ones cover earlier ones. Design geometry in millimetres
 * goes through path(), which writes the current view into the element as a transform; the other
 * shapes take figure units as they come. A view therefore applies to the calls made after setView,
 * and one drawing can change it several times, once for each panel.
 */
#include "figure.h"

#include <cmath>

#include "importexport/svgwriter.h"

namespace mirsel::art {

namespace {

std::string num(double x) { return formatSvgNumber(x); }

std::string escapeText(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

std::string styleAttributes(const Style& s, double scale) {
  std::string a = " fill=\"" + s.fill + "\"";
  if (s.fill != "none" && s.fillOpacity < 1) a += " fill-opacity=\"" + num(s.fillOpacity) + "\"";
  // A width of zero or less turns the outline off as well; arrow relies on this for its head.
  if (s.stroke.empty() || s.stroke == "none" || s.width <= 0) return a + " stroke=\"none\"";
  // Dividing by the scale cancels the element's own transform: a width of 1.4 at 2.8 units per
  // millimetre is written as 0.5 and shows as 1.4 again. The scale must not be zero.
  a += " stroke=\"" + s.stroke + "\" stroke-width=\"" + num(s.width / scale) +
       "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"";
  if (!s.dash.empty()) {
    // Dashes are given in figure units; inside a scaled group they shrink with the stroke.
    std::string d;
    size_t i = 0;
    while (i < s.dash.size()) {
      // Blanks and commas both separate; two in a row give an empty piece, which j > i skips.
      size_t j = s.dash.find_first_of(" ,", i);
      if (j == std::string::npos) j = s.dash.size();
      if (j > i) d += (d.empty() ? "" : " ") + num(std::stod(s.dash.substr(i, j - i)) / scale);
      i = j + 1;
    }
    a += " stroke-dasharray=\"" + d + "\"";
  }
  return a;
}

}  // namespace

Figure::Figure(double width, double height) : width_(width), height_(height) {}

void Figure::setView(double unitsPerMm, double originX, double originY) {
  k_ = unitsPerMm;
  ox_ = originX;
  oy_ = originY;
}

// Figure y grows downwards, hence the minus. With setView(2.8, 52, 240), millimetre (35, 22.5)
// lands at (150, 177).
Vec2 Figure::toFigure(Vec2 mm) const { return {ox_ + mm.x * k_, oy_ - mm.y * k_}; }

void Figure::path(const Path& p, const Style& s) {
  if (p.verts.size() < 2) return;
  body_ += "<path transform=\"translate(" + num(ox_) + " " + num(oy_) + ") scale(" + num(k_) + ")\" d=\"" +
           svgPathData(p, 0) + "\"" + styleAttributes(s, k_) + "/>\n";
}

void Figure::polyline(const Polyline& points, bool closed, const Style& s) {
  Path p;
  p.closed = closed;
  for (const Vec2& v : points) {
    PathVertex pv;
    pv.p = v;
    p.verts.push_back(pv);
  }
  path(p, s);
}

void Figure::line(double x1, double y1, double x2, double y2, const Style& s) {
  body_ += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) + "\"" +
           styleAttributes(s, 1) + "/>\n";
}

void Figure::rect(double x, double y, double w, double h, const Style& s, double radius) {
  body_ += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" + num(h) + "\"" +
           (radius > 0 ? " rx=\"" + num(radius) + "\"" : std::string()) + styleAttributes(s, 1) + "/>\n";
}

void Figure::circle(double cx, double cy, double r, const Style& s) {
  body_ += "<circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(r) + "\"" + styleAttributes(s, 1) +
           "/>\n";
}

void Figure::polygon(const std::vector<Vec2>& points, const Style& s) {
  std::string pts;
  for (const Vec2& v : points) pts += (pts.empty() ? "" : " ") + num(v.x) + "," + num(v.y);
  body_ += "<polygon points=\"" + pts + "\"" + styleAttributes(s, 1) + "/>\n";
}

void Figure::arrow(double x1, double y1, double x2, double y2, const Style& s, double head) {
  const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
  // Without a length there is no direction to divide out, so nothing is drawn.
  if (len <= 0) return;
  const double ux = dx / len, uy = dy / len;
  // The shaft stops at the head's base so that it does not show past the tip. From (0, 0) to (20,
  // 0) with a head of 8, the base is at x = 12 and its corners at y = 3.6 and -3.6.
  const double bx = x2 - ux * head, by = y2 - uy * head;
  line(x1, y1, bx, by, s);
  Style h = s;
  h.fill = s.stroke;
  h.dash.clear();
  h.width = 0;
  polygon({{x2, y2}, {bx - uy * head * 0.45, by + ux * head * 0.45}, {bx + uy * head * 0.45, by - ux * head * 0.45}},
          h);
}

void Figure::text(double x, double y, const std::string& s, const TextStyle& t) {
  body_ += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-family=\"DejaVu Sans\" font-size=\"" + num(t.size) +
           "\" fill=\"" + t.colour + "\"" + (t.bold ? " font-weight=\"bold\"" : "") +
           (t.anchor != "start" ? " text-anchor=\"" + t.anchor + "\"" : std::string()) + ">" + escapeText(s) +
           "</text>\n";
}

// Nothing is escaped here, so the markup must be well formed and in figure units.
void Figure::raw(const std::string& markup) { body_ += markup; }

std::string Figure::svg() const {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width_) + "\" height=\"" + num(height_) +
         "\" viewBox=\"0 0 " + num(width_) + " " + num(height_) + "\">\n" + body_ + "</svg>\n";
}

}  // namespace mirsel::art
