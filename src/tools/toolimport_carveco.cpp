// The Carveco tool database: an archive of serialised objects of named classes, read once from the
// front. Groups give the folder path and the materials; each tool object of a known class becomes a
// tool. When the archive stops making sense the tools read so far are kept.
#include <cstring>
#include <map>

#include "base/errors.h"
#include "base/text.h"
#include "base/utf8.h"
#include "tools/cutter.h"
#include "tools/toolimport.h"

namespace mirsel {
namespace {

// Reads a binary archive strictly forwards through a bounds-checked cursor, so each field has to
// be consumed in file order even when its value is not used. The main loop reads a tag, resolves
// it to a class name, then reads that object's body. Group objects push and pop a folder stack,
// and a tool object takes its folder and material categories from the stack as it stands at that
// moment. Object sizes are not known to the loop, so an object it cannot interpret ends the read.
// A ValueError raised inside an object's body becomes a warning, and the tools already collected
// are returned.
struct ArchiveReader {
  std::string_view bytes;
  size_t pos = 0;

  // Relies on pos not passing the end, since the subtraction is unsigned. Code that moves pos
  // directly must call this first.
  void need(size_t n) const {
    if (bytes.size() - pos < n) throw ValueError("the file is cut short");
  }
  // Going from the last byte down puts the first byte lowest: 34 12 reads as 0x1234. The cursor
  // moves after the check, so a failed read leaves it in place.
  uint64_t little(size_t n) {
    need(n);
    uint64_t v = 0;
    for (size_t k = n; k-- > 0;) v = (v << 8) | uint8_t(bytes[pos + k]);
    pos += n;
    return v;
  }
  uint8_t archiveU8() { return uint8_t(little(1)); }
  uint16_t archiveU16() { return uint16_t(little(2)); }
  uint32_t archiveU32() { return uint32_t(little(4)); }
  double archiveF64() {
    uint64_t v = little(8);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  }
  void skip(size_t n) {
    need(n);
    pos += n;
  }
  // A string is the marker FF FE FF, a length and then UTF-16 units. The length is one byte, and
  // 0xFF there means a 16-bit length follows. It counts units, not bytes, hence 2 * n.
  std::string cstr() {
    need(4);
    if (uint8_t(bytes[pos]) != 0xFF || uint8_t(bytes[pos + 1]) != 0xFE || uint8_t(bytes[pos + 2]) != 0xFF)
      throw ValueError("a text field does not read");
    pos += 3;
    size_t n = archiveU8();
    if (n == 0xFF) n = archiveU16();
    need(2 * n);
    std::vector<uint32_t> units(n);
    for (size_t k = 0; k < n; ++k) units[k] = uint32_t(little(2));
    std::string out;
    for (size_t k = 0; k < n; ++k) {
      uint32_t u = units[k];
      if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
        // Joins a surrogate pair: D83D DE00 gives 61 * 1024 + 512 + 0x10000, which is 0x1F600. The
        // extra ++k keeps the second half from being read again.
        u = (u - 0xD800) * 1024 + (units[k + 1] - 0xDC00) + 0x10000;
        ++k;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        u = 0xFFFD;  // half a pair has no character of its own, and UTF-8 cannot hold it
      }
      mirsel::appendUtf8(out, u);
    }
    return out;
  }

};

// Each search starts again from the front, so a match formed by an earlier removal goes too. The
// part must not be empty, or the loop would not end.
std::string withoutAll(std::string s, const std::string& part) {
  for (size_t p; (p = s.find(part)) != std::string::npos;) s.erase(p, part.size());
  return s;
}

const char* const kOgee =
    "an ogee or panel raiser bit; the file has only its maker's sizes, so draw it in the Form Tool Designer";

}  // namespace

ToolImport carvecoToolDatabase(std::string_view bytes) {
  ArchiveReader a{bytes};
  ToolImport result;
  a.archiveU16();
  // Classes and objects share one numbering. The first class is 1 and its object 2, so a second
  // new class is 3, and a later object of the first class has the tag 0x8001. Both increments must
  // stay in step with the file or later tags resolve to the wrong class.
  uint32_t nextIndex = 1;
  std::map<uint32_t, std::string> classes;
  std::vector<std::string> groups;
  while (a.pos < bytes.size()) {
    uint16_t tag = a.archiveU16();
    std::string cls;
    if (tag == 0xFFFF) {
      a.archiveU16();
      uint16_t len = a.archiveU16();
      a.need(len);
      cls = std::string(bytes.substr(a.pos, len));
      a.pos += len;
      classes[nextIndex++] = cls;
    } else {
      // The high bit marks a reference to a class already named, with its index in the low 15
      // bits. Any other tag is treated like an unknown index and stops the read.
      auto it = tag >= 0x8000 ? classes.find(tag & 0x7FFFu) : classes.end();
      if (it == classes.end()) {
        result.warnings.push_back("the rest of the file does not read (entry " +
                                  std::to_string(result.tools.size() + 1) + ")");
        return result;
      }
      cls = it->second;
    }
    ++nextIndex;
    try {
      a.skip(1);
      if (cls == "tpmDB_GroupStart") {
        groups.push_back(cleanFolderName(a.cstr()));
        a.cstr();
        a.archiveU32();
        continue;
      }
      if (cls == "tpmDB_GroupEnd") {
        // A group end without an open group is ignored.
        if (!groups.empty()) groups.pop_back();
        continue;
      }
      // This run of fields is shared by the tool classes, and the part that depends on the class
      // follows it. The bare reads and skips only move the cursor, and removing one would shift
      // each later value.
      const uint32_t number = a.archiveU32();
      const std::string name = collapseSpace(a.cstr());
      const bool inch = a.archiveU32() == 0;
      const double s = inch ? 25.4 : 1.0;
      const double D = a.archiveF64() * s;
      const double depth = a.archiveF64();
      const std::string notes(trimSpace(a.cstr()));
      const double stepover = a.archiveF64();
      const double spindle = a.archiveF64();
      double feed = a.archiveF64();
      double plunge = a.archiveF64();
      const uint32_t rateUnits = a.archiveU32();
      a.skip(1);
      const double A = a.archiveF64();
      a.archiveF64();
      const double B = a.archiveF64();
      for (int k = 0; k < 3; ++k) a.archiveF64();

      Tool t;
      std::string warning;
      if (cls == "tpmDBCustomFormTool") {
        uint32_t count = a.archiveU32();
        a.archiveU32();
        a.skip(13);
        // The section starts at the origin and the segments store end points, so each one begins
        // at profile.back().
        std::vector<Vec2> profile{{0, 0}};
        for (uint32_t k = 0; k < count; ++k) {
          uint8_t kind = a.archiveU8();
          double x = a.archiveF64() * s, y = a.archiveF64() * s;
          if (kind == 2) {
            profile.push_back({x, y});
          } else if (kind == 8) {
            double bulge = a.archiveF64();
            appendBulgeArc(profile, profile.back(), {x, y}, bulge);
          } else {
            // The length of an unknown segment cannot be known, so the fields after it could not
            // be found.
            throw ValueError("form tool segment kind " + std::to_string(kind) + " is not known");
          }
          a.archiveU32();
        }
        a.skip(25);
        t = newTool(name, ToolKind::formTool, D);
        setFormProfile(*t, profile);
        if (!hasFormProfile(*t)) warning = "a form tool with no section";
      } else {
        a.archiveU32();
        a.archiveU32();
        a.archiveF64();
        a.skip(13);
        if (cls == "tpmDB_SlotDrillTool") {
          t = newTool(name, ToolKind::endMill, D);
        } else if (cls == "tpmDB_BallnoseTool") {
          t = newTool(name, ToolKind::ballNose, D);
        } else if (cls == "tpmDB_RadiusedSlotDrillTool") {
          double cr = a.archiveF64() * s;
          if (!(cr > 0)) {
            // A radius of 0 leaves a flat end mill, and one that reaches half the diameter is a
            // ball nose. With D 6, radius 1 stays a radiused end mill and 3 becomes a ball.
            t = newTool(name, ToolKind::endMill, D);
          } else if (cr >= D / 2 - 1e-6) {
            t = newTool(name, ToolKind::ballNose, D);
          } else {
            t = newTool(name, ToolKind::radiusedEndMill, D);
            t->cornerRadius = cr;
          }
        } else if (cls == "tpmDB_VBitTool") {
          double angle = a.archiveF64();
          t = newTool(name, ToolKind::vBit, D);
          t->includedAngle = angle;
          t->fluteLength = 0;
        } else if (cls == "tpmDB_FlatConicalTool") {
          double half = a.archiveF64();
          a.skip(1);
          double flat = a.archiveF64() * s;
          t = newTool(name, flat > 0 ? ToolKind::engraving : ToolKind::vBit, D);
          // The file holds the side angle, so 15 becomes an included angle of 30.
          t->includedAngle = 2 * half;
          t->fluteLength = 0;
          if (flat > 0) t->tipDiameter = flat;
        } else if (cls == "tpmDB_RadiusedConicalTool") {
          double half = a.archiveF64();
          a.skip(1);
          double tipR = a.archiveF64() * s;
          t = newTool(name, ToolKind::taperedBallNose, D);
          t->includedAngle = 2 * half;
          t->tipDiameter = 2 * tipR;
        } else if (cls == "tpmDB_RoundoverTool") {
          // The sizes come from the shared block: A is the radius and B the diameter. Both were
          // read unscaled and are scaled here.
          a.skip(1);
          t = newTool(name, ToolKind::formTool, D);
          if (!(A * s > 0))
            warning = "a roundover bit with no radius";
          else
            setFormProfile(*t, cornerRoundProfile(B * s, A * s, 0, A * s));
        } else if (cls == "tpmDB_OgeeTool" || cls == "tpmDB_RomanOgeeTool" ||
                   cls == "tpmDB_RaisedPanelOgeeTool" || cls == "tpmDB_RaisedPanelCoveTool" ||
                   cls == "tpmDB_RaisedPanelStraightTool") {
          a.skip(1);
          // No tool is made in this branch. The warning must not be empty, because it is what
          // skips the code below that uses t.
          warning = kOgee;
        } else {
          throw ValueError("the tool kind " + cls + " is not known");
        }
      }
      if (!warning.empty()) {
        result.warnings.push_back(name + ": " + warning);
        continue;
      }
      t->inchUnits = inch;
      if (number > 0 && number <= uint32_t(INT32_MAX)) t->toolNumber = int32_t(number);
      // Units without a FeedUnits value are converted: code 2 turns 3 into 3000 mm per minute, and
      // code 5 turns 10 into 120 inches per minute. Unlisted codes are taken as mm per minute
      // unchanged.
      switch (rateUnits) {
        case 0:
          t->feedUnits = FeedUnits::mmPerSec;
          break;
        case 2:
          t->feedUnits = FeedUnits::mmPerMin;
          feed *= 1000;
          plunge *= 1000;
          break;
        case 3:
          t->feedUnits = FeedUnits::inchPerSec;
          break;
        case 4:
          t->feedUnits = FeedUnits::inchPerMin;
          break;
        case 5:
          t->feedUnits = FeedUnits::inchPerMin;
          feed *= 12;
          plunge *= 12;
          break;
        default:
          t->feedUnits = FeedUnits::mmPerMin;
          break;
      }
      ToolRates rec{"", depth * s, stepover * s, spindle, feed, plunge, 0};
      mergeCutRates(*t, {""}, rec);
      t->rates.clear();
      // Each open group may add categories, outermost first. If none does, the rates list stays
      // empty.
      std::vector<std::string> materials;
      for (const std::string& g : groups)
        for (std::string& c : materialCategories(g)) materials.push_back(std::move(c));
      if (!materials.empty()) mergeCutRates(*t, materials, rec);
      coneFluteLength(*t);
      t->notes = notes.empty() ? name : name + "\n" + notes;
      ImportedTool it;
      it.tool = t;
      it.description = name;
      for (size_t k = 0; k < groups.size(); ++k) it.folder += (k ? "/" : "") + groups[k];
      it.sourceKind = withoutAll(withoutAll(cls, "tpmDB_"), "tpmDB");
      result.tools.push_back(std::move(it));
    } catch (const ValueError& e) {
      result.warnings.push_back(std::string("the rest of the file does not read (") + e.what() + ")");
      return result;
    }
  }
  return result;
}

}  // namespace mirsel
