#include "tools/toolimport.h"

#include <charconv>
#include <cmath>

#include "base/errors.h"
#include "tools/cutter.h"

namespace mirsel {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string_view trimSpace(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
    s.replace(p, from.size(), to);
}

}  // namespace

std::string collapseSpace(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !isSpace(s[i])) ++i;
    if (i == start) break;
    if (!out.empty()) out += ' ';
    out.append(s.substr(start, i - start));
  }
  return out;
}

std::vector<std::string> materialCategories(std::string_view name) {
  struct Key {
    const char* word;
    const char* categories[2];
  };
  static const Key keys[] = {
      {"PINE", {"Softwood"}},
      {"SOFTWOOD", {"Softwood"}},
      {"SOFTWOODS", {"Softwood"}},
      {"WOOD", {"Softwood", "Hardwood"}},
      {"WOODS", {"Softwood", "Hardwood"}},
      {"HARDWOOD", {"Hardwood"}},
      {"HARDWOODS", {"Hardwood"}},
      {"HARDTWOOD", {"Hardwood"}},
      {"WALNUT", {"Hardwood"}},
      {"MAPLE", {"Hardwood"}},
      {"OAK", {"Hardwood"}},
      {"PLYWOOD", {"Plywood"}},
      {"PLY", {"Plywood"}},
      {"MDF", {"MDF"}},
      {"HDF", {"MDF"}},
      {"PARTICLEBOARD", {"MDF"}},
      {"ACRYLIC", {"Acrylic"}},
      {"PMMA", {"Acrylic"}},
      {"PLEXIGLASS", {"Acrylic"}},
      {"PLASTIC", {"Acrylic"}},
      {"PLASTICS", {"Acrylic"}},
      {"HDPE", {"HDPE"}},
      {"POLYETHYLENE", {"HDPE"}},
      {"UHMW", {"HDPE"}},
      {"ALUMINIUM", {"Aluminium"}},
      {"ALUMINUM", {"Aluminium"}},
      {"ALU", {"Aluminium"}},
      {"BRASS", {"Brass"}},
      {"BRONZE", {"Brass"}},
      {"COPPER", {"Brass"}},
      {"FOAM", {"Foam"}},
      {"STONE", {"Stone"}},
      {"MARBLE", {"Stone"}},
      {"GRANITE", {"Stone"}},
      {"CORIAN", {"Solid surface"}},
  };
  std::vector<std::string> out;
  auto add = [&](const char* c) {
    for (const std::string& have : out)
      if (have == c) return;
    out.emplace_back(c);
  };
  bool solid = false, surface = false;
  std::string word;
  auto finish = [&] {
    if (word.empty()) return;
    if (word == "SOLID") solid = true;
    if (word == "SURFACE") surface = true;
    for (const Key& k : keys)
      if (word == k.word)
        for (const char* c : k.categories)
          if (c) add(c);
    word.clear();
  };
  for (char c : name) {
    if (c == ' ' || c == '&' || c == '(' || c == ')' || c == '+' || c == ',' || c == '-' || c == '/' ||
        c == '_')
      finish();
    else
      word += upperAscii(c);
  }
  finish();
  if (solid && surface) add("Solid surface");
  return out;
}

void mergeCutRates(ToolData& tool, const std::vector<std::string>& categories, const ToolRates& rates) {
  const bool hadNone = tool.rates.empty();
  for (const std::string& c : categories) {
    if (findToolRates(tool, c) >= 0) continue;
    ToolRates r = rates;
    r.material = c;
    tool.rates.push_back(std::move(r));
  }
  if (hadNone) {
    tool.passDepth = rates.passDepth;
    tool.stepover = rates.stepover;
    tool.spindleSpeed = rates.spindleSpeed;
    tool.feedRate = rates.feedRate;
    tool.plungeRate = rates.plungeRate;
  }
}

std::string cleanFolderName(std::string_view name) {
  std::string out = collapseSpace(name);
  replaceAll(out, "/", "∕");
  return out;
}

void appendBulgeArc(std::vector<Vec2>& points, Vec2 start, Vec2 end, double bulge) {
  const double dx = end.x - start.x, dy = end.y - start.y;
  const double c = std::sqrt(dx * dx + dy * dy);
  // A bulge that is not a number, or an infinite one, has no arc to draw.
  if (!std::isfinite(bulge) || std::fabs(bulge) < 1e-9 || c < 1e-12 || !std::isfinite(c)) {
    points.push_back(end);
    return;
  }
  const double q = std::atan(bulge);
  const double h = (1 - bulge * bulge) * (c / 2) / (2 * bulge);
  const double cx = (start.x + end.x) / 2 + h * (-dy) / c;
  const double cy = (start.y + end.y) / 2 + h * dx / c;
  const double r = std::hypot(start.x - cx, start.y - cy);
  const double a0 = std::atan2(start.y - cy, start.x - cx);
  int n = int(std::ceil(std::fabs(4 * q) / 0.08726646259971647));
  if (n < 3) n = 2;
  for (int i = 1; i < n; ++i) {
    double t = a0 + 4 * q * i / n;
    points.push_back(Vec2{cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  points.push_back(end);
}

void coneFluteLength(ToolData& tool) {
  if (tool.kind != tkVBit && tool.kind != tkEngraving) return;
  if (!(tool.includedAngle > 0 && tool.includedAngle < 180)) return;
  double h = (tool.diameter - tool.tipDiameter) * 0.5 / std::tan(tool.includedAngle * 0.5 * M_PI / 180);
  if (h > tool.fluteLength) tool.fluteLength = h;
}

std::vector<Vec2> cornerRoundProfile(double tipDiameter, double radius, double tipLength, double height) {
  const double r = tipDiameter / 2, R = radius, c = tipLength;
  std::vector<Vec2> p{{0, 0}};
  if (tipDiameter > 1e-9) p.push_back({r, 0});
  if (c > 0) p.push_back({r, c});
  for (int i = 1; i <= 12; ++i) {
    double a = i * (M_PI / 2) / 12;
    p.push_back({r + R - R * std::cos(a), c + R * std::sin(a)});
  }
  double extra = 0.3 * (r + R);
  if (std::isnan(extra)) extra = 1;
  p.push_back({r + R, std::max(height, R + c + std::max(1.0, extra))});
  return p;
}

std::string trimmedDecimal(double x, int decimals) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return {};
  std::string s(buf, res.ptr);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

std::string defaultToolName(ToolKind kind, double diameter, bool inch) {
  return toolKindName(kind) + " " +
         (inch ? trimmedDecimal(diameter / 25.4, 4) + "\"" : trimmedDecimal(diameter, 3) + "mm");
}

}  // namespace mirsel
