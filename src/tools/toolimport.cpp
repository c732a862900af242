/*
 * Picks the reader for a foreign tool library by its leading bytes and then fills in missing shank
 * diameters from names. The other functions are building blocks for such readers: they map
 * material names to categories, merge cutting data, clean folder names, and build outlines and
 * default tool names. The shank search runs after the reader because it needs the finished names,
 * descriptions and folders, and it relies on the "/" between folder levels that cleanFolderName
 * protects.
 */
#include "tools/toolimport.h"

#include <charconv>
#include <cmath>

#include "base/errors.h"
#include "base/floattext.h"
#include "base/text.h"
#include "tools/cutter.h"

namespace mirsel {
namespace {

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, or the loop would not end.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
    s.replace(p, from.size(), to);
}

}  // namespace

std::string collapseSpace(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isAsciiSpace(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !isAsciiSpace(s[i])) ++i;
    // Reached with no word left when the text ends in white space.
    if (i == start) break;
    if (!out.empty()) out += ' ';
    out.append(s.substr(start, i - start));
  }
  return out;
}

// Splits the name into words and looks each one up whole, so "PLY" matches but "PLYS" does not.
// "Pine & Oak" gives Softwood and Hardwood, while "Wood" alone gives both as well. Categories come
// in the order first met, without duplicates; a name with no known word gives an empty list.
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
  // "Solid surface" needs two words, so they are noted while scanning and judged at the end; they
  // need not be adjacent.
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
  // The last word has no separator after it, so it is closed here.
  finish();
  if (solid && surface) add("Solid surface");
  return out;
}

// The first data seen for a category wins; later calls only add categories the tool lacks. The
// same rates are entered under each category.
void mergeCutRates(ToolData& tool, const std::vector<std::string>& categories, const ToolRates& rates) {
  // Taken before the loop, which fills the list. It lets the first data set also become the tool's
  // own values, while later ones leave them alone.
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

// A slash inside a name would read as a level break in ImportedTool::folder, so it becomes a
// look-alike character. shankFromText turns it back to read fractions.
std::string cleanFolderName(std::string_view name) {
  std::string out = collapseSpace(name);
  replaceAll(out, "/", "∕");
  return out;
}

// Appends the arc from start to end, without start itself, which the caller must already have. The
// bulge is the tangent of a quarter of the sweep, and its sign gives the direction. From (0, 0) to
// (2, 0) with bulge 1 the centre is (1, 0), the radius 1 and the sweep half a turn,
// counterclockwise through (1, -1).
void appendBulgeArc(std::vector<Vec2>& points, Vec2 start, Vec2 end, double bulge) {
  const double dx = end.x - start.x, dy = end.y - start.y;
  const double c = std::sqrt(dx * dx + dy * dy);
  // A bulge that is not a number, or an infinite one, has no arc to draw.
  if (!std::isfinite(bulge) || std::fabs(bulge) < 1e-9 || c < 1e-12 || !std::isfinite(c)) {
    // Drawn as a straight line, since the formulas below divide by both the bulge and the chord
    // length.
    points.push_back(end);
    return;
  }
  const double q = std::atan(bulge);
  // Signed distance from the chord's midpoint to the centre, along the chord's left normal.
  const double h = (1 - bulge * bulge) * (c / 2) / (2 * bulge);
  const double cx = (start.x + end.x) / 2 + h * (-dy) / c;
  const double cy = (start.y + end.y) / 2 + h * dx / c;
  const double r = std::hypot(start.x - cx, start.y - cy);
  const double a0 = std::atan2(start.y - cy, start.x - cx);
  int n = int(std::ceil(std::fabs(4 * q) / 0.08726646259971647));
  // Even a very short arc gets one point between its ends.
  if (n < 3) n = 2;
  for (int i = 1; i < n; ++i) {
    double t = a0 + 4 * q * i / n;
    points.push_back(Vec2{cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  // The exact end is appended, not a computed one, so that rounding leaves no gap to the next
  // segment.
  points.push_back(end);
}

// Raises the flute length to the height of the cone, and never shortens it. A 12 mm V-bit of 60
// degrees with no tip flat needs 6 / tan(30) = 10.39 mm. Angles outside 0 to 180, NaN included,
// are left alone.
void coneFluteLength(ToolData& tool) {
  if (tool.kind != ToolKind::vBit && tool.kind != ToolKind::engraving) return;
  if (!(tool.includedAngle > 0 && tool.includedAngle < 180)) return;
  double h = (tool.diameter - tool.tipDiameter) * 0.5 / std::tan(tool.includedAngle * 0.5 * M_PI / 180);
  if (h > tool.fluteLength) tool.fluteLength = h;
}

// Builds the half-section from the axis outwards: tip flat, straight tip side, then a quarter arc
// centred at (r + R, c), and the side above it. With tip 4, radius 3 and tip length 1 the arc runs
// from (2, 1) to (5, 4), and the top lies at 5.5 or at the given height if that is more.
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

// Gives "6.35" for 6.350 and "12" for 12.000. Zeros are stripped only after a decimal point, so
// 100 with no decimals stays "100". The result is empty if the number does not fit the buffer.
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

namespace mirsel {

// Finds a size written directly before the word "shank" and returns it in millimetres, or 0 if
// there is none. "1/4 in Shank" gives 0.25 * 25.4 = 6.35, and "1 1/2 in shank" adds its parts to
// 1.5 inches.
double shankFromText(std::string_view text) {
  std::string s(text);
  replaceAll(s, "∕", "/");
  for (char& c : s) c = lowerAscii(c);
  struct Unit {
    const char* text;
    double factor;
  };
  static const Unit units[] = {{"mm", 1}, {"inches", 25.4}, {"inch", 25.4}, {"in", 25.4}, {"\"", 25.4}};
  size_t at = s.find("shank");
  while (at != std::string::npos) {
    std::string_view before = std::string_view(s).substr(0, at);
    while (!before.empty() && isAsciiSpace(before.back())) before.remove_suffix(1);
    for (const Unit& u : units) {
      std::string_view ut = u.text;
      if (before.size() < ut.size() || before.substr(before.size() - ut.size()) != ut) continue;
      std::string_view rest = before.substr(0, before.size() - ut.size());
      while (!rest.empty() && isAsciiSpace(rest.back())) rest.remove_suffix(1);
      size_t start = rest.size();
      // Walks back over the number only: in "2 flute 6mm shank" it stops at the "e", so the 2 is
      // not added.
      while (start > 0) {
        char c = rest[start - 1];
        if ((c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '/')
          --start;
        else
          break;
      }
      double sum = 0;
      std::string_view run = rest.substr(start);
      size_t i = 0;
      while (i < run.size()) {
        while (i < run.size() && isAsciiSpace(run[i])) ++i;
        size_t b = i;
        while (i < run.size() && !isAsciiSpace(run[i])) ++i;
        if (i == b) break;
        std::string_view piece = run.substr(b, i - b);
        size_t slash = piece.find('/');
        double v = 0;
        if (slash != std::string_view::npos && piece.find('/', slash + 1) == std::string_view::npos) {
          double n = 0, d = 0;
          if (parseFloat(piece.substr(0, slash), n) && parseFloat(piece.substr(slash + 1), d)) sum += n / d;
        } else if (parseFloat(piece, v)) {
          sum += v;
        }
      }
      // The limit applies in the text's own unit, before conversion. It also turns away the
      // infinity or NaN that a zero divisor gives; the search then moves on to the next "shank".
      if (sum > 0 && sum < 100) return sum * u.factor;
      break;
    }
    at = s.find("shank", at + 5);
  }
  return 0;
}

// Tries the tool's name, its description, its folders from the innermost outwards, and last the
// file name. Known shanks and lasers are skipped. Each entry must hold a tool, as the pointer is
// not tested.
void guessShankDiameters(ToolImport& result, std::string_view fileName) {
  const double fileGuess = shankFromText(fileName);
  for (ImportedTool& it : result.tools) {
    ToolData& t = *it.tool;
    if (t.shankDiameter > 0 || t.kind == ToolKind::laser) continue;
    double guess = shankFromText(t.name);
    if (!(guess > 0)) guess = shankFromText(it.description);
    if (!(guess > 0)) {
      std::string_view folder = it.folder;
      while (!(guess > 0)) {
        size_t slash = folder.rfind('/');
        guess = shankFromText(slash == std::string_view::npos ? folder : folder.substr(slash + 1));
        if (slash == std::string_view::npos) break;
        folder = folder.substr(0, slash);
      }
    }
    if (!(guess > 0)) guess = fileGuess;
    if (guess > 0) {
      t.shankDiameter = guess;
    } else {
      // Marks that no text gave a size. Only tools wider than 12.7 mm then get a stand-by shank,
      // 12.7 for inch tools and 12 for others; a narrower tool keeps its value.
      t.shankGuessed = true;
      if (t.diameter > 12.700001) t.shankDiameter = t.inchUnits ? 12.7 : 12.0;
    }
  }
}

ToolImport importToolLibrary(std::string_view bytes, std::string_view fileName) {
  ToolImport result;
  std::string_view trimmedBytes = trimSpace(bytes);
  // The explicit length keeps the closing zero byte of the signature, which a plain literal would
  // lose.
  if (bytes.size() >= 16 && bytes.substr(0, 16) == std::string_view("SQLite format 3\0", 16)) {
    result = vectricToolDatabase(bytes);
  } else if (bytes.substr(0, 2) == "PK") {
    result = fusionToolLibrary(bytes);
  } else if (!trimmedBytes.empty() && trimmedBytes[0] == '{') {
    result = fusionToolLibrary(bytes);
  } else if (bytes.size() >= 9 && uint8_t(bytes[2]) == 0xFF && uint8_t(bytes[3]) == 0xFF &&
             bytes.substr(0, 64).find("tpmDB") != std::string_view::npos) {
    result = carvecoToolDatabase(bytes);
  } else if (!bytes.empty() && looksLikeToolCsv(bytes)) {
    result = carbideCreateToolDatabase(bytes);
  } else {
    throw ValueError("not a tool library Mirsel reads");
  }
  // Runs for each format alike; the file name serves this step only and has no part in choosing
  // the reader.
  guessShankDiameters(result, fileName);
  return result;
}

}  // namespace mirsel
