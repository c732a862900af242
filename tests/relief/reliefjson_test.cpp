// The relief JSON form: fixtures written by Python (data/gen_relief_json.py), round trips, the
// conversions of older forms, and every failure of a damaged or hostile model.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "base/errors.h"
#include "base/jsontree.h"
#include "helpers.h"
#include "relief/reliefjson.h"

namespace mirsel {
namespace {

using relieftest::fieldComponent;

std::string readData(const std::string& name) {
  std::ifstream f(std::string(MIRSEL_TEST_DATA) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

template <typename E>
std::string failure(const Json& j) {
  try {
    reliefFromJson(j);
  } catch (const E& e) {
    return e.what();
  }
  return "(no failure)";
}

TEST(ReliefJson, CanonicalModelReadsAndWritesTheSameBytes) {
  std::string text = readData("model_canonical.json");
  ASSERT_FALSE(text.empty());
  ReliefPtr r = reliefFromJson(parseJson(text));
  EXPECT_EQ(r->width, 40);
  EXPECT_EQ(r->height, 30);
  EXPECT_EQ(r->cell, 0.5);
  EXPECT_EQ(r->nextId, 9);
  EXPECT_TRUE(r->dirty);
  EXPECT_FALSE(r->legacyZ);
  ASSERT_EQ(r->planes.size(), 3u);
  EXPECT_EQ(r->planes[0], 10);
  EXPECT_TRUE(std::isnan(r->planes[1]));
  EXPECT_EQ(r->composite->w, 40);
  EXPECT_EQ(r->composite->ox, 1);
  ASSERT_EQ(r->components.size(), 3u);

  const ComponentPtr& group = r->components[0];
  ASSERT_EQ(group->children.size(), 2u);
  EXPECT_EQ(group->composedX, 2);
  EXPECT_EQ(group->composedY, 4);
  EXPECT_TRUE(group->expanded);
  const ComponentPtr& left = group->children[0];
  const ComponentPtr& right = group->children[1];
  EXPECT_EQ(left->field->data, (std::vector<float>{0.5, 1, 1.5, 2, 0, 3.25}));
  EXPECT_EQ(left->mask, (Mask{255, 255, 1, 255, 0, 255}));
  EXPECT_EQ((*left->params)["depth"], 2.5);
  EXPECT_EQ(left->sheet, 1);
  EXPECT_EQ(right->sheet, 3);
  EXPECT_EQ(right->part, 3);
  EXPECT_EQ(right->mode, CombineMode::mergeHigh);
  // Both links name source 0: one shared GridSource after reading.
  ASSERT_TRUE(left->ref && right->ref);
  EXPECT_EQ(left->ref->source, right->ref->source);
  EXPECT_EQ(left->ref->z, 0.5);
  EXPECT_EQ(right->ref->ox, 0.25);
  EXPECT_TRUE(fieldMatchesRef(*left));
  EXPECT_EQ(left->ref->source->grid.data[5], 6.5f);
  EXPECT_EQ(left->ref->source->grid.cell, 1);
  const ComponentPtr& dish = r->components[1];
  EXPECT_FALSE(dish->visible);
  EXPECT_EQ(dish->mode, CombineMode::subtract);
  EXPECT_EQ(dish->heightAnchor, 2);
  EXPECT_EQ(dish->layerId, 7);
  EXPECT_EQ(dish->ref->m[0], -0.5);
  EXPECT_NE(dish->ref->source, left->ref->source);
  EXPECT_TRUE(r->components[2]->params->is_array());
  EXPECT_FALSE(r->components[2]->field);

  std::string again = jsonText(reliefToJson(*r));
  EXPECT_EQ(again, text);
  EXPECT_EQ(jsonText(reliefToJson(*reliefFromJson(parseJson(again)))), text);
}

TEST(ReliefJson, WritingRules) {
  auto r = relieftest::latticeRelief(4, 4);
  ComponentPtr a = fieldComponent(1, 2, 1, {1, 2}, 0, 0, CombineMode::add, {255, 255}, 1);
  ComponentPtr b = fieldComponent(2, 2, 1, {1, 2}, 0, 0, CombineMode::add, {255, 255}, 1);
  r->components = {a, b};
  Json j = reliefToJson(*r);
  EXPECT_FALSE(j.contains("sources"));
  EXPECT_FALSE(j.contains("planes"));
  // An identity link only restates the field: not written.
  ensureSourceRef(*a);
  EXPECT_FALSE(reliefToJson(*r).contains("sources"));
  // Two links to one source give one entry; equal but distinct sources give two.
  auto shared = std::make_shared<SourceRef>(*a->ref);
  const_cast<SourceRef&>(*shared).z = 2;
  a->ref = shared;
  b->ref = shared;
  const_cast<SourceRef&>(*shared).hash = fieldHash(*a->field, a->mask);
  j = reliefToJson(*r);
  ASSERT_TRUE(j.contains("sources"));
  EXPECT_EQ(j["sources"].size(), 1u);
  EXPECT_EQ(j["components"][1]["ref"]["src"], 0);
  auto copy = std::make_shared<SourceRef>(*shared);
  copy->source = std::make_shared<GridSource>(*shared->source);
  b->ref = copy;
  j = reliefToJson(*r);
  EXPECT_EQ(j["sources"].size(), 2u);
  EXPECT_EQ(j["components"][1]["ref"]["src"], 1);
  // An edited field no longer matches its link: the link is not written.
  b->field->data[0] = 7;
  EXPECT_FALSE(reliefToJson(*r)["components"][1].contains("ref"));
  // Sheets: 1 and 0 give no key, 3 gives 2; non-finite numbers travel as text; NaN planes as null.
  a->sheet = 3;
  b->sheet = 0;
  a->zOffset = std::nan("");
  b->topGap = -INFINITY;
  r->planes = {std::nan(""), 2};
  j = reliefToJson(*r);
  EXPECT_EQ(j["components"][0]["sheet"], 2);
  EXPECT_FALSE(j["components"][1].contains("sheet"));
  EXPECT_EQ(j["components"][0]["zOffset"], "nan");
  EXPECT_EQ(j["components"][1]["topGap"], "-inf");
  EXPECT_EQ(jsonText(j["planes"]), "[null,2.0]");
  ReliefPtr back = reliefFromJson(parseJson(jsonText(j)));
  EXPECT_EQ(back->components[0]->sheet, 3);
  EXPECT_EQ(back->components[1]->sheet, 1);
  EXPECT_EQ(back->components[0]->zOffset, 0);  // a text number reads as the default
  EXPECT_EQ(back->components[1]->topGap, 0);
  // An empty mask means every cell inside, and reads back so.
  Json one = componentToJson(*fieldComponent(3, 2, 1, {1, 2}), nullptr);
  EXPECT_EQ(one["mask"], "");
  EXPECT_TRUE(componentFromJson(one, {})->mask.empty());
}

TEST(ReliefJson, OlderAndDamagedForms) {
  ReliefPtr r = reliefFromJson(parseJson(readData("model_legacy.json")));
  EXPECT_TRUE(r->legacyZ);
  EXPECT_EQ(r->nextId, 1);
  ASSERT_EQ(r->planes.size(), 4u);
  EXPECT_EQ(r->planes[0], 1);
  EXPECT_TRUE(std::isnan(r->planes[1]));
  EXPECT_TRUE(std::isnan(r->planes[2]));
  EXPECT_EQ(r->planes[3], 2.5);
  auto& c = r->components;
  ASSERT_EQ(c.size(), 11u);
  // The Add sweep with "invert": Subtract, the covered height negated, the key gone.
  EXPECT_EQ(c[0]->mode, CombineMode::subtract);
  EXPECT_EQ(c[0]->field->data, (std::vector<float>{2, -3}));
  EXPECT_FALSE(c[0]->params->contains("invert"));
  EXPECT_TRUE(c[0]->params->contains("keep"));
  EXPECT_EQ(c[0]->name, "");        // a number where a string belongs
  EXPECT_TRUE(c[0]->visible);       // a string where a boolean belongs
  EXPECT_EQ(c[0]->cellX, 0);        // a float where an integer belongs
  EXPECT_EQ(c[0]->zScale, 1);       // a string where a number belongs
  for (int i : {1, 2}) {
    EXPECT_EQ(c[i]->field->data, (std::vector<float>{2, 3})) << i;
    EXPECT_TRUE(c[i]->params->contains("invert")) << i;
  }
  EXPECT_EQ(c[1]->mode, CombineMode::mergeHigh);
  EXPECT_EQ(c[2]->mode, CombineMode::add);
  EXPECT_EQ(c[3]->mode, CombineMode::multiply);
  EXPECT_EQ(c[3]->heightAnchor, 2);
  EXPECT_EQ(c[3]->field->data[0], 1);  // "invert": 1 is not true
  EXPECT_EQ(c[4]->mode, CombineMode::add);
  EXPECT_EQ(c[4]->heightAnchor, 0);
  EXPECT_EQ(c[4]->sheet, 1);
  // Short heights are all 0, a short mask all outside; every bad link is dropped.
  EXPECT_EQ(c[5]->field->data, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(c[5]->mask, (Mask{0, 0, 0, 0}));
  for (int i : {5, 6, 7, 8}) EXPECT_FALSE(c[i]->ref) << i;
  ASSERT_TRUE(c[9]->ref);
  EXPECT_EQ(c[9]->ref->z, 1);
  EXPECT_EQ(c[9]->ref->source->grid.data[0], 4);
  EXPECT_EQ(c[10]->children.size(), 1u);
}

TEST(ReliefJson, ClipsCarryTheirSourceInline) {
  std::vector<GridSourcePtr> none;
  ComponentPtr a = componentFromJson(parseJson(readData("clip_inline.json")), none);
  ASSERT_TRUE(a->ref);
  EXPECT_EQ(a->ref->source->grid.data, (std::vector<float>{1, 2}));
  EXPECT_EQ(a->ref->z, 2);
  EXPECT_EQ(jsonText(componentToJson(*a, nullptr)), readData("clip_inline.json"));
  ComponentPtr b = componentFromJson(parseJson(readData("clip_indexed.json")), none);
  EXPECT_FALSE(b->ref);
  EXPECT_EQ(b->field->data, (std::vector<float>{2, 4}));
}

TEST(ReliefJson, InvertConversionLeavesTheLinkStale) {
  Json j = parseJson(readData("clip_inline.json"));
  j["kind"] = "sweep";
  j["params"] = {{"invert", true}};
  ComponentPtr c = componentFromJson(j, {});
  EXPECT_EQ(c->mode, CombineMode::subtract);
  EXPECT_EQ(c->field->data, (std::vector<float>{-2, -4}));
  ASSERT_TRUE(c->ref);
  EXPECT_FALSE(fieldMatchesRef(*c));
}

Json smallModel() {
  return parseJson(R"({"width":4,"height":3,"cell":1.0,"ox":0.0,"oy":0.0,"components":[
    {"id":1,"topGap":0.0,"field":{"w":2,"h":1,"ox":0.0,"oy":0.0,"cell":1.0,"data":"AACAPwAAAEA="},"mask":"//8="}]})");
}

TEST(ReliefJson, FailureMessages) {
  EXPECT_NO_THROW(reliefFromJson(smallModel()));
  EXPECT_NO_THROW(checkGrid(32768, 4096, 1, "component"));
  EXPECT_NO_THROW(checkGrid(1, 1, 999999.99, "model"));
  Json j = smallModel();
  j["components"][0]["field"]["h"] = 4097;
  j["components"][0]["field"]["w"] = 32768;
  EXPECT_EQ(failure<FileFormatError>(j), "it is damaged: the component grid is invalid (32768 x 4097, cell 1.0)");
  j = smallModel();
  j["cell"] = 1000000.0;
  EXPECT_EQ(failure<FileFormatError>(j), "it is damaged: the model grid is invalid (4 x 3, cell 1000000.0)");
  j = smallModel();
  j["width"] = 0;
  EXPECT_EQ(failure<FileFormatError>(j), "it is damaged: the model grid is invalid (0 x 3, cell 1.0)");
  j = smallModel();
  j["cell"] = "nan";
  EXPECT_EQ(failure<FileFormatError>(j), "it is damaged: the model grid is invalid (4 x 3, cell 0.0)");
  j = smallModel();
  j["components"][0]["field"]["cell"] = -0.5;
  EXPECT_EQ(failure<FileFormatError>(j), "it is damaged: the component grid is invalid (2 x 1, cell -0.5)");
  for (const char* key : {"width", "height", "cell", "ox", "oy"}) {
    j = smallModel();
    j.erase(key);
    EXPECT_EQ(failure<FileFormatError>(j), std::string("key not found: ") + key);
  }
  for (const char* key : {"w", "h", "ox", "oy", "cell", "data"}) {
    j = smallModel();
    j["components"][0]["field"].erase(key);
    EXPECT_EQ(failure<FileFormatError>(j), std::string("key not found: ") + key);
  }
  j = smallModel();
  j["components"][0]["children"] = Json::array({Json::object(), 5});
  EXPECT_EQ(failure<FileFormatError>(j), "it is damaged: a component record is invalid");
  j = smallModel();
  j["components"].push_back("x");
  EXPECT_EQ(failure<FileFormatError>(j), "it is damaged: a component record is invalid");
  EXPECT_NE(failure<FileFormatError>(Json::array()), "(no failure)");
  // Bad Base64: the decoder's error.
  j = smallModel();
  j["components"][0]["field"]["data"] = "AAA*";
  EXPECT_NE(failure<ValueError>(j), "(no failure)");
  j = smallModel();
  j["components"][0]["mask"] = "//8";
  EXPECT_NE(failure<ValueError>(j), "(no failure)");
  // Integers beyond 32 bits end the read.
  j = smallModel();
  j["components"][0]["id"] = int64_t{1} << 33;
  EXPECT_NE(failure<OverflowError>(j), "(no failure)");
  j = smallModel();
  j["nextId"] = -(int64_t{1} << 40);
  EXPECT_NE(failure<OverflowError>(j), "(no failure)");
  // A sheet number that no job has reads as sheet 1 rather than asking for a plane list of that size.
  j = smallModel();
  j["components"][0]["sheet"] = 2147483647;
  EXPECT_EQ(reliefFromJson(j)->components[0]->sheet, 1);
}

TEST(ReliefJson, CellBudgetRefusesBeforeAllocating) {
  // A few bytes may name a 2^27-cell field whose heights read as zeros. One read holds a budget of
  // cells over all its grids (2^30 by default; smaller here to keep the test's memory down), and
  // the grid that passes it is refused before anything is made for it.
  Json big = parseJson(R"({"id":2,"topGap":0.0,"field":{"w":32768,"h":4096,"ox":0.0,"oy":0.0,"cell":1.0,"data":""},"mask":""})");
  Json j = smallModel();
  j["components"].push_back(big);
  GridBudget budget;
  budget.cells = 12 + 2 + (int64_t{1} << 27) - 1;
  std::string what;
  try {
    reliefFromJson(j, budget);
  } catch (const FileFormatError& e) {
    what = e.what();
  }
  EXPECT_EQ(what, "the model is too large to load: its grids hold too many cells");
  EXPECT_EQ(GridBudget{}.cells, int64_t{1} << 30);
  // Source grids count too, and one budget carries across reads (both sides of a project).
  Json s = smallModel();
  s["sources"] = Json::array({{{"w", 2}, {"h", 2}, {"mask", "/////w=="}}});
  GridBudget shared;
  shared.cells = 2 * (12 + 2 + 4) - 1;
  EXPECT_NO_THROW(reliefFromJson(s, shared));
  EXPECT_THROW(reliefFromJson(s, shared), FileFormatError);
}

}  // namespace
}  // namespace mirsel
