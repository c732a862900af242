// The Vectric tool database: an SQLite file whose tree of folders and tools, tool geometries and
// cutting data per material become the program's tools, folder paths and per-material rates.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_map>

#include "base/errors.h"
#include "base/bytes.h"
#include "base/text.h"
#include "tools/cutter.h"
#include "tools/sqlite.h"
#include "tools/toolimport.h"

namespace mirsel {
namespace {

// Joins database tables by their id text to build tools, reading cells through thin views that
// hold a reference to a table and so must not outlive it. Tree rows that point at a geometry
// become entries sorted by folder path, and each entry is then turned into a tool. Entries that
// come out as the same tool share the first one made, and their cutting data is merged into it.
// Rates are filed under categories found in the folder names, or under the row's material when the
// folders give none. A last pass completes the notes and calls coneFluteLength once all merging is
// done.
struct Rows {
  const SqlTable& table;
  std::string text(const SqlRow& r, std::string_view col) const { return asText(rowValue(table, r, col)); }
  int32_t integer(const SqlRow& r, std::string_view col, int32_t def) const {
    return asInt(rowValue(table, r, col), def);
  }
  double number(const SqlRow& r, std::string_view col, double def) const {
    return asFloat(rowValue(table, r, col), def);
  }
  bool null(const SqlRow& r, std::string_view col) const { return isNull(rowValue(table, r, col)); }
};

// geometryRow points into the geometry table's rows, so that table has to stay alive and unchanged
// while entries are in use.
struct VectricEntry {
  std::vector<std::string> folderNames;
  int32_t siblingOrder = 0;
  const SqlRow* geometryRow = nullptr;
  std::string joined;  // folderNames joined with "/", the first sort key
};

// Testing at against the size first keeps the unsigned subtraction from wrapping. Offsets are
// 64-bit, so a large span count cannot wrap them either.
uint32_t u32(std::string_view blob, uint64_t at) {
  if (at > blob.size() || blob.size() - at < 4) throw ValueError("the outline is cut short");
  return le32(blob, at);
}

double f64(std::string_view blob, uint64_t at) {
  if (at > blob.size() || blob.size() - at < 8) throw ValueError("the outline is cut short");
  // The eight bytes are joined as an integer and then copied bit for bit, which leaves the value
  // as stored.
  const uint64_t v = leN(bytePtr(blob, at), 8);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

std::string fixedText(double x, int decimals) {
  // The largest double has 309 digits before the point, so 400 characters are enough for the few
  // decimals asked for here. to_chars writes a point in any locale, which keeps keys and names
  // stable.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
}

// Fixed-point text with trailing zeros and then a trailing point removed.
std::string shortFixed(double x, int decimals) {
  std::string s = fixedText(x, decimals);
  // Text without a point returns early, or 100 would lose its zeros. With a point, 6.3500 becomes
  // 6.35 and 3.0000 becomes 3.
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  while (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// factor is what the stored feed must be multiplied by to be in units. Code 2 turns 3 into 3000 mm
// per minute and code 5 turns 10 into 120 inches per minute; unlisted codes count as mm per
// minute.
void vectricRateUnits(int32_t code, double& factor, FeedUnits& units) {
  factor = 1;
  units = FeedUnits::mmPerMin;
  switch (code) {
    case 0:
      units = FeedUnits::mmPerSec;
      break;
    case 2:
      factor = 1000;
      break;
    case 3:
      units = FeedUnits::inchPerSec;
      break;
    case 4:
      units = FeedUnits::inchPerMin;
      break;
    case 5:
      units = FeedUnits::inchPerMin;
      factor = 12;
      break;
    default:
      break;
  }
}

// Climbs from the given folder to the root and inserts each name in front, so the result runs from
// the outermost folder inwards. An unknown parent ends the path. The limit of 64 names stops the
// climb if parents refer to each other in a ring.
std::vector<std::string> folderPath(
    std::string id, const std::unordered_map<std::string, std::pair<std::string, std::string>>& tree) {
  std::vector<std::string> names;
  while (!id.empty() && names.size() < 64) {
    auto it = tree.find(id);
    if (it == tree.end()) break;
    names.insert(names.begin(), cleanFolderName(it->second.second));
    id = it->second.first;
  }
  return names;
}

// Entries equal in both path and sibling order compare as equal, and the stable sort then leaves
// them in table order.
bool compareTreeEntries(const VectricEntry& a, const VectricEntry& b) {
  int c = a.joined.compare(b.joined);
  if (c != 0) return c < 0;
  return a.siblingOrder < b.siblingOrder;
}

}  // namespace

// After a 20-byte header, with the version at 0 and the span count at 12, each span holds a kind
// and two points in 36 bytes, and an arc adds 8 bytes of bulge. A line followed by an arc
// therefore starts at 20 and 56 and ends at 100. An unknown kind throws, because its length and so
// the next offset are not known.
std::vector<Vec2> vectricOutline(std::string_view blob, double scale) {
  if (blob.size() < 20 || u32(blob, 0) != 1) throw ValueError("not a version 1 outline");
  uint32_t count = u32(blob, 12);
  std::vector<Vec2> pts;
  uint64_t at = 20;
  for (uint32_t s = 0; s < count; ++s) {
    uint32_t kind = u32(blob, at);
    double sx = f64(blob, at + 4), sy = f64(blob, at + 12), ex = f64(blob, at + 20), ey = f64(blob, at + 28);
    // The start point is used for the first span alone; later spans continue from the point before
    // them.
    if (s == 0) pts.push_back(Vec2{sx * scale, sy * scale});
    Vec2 end{ex * scale, ey * scale};
    if (kind == 1) {
      pts.push_back(end);
      at += 36;
    } else if (kind == 2) {
      double bulge = f64(blob, at + 36);
      appendBulgeArc(pts, pts.back(), end, bulge);
      at += 44;
    } else {
      throw ValueError("outline span kind " + std::to_string(kind) + " is not known");
    }
  }
  return pts;
}

std::string expandNameTemplate(std::string_view tmpl, const ToolData& t, bool inch) {
  // Tool sizes are in millimetres, so names in inches need the factor 1 / 25.4: 6.35 is written as
  // 0.25.
  const double f = inch ? 0.03937007874015748 : 1.0;
  auto size = [&](double mm) { return shortFixed(mm * f, 4); };
  auto angle = [&](double deg) { return shortFixed(deg, 2); };
  auto value = [&](std::string_view key) -> std::string {
    if (key == "Diameter") return size(t.diameter);
    if (key == "Flat Diameter") return size(t.tipDiameter);
    if (key == "Tip Radius") return size(t.tipDiameter / 2);
    if (key == "Corner Radius") return size(t.cornerRadius);
    if (key == "Included Angle") return angle(t.includedAngle);
    if (key == "Side Angle") return angle(t.includedAngle / 2);
    if (key == "Num Flutes") return std::to_string(t.numFlutes);
    if (key == "Tool Type") return toolKindName(t.kind);
    if (key == "Units") return inch ? "inch" : "mm";
    if (key == "Units Short") return inch ? "\"" : "mm";
    // An unknown key expands to nothing, so its placeholder vanishes from the name.
    return {};
  };
  if (tmpl.find('{') == std::string_view::npos) return collapseSpace(tmpl);
  std::string out;
  size_t p = 0;
  for (;;) {
    size_t open = tmpl.find('{', p);
    size_t close = open == std::string_view::npos ? open : tmpl.find('}', open);
    // Without a further complete pair of braces, the rest is copied as it is, including an
    // unclosed brace.
    if (close == std::string_view::npos) {
      out.append(tmpl.substr(p));
      break;
    }
    out.append(tmpl.substr(p, open - p));
    std::string_view key = tmpl.substr(open + 1, close - open - 1);
    // Text after a bar inside the braces is ignored. On a 6 mm metric tool, "Bit {Diameter|x}
    // {Units Short}" gives "Bit 6 mm".
    key = key.substr(0, key.find('|'));
    out += value(trimSpace(key));
    p = close + 1;
  }
  return collapseSpace(out);
}

ToolImport vectricToolDatabase(std::string_view bytes) {
  SqliteDb db = sqliteOpen(bytes);
  // These tables must live to the end of the function, as the maps and entries below keep pointers
  // to their rows.
  const SqlTable treeT = sqliteTableRows(db, "tool_tree_entry");
  const SqlTable geomT = sqliteTableRows(db, "tool_geometry");
  const SqlTable entT = sqliteTableRows(db, "tool_entity");
  const SqlTable cutT = sqliteTableRows(db, "tool_cutting_data");
  Rows tree{treeT}, geom{geomT}, ent{entT}, cut{cutT};

  std::unordered_map<std::string, std::string> materials;
  std::vector<std::string> names = sqliteTableNames(db);
  // The material table is read just when the file lists it. Without it the map stays empty and
  // materials have no name.
  if (std::find(names.begin(), names.end(), "material") != names.end()) {
    const SqlTable matT = sqliteTableRows(db, "material");
    Rows mat{matT};
    for (const SqlRow& r : matT.rows) materials[mat.text(r, "id")] = mat.text(r, "name");
  }

  // Keys are the ids as text, so references match however the cell stores the number. If an id
  // occurs twice, the later row wins.
  std::unordered_map<std::string, const SqlRow*> cutting, geometries;
  for (const SqlRow& r : cutT.rows) cutting[cut.text(r, "id")] = &r;
  for (const SqlRow& r : geomT.rows) geometries[geom.text(r, "id")] = &r;
  std::unordered_map<std::string, std::pair<std::string, std::string>> treeMap;
  for (const SqlRow& r : treeT.rows)
    treeMap[tree.text(r, "id")] = {tree.text(r, "parent_group_id"), tree.text(r, "name")};
  std::unordered_map<std::string, std::vector<const SqlRow*>> entities;
  for (const SqlRow& r : entT.rows) entities[ent.text(r, "tool_geometry_id")].push_back(&r);

  std::vector<VectricEntry> entries;
  for (const SqlRow& r : treeT.rows) {
    std::string gid = tree.text(r, "tool_geometry_id");
    // A tree row without a geometry serves as a folder and is reached through treeMap instead. One
    // whose geometry is not in the table is passed over.
    if (gid.empty()) continue;
    auto g = geometries.find(gid);
    if (g == geometries.end()) continue;
    VectricEntry e;
    e.folderNames = folderPath(tree.text(r, "parent_group_id"), treeMap);
    e.siblingOrder = tree.integer(r, "sibling_order", 0);
    e.geometryRow = g->second;
    for (size_t k = 0; k < e.folderNames.size(); ++k) e.joined += (k ? "/" : "") + e.folderNames[k];
    entries.push_back(std::move(e));
  }
  // The order decides more than the listing: of several equal tools, the first entry here gives
  // the folder, description and notes.
  std::stable_sort(entries.begin(), entries.end(), compareTreeEntries);

  ToolImport result;
  std::unordered_map<std::string, size_t> known;
  for (const VectricEntry& e : entries) {
    const SqlRow& g = *e.geometryRow;
    const int32_t type = geom.integer(g, "tool_type", 0);
    const bool inch = geom.integer(g, "units", 0) == 1;
    const double scale = inch ? 25.4 : 1.0;
    const std::string tmpl = geom.text(g, "name_format");
    const std::string tmplText = collapseSpace(tmpl);
    const double D = geom.number(g, "diameter", 0) * scale;
    ToolKind kind;
    switch (type) {
      case 0:
        kind = ToolKind::ballNose;
        break;
      case 1:
        kind = ToolKind::endMill;
        break;
      case 2:
        kind = ToolKind::radiusedEndMill;
        break;
      case 3:
        kind = ToolKind::vBit;
        break;
      case 4:
        kind = ToolKind::engraving;
        break;
      case 5:
        kind = ToolKind::taperedBallNose;
        break;
      case 6:
        kind = ToolKind::drill;
        break;
      case 8:
        kind = ToolKind::formTool;
        break;
      case 12:
        // Type 12 is left out without a warning. This continue, like the one below, moves on to
        // the next entry, not just out of the switch.
        continue;
      default:
        result.warnings.push_back(tmplText + ": Vectric tool type " + std::to_string(type) +
                                  " has no Mirsel kind");
        continue;
    }
    // The raw template serves as a name for now. It can be expanded only once the sizes it may
    // mention are set, further down.
    Tool t = newTool(tmpl, kind, D);
    switch (type) {
      case 2:
        t->cornerRadius = geom.number(g, "tip_radius", 0) * scale;
        break;
      case 3:
        t->includedAngle = geom.number(g, "included_angle", 90);
        break;
      case 4:
        t->includedAngle = geom.number(g, "included_angle", 90);
        t->tipDiameter = geom.number(g, "flat_diameter", 0) * scale;
        // With no flat at the tip this is a plain V-bit. The change has to come before the flute
        // length rule and the key below, which both look at the kind.
        if (!(t->tipDiameter > 0)) t->kind = ToolKind::vBit;
        break;
      case 5:
        t->includedAngle = geom.number(g, "included_angle", 0);
        t->tipDiameter = 2 * geom.number(g, "tip_radius", 0) * scale;
        break;
      case 6:
        t->includedAngle = geom.number(g, "included_angle", 118);
        break;
      case 8: {
        std::vector<Vec2> pts;
        try {
          pts = vectricOutline(geom.text(g, "outline"), scale);
        } catch (const ValueError& err) {
          result.warnings.push_back(tmplText + ": its form tool outline does not read (" + err.what() + ")");
          // An outline that cannot be read costs this entry alone.
          continue;
        }
        setFormProfile(*t, pts);
        if (t->profile.size() < 2) {
          result.warnings.push_back(tmplText + ": a form tool with no outline");
          continue;
        }
        break;
      }
      default:
        break;
    }
    t->inchUnits = inch;
    t->numFlutes = geom.integer(g, "num_flutes", 2);
    if (t->kind != ToolKind::formTool) {
      if (geom.null(g, "flute_length")) {
        // For a cone, a null flute length becomes 0. Other kinds keep the value newTool gave them.
        if (t->kind == ToolKind::vBit || t->kind == ToolKind::engraving) t->fluteLength = 0;
      } else {
        t->fluteLength = geom.number(g, "flute_length", 0) * scale;
      }
    }
    t->neckLength = geom.number(g, "neck_length", 0) * scale;
    t->name = expandNameTemplate(tmpl, *t, inch);

    // Two entries are the same tool when kind, expanded name and these sizes agree. Sizes are
    // compared as text with two decimals, so 6.351 and 6.349 both count as 6.35.
    std::string key = toolKindName(t->kind) + "|" + t->name + "|" + fixedText(t->diameter, 2) + "|" +
                      fixedText(t->tipDiameter, 2) + "|" + fixedText(t->includedAngle, 2) + "|" +
                      fixedText(t->cornerRadius, 2);
    auto k = known.find(key);
    if (k == known.end()) {
      t->notes = std::string(trimSpace(geom.text(g, "notes")));
      // The size before the push is the index of the new tool. An index stays valid when the
      // vector grows, where a pointer to an element would not.
      known[key] = result.tools.size();
      ImportedTool it;
      it.tool = t;
      it.description = tmplText;
      it.folder = e.joined;
      it.sourceKind = "Vectric type " + std::to_string(type);
      result.tools.push_back(std::move(it));
    } else {
      // From here on, t stands for the tool made earlier, so the cutting data below is added to
      // that one. The newly built tool is dropped.
      t = result.tools[k->second].tool;
    }

    std::vector<std::string> entryCategories;
    for (const std::string& f : e.folderNames)
      for (std::string& c : materialCategories(f)) entryCategories.push_back(std::move(c));

    auto list = entities.find(geom.text(g, "id"));
    if (list != entities.end()) {
      for (const SqlRow* er : list->second) {
        auto cdIt = cutting.find(ent.text(*er, "tool_cutting_data_id"));
        if (cdIt == cutting.end()) continue;
        const SqlRow& cd = *cdIt->second;
        // Cutting data without a feed rate is passed over whole, its tool number included.
        if (cut.null(cd, "feed_rate")) continue;
        // A null length unit means the lengths follow the geometry's own unit. Otherwise 1 means
        // inches, so a stepdown of 0.1 becomes 2.54 mm.
        double lengthFactor = cut.null(cd, "length_units")              ? scale
                              : cut.integer(cd, "length_units", 0) == 1 ? 25.4
                                                                        : 1.0;
        double factor;
        FeedUnits units;
        vectricRateUnits(cut.integer(cd, "rate_units", 1), factor, units);
        double feed = cut.number(cd, "feed_rate", 0) * factor;
        double plunge = cut.number(cd, "plunge_rate", 0) * factor;
        // While the tool has no rates, the row at hand sets its feed unit.
        if (t->rates.empty()) t->feedUnits = units;
        ToolRates rates;
        rates.passDepth = cut.number(cd, "stepdown", 0) * lengthFactor;
        rates.stepover = cut.number(cd, "stepover", 0) * lengthFactor;
        rates.spindleSpeed = cut.number(cd, "spindle_speed", 0);
        rates.feedRate = feed;
        rates.plungeRate = plunge;
        // A tool has a single feed unit and feeds are not converted between units, so a row in a
        // different one is left out.
        if (units != t->feedUnits) continue;
        std::vector<std::string> cats = entryCategories;
        // Folder categories take precedence. The row's material is looked up only without them,
        // first as a known category, then by its own name, and last as the empty name. The list is
        // therefore not empty when it reaches mergeCutRates.
        if (cats.empty()) {
          auto m = materials.find(ent.text(*er, "material_id"));
          std::string name = m == materials.end() ? std::string() : m->second;
          cats = materialCategories(name);
          if (cats.empty() && !name.empty()) cats.push_back(name);
          if (cats.empty()) cats.push_back("");
        }
        mergeCutRates(*t, cats, rates);
        if (!cut.null(cd, "tool_number")) {
          int32_t n = cut.integer(cd, "tool_number", 0);
          // When several rows carry a positive number, the last one merged wins.
          if (n > 0) t->toolNumber = n;
        }
      }
    }
    // Unnamed rates have passed through mergeCutRates by now and are not kept in the per-material
    // list.
    t->rates.erase(std::remove_if(t->rates.begin(), t->rates.end(),
                                  [](const ToolRates& r) { return r.material.empty(); }),
                   t->rates.end());
  }

  for (ImportedTool& it : result.tools) {
    ToolData& t = *it.tool;
    coneFluteLength(t);
    // Runs after the merging, so each tool is treated once. The description goes in front of the
    // notes unless they already contain it, which avoids saying it twice.
    if (t.notes.empty())
      t.notes = it.description;
    else if (t.notes.find(it.description) == std::string::npos)
      t.notes = it.description + "\n" + t.notes;
  }
  return result;
}

}  // namespace mirsel
