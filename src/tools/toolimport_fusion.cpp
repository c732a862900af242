// The Fusion 360 tool library: a JSON document, plain or as the first JSON entry of a zip archive.
#include <cmath>
#include <limits>
#include <optional>

#include "base/errors.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "codecs/zip.h"
#include "tools/cutter.h"
#include "tools/toolimport.h"

namespace mirsel {
namespace {

// Converts each entry of a JSON tool list into a tool or a warning. The document comes straight
// from the bytes or from a zip entry, and fusionTool then picks a tool kind from the entry's type
// text. Shapes without a kind of their own become form tools with a computed section, and form
// mills have their drawn segments flattened to points and clipped at the cutting height. After the
// type is handled, a common tail fills in flutes, neck, number and one set of rates per preset.
// Geometry lengths are scaled to millimetres, while feeds stay in the entry's own unit.
constexpr double kDegToolimportFusion = M_PI / 180;

bool endsWithJson(const std::string& name) {
  if (name.size() < 5) return false;
  std::string tail = name.substr(name.size() - 5);
  for (char& c : tail) c = lowerAscii(c);
  return tail == ".json";
}

// A malformed point throws instead of reading as zero, so a damaged section is refused as a whole
// by the caller.
Vec2 pt(const Json* node, double s) {
  if (!node || !node->is_array() || node->size() < 2) throw ValueError("a profile point is not [x, z]");
  return Vec2{jsonAsNumber((*node)[0]) * s, jsonAsNumber((*node)[1]) * s};
}

std::optional<ImportedTool> fusionTool(const Json& tool, std::vector<std::string>& warnings) {
  const std::string type = jsonString(tool, "type");
  const std::string description = collapseSpace(jsonString(tool, "description"));
  // Records why the entry was refused and returns the empty result, so a branch can do both in one
  // statement. Probes and holders return without it and leave no message.
  auto w = [&](const std::string& text) -> std::optional<ImportedTool> {
    warnings.push_back(description + text);
    return std::nullopt;
  };
  const Json* geometry = jsonObject(tool, "geometry");
  if (!geometry) {
    if (type == "probe" || type == "holder") return std::nullopt;
    return w(": no geometry");
  }
  const Json& g = *geometry;
  const bool inch = jsonString(tool, "unit") == "inches";
  const double s = inch ? 25.4 : 1.0;
  const double D = jsonNumber(g, "DC") * s, RE = jsonNumber(g, "RE") * s, TA = jsonNumber(g, "TA");
  const double SFDM = jsonNumber(g, "SFDM") * s, LCF = jsonNumber(g, "LCF") * s;
  const double SL = jsonNumber(g, "shoulder-length") * s;
  double SD = jsonNumber(g, "shoulder-diameter") * s;
  // Without a shoulder diameter, the lower end of the first shaft segment is used. SD stays 0 if
  // that is absent too.
  if (!(SD > 0)) {
    const Json* shaft = jsonObject(tool, "shaft");
    const Json* segs = shaft ? jsonArray(*shaft, "segments") : nullptr;
    if (segs && !segs->empty()) SD = jsonNumber((*segs)[0], "lower-diameter") * s;
  }

  Tool t;
  auto make = [&](ToolKind kind, double diameter) { t = newTool(description, kind, diameter); };
  // Call this after setFormProfile, as the neck is measured from the top of the section: a profile
  // ending at 5 with a shoulder length of 20 gives a neck of 15.
  auto formNeck = [&](double neck) {
    t->shankDiameter = SFDM > 0 ? SFDM : neck;
    if (!t->profile.empty() && SL > t->profile.back().y) t->neckLength = SL - t->profile.back().y;
  };

  if (type == "flat end mill" || type == "face mill" || type == "counter bore") {
    make(ToolKind::endMill, D);
  } else if (type == "ball end mill") {
    make(ToolKind::ballNose, D);
  } else if (type == "bull nose end mill") {
    make(ToolKind::radiusedEndMill, D);
    t->cornerRadius = RE;
  } else if (type == "chamfer mill" || type == "engrave mill") {
    double tip = jsonNumber(g, "tip-diameter") * s;
    make(tip > 0 ? ToolKind::engraving : ToolKind::vBit, D);
    t->tipDiameter = tip;
    t->includedAngle = 2 * TA;
  } else if (type == "counter sink") {
    make(ToolKind::vBit, D);
    double sig = jsonNumber(g, "SIG");
    // SIG is used as it stands, TA is doubled as a side angle, and 90 applies when neither is
    // positive.
    t->includedAngle = sig > 0 ? sig : TA > 0 ? 2 * TA : 90;
  } else if (type == "drill" || type == "spot drill" || type == "center drill") {
    make(ToolKind::drill, D);
    // The default of 118 depends on the key being absent, so a SIG that is present is kept even
    // when it is 0.
    t->includedAngle = jsonHas(g, "SIG") ? jsonNumber(g, "SIG") : 118;
  } else if (type == "reamer") {
    make(ToolKind::drill, D);
    t->includedAngle = 180;
  } else if (type == "thread mill") {
    make(ToolKind::threadMill, D);
    double angle = jsonNumber(g, "thread-profile-angle");
    t->includedAngle = angle > 0 ? angle : 60;
    // The order is the priority: the first key with a positive value gives the pitch.
    for (const char* key : {"thread-pitch", "TP", "TPX", "TPN"}) {
      double p = jsonNumber(g, key) * s;
      if (p > 0) {
        t->threadPitch = p;
        break;
      }
    }
    int32_t nt = jsonInt32Or(g, "NT", 0);
    if (nt > 0) t->threadTeeth = nt;
  } else if (type == "laser cutter") {
    double cw = jsonNumber(g, "CW") * s;
    make(ToolKind::laser, cw > 0 ? cw : 0.1);
  } else if (type == "radius mill") {
    // The section is built before the tool because the tool's diameter is the width at its top
    // point, not D.
    std::vector<Vec2> p = cornerRoundProfile(D, RE > 0 ? RE : 0.25 * D, jsonNumber(g, "tip-length") * s, LCF);
    make(ToolKind::formTool, 2 * p.back().x);
    setFormProfile(*t, p);
    if (SFDM > 0) t->shankDiameter = SFDM;
  } else if (type == "tapered mill") {
    const std::string shape = jsonString(tool, "tapered-type");
    // Without a shank size, the top diameter follows from the cone: D 2, length 20 and a side
    // angle of 5 degrees give 2 + 2 * 1.75, about 5.5.
    const double diameter = SFDM > 0 ? SFDM : D + 2 * LCF * std::tan(TA * kDegToolimportFusion);
    if (shape == "tapered_bull_nose" && TA > 0) {
      // The corner arc turns through 90 - TA degrees, so it ends in line with the sloping wall.
      // For D 6, RE 1 and TA 10, the floor runs to x 2 and the arc ends near (2.98, 0.83). The
      // inner max keeps the upper bound of clamp from falling below the lower one, which clamp
      // does not allow.
      const double r = D / 2, cr = std::clamp(RE, 0.0, std::max(r, 0.0)), phi = (90 - TA) * kDegToolimportFusion;
      std::vector<Vec2> p{{0, 0}, {r - cr, 0}};
      for (int i = 1; i <= 8; ++i)
        p.push_back({r - cr + cr * std::sin(phi * i / 8), cr - cr * std::cos(phi * i / 8)});
      Vec2 last = p.back();
      // The wall rises at least 1 mm above the arc, even when the cutting length is shorter than
      // that.
      double H = std::max(last.y + 1, LCF);
      p.push_back({last.x + (H - last.y) * std::tan(TA * kDegToolimportFusion), H});
      make(ToolKind::formTool, 2 * p.back().x);
      setFormProfile(*t, p);
      if (SFDM > 0) t->shankDiameter = SFDM;
    } else if (TA > 0 && RE > 0) {
      make(ToolKind::taperedBallNose, diameter);
      t->tipDiameter = 2 * RE;
      t->includedAngle = 2 * TA;
    } else if (TA > 0) {
      make(ToolKind::engraving, diameter);
      t->tipDiameter = D;
      t->includedAngle = 2 * TA;
    } else if (RE > 0) {
      // The tolerance lets a rounded radius still count as a full ball: RE 3.17 with D 6.35
      // differs by 0.01 in all but rounding, while 3.175 matches exactly.
      if (std::fabs(2 * RE - D) < 0.01) {
        make(ToolKind::ballNose, D);
      } else {
        make(ToolKind::radiusedEndMill, D);
        t->cornerRadius = RE;
      }
    } else {
      make(ToolKind::endMill, D);
      t->cornerRadius = RE;
    }
  } else if (type == "slot mill" || type == "lollipop mill" || type == "dovetail mill") {
    // The neck must be narrower than the cutter to be used; otherwise half the diameter stands in.
    const double neck = SD > 0 && SD < D ? SD : D / 2;
    std::vector<Vec2> p;
    if (type == "slot mill") {
      p = formShapeProfile(FormShape::tSlot, D, LCF > 0 ? LCF : 0.25 * D, neck, 14);
    } else if (type == "lollipop mill") {
      p = formShapeProfile(FormShape::cove, D, D, neck, 14);
    } else {
      p = formShapeProfile(FormShape::dovetail, D, LCF > 0 ? LCF : D / 2, neck, TA > 0 ? TA : 14);
      // If the flank ends wider than the neck, a last point at the same height closes the section
      // in to the neck.
      if (!p.empty() && p.back().x > neck / 2 + 1e-6) p.push_back({neck / 2, p.back().y});
    }
    make(ToolKind::formTool, D);
    setFormProfile(*t, p);
    formNeck(neck);
  } else if (type == "form mill") {
    std::vector<Vec2> points;
    try {
      points = fusionSegments(jsonGet(g, "profile") ? *jsonGet(g, "profile") : Json(), s);
    } catch (const ValueError& e) {
      return w(std::string(": its form mill section does not read (") + e.what() + ")");
    }
    double cutD = 0;
    std::vector<Vec2> clipped = clipProfileAtHeight(points, LCF, cutD);
    make(ToolKind::formTool, D);
    setFormProfile(*t, clipped);
    if (!hasFormProfile(*t)) return w(": a form mill with no section");
    // The width where the section was clipped comes first as the shank, then SFDM, then 0.
    t->shankDiameter = cutD > 0 ? cutD : SFDM > 0 ? SFDM : 0;
  } else if (type == "tap left hand" || type == "tap right hand") {
    return w(": Mirsel does not cut with taps (a thread mill cuts the thread)");
  } else if (type == "boring bar") {
    return w(": a boring bar needs a boring head, which Mirsel does not drive");
  } else if (type == "circle segment barrel" || type == "circle segment oval" ||
             type == "circle segment taper" || type == "circle segment lens") {
    return w(": a five-axis barrel cutter, which Mirsel's three-axis toolpaths cannot use");
  } else if (type == "waterjet" || type == "plasma cutter") {
    return w(": Mirsel has no " + type + " tools");
  } else if (type == "probe" || type == "holder") {
    return std::nullopt;
  } else if (type.compare(0, 7, "turning") == 0) {
    return w(": a lathe tool");
  } else {
    return w(": a Fusion \"" + type + "\" has no Mirsel kind");
  }

  if (t->name.empty()) t->name = defaultToolName(t->kind, D, inch);
  t->inchUnits = inch;
  t->numFlutes = jsonInt32Or(g, "NOF", 2);
  // Form tools are left out because their branches have already set shank and neck from the
  // section.
  if (t->kind != ToolKind::formTool) {
    t->fluteLength = LCF;
    t->shankDiameter = SFDM;
    // A neck needs a shoulder that reaches above the flutes and is thinner than the tool: LCF 10,
    // SL 25, SD 4 and D 6 give a neck of 15.
    if (LCF > 0 && SL > LCF && SD > 0 && SD < std::max(SFDM, D) - 1e-6) t->neckLength = SL - LCF;
  }
  t->overallLength = jsonNumber(g, "OAL") * s;
  if (const Json* post = jsonObject(tool, "post-process"); post && jsonHas(*post, "number"))
    t->toolNumber = jsonInt32Or(*post, "number", 0);
  const Json* start = jsonObject(tool, "start-values");
  const Json* presets = start ? jsonArray(*start, "presets") : nullptr;
  if (presets && presets->is_array() && !presets->empty()) {
    t->feedUnits = inch ? FeedUnits::inchPerMin : FeedUnits::mmPerMin;
    for (const Json& p : *presets) {
      ToolRates r;
      r.passDepth = jsonHas(p, "stepdown") ? jsonNumber(p, "stepdown") * s : t->diameter;
      r.stepover = jsonHas(p, "stepover") ? jsonNumber(p, "stepover") * s : 0.4 * t->diameter;
      r.spindleSpeed = jsonNumber(p, "n");
      r.feedRate = jsonNumber(p, "v_f");
      const Json* plunge = jsonGet(p, "v_f_plunge");
      // A plunge rate that is missing or not a number becomes a third of the feed: 900 gives 300.
      r.plungeRate = plunge && plunge->is_number() ? jsonAsNumber(*plunge) : r.feedRate / 3;
      std::string name = jsonString(p, "name");
      std::vector<std::string> cats = materialCategories(name);
      // A preset name with no known category is kept as the material itself. A nameless preset is
      // merged under the empty name, and its entry is removed after the loop.
      if (cats.empty()) cats.push_back(name);
      mergeCutRates(*t, cats, r);
    }
    std::erase_if(t->rates, [](const ToolRates& r) { return r.material.empty(); });
  }
  coneFluteLength(*t);
  const std::string link = jsonString(tool, "product-link");
  t->notes = description;
  if (!link.empty()) t->notes += "\n" + link;
  ImportedTool it;
  it.tool = t;
  it.productId = jsonString(tool, "product-id");
  it.description = description;
  it.productLink = link;
  it.sourceKind = type;
  return it;
}

}  // namespace

Json fusionJson(std::string_view bytes) {
  // Zip archives start with these two letters, and no JSON document can start with P.
  if (bytes.substr(0, 2) == "PK") {
    // Only the first JSON entry is read, so nothing else in the archive is inflated.
    bool taken = false;
    ZipEntries json = unzipSelected(bytes, [&](std::string_view name) {
      if (taken || !endsWithJson(std::string(name))) return false;
      return taken = true;
    });
    if (!json.empty()) return parseJson(json[0].second);
    throw ValueError("no tools JSON in the Fusion 360 library");
  }
  return parseJson(bytes);
}

// Segments give their end points, so an arc starts at the last point already stored. The first
// segment has no such point and adds just its end, even if it is an arc. A profile that is not an
// array gives an empty result.
std::vector<Vec2> fusionSegments(const Json& profile, double s) {
  std::vector<Vec2> out;
  if (!profile.is_array()) return out;
  for (const Json& seg : profile) {
    Vec2 end = pt(jsonGet(seg, "end"), s);
    if (out.empty() || !jsonBool(seg, "arc")) {
      out.push_back(end);
      continue;
    }
    Vec2 c = pt(jsonGet(seg, "center"), s);
    Vec2 p = out.back();
    double a0 = std::atan2(p.y - c.y, p.x - c.x), a1 = std::atan2(end.y - c.y, end.x - c.x);
    // Angles that are not numbers would never meet the bounds below.
    if (!std::isfinite(a0) || !std::isfinite(a1)) {
      out.push_back(end);
      continue;
    }
    // Moves the end angle by full turns until the sweep has the sign of the direction.
    // Counter-clockwise from 170 to -168 degrees becomes 170 to 192, a sweep of 22. Equal angles
    // make a full circle.
    if (jsonBool(seg, "ccw"))
      while (a1 <= a0) a1 += 2 * M_PI;
    else
      while (a1 >= a0) a1 -= 2 * M_PI;
    double r = std::hypot(p.x - c.x, p.y - c.y), sweep = a1 - a0;
    // Steps are at most 5 degrees, so a sweep of 22 gives 5 pieces and 4 inner points. A short arc
    // still gets 2 pieces and so a midpoint. The end is added from the file's own value, not from
    // the angle.
    int n = int(std::ceil(std::fabs(sweep) / (5 * kDegToolimportFusion)));
    int m = n < 3 ? 2 : n;
    for (int i = 1; i < m; ++i) {
      double a = a0 + sweep * i / m;
      out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    out.push_back(end);
  }
  return out;
}

// Keeps the points up to the first one above h and reports twice that point's x as the diameter.
// No point is added at h itself. For (0,0), (5,0), (5,10), (3,10), (3,30) with h 10, four points
// stay and the diameter is 6. If h is not positive, nothing is cut by height and the diameter is
// 0. Closing points on the axis are removed first, so they do not count as part of the section.
std::vector<Vec2> clipProfileAtHeight(const std::vector<Vec2>& points, double h, double& diameter) {
  std::vector<Vec2> p = points;
  while (p.size() > 2 && p.back().x <= 1e-6 && p.back().y > 1e-6) p.pop_back();
  diameter = 0;
  if (!(h > 0)) return p;
  std::vector<Vec2> out;
  for (const Vec2& q : p) {
    if (!(q.y <= h + 1e-6)) {
      diameter = 2 * q.x;
      break;
    }
    out.push_back(q);
  }
  return out;
}

ToolImport fusionToolLibrary(std::string_view bytes) {
  Json doc = fusionJson(bytes);
  const Json* list = &doc;
  // Both a bare array and an object with the list under "data" are accepted.
  if (doc.is_object()) list = jsonGet(doc, "data");
  if (!list || !list->is_array()) throw ValueError("not a Fusion 360 tool library");
  ToolImport result;
  for (const Json& tool : *list)
    if (std::optional<ImportedTool> it = fusionTool(tool, result.warnings))
      result.tools.push_back(std::move(*it));
  return result;
}

}  // namespace mirsel
