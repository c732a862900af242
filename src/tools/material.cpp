/*
 * Keeps the fixed tables of skins and price units, converts materials to and from JSON, supplies a
 * starter list, and looks up and costs materials. Enum values serve directly as table rows, so the
 * tables and the enums must keep the same order. The table texts are also what the JSON conversion
 * writes and matches when reading. Lookups check the row first and fall back to an empty name,
 * pine's colour or a default pattern, so an out-of-range enum value never indexes past a table.
 */
#include "tools/material.h"

#include "base/jsonrecord.h"
#include "base/text.h"

namespace mirsel {
namespace {

struct SkinRow {
  // Also the text stored in JSON: after a rename, material files holding the old text would read
  // as pine.
  const char* text;
  std::array<float, 3> base;
  int32_t pattern;
  SkinPattern params;
};

// One row per skin, in the order of MaterialSkin.
const SkinRow kSkins[] = {
    {"Pine", {0.86f, 0.72f, 0.50f}, 0, {6, 0.22, 0.015, 1}},
    {"Oak", {0.78f, 0.62f, 0.42f}, 0, {4.5, 0.2, 0.015, 1}},
    {"Maple", {0.90f, 0.80f, 0.62f}, 0, {7, 0.09, 0.015, 1}},
    {"Walnut", {0.42f, 0.30f, 0.22f}, 0, {5, 0.24, 0.015, 1}},
    {"Cherry", {0.70f, 0.42f, 0.30f}, 0, {5.5, 0.14, 0.015, 1}},
    {"Mahogany", {0.55f, 0.30f, 0.22f}, 0, {4, 0.16, 0.015, 1}},
    {"Plywood", {0.88f, 0.76f, 0.55f}, 0, {8, 0.12, 0.015, 1}},
    {"MDF", {0.72f, 0.60f, 0.44f}, 1, {8, 0.12, 0.08, 1}},
    {"HDPE (white)", {0.94f, 0.94f, 0.92f}, 1, {8, 0.12, 0.03, 1}},
    {"Acrylic (clear)", {0.82f, 0.90f, 0.94f}, 1, {8, 0.12, 0.015, 1}},
    {"Acrylic (white)", {0.96f, 0.96f, 0.96f}, 1, {8, 0.12, 0.015, 1}},
    {"Acrylic (black)", {0.14f, 0.14f, 0.15f}, 1, {8, 0.12, 0.015, 1}},
    {"Acrylic (red)", {0.82f, 0.14f, 0.12f}, 1, {8, 0.12, 0.015, 1}},
    {"Acrylic (blue)", {0.14f, 0.32f, 0.78f}, 1, {8, 0.12, 0.015, 1}},
    {"Granite", {0.56f, 0.55f, 0.54f}, 2, {8, 0.12, 0.015, 1}},
    {"Marble", {0.92f, 0.91f, 0.88f}, 3, {8, 0.12, 0.015, 1}},
    {"Slate", {0.32f, 0.34f, 0.37f}, 2, {8, 0.12, 0.015, 0.5}},
    {"Aluminium", {0.78f, 0.80f, 0.82f}, 4, {8, 0.12, 0.015, 1}},
    {"Brass", {0.80f, 0.66f, 0.32f}, 4, {8, 0.12, 0.015, 1}},
    {"Copper", {0.76f, 0.46f, 0.34f}, 4, {8, 0.12, 0.015, 1}},
    {"Foam", {0.93f, 0.90f, 0.80f}, 1, {8, 0.12, 0.06, 1}},
    {"Solid surface (Corian)", {0.90f, 0.88f, 0.84f}, 1, {8, 0.12, 0.03, 1}},
};
constexpr size_t kSkinCount = sizeof(kSkins) / sizeof(kSkins[0]);

// In the order of PriceUnit. Parsing compares these byte for byte, so changing a spelling, even
// "²", makes stored units read as noPrice.
const char* const kPriceUnits[] = {"No price", "Per sheet", "Per m²", "Per ft²", "Per m³", "Per board foot"};
constexpr size_t kPriceUnitCount = sizeof(kPriceUnits) / sizeof(kPriceUnits[0]);

// The skin's row of kSkins, kSkinCount or more for a value outside the table.
size_t skinRow(MaterialSkin skin) { return static_cast<size_t>(skin); }

}  // namespace

std::string materialSkinName(MaterialSkin skin) {
  return skinRow(skin) < kSkinCount ? kSkins[skinRow(skin)].text : "";
}

std::string priceUnitName(PriceUnit unit) {
  return static_cast<size_t>(unit) < kPriceUnitCount ? kPriceUnits[static_cast<size_t>(unit)] : "";
}

// The match is exact and case-sensitive: "Oak" gives oak, but "oak" matches no row and gives pine.
MaterialSkin parseMaterialSkin(std::string_view text) {
  for (size_t i = 0; i < kSkinCount; ++i)
    if (text == kSkins[i].text) return static_cast<MaterialSkin>(i);
  return MaterialSkin::pine;
}

std::vector<std::string> materialSkinNames() {
  std::vector<std::string> out;
  for (const SkinRow& s : kSkins) out.emplace_back(s.text);
  return out;
}

std::array<float, 3> skinBaseColor(MaterialSkin skin) {
  return kSkins[skinRow(skin) < kSkinCount ? skinRow(skin) : skinRow(MaterialSkin::pine)].base;
}

SkinPattern skinPattern(MaterialSkin skin) {
  return skinRow(skin) < kSkinCount ? kSkins[skinRow(skin)].params : SkinPattern{};
}

int32_t skinPatternKind(MaterialSkin skin) {
  // The fallback kind 1 goes with the default parameters that skinPattern returns for the same
  // out-of-range skin.
  return skinRow(skin) < kSkinCount ? kSkins[skinRow(skin)].pattern : 1;
}

namespace {

// A text that names no unit leaves the material without a price.
PriceUnit parsePriceUnit(std::string_view text) {
  for (size_t i = 0; i < kPriceUnitCount; ++i)
    if (text == kPriceUnits[i]) return static_cast<PriceUnit>(i);
  return PriceUnit::noPrice;
}

// Guards both price fields in materialTable, so an amount without a unit is not written.
bool hasPrice(const MaterialData& m) {
  return m.priceBy != PriceUnit::noPrice;
}

// One field table drives both writing and reading, which keeps the two directions in step. It is
// built on the first call and then shared.
const JsonRecord<MaterialData>& materialTable() {
  using R = MaterialData;
  static const JsonRecord<R> table{
      {},
      {jf::text("name", &R::name), jf::named("skin", &R::skin, materialSkinName, parseMaterialSkin),
       jf::text("notes", &R::notes), jf::writtenIf(jf::number("price", &R::price, {.def = 0}), hasPrice),
       jf::writtenIf(jf::named("priceBy", &R::priceBy, priceUnitName, parsePriceUnit), hasPrice)}};
  return table;
}

}  // namespace

Json materialToJson(const MaterialData& m) {
  return jsonFromRecord(materialTable(), m);
}

Material materialFromJson(const Json& node) {
  auto m = std::make_shared<MaterialData>();
  readJsonRecord(materialTable(), node, *m);
  return m;
}

// Each call allocates new materials, so editing one list leaves another untouched. Price and unit
// keep their defaults, so these cost 0 until a price is set.
std::vector<Material> defaultMaterials() {
  struct Row {
    const char* name;
    MaterialSkin skin;
    const char* notes;
  };
  static const Row rows[] = {
      {"Softwood", MaterialSkin::pine, "Pine, spruce, cedar"},
      {"Hardwood", MaterialSkin::oak, "Oak, maple, walnut, cherry"},
      {"Plywood", MaterialSkin::plywood, ""},
      {"MDF", MaterialSkin::mdf, ""},
      {"Acrylic", MaterialSkin::acrylicClear, "Cast or extruded"},
      {"HDPE", MaterialSkin::hdpeWhite, ""},
      {"Aluminium", MaterialSkin::aluminium, ""},
      {"Brass", MaterialSkin::brass, ""},
      {"Foam", MaterialSkin::foam, "EPS / XPS / tooling board"},
      {"Stone", MaterialSkin::granite, ""},
      {"Solid surface", MaterialSkin::solidSurface, ""},
  };
  std::vector<Material> out;
  for (const Row& r : rows) {
    auto m = std::make_shared<MaterialData>();
    m->name = r.name;
    m->skin = r.skin;
    m->notes = r.notes;
    out.push_back(std::move(m));
  }
  return out;
}

Material findMaterialByName(const std::vector<Material>& materials, std::string_view name) {
  // Null entries are skipped, so the list may contain them.
  for (const Material& m : materials)
    if (m && equalsIgnoringCase(m->name, name)) return m;
  return nullptr;
}

// Sizes are in millimetres, so each divisor is the number of mm² or mm³ in the price's unit. A
// 1000 × 500 piece at 20 per m² costs 1000 * 20 * 500 / 1000000 = 10.
double materialCost(const Material& m, double w, double h, double t) {
  if (!m) return 0;
  switch (m->priceBy) {
    case PriceUnit::perSheet:
      // A sheet price is flat: the dimensions do not matter.
      return m->price;
    case PriceUnit::perSquareMetre:
      return w * m->price * h / 1000000.0;
    case PriceUnit::perSquareFoot:
      // One foot is 304.8 mm, and 304.8 * 304.8 = 92903.04.
      return w * m->price * h / 92903.04;
    case PriceUnit::perCubicMetre:
      return w * m->price * h * t / 1000000000.0;
    case PriceUnit::perBoardFoot:
      // A board foot is one square foot, one inch thick: 92903.04 * 25.4 = 2359737.216 mm³.
      return w * m->price * h * t / 2359737.216;
    default:
      return 0;
  }
}

}  // namespace mirsel
