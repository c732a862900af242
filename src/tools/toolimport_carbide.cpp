// The Carbide Create tool list: CSV text with a header line of column names and a line per tool.
#include <cmath>
#include <unordered_map>

#include "base/errors.h"
#include "base/floattext.h"
#include "base/text.h"
#include "tools/cutter.h"
#include "tools/toolimport.h"

namespace mirsel {
namespace {

// Turns CSV text into tools in one pass. The bytes are made UTF-8, parseCsv splits them into rows,
// the first row becomes a map from lower-case column name to index, and later rows are read by
// column name through Csv. Lengths are scaled to millimetres before a shape is chosen, while feed
// rates keep the unit of the row. Two local rules, one flat and one tapered, settle the shape
// where the type column is blank or leaves it open. A row of an unknown type adds a warning and
// the loop moves on, but text that is no tool list throws ValueError.
constexpr double kDeg = M_PI / 180;

// The lead byte fixes how many continuation bytes follow and which of its bits count. For E2 82
// AC, n is 2 and cp goes 0x02, 0x82, 0x20AC. Lead bytes C0 and C1 are refused because they could
// only spell ASCII in two bytes.
bool validUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    uint8_t c = uint8_t(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (s.size() - i - 1 < n) return false;
    for (size_t k = 1; k <= n; ++k) {
      uint8_t d = uint8_t(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // The bits can be well formed and still be no legal character: a value that fits a shorter
    // sequence, one above 0x10FFFF, or half of a surrogate pair.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

struct Csv {
  std::unordered_map<std::string, size_t> columns;
  // Names must be given in lower case, as the map keys are. A missing column and a row shorter
  // than the header both read as an empty cell, so callers need no separate check.
  std::string cell(const std::vector<std::string>& row, const char* name) const {
    auto it = columns.find(name);
    if (it == columns.end() || it->second >= row.size()) return {};
    return std::string(trimSpace(row[it->second]));
  }
  double number(const std::vector<std::string>& row, const char* name) const {
    double v = 0;
    // A number that does not read, or one that is not finite, counts as 0.
    return parseFloat(cell(row, name), v) && std::isfinite(v) ? v : 0;
  }
};

// Converting a double beyond the int32_t range is undefined, hence the cap. The callers pass
// positive finite values; 2.9 gives 2.
int32_t wholePart(double v) {
  return v < 2147483648.0 ? int32_t(v) : INT32_MAX;
}

}  // namespace

// Latin-1 byte values equal their code points, so the upper half needs exactly two UTF-8 bytes:
// 0xE9 becomes 0xC3 0xA9.
std::string latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    uint8_t c = uint8_t(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool looksLikeToolCsv(std::string_view text) {
  size_t end = text.find_first_of("\r\n");
  std::string line;
  for (char c : text.substr(0, end))
    if (c != '"') line += lowerAscii(c);
  return line.find("diameter") != std::string::npos && line.find("type") != std::string::npos &&
         line.find("cornerradius") != std::string::npos;
}

// Commas and line breaks inside quotes belong to the field, so rows cannot be found by splitting
// on newlines first. Quotes are dropped from the field, and a doubled quote inside a quoted part
// leaves one.
std::vector<std::vector<std::string>> parseCsv(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  auto endRow = [&] {
    row.push_back(std::move(field));
    field.clear();
    // A blank line arrives here as one empty field and is dropped. A line holding a single comma
    // has two fields and stays.
    if (!(row.size() == 1 && row[0].empty())) rows.push_back(std::move(row));
    row.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endRow();
    } else {
      field += c;
    }
  }
  // Closes a last line that has no newline. Testing row as well as field keeps a final empty cell,
  // as in "a,".
  if (!field.empty() || !row.empty()) endRow();
  return rows;
}

ToolImport carbideCreateToolDatabase(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // The choice is made for the whole file: one invalid sequence makes all of it read as Latin-1.
  std::string text = validUtf8(bytes) ? std::string(bytes) : latin1ToUtf8(bytes);
  std::vector<std::vector<std::string>> rows = parseCsv(text);
  if (rows.empty() || !looksLikeToolCsv(text)) throw ValueError("not a Carbide Create tool library");
  Csv csv;
  // If a column name occurs twice, the later column wins.
  for (size_t k = 0; k < rows[0].size(); ++k) csv.columns[lowerText(trimSpace(rows[0][k]))] = k;

  ToolImport result;
  for (size_t ri = 1; ri < rows.size(); ++ri) {
    const std::vector<std::string>& row = rows[ri];
    // A doubled quote in the name stands for one.
    const std::string cell = csv.cell(row, "name");
    // parseCsv has already halved quotes once, so this acts on a pair that is still left in the
    // cell: 1/4"" becomes 1/4".
    std::string rawName;
    rawName.reserve(cell.size());
    for (size_t i = 0; i < cell.size(); ++i) {
      rawName += cell[i];
      if (cell[i] == '"' && i + 1 < cell.size() && cell[i + 1] == '"') ++i;
    }
    const std::string name = collapseSpace(rawName);
    const std::string type = lowerText(csv.cell(row, "type"));
    const bool metric = csv.cell(row, "metric") == "1";
    const double s = metric ? 1.0 : 25.4;
    const double D = csv.number(row, "diameter") * s, cr = csv.number(row, "cornerradius") * s;
    const double A = csv.number(row, "angle"), fl = csv.number(row, "flutelength") * s;
    const double sd = csv.number(row, "shaftdiameter") * s;
    if (!(D > 0) && !(cr > 0)) {
      if (!name.empty()) result.warnings.push_back(name + ": no diameter");
      continue;
    }
    Tool t;
    // A radius larger than half the diameter cannot be a corner on an end mill, so it becomes a
    // form tool as wide as the top of its profile. With D 6, a radius of 1 gives a radiused end
    // mill and 5 gives the form tool.
    auto flatRule = [&] {
      if (cr > D / 2 + 1e-6) {
        std::vector<Vec2> p = cornerRoundProfile(D, cr, 0, fl);
        t = newTool(name, ToolKind::formTool, 2 * p.back().x);
        setFormProfile(*t, p);
      } else if (cr > 0) {
        t = newTool(name, ToolKind::radiusedEndMill, D);
        t->cornerRadius = cr;
      } else {
        t = newTool(name, ToolKind::endMill, D);
      }
    };
    // The angle column may hold the side angle or the full angle. Both readings are tried, and the
    // one whose cone comes nearer to radius R over the flute length is kept. With tip radius 1, R
    // 2.75, length 20 and A 10, the half reading reaches 2.75 and the full one 4.53, so h is 5.
    auto taperedRule = [&] {
      const double tipR = cr > 0 ? cr : D / 2;
      double R = 0, h = A;
      bool known = true;
      if (D > 2 * tipR + 1e-6)
        R = D / 2;
      else if (sd > 0)
        R = sd / 2;
      else
        known = false;
      if (known && fl > 0) {
        double half = std::fabs(fl * std::tan(A / 2 * kDeg) + tipR - R);
        double full = std::fabs(fl * std::tan(A * kDeg) + tipR - R);
        h = half < full ? A / 2 : A;
      } else if (!known) {
        // With neither a wider diameter nor a shaft to compare against, A is taken as the side
        // angle and the top radius follows from it.
        R = fl * std::tan(A * kDeg) + tipR;
      }
      t = newTool(name, ToolKind::taperedBallNose, 2 * R);
      t->tipDiameter = 2 * tipR;
      t->includedAngle = 2 * h;
    };
    if (type.empty()) {
      if (A > 0)
        taperedRule();
      else
        flatRule();
    } else if (type == "end") {
      if (cr > 0) {
        t = newTool(name, ToolKind::radiusedEndMill, D);
        t->cornerRadius = cr;
      } else {
        t = newTool(name, ToolKind::endMill, D);
      }
    } else if (type == "ball") {
      if (A > 0)
        taperedRule();
      else if (!(cr > 0) || cr >= D / 2 - 1e-6)
        t = newTool(name, ToolKind::ballNose, D);
      else
        flatRule();
    } else if (type == "vee" || type == "engraver") {
      t = newTool(name, ToolKind::vBit, D);
      t->includedAngle = A > 0 ? A : 90;
      t->fluteLength = 0;
    } else {
      result.warnings.push_back(name + ": a Carbide Create \"" + type + "\" has no Mirsel kind");
      continue;
    }
    if (t->name.empty()) t->name = defaultToolName(t->kind, D, !metric);
    t->inchUnits = !metric;
    if (fl > 0 && t->kind != ToolKind::vBit && t->kind != ToolKind::formTool) t->fluteLength = fl;
    if (sd > 0) t->shankDiameter = sd;
    double flutes = csv.number(row, "numflutes"), number = csv.number(row, "number");
    if (flutes > 0) t->numFlutes = wholePart(flutes);
    if (number > 0) t->toolNumber = wholePart(number);
    t->feedUnits = metric ? FeedUnits::mmPerMin : FeedUnits::inchPerMin;
    const double depth = csv.number(row, "depth"), step3d = csv.number(row, "3dstepover");
    const bool rounded =
        t->kind == ToolKind::ballNose || t->kind == ToolKind::taperedBallNose || t->kind == ToolKind::radiusedEndMill;
    ToolRates rec;
    rec.passDepth = depth > 0 ? depth * s : t->diameter / 2;
    // The 3dstepover column is a percentage and applies just to rounded tips: 10 on a 6 mm ball
    // gives 0.6 mm. Otherwise the stepover is 40 percent, here 2.4 mm.
    rec.stepover = t->diameter * (rounded && step3d > 0 && step3d <= 100 ? step3d / 100 : 0.4);
    rec.spindleSpeed = csv.number(row, "rpm");
    rec.feedRate = csv.number(row, "feedrate");
    rec.plungeRate = csv.number(row, "plungerate");
    mergeCutRates(*t, {""}, rec);
    // Entries in the rates list are to come from the material column, so what the unnamed merge
    // put there is cleared first.
    t->rates.clear();
    std::vector<std::string> cats = materialCategories(csv.cell(row, "material"));
    if (!cats.empty()) mergeCutRates(*t, cats, rec);
    coneFluteLength(*t);
    const std::string notes = csv.cell(row, "notes"), url = csv.cell(row, "url");
    t->notes = name;
    if (!notes.empty()) t->notes += "\n" + notes;
    if (!url.empty()) t->notes += "\n" + url;
    ImportedTool it;
    it.tool = t;
    it.productId = csv.cell(row, "model");
    it.description = name;
    it.productLink = url;
    it.folder = cleanFolderName(csv.cell(row, "vendor"));
    it.sourceKind = "Carbide Create " + type;
    result.tools.push_back(std::move(it));
  }
  return result;
}

}  // namespace mirsel
