/*
 * Checks the material tables, their JSON form, lookup by name and the price of a board. Skins and
 * price units are enums whose text names are what JSON stores, so the name tables are tested both
 * ways before the JSON tests lean on them. Reading is lenient: text that matches no name falls
 * back to a default instead of raising an error. Price and unit belong together on writing, and
 * the unit then decides how the cost is worked out from length, width and thickness.
 */
#include "tools/material.h"

#include <gtest/gtest.h>

#include "base/jsontree.h"

namespace mirsel {
namespace {

TEST(Material, SkinTablesAgree) {
  std::vector<std::string> names = materialSkinNames();
  ASSERT_EQ(names.size(), 22u);
  // The index is cast straight to the enum, so the name list has to stay in enum order. A skin
  // added in the middle of only one of them shifts each later pair and fails here.
  for (size_t i = 0; i < names.size(); ++i) {
    auto skin = static_cast<MaterialSkin>(i);
    EXPECT_EQ(materialSkinName(skin), names[i]);
    EXPECT_EQ(parseMaterialSkin(names[i]), skin) << names[i];
  }
  // 22 and 6 are cast in from outside the tables; such values must give an empty name.
  EXPECT_EQ(materialSkinName(static_cast<MaterialSkin>(22)), "");
  EXPECT_EQ(priceUnitName(static_cast<PriceUnit>(6)), "");
  EXPECT_EQ(priceUnitName(PriceUnit::perSquareMetre), "Per m²");
}

TEST(Material, SkinPatterns) {
  struct Case {
    MaterialSkin skin;
    int32_t kind;
    SkinPattern p;
    std::array<float, 3> base;
  };
  // The cases reach all pattern kinds from 0 to 4. Kind alone doesn't settle the look: mdf, foam
  // and solidSurface share kind 1 but differ in amount (0.08, 0.06 and 0.03), and slate has the
  // kind of granite with a slate factor of 0.5.
  const Case cases[] = {
      {MaterialSkin::pine, 0, {6, 0.22, 0.015, 1}, {0.86f, 0.72f, 0.50f}},
      {MaterialSkin::maple, 0, {7, 0.09, 0.015, 1}, {0.90f, 0.80f, 0.62f}},
      {MaterialSkin::mdf, 1, {8, 0.12, 0.08, 1}, {0.72f, 0.60f, 0.44f}},
      {MaterialSkin::granite, 2, {8, 0.12, 0.015, 1}, {0.56f, 0.55f, 0.54f}},
      {MaterialSkin::marble, 3, {8, 0.12, 0.015, 1}, {0.92f, 0.91f, 0.88f}},
      {MaterialSkin::slate, 2, {8, 0.12, 0.015, 0.5}, {0.32f, 0.34f, 0.37f}},
      {MaterialSkin::copper, 4, {8, 0.12, 0.015, 1}, {0.76f, 0.46f, 0.34f}},
      {MaterialSkin::foam, 1, {8, 0.12, 0.06, 1}, {0.93f, 0.90f, 0.80f}},
      {MaterialSkin::solidSurface, 1, {8, 0.12, 0.03, 1}, {0.90f, 0.88f, 0.84f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(materialSkinName(c.skin));
    EXPECT_EQ(skinPatternKind(c.skin), c.kind);
    SkinPattern p = skinPattern(c.skin);
    EXPECT_EQ(p.ringSpacing, c.p.ringSpacing);
    EXPECT_EQ(p.contrast, c.p.contrast);
    EXPECT_EQ(p.amount, c.p.amount);
    EXPECT_EQ(p.slate, c.p.slate);
    EXPECT_EQ(skinBaseColor(c.skin), c.base);
  }
  // A value with no skin behind it still gets a usable pattern, kind 1.
  EXPECT_EQ(skinPatternKind(static_cast<MaterialSkin>(200)), 1);
}

TEST(Material, JsonWriteAndRead) {
  MaterialData m;
  m.name = "Oak board";
  m.skin = MaterialSkin::oak;
  m.notes = "kiln dried";
  m.price = 12;
  // Without a unit the price is left out of the JSON, so the 12 is lost on the way and reads back
  // as 0.
  m.priceBy = PriceUnit::noPrice;
  EXPECT_EQ(jsonText(materialToJson(m)), R"({"name":"Oak board","skin":"Oak","notes":"kiln dried"})");
  Material back = materialFromJson(materialToJson(m));
  EXPECT_EQ(back->price, 0);
  EXPECT_EQ(back->skin, MaterialSkin::oak);

  m.priceBy = PriceUnit::perSquareFoot;
  m.price = 2.5;
  EXPECT_EQ(jsonText(materialToJson(m)),
            R"({"name":"Oak board","skin":"Oak","notes":"kiln dried","price":2.5,"priceBy":"Per ft²"})");
  back = materialFromJson(materialToJson(m));
  EXPECT_EQ(back->priceBy, PriceUnit::perSquareFoot);
  EXPECT_EQ(back->price, 2.5);
  EXPECT_EQ(back->name, "Oak board");
  EXPECT_EQ(back->notes, "kiln dried");
}

TEST(Material, JsonReadFallbacks) {
  struct Case {
    const char* json;
    MaterialSkin skin;
    double price;
    PriceUnit by;
  };
  // Names must match exactly: the trailing space in "Granite " and the small p in "per sheet" both
  // lead to the defaults, pine and noPrice. A price given as a string counts as 0, and an array in
  // place of an object yields a material with all defaults.
  const Case cases[] = {
      {R"({"skin":"pine"})", MaterialSkin::pine, 0, PriceUnit::noPrice},
      {R"({"skin":"Walnut","price":7})", MaterialSkin::walnut, 7, PriceUnit::noPrice},  // price read without priceBy
      {R"({"skin":"Granite ","price":3,"priceBy":"per sheet"})", MaterialSkin::pine, 3, PriceUnit::noPrice},
      {R"({"skin":5,"price":"3","priceBy":"Per board foot"})", MaterialSkin::pine, 0, PriceUnit::perBoardFoot},
      {R"([1,2])", MaterialSkin::pine, 0, PriceUnit::noPrice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Material m = materialFromJson(parseJson(c.json));
    EXPECT_EQ(m->skin, c.skin);
    EXPECT_EQ(m->price, c.price);
    EXPECT_EQ(m->priceBy, c.by);
  }
}

TEST(Material, DefaultsAndLookup) {
  std::vector<Material> all = defaultMaterials();
  ASSERT_EQ(all.size(), 11u);
  EXPECT_EQ(all[0]->name, "Softwood");
  EXPECT_EQ(all[4]->skin, MaterialSkin::acrylicClear);
  EXPECT_EQ(all[8]->notes, "EPS / XPS / tooling board");
  EXPECT_EQ(all[10]->skin, MaterialSkin::solidSurface);
  // Lookup ignores case but needs the whole name, so "mdf" finds "MDF" while "md" finds nothing.
  // No match, or an empty list, gives a null pointer.
  Material mdf = findMaterialByName(all, "mdf");
  ASSERT_TRUE(mdf);
  EXPECT_EQ(mdf->name, "MDF");
  EXPECT_FALSE(findMaterialByName(all, "md"));
  EXPECT_FALSE(findMaterialByName({}, "MDF"));
}

TEST(Material, Cost) {
  auto m = std::make_shared<MaterialData>();
  m->price = 30;
  struct Case {
    PriceUnit by;
    double t;
    double cost;
  };
  // Sizes are in millimetres, so the divisors are the square millimetres in a square metre or
  // square foot and the cubic millimetres in a cubic metre or board foot. Only the last two units
  // use the thickness. The products of whole numbers are worked out as int: 2440 * 30 * 1220 * 18
  // is 1607472000, which fits, but a thickness of 25 would overflow unless one factor is made a
  // double.
  const Case cases[] = {
      {PriceUnit::noPrice, 18, 0},
      {PriceUnit::perSheet, 18, 30},
      {PriceUnit::perSquareMetre, 18, 2440 * 30 * 1220 / 1e6},
      {PriceUnit::perSquareFoot, 18, 2440 * 30 * 1220 / 92903.04},
      {PriceUnit::perCubicMetre, 18, 2440 * 30 * 1220 * 18 / 1e9},
      {PriceUnit::perBoardFoot, 19.05, 2440 * 30 * 1220 * 19.05 / 2359737.216},
  };
  for (const Case& c : cases) {
    m->priceBy = c.by;
    EXPECT_DOUBLE_EQ(materialCost(m, 2440, 1220, c.t), c.cost) << priceUnitName(c.by);
  }
  m->priceBy = PriceUnit::perSquareMetre;
  // 2.44 m by 1.22 m is 2.9768 m², and at 30 per m² that comes to 89.304.
  EXPECT_NEAR(materialCost(m, 2440, 1220, 18), 89.304, 1e-9);
  EXPECT_EQ(materialCost(nullptr, 2440, 1220, 18), 0);
}

}  // namespace
}  // namespace mirsel
