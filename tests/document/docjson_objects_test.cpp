/*
 * Tests the JSON form of the parts of a project: jobs, layers, paths, text settings, pictures and
 * the objects that nest them. Writing is compared as exact text, which fixes key order and number
 * format, and round trips are checked by writing the result again. The reading tests draw the line
 * between repair and failure: many missing or mistyped simple values fall back to a default, while
 * a broken structure throws a KeyError, ValueError or OverflowError.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "base/errors.h"
#include "base/jsontree.h"
#include "codecs/png.h"
#include "document/docjson.h"

namespace mirsel {
namespace {

Json parse(const std::string& s) {
  return parseJson(s);
}

TEST(ObjectJson, JobTextAndDefaults) {
  Job j = initJob();
  j.name = "Sign";
  j.units = Units::inches;
  j.width = 610;
  j.thickness = 12.5;
  j.origin = Origin::center;
  j.zZero = ZZero::machineBed;
  j.resolution = Resolution::veryHigh;
  j.doubleSided = true;
  j.material = "Oak";
  EXPECT_EQ(
      jsonText(jobToJson(j)),
      R"({"name":"Sign","units":"inches","width":610.0,"height":200.0,"thickness":12.5,"origin":"Center",)"
      R"("zZero":"Machine Bed","resolution":"Very High","modelingPlane":0.0,"notes":"","doubleSided":true,)"
      R"("flipHorizontal":false,"material":"Oak","skin":""})");
  // Comparing the texts reveals a key that is written but not read back, provided its value here
  // differs from the default.
  Job back = jobFromJson(jobToJson(j));
  EXPECT_EQ(jsonText(jobToJson(back)), jsonText(jobToJson(j)));

  struct Case {
    std::string json;
    Units units;
    Origin origin;
    double width;
  };
  // Each field falls back on its own, so one bad value does not spoil its neighbours: "in" is no
  // unit, yet the width of -5 beside it is taken without a range check. Texts must match exactly,
  // so "center" and "Center " with a trailing space both give the bottom left. A width in quotes
  // is not a number and gives 300.
  const Case cases[] = {
      {"{}", Units::mm, Origin::bottomLeft, 300},
      {"null", Units::mm, Origin::bottomLeft, 300},
      {R"({"units":"in","origin":"center","width":-5})", Units::mm, Origin::bottomLeft, -5},
      {R"({"units":"inches","origin":"Top Left","width":7})", Units::inches, Origin::topLeft, 7},
      {R"({"units":1,"origin":"Center ","width":"7"})", Units::mm, Origin::bottomLeft, 300},
  };
  for (const Case& c : cases) {
    Job r = jobFromJson(parse(c.json));
    EXPECT_EQ(r.units, c.units) << c.json;
    EXPECT_EQ(r.origin, c.origin) << c.json;
    EXPECT_EQ(r.width, c.width) << c.json;
    EXPECT_EQ(r.name, "Untitled");
    EXPECT_EQ(r.height, 200);
    EXPECT_EQ(r.thickness, 18);
    EXPECT_EQ(r.resolution, Resolution::standard);
  }
}

TEST(ObjectJson, EnumTextsOutsideTheRangeAreEmpty) {
  // The cast makes a value that no enumerator names. The lookup has to answer with an empty text
  // instead of reading past its table.
  EXPECT_EQ(originText(static_cast<Origin>(9)), "");
  EXPECT_EQ(objKindText(ObjKind::bitmap), "bitmap");
  EXPECT_EQ(resolutionText(Resolution::low), "Low");
  EXPECT_EQ(textAlignText(static_cast<TextAlign>(3)), "");
}

TEST(ObjectJson, Layers) {
  LayerData l;
  l.id = 3;
  l.name = "Cuts";
  l.locked = true;
  l.color = {0.1f, 1.0f, 0.0f};
  // The color is a 32-bit float widened to a double, hence the long 0.10000000149011612. Narrowing
  // it again gives the same float, so saving does not make colors drift.
  EXPECT_EQ(jsonText(layerToJson(l)),
            R"({"id":3,"name":"Cuts","visible":true,"locked":true,"color":[0.10000000149011612,1.0,0.0]})");
  // A missing color reads as black here, unlike the 0.1 grey of the layer that is made for a
  // project without layers.
  Layer r = layerFromJson(parse(R"({"id":4})"));
  EXPECT_TRUE(r->visible);
  EXPECT_EQ(r->color, (std::array<float, 3>{0, 0, 0}));
  // The first three entries count. The 9 is ignored, and the text in the middle becomes 0 without
  // shifting the 1 after it.
  r = layerFromJson(parse(R"({"color":[0.5,"x",1,9]})"));
  EXPECT_EQ(r->color, (std::array<float, 3>{0.5f, 0, 1}));
  // Numbers beyond the range of a float turn into infinities and 1e-300 is small enough to become
  // 0. None of this is an error.
  r = layerFromJson(parse(R"({"color":[1e300,-1e300,1e-300]})"));
  EXPECT_EQ(r->color[0], std::numeric_limits<float>::infinity());
  EXPECT_EQ(r->color[1], -std::numeric_limits<float>::infinity());
  EXPECT_EQ(r->color[2], 0);
  EXPECT_THROW(layerFromJson(parse(R"({"color":[1,2]})")), ValueError);
  EXPECT_THROW(layerFromJson(parse(R"({"color":"red"})")), ValueError);
  EXPECT_THROW(layerFromJson(parse("[1]")), ValueError);
  // 4294967296 is 2 to the power of 32. Cut down to 32 bits it would pass as id 0, so it has to
  // throw.
  EXPECT_THROW(layerFromJson(parse(R"({"id":4294967296})")), OverflowError);
}

TEST(ObjectJson, PathVertices) {
  Path p;
  p.closed = true;
  p.verts.push_back({{1, 2}, SegmentKind::line, 0, {}, {}});
  p.verts.push_back({{3, 4}, SegmentKind::arc, -0.5, {}, {}});
  p.verts.push_back({{5, 6}, SegmentKind::bezier, 0, {7, 8}, {9, 10}});
  std::string text = jsonText(pathToJson(p));
  EXPECT_EQ(text, R"({"closed":true,"v":[{"p":[1.0,2.0]},{"p":[3.0,4.0],"b":-0.5},)"
                  R"({"p":[5.0,6.0],"c1":[7.0,8.0],"c2":[9.0,10.0]}]})");
  EXPECT_EQ(jsonText(pathToJson(pathFromJson(parse(text)))), text);

  // The keys present decide the kind, not their values. A "b" makes an arc even when it is 0 or
  // not a number, "c1" with "c2" makes a bezier, and a vertex with neither is a line.
  Path r = pathFromJson(
      parse(R"({"v":[{"p":[1,2],"b":0},{"p":[0,0],"b":"x","c1":[1,1]},{"p":[1,1],"c1":[2,2],"c2":[3,3]}]})"));
  ASSERT_EQ(r.verts.size(), 3u);
  EXPECT_FALSE(r.closed);
  EXPECT_EQ(r.verts[0].kind, SegmentKind::arc);
  EXPECT_EQ(r.verts[0].bulge, 0);
  EXPECT_EQ(r.verts[1].kind, SegmentKind::arc);  // "b" wins over "c1"
  EXPECT_EQ(r.verts[2].kind, SegmentKind::bezier);
  EXPECT_EQ(r.verts[2].c2.x, 3);
  // A "v" that is not a list counts as no vertices, while a bad entry inside a list is an error,
  // as the checks below show.
  EXPECT_TRUE(pathFromJson(parse(R"({"v":{"p":[1,2]}})")).verts.empty());

  EXPECT_THROW(pathFromJson(parse(R"({"v":[{"q":[1,2]}]})")), KeyError);
  EXPECT_THROW(pathFromJson(parse(R"({"v":[{"p":[1,2],"c1":[1,1]}]})")), KeyError);
  EXPECT_THROW(pathFromJson(parse(R"({"v":[{"p":[1]}]})")), ValueError);
  EXPECT_THROW(pathFromJson(parse(R"({"v":[{"p":{"x":1,"y":2}}]})")), ValueError);
  // A bare number is treated as an entry without "p", hence a KeyError and not a ValueError.
  EXPECT_THROW(pathFromJson(parse(R"({"v":[7]})")), KeyError);
}

TEST(ObjectJson, TextSettings) {
  TextProps t;
  t.text = "Hi";
  t.fontFamily = "Sans";
  t.size = 12;
  t.align = TextAlign::center;
  t.charSpacing = 100;
  t.lineSpacing = 120;
  t.anchor = {1, 2};
  EXPECT_EQ(
      jsonText(textToJson(t)),
      R"({"text":"Hi","fontFamily":"Sans","fontPath":"","bold":false,"italic":false,"weld":false,)"
      R"("size":12.0,"align":"Center","charSpacing":100.0,"lineSpacing":120.0,"anchor":[1.0,2.0],"rotation":0.0})");
  // The curve keys were absent above while onCurve was off. Turning it on adds the curve and its
  // offset, and the position needs hasCurvePos as well.
  t.onCurve = true;
  t.curve.verts.push_back({{0, 0}, SegmentKind::line, 0, {}, {}});
  t.curveOffset = 1.5;
  std::string onCurve = jsonText(textToJson(t));
  EXPECT_THAT(
      onCurve,
      ::testing::EndsWith(
          R"("rotation":0.0,"onCurve":true,"curve":{"closed":false,"v":[{"p":[0.0,0.0]}]},"curveOffset":1.5})"));
  t.hasCurvePos = true;
  t.curvePos = 4;
  EXPECT_THAT(jsonText(textToJson(t)), ::testing::EndsWith(R"("curveOffset":1.5,"curvePos":4.0})"));

  // With onCurve false the curve and its position are ignored although they are in the file, but
  // the offset is still read.
  TextProps r =
      textFromJson(parse(R"({"onCurve":false,"curve":{"v":[{"p":[1,1]}]},"curveOffset":2,"curvePos":3})"));
  EXPECT_TRUE(r.curve.verts.empty());
  EXPECT_FALSE(r.hasCurvePos);
  EXPECT_EQ(r.curveOffset, 2);
  EXPECT_EQ(r.charSpacing, 100);
  EXPECT_EQ(r.lineSpacing, 100);
  // A curve without a stored position leaves hasCurvePos off, so it can be told from a position of
  // 0.
  r = textFromJson(parse(R"({"onCurve":true,"curve":{"v":[{"p":[1,1]}]}})"));
  EXPECT_EQ(r.curve.verts.size(), 1u);
  EXPECT_FALSE(r.hasCurvePos);
  r = textFromJson(parse(onCurve));
  EXPECT_EQ(jsonText(textToJson(r)), onCurve);
}

TEST(ObjectJson, ObjectsOfEveryKind) {
  auto path = std::make_shared<DocObjectData>();
  path->id = 5;
  path->name = "p";
  path->layer = 1;
  path->path.verts.push_back({{1, 1}, SegmentKind::line, 0, {}, {}});
  // Side, sheet and avoid are left out while they have their default values. The text object below
  // sets all three and gets the keys.
  EXPECT_EQ(jsonText(objectToJson(*path)),
            R"({"id":5,"kind":"path","name":"p","layer":1,"path":{"closed":false,"v":[{"p":[1.0,1.0]}]}})");

  auto text = std::make_shared<DocObjectData>();
  text->id = 6;
  text->kind = ObjKind::text;
  text->side = 1;
  text->sheet = 2;
  text->avoid = true;
  text->clearance = 3;
  text->paths.push_back(path->path);
  std::string textJson = jsonText(objectToJson(*text));
  EXPECT_THAT(
      textJson,
      ::testing::StartsWith(
          R"({"id":6,"kind":"text","name":"","layer":0,"side":1,"sheet":2,"avoid":{"clearance":3.0,"passOver":false},"text":{)"));
  EXPECT_THAT(textJson, ::testing::EndsWith(R"("paths":[{"closed":false,"v":[{"p":[1.0,1.0]}]}]})"));

  auto group = std::make_shared<DocObjectData>();
  group->id = 7;
  group->kind = ObjKind::group;
  EXPECT_EQ(jsonText(objectToJson(*group)), R"({"id":7,"kind":"group","name":"","layer":0,"children":[]})");
  group->children = {path, text};

  auto bitmap = std::make_shared<DocObjectData>();
  bitmap->id = 8;
  bitmap->kind = ObjKind::bitmap;
  bitmap->bitmapOrigin = {1, 2};
  bitmap->bitmapSize = {30, 40};
  // Without a picture the "bitmap" key is left out, but the origin and size are still written.
  EXPECT_EQ(jsonText(objectToJson(*bitmap)),
            R"({"id":8,"kind":"bitmap","name":"","layer":0,"origin":[1.0,2.0],"size":[30.0,40.0]})");
  Image img = newImage(2, 3, 4);
  // Gives the 2 * 3 * 4 = 24 bytes different values, so that swapped pixels or channels would
  // show. From i = 7 on the cast keeps the low 8 bits: 280 becomes 24.
  for (size_t i = 0; i < img->data.size(); ++i) img->data[i] = static_cast<uint8_t>(40 * i);
  std::string png = encodePng(img, true);
  bitmap->bitmap = bitmapFromPixels(2, 3, img->data, png);
  group->children.push_back(bitmap);

  std::string groupJson = jsonText(objectToJson(*group));
  DocObject back = objectFromJson(parse(groupJson));
  EXPECT_EQ(jsonText(objectToJson(*back)), groupJson);
  ASSERT_EQ(back->children.size(), 3u);
  const DocObjectData& b = *back->children[2];
  ASSERT_TRUE(b.bitmap);
  EXPECT_EQ(b.bitmap->width, 2);
  EXPECT_EQ(b.bitmap->height, 3);
  EXPECT_EQ(b.bitmap->pixels, img->data);
  EXPECT_EQ(b.bitmap->source, png);
  // The picture's id is not part of the file. A picture that is read gets an id of its own even
  // though its pixels and source bytes are the same.
  EXPECT_NE(b.bitmap->id, bitmap->bitmap->id);
  EXPECT_TRUE(back->children[1]->avoid);
  EXPECT_FALSE(back->children[1]->selected);
}

TEST(ObjectJson, ObjectReadingRules) {
  // An unknown kind is read as a path, so "path" is the key that counts and the children are
  // ignored.
  DocObject o = objectFromJson(parse(R"({"kind":"circle","path":{"v":[]},"children":[{"kind":"path"}]})"));
  EXPECT_EQ(o->kind, ObjKind::path);
  EXPECT_TRUE(o->children.empty());
  EXPECT_EQ(o->side, 0);
  EXPECT_EQ(o->sheet, 0);
  // "avoid" has to be an object holding its settings; a plain true does not turn it on.
  o = objectFromJson(parse(R"({"kind":"group","avoid":true,"children":"none"})"));
  EXPECT_FALSE(o->avoid);
  EXPECT_TRUE(o->children.empty());
  o = objectFromJson(parse(R"({"kind":"bitmap","size":[3,4]})"));
  EXPECT_FALSE(o->bitmap);
  EXPECT_EQ(o->bitmapOrigin.x, 0);
  EXPECT_EQ(o->bitmapSize.y, 4);
  // "width" and "height" are not read: the picture's own size counts.
  Image img = newImage(1, 1, 4);
  Json pic = bitmapToJson(*bitmapFromPixels(1, 1, img->data, encodePng(img, false)));
  pic["width"] = 50;
  EXPECT_EQ(bitmapFromJson(pic)->width, 1);

  struct Bad {
    std::string json;
    std::string what;
  };
  // A "circle" is read as a path and so fails for want of "path", just like the first case. The id
  // 2147483648 is one more than a 32-bit integer can hold.
  const Bad bad[] = {
      {R"({"kind":"path"})", "key"},
      {R"({"kind":"circle"})", "key"},
      {R"({"kind":"text","paths":[]})", "key"},
      {R"({"kind":"group","children":[1]})", "value"},
      {R"([])", "value"},
      {R"({"kind":"bitmap","origin":[1]})", "value"},
      {R"({"kind":"bitmap","bitmap":{"png":"***"}})", "value"},
      {R"({"kind":"bitmap","bitmap":{"png":"R0lGODlhAQABAAAAACw="}})", "value"},  // not a PNG
      {R"({"kind":"bitmap","bitmap":{"png":"iVBORw0KGgo="}})", "value"},          // a PNG signature alone
      {R"({"kind":"path","id":2147483648,"path":{}})", "overflow"},
  };
  for (const Bad& c : bad) {
    try {
      objectFromJson(parse(c.json));
      ADD_FAILURE() << c.json;
    } catch (const KeyError&) {
      EXPECT_EQ(c.what, "key") << c.json;
    } catch (const ValueError&) {
      EXPECT_EQ(c.what, "value") << c.json;
    } catch (const OverflowError&) {
      EXPECT_EQ(c.what, "overflow") << c.json;
    }
  }
}

TEST(ObjectJson, DeepGroupsAreDamagedFiles) {
  // Builds a path wrapped in the given number of groups. With 2 levels that is two group openings,
  // the path, and "]}" twice.
  auto nest = [](int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += R"({"kind":"group","children":[)";
    s += R"({"kind":"path","path":{}})";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s;
  };
  DocObject o = objectFromJson(parse(nest(kMaxGroupDepth)));
  int depth = 0;
  // Counts groups only, since the walk ends at the path, which has no children. The whole tree
  // stays alive through o while c steps down.
  for (DocObject c = o; !c->children.empty(); c = c->children[0]) ++depth;
  EXPECT_EQ(depth, kMaxGroupDepth);
  try {
    // One group more than the limit has to fail, which together with the case above fixes the
    // exact boundary.
    objectFromJson(parse(nest(kMaxGroupDepth + 1)));
    ADD_FAILURE();
  } catch (const FileFormatError& e) {
    EXPECT_STREQ(e.what(), "the file is damaged");
  }
}

}  // namespace
}  // namespace mirsel
