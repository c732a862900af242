/*
 * Tests reading and writing whole projects, both as plain JSON and as packed project files.
 * Fixtures from disk go through openProject, which covers unpacking, parsing and reading, while
 * small JSON literals go straight to the reader through readDocument. Writing is checked by key
 * order, exact text, byte equality and a Python script that reads a saved file. Tests that save to
 * a scratch path create its folder first and remove the file as their last step, so a failed
 * ASSERT leaves the file behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "base/base64.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/mirselfile.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "quotes/quote.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using testsupport::readFile;
using testsupport::runTool;
using testsupport::scratchPath;

std::string fixture(const std::string& name) {
  return std::string(MIRSEL_TEST_DATA) + "/projects/" + name;
}

// What opening a project does: unpack, parse, read; a failure becomes the reason shown.
Document openProject(const std::string& path, std::string& reason) {
  try {
    return documentFromJson(readMirselJson(path, "project"));
  } catch (const std::exception& e) {
    // The null result marks the failure. On success reason is not touched, so callers have to test
    // the document and not the text.
    reason = loadErrorText(e);
    return nullptr;
  }
}

// Packs in memory with the remaining parts empty, so that two saves can be compared as strings
// without going through the disk.
std::string saveBytes(const DocumentData& doc) {
  return packMirselJson("project", documentToJson(doc), "", {}, {}, {});
}

// Leaves out the packing layer and catches nothing, so a test sees the reader's own exception type
// instead of the text that openProject makes of it.
Document readDocument(const std::string& json) {
  return documentFromJson(parseJson(json));
}

TEST(ProjectJson, PythonFixtureOpensWithTheExpectedDocument) {
  std::string reason;
  Document doc = openProject(fixture("full.mirsel"), reason);
  ASSERT_TRUE(doc) << reason;
  const DocumentData& d = *doc;
  EXPECT_TRUE(d.demo);
  EXPECT_EQ(d.mirselVersion, "0.9.1");
  EXPECT_EQ(d.job.name, "Fixture");
  EXPECT_EQ(d.job.units, Units::inches);
  EXPECT_EQ(d.job.resolution, Resolution::high);
  EXPECT_EQ(d.job.skin, "Walnut");
  EXPECT_TRUE(d.job.doubleSided && d.job.flipHorizontal);
  // The job shows the active sheet's stock; the default stock is the stored one.
  EXPECT_EQ(d.activeSheet, 1);
  EXPECT_EQ(d.job.thickness, 12);
  EXPECT_EQ(d.job.width, 500);
  EXPECT_EQ(d.job.origin, Origin::center);
  EXPECT_EQ(d.job.zZero, ZZero::materialSurface);
  EXPECT_EQ(d.defaultStock.thickness, 19);
  EXPECT_EQ(d.defaultStock.height, 250.5);
  EXPECT_EQ(d.defaultStock.origin, Origin::topRight);
  EXPECT_EQ(d.defaultStock.zZero, ZZero::machineBed);
  ASSERT_EQ(d.sheetStock.size(), 2u);
  EXPECT_EQ(d.sheetStock[1].material, "MDF");
  EXPECT_TRUE(d.sheetStock[1].hasOrigin && d.sheetStock[1].hasZZero);
  EXPECT_FALSE(d.sheetStock[0].hasOrigin);

  ASSERT_EQ(d.layers.size(), 2u);
  EXPECT_EQ(d.layers[0]->color, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
  EXPECT_FALSE(d.layers[1]->visible);
  EXPECT_TRUE(d.layers[1]->locked);
  EXPECT_EQ(d.activeLayer, 12);
  EXPECT_EQ(d.nextId, 13);  // past layer 12 and object 9
  EXPECT_EQ(d.nextPart, 3);
  EXPECT_EQ(d.activeSide, 1);
  EXPECT_THAT(d.sheets, ::testing::ElementsAre("Front", "Back", "Third"));

  // The size checks are ASSERTs because the lines after them index into the list. With an EXPECT,
  // a short list would be read past its end and could bring down the whole run instead of failing
  // one test.
  ASSERT_EQ(d.objects.size(), 4u);
  const DocObjectData& path = *d.objects[0];
  EXPECT_TRUE(path.path.closed);
  ASSERT_EQ(path.path.verts.size(), 3u);
  EXPECT_EQ(path.path.verts[1].kind, SegmentKind::arc);
  EXPECT_EQ(path.path.verts[1].bulge, 0.5);
  EXPECT_EQ(path.path.verts[2].kind, SegmentKind::bezier);
  EXPECT_EQ(path.path.verts[2].c1.y, 12);
  const DocObjectData& text = *d.objects[1];
  EXPECT_EQ(text.kind, ObjKind::text);
  EXPECT_EQ(text.sheet, 1);
  EXPECT_EQ(text.text.align, TextAlign::right);
  EXPECT_TRUE(text.text.onCurve && text.text.hasCurvePos && text.text.weld);
  EXPECT_EQ(text.text.curvePos, 7);
  EXPECT_EQ(text.paths.size(), 1u);
  const DocObjectData& group = *d.objects[2];
  EXPECT_TRUE(group.avoid && group.passOver);
  EXPECT_EQ(group.clearance, 2.5);
  ASSERT_EQ(group.children.size(), 1u);
  const DocObjectData& photo = *group.children[0];
  ASSERT_TRUE(photo.bitmap);
  EXPECT_EQ(photo.bitmap->width, 2);  // the picture's own size, not the stored 99
  // Pixels take four bytes each, so index 4 is the first byte of pixel 1 and index 15 the last
  // byte of pixel 3. With a width of 2, pixel 3 lies in the second row.
  EXPECT_EQ(photo.bitmap->pixels[4], 0);
  EXPECT_EQ(photo.bitmap->pixels[5], 255);
  EXPECT_EQ(photo.bitmap->pixels[15], 128);
  EXPECT_EQ(photo.bitmapSize.x, 20);
  // A group on a sheet that does not exist moves to sheet 0 with its children.
  EXPECT_EQ(d.objects[3]->sheet, 0);
  EXPECT_EQ(d.objects[3]->children[0]->sheet, 0);

  ASSERT_EQ(d.toolpaths.size(), 2u);
  const ToolpathData& tp = *d.toolpaths[0];
  EXPECT_EQ(tp.name, "Pocket 1");
  EXPECT_FALSE(tp.enabled);
  EXPECT_TRUE(tp.rested && tp.colorSet);
  EXPECT_EQ(tp.sheet, 1);
  EXPECT_EQ(tp.spoilBoard, SpoilBoardMode::stop);
  // The fixture's fingerprint carries no make: it reads as unknown, to be adopted by the first check.
  EXPECT_EQ(tp.sourceHash, 0);
  EXPECT_EQ(tp.time, 12.25);
  EXPECT_FALSE(tp.needsCalc);
  ASSERT_EQ(tp.moves.size(), 4u);
  EXPECT_EQ(tp.moves[2].kind, MoveKind::arcCw);
  EXPECT_EQ(tp.moves[2].cx, 5);
  EXPECT_EQ(tp.moves[1].rate, 300);
  EXPECT_EQ(tp.moves[1].dwell, 0.5);
  EXPECT_EQ(tp.moves[3].rate, 1200);
  EXPECT_EQ(tp.moves[3].power, 50);
  EXPECT_EQ(tp.moves[3].z, -1.5);
  EXPECT_EQ(tp.tool->stepover, 2.4);  // the old pocket stepover moved into the tool
  // The old key has to go when its value moves into the tool, or the next save would hold two
  // stepovers that could disagree.
  EXPECT_FALSE((*tp.params)["p"].contains("stepover"));
  // This is the toolpath that the Python test below finds saved without moves. It opens as needing
  // calculation.
  EXPECT_TRUE(d.toolpaths[1]->needsCalc);
  EXPECT_EQ(d.toolpaths[1]->sheet, 0);
  EXPECT_EQ(d.toolpaths[1]->safeZ, 5);

  ASSERT_EQ(d.guides.size(), 2u);
  EXPECT_TRUE(d.guides[0].vertical);
  EXPECT_EQ(d.guides[1].pos, -3);
  EXPECT_EQ(d.notes, "see embedded:plan.txt");
  ASSERT_EQ(d.noteFiles.size(), 2u);  // the undecodable one is skipped
  EXPECT_EQ(d.noteFiles[0].name, "plan.txt");
  EXPECT_EQ(d.noteFiles[0].bytes, "hello");
  EXPECT_THAT(d.sheetNotes, ::testing::ElementsAre("sheet one", "sheet two", "sheet three"));
  EXPECT_EQ(d.modelTabs.width, 9);
  EXPECT_EQ(d.modelTabs.length, 15);
  ASSERT_EQ(d.modelTabs.items.size(), 2u);
  const ModelTab& tab = d.modelTabs.items[0];
  // The direction is a unit vector: 0.36 + 0.64 = 1. EXPECT_DOUBLE_EQ tolerates the last-bit
  // rounding that scaling a vector to unit length can bring.
  EXPECT_DOUBLE_EQ(tab.dx, 0.6);
  EXPECT_DOUBLE_EQ(tab.dy, 0.8);
  EXPECT_EQ(tab.length, 0);
  EXPECT_EQ(tab.part, 7);
  ASSERT_TRUE(tab.top.has_value());
  EXPECT_EQ(*tab.top, 6.5);
  EXPECT_EQ(d.modelTabs.items[1].width, 9);  // from the settings
  EXPECT_EQ(d.modelTabs.items[1].inward, 2.5);
  EXPECT_FALSE(d.modelTabs.items[1].top.has_value());
  ASSERT_EQ(d.quotes.size(), 1u);
  EXPECT_EQ(d.quotes[0].number, "Q-1");  // the 5 beside it is no quote
  EXPECT_TRUE(d.quotes[0].items.empty());
  EXPECT_FALSE(d.modified);
  // documentFromJson is given the JSON and not the file's location, so path is still empty at this
  // point.
  EXPECT_TRUE(d.path.empty() && d.undoStack.empty());

  // The package layer has lists of its own, and their lengths need not agree: there are two sheets
  // entries, the second of them empty, beside three names.
  MirselFile f = readMirselFile(fixture("full.mirsel"), "project");
  ASSERT_EQ(f.sheets.size(), 2u);
  EXPECT_TRUE(f.sheets[1].empty());
  EXPECT_THAT(f.names, ::testing::ElementsAre("Front", "Back", "Third"));
}

// The first save is compared with a second save and not with the fixture, because reading repairs
// the project: the undecodable note file is dropped and the group on a missing sheet moves to
// sheet 0. After one pass nothing may change any more.
TEST(ProjectJson, WriteReadWriteIsByteIdentical) {
  std::string reason;
  Document doc = openProject(fixture("full.mirsel"), reason);
  ASSERT_TRUE(doc) << reason;
  std::string first = saveBytes(*doc);
  // Starts again from the packed bytes, so unpacking and parsing are part of the round trip.
  Document again = documentFromJson(parseMirselJson(unpackMirsel(first, "project").json));
  std::string second = saveBytes(*again);
  EXPECT_EQ(first, second);
  // Each makeDocument call builds a separate document, so this also requires that a new document
  // puts nothing into the file that differs from call to call.
  EXPECT_EQ(saveBytes(*documentFromJson(documentToJson(*makeDocument()))), saveBytes(*makeDocument()));
}

TEST(ProjectJson, SavedProjectKeepsItsQuotes) {
  Document doc = makeDocument();
  // The first quote fills the nested lists (items, sheets, payments) and the invoice, while the
  // second stays almost bare with an empty date. Both shapes have to survive the file.
  Quote first = newQuote(ShopRates{}, "Q-0001", "2026-03-05");
  first.customer.company = "Acme Ltd";
  first.items.push_back({"Hinges", 2, 3.5, true});
  QuoteSheet sheet;
  sheet.index = 1;
  sheet.name = "Top";
  sheet.seconds[0] = 90;
  sheet.seconds[1] = 30;
  sheet.costSet = true;
  sheet.cost = 12.5;
  first.job.sheets.push_back(sheet);
  first.hasInvoice = true;
  first.invoice.number = "INV-0001";
  first.invoice.payments.push_back({"2026-03-06", 100, "deposit"});
  Quote second = newQuote(ShopRates{}, "Q-0002", "");
  second.rates.currency = "EUR";
  doc->quotes = {first, second};
  std::string path = scratchPath("quotes.mirsel");
  // create_directories does nothing when the folder is already there, so the test can be run again
  // in the same place.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  saveMirselFile(path, "project", documentToJson(*doc), "", {}, {}, {});
  std::string reason;
  Document back = openProject(path, reason);
  ASSERT_TRUE(back) << reason;
  // Compares whole quotes with their == operator. A new field is covered here only if it takes
  // part in that operator and has a value above that differs from its default.
  EXPECT_EQ(back->quotes, doc->quotes);
  std::filesystem::remove(path);
}

TEST(ProjectJson, EveryLoadReasonFromCraftedFiles) {
  struct Case {
    std::string file;
    std::string reason;
  };
  // The wording tells where a file failed. A FileFormatError is shown as it stands, while a
  // KeyError, OverflowError or ValueError from reading a field is wrapped in the longer "it is
  // damaged, or was saved by" text with the error's name in brackets. The last reason holds the
  // path exactly as it was passed in, so it is built with fixture().
  const Case cases[] = {
      {"truncated.mirsel", "the file is cut short (it may not have finished copying)"},
      {"altered.mirsel", "the file is damaged"},
      {"badsum.mirsel", "the file is damaged"},
      {"clip.mirsel", "it is a Mirsel clip, not a Mirsel project"},
      {"longheader.mirsel", "it is not a Mirsel project"},
      {"notjson.mirsel", "it is not a Mirsel file, or it is damaged (invalid JSON text at byte 20)"},
      {"deepjson.mirsel", "the file is damaged"},
      {"deepgroups.mirsel", "the file is damaged"},
      {"notproject.mirsel", "it is not a Mirsel project file"},
      {"version2.mirsel",
       "it was saved by a newer version of Mirsel (project format 2; this version reads up to 1)"},
      {"notool.mirsel",
       "it is damaged, or was saved by a version of Mirsel this one can't read (KeyError: key not found: "
       "\"tool\")"},
      {"bigint.mirsel",
       "it is damaged, or was saved by a version of Mirsel this one can't read (OverflowError: the value of "
       "\"nextId\" does not fit in 32 bits)"},
      {"badpicture.mirsel",
       "it is damaged, or was saved by a version of Mirsel this one can't read (ValueError: invalid Base64 "
       "text)"},
      {"no-such-file.mirsel", "it could not be read (cannot open " + fixture("no-such-file.mirsel") +
                                  ": No such file or directory)"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that a file which opens by mistake shows an empty reason and not
    // the text of the case before it.
    std::string reason;
    Document doc = openProject(fixture(c.file), reason);
    EXPECT_FALSE(doc) << c.file;
    EXPECT_EQ(reason, c.reason) << c.file;
  }
  // "version": "2" is not an integer, so the project reads as version 1.
  std::string reason;
  Document doc = openProject(fixture("versiontext.mirsel"), reason);
  ASSERT_TRUE(doc) << reason;
  // The file's lists fall back to one sheet and one layer with id 1, and that layer is the active
  // one.
  EXPECT_THAT(doc->sheets, ::testing::ElementsAre("Sheet 1"));
  ASSERT_EQ(doc->layers.size(), 1u);
  EXPECT_EQ(doc->layers[0]->name, "Layer 1");
  EXPECT_EQ(doc->activeLayer, 1);
}

TEST(ProjectJson, ReadingDefaultsAndRepairs) {
  struct Case {
    std::string json;
    int32_t activeSheet;
    size_t sheets;
  };
  // An integer activeSheet is clamped to the sheets there are: with three sheets 7 becomes 2 and
  // -1 becomes 0. The token 1.0 is a float and does not count as an integer, so it gives 0. A list
  // that is empty or not a list becomes one sheet, which pulls an activeSheet of 1 back to 0.
  const Case cases[] = {
      {R"({"format":"mirsel","sheets":["a","b","c"],"activeSheet":7})", 2, 3},
      {R"({"format":"mirsel","sheets":["a","b","c"],"activeSheet":-1})", 0, 3},
      {R"({"format":"mirsel","sheets":["a","b","c"],"activeSheet":1.0})", 0, 3},
      {R"({"format":"mirsel","sheets":[],"activeSheet":1})", 0, 1},
      {R"({"format":"mirsel","sheets":"x"})", 0, 1},
      {R"({"format":"mirsel","sheets":[1,"b"],"activeSheet":1})", 1, 2},
  };
  for (const Case& c : cases) {
    Document d = readDocument(c.json);
    EXPECT_EQ(d->activeSheet, c.activeSheet) << c.json;
    EXPECT_EQ(d->sheets.size(), c.sheets) << c.json;
  }
  // A name that is not text becomes empty instead of being dropped. The names after it keep their
  // index, and activeSheet and the objects' sheet numbers still point at the right sheet.
  Document d = readDocument(R"({"format":"mirsel","sheets":[1,"b"]})");
  EXPECT_EQ(d->sheets[0], "");
  // An empty layer list gets a default layer with id 1, so the next free id is 2.
  d = readDocument(R"({"format":"mirsel","layers":[],"activeSheet":0})");
  EXPECT_EQ(d->activeLayer, 1);
  EXPECT_EQ(d->nextId, 2);
  EXPECT_EQ(d->nextPart, 1);
  EXPECT_EQ(d->layers[0]->color, (std::array<float, 3>{0.1f, 0.1f, 0.1f}));
  d = readDocument(R"({"format":"mirsel","layers":[{"id":4}],"activeLayer":99})");
  EXPECT_EQ(d->activeLayer, 99);  // not checked against the layers
  // nextId is raised past the highest id in use, with the children of groups counted too. The ids
  // here are 3, 1 and the nested 9, so the stored 4 gives way to 10.
  d = readDocument(
      R"({"format":"mirsel","nextId":4,"objects":[{"id":3,"path":{}},{"id":1,"kind":"group","children":[{"id":9,"path":{}}]}]})");
  EXPECT_EQ(d->nextId, 10);
  // 2147483647 is the largest 32-bit id and the layer already has it. nextId stays there instead
  // of wrapping round to a negative number, and newId throws rather than hand out the same id
  // twice.
  d = readDocument(R"({"format":"mirsel","nextId":4,"layers":[{"id":2147483647}]})");
  EXPECT_EQ(d->nextId, 2147483647);
  EXPECT_THROW(newId(*d), OverflowError);

  // Both lists are cut to the two sheets, from five stock entries and three notes. The thickness
  // of -3 becomes 0, and the number among the notes becomes an empty text so that "b" stays with
  // sheet 1.
  d = readDocument(
      R"({"format":"mirsel","sheets":["a","b"],"sheetStock":[{},{"thickness":-3},{},{},{}],"sheetNotes":[1,"b","c"]})");
  EXPECT_EQ(d->sheetStock.size(), 2u);
  EXPECT_EQ(d->sheetStock[1].thickness, 0);
  EXPECT_THAT(d->sheetNotes, ::testing::ElementsAre("", "b"));
  // The texts are matched exactly, case included: "center" is not "Center" and "Bed" is not
  // "Machine Bed". An unknown text leaves its flag off, as if the key were absent.
  d = readDocument(R"({"format":"mirsel","sheetStock":[{"origin":"center","zZero":"Bed"}]})");
  EXPECT_FALSE(d->sheetStock[0].hasOrigin || d->sheetStock[0].hasZZero);

  d = readDocument(R"({"format":"mirsel"})");
  EXPECT_EQ(d->modelTabs.width, 8);
  EXPECT_EQ(d->modelTabs.inward, 2);
  EXPECT_EQ(d->modelTabs.length, 20);
  EXPECT_EQ(d->modelTabs.thickness, 3);
  EXPECT_EQ(d->undoLimit, 100);
  // An empty object is not the same as a missing key: the length now reads as 0 where it was 20
  // above, while the width still falls back to 8.
  d = readDocument(R"({"format":"mirsel","modelTabs":{}})");
  EXPECT_EQ(d->modelTabs.length, 0);
  EXPECT_EQ(d->modelTabs.width, 8);
  // The first direction is only 1e-10 long, too short to point anywhere, so that tab is dropped
  // and one item is left.
  d = readDocument(R"({"format":"mirsel","modelTabs":{"items":[{"dx":1e-10,"dy":0},{"dx":0.9999999999,"dy":0}]}})");
  ASSERT_EQ(d->modelTabs.items.size(), 1u);
  EXPECT_EQ(d->modelTabs.items[0].dx, 0.9999999999);  // within 1e-9 of unit length: kept as read

  // The format has to match in case and in type, and it has to be there. ADD_FAILURE covers the
  // case where nothing is thrown, which the catch block alone would let pass.
  for (const char* bad :
       {"[]", "null", R"({"format":"Mirsel"})", R"({"format":["mirsel"]})", R"({"version":1})"}) {
    try {
      readDocument(bad);
      ADD_FAILURE() << bad;
    } catch (const FileFormatError& e) {
      EXPECT_STREQ(e.what(), "it is not a Mirsel project file") << bad;
    }
  }
  // Only versions above the one supported are refused: -4 opens as an ordinary project with one
  // sheet, and 7 throws.
  EXPECT_EQ(readDocument(R"({"format":"mirsel","version":-4})")->sheets.size(), 1u);
  EXPECT_THROW(readDocument(R"({"format":"mirsel","version":7})"), FileFormatError);
}

// One document is filled step by step, and the later blocks rely on the sheets, stock and notes
// set up before them, so the order of the blocks matters.
TEST(ProjectJson, ConditionalKeys) {
  Document doc = makeDocument();
  DocumentData& d = *doc;
  Json j = documentToJson(d);
  std::vector<std::string> keys;
  // The keys are gathered in iteration order, and the order expected is not alphabetical, so Json
  // has to keep them as they were inserted.
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_THAT(keys, ::testing::ElementsAre("format", "version", "job", "layers", "activeLayer", "nextId",
                                           "nextPart", "objects", "toolpaths", "activeSide", "sheets",
                                           "activeSheet", "guides", "notes"));

  addSheet(d, "Two");
  addSheet(d, "Three");
  SheetStock onlyOrigin;
  onlyOrigin.hasOrigin = true;
  onlyOrigin.origin = Origin::topLeft;
  // Stock and notes are given for two of the three sheets. Saving fills both lists up to three
  // entries, because entries belong to sheets by their index alone.
  d.sheetStock = {SheetStock{}, onlyOrigin};
  d.sheetNotes = {"", "uses embedded:b.txt"};
  // A note file is written only if some notes mention it as embedded. The second sheet's note
  // names b.txt, and nothing names a.txt.
  d.noteFiles = {{"a.txt", "A"}, {"b.txt", "B"}};
  d.quotes.push_back(newQuote(ShopRates{}, "Q-0001", "2026-03-05"));
  ModelTab tab;
  tab.dx = 1;
  d.modelTabs.items.push_back(tab);
  j = documentToJson(d);
  keys.clear();
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  // The first 14 keys are those of the plain document checked above. The optional ones follow
  // them, in this fixed order.
  EXPECT_THAT(std::vector<std::string>(keys.begin() + 14, keys.end()),
              ::testing::ElementsAre("noteFiles", "modelTabs", "sheetStock", "sheetNotes", "quotes"));
  EXPECT_EQ(jsonText(j["noteFiles"]), R"({"b.txt":"Qg=="})");
  // The origin appears only in the entry whose hasOrigin is set, which lets the reader tell a
  // sheet with its own origin from one without.
  EXPECT_EQ(
      jsonText(j["sheetStock"]),
      R"([{"material":"","skin":"","thickness":0.0},{"material":"","skin":"","thickness":0.0,"origin":"Top Left"},)"
      R"({"material":"","skin":"","thickness":0.0}])");
  EXPECT_EQ(jsonText(j["sheetNotes"]), R"(["","uses embedded:b.txt",""])");
  // The tab's zero sizes are written as 0 and not filled in from the settings beside them, such as
  // the width of 8. It has no top, so that key is left out.
  EXPECT_EQ(
      jsonText(j["modelTabs"]),
      R"({"width":8.0,"inward":2.0,"length":20.0,"thickness":3.0,"items":[{"x":0.0,"y":0.0,"dx":1.0,"dy":0.0,)"
      R"("sheet":0,"width":0.0,"inward":0.0,"length":0.0,"angle":0.0,"thickness":0.0,"part":0}]})");
  // The unused note file is gone after saving and opening again.
  Document back = documentFromJson(j);
  ASSERT_EQ(back->noteFiles.size(), 1u);
  EXPECT_EQ(back->noteFiles[0].name, "b.txt");
  EXPECT_TRUE(back->sheetStock[1].hasOrigin);

  // The file keeps the default stock; the job carries the active sheet's.
  d.sheetStock[1].thickness = 6;
  // The thickness has to be set before this call, because activating the sheet is what brings its
  // stock into the job.
  setActiveSheet(d, 1);
  EXPECT_EQ(d.job.thickness, 6);
  EXPECT_EQ(documentToJson(d)["job"]["thickness"].get<double>(), 18);
  EXPECT_EQ(baseJob(d).thickness, 18);
  EXPECT_EQ(sheetStockAt(d, 1).thickness, 6);
  // Sheet 2 was given no stock of its own and -1 is no sheet at all. Both give an empty stock
  // instead of reading outside the list.
  EXPECT_EQ(sheetStockAt(d, 2).thickness, 0);
  EXPECT_EQ(sheetStockAt(d, -1).material, "");
  back = documentFromJson(documentToJson(d));
  EXPECT_EQ(back->job.thickness, 6);
  EXPECT_EQ(back->defaultStock.thickness, 18);

  // demo and mirselVersion are never written back.
  d.demo = true;
  d.mirselVersion = "1.0";
  EXPECT_FALSE(documentToJson(d).contains("demo"));
  EXPECT_FALSE(documentToJson(d).contains("mirselVersion"));
  // A NaN safe height travels as "nan" and comes back as the default.
  Toolpath tp = newToolpath("t", "Drill", newTool("d", ToolKind::drill, 3));
  tp->safeZ = std::nan("");
  d.toolpaths.push_back(tp);
  Json saved = documentToJson(d);
  EXPECT_EQ(jsonText(saved["toolpaths"][0]["safeZ"]), "\"nan\"");
  // Goes through text and the parser, as a real file would. The quoted "nan" is then a string and
  // no number, so the safe height falls back to 5.
  EXPECT_EQ(documentFromJson(parseJson(jsonText(saved)))->toolpaths[0]->safeZ, 5);
}

// Our saved project as Python reads it: key order, integer and float tokens, their text, and the
// move columns decoded with struct.
TEST(ProjectJson, PythonReadsOurSavedProject) {
  std::string reason;
  Document doc = openProject(fixture("full.mirsel"), reason);
  ASSERT_TRUE(doc) << reason;
  // These become guides 2 and 3 after the fixture's two. They test how very small and very large
  // floats are spelled: 1e-7 is expected as 0.0000001 and 1e17 as 1e+17.
  doc->guides.push_back({false, 1e-7});
  doc->guides.push_back({true, 1e17});
  std::string path = scratchPath("pyread.mirsel");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  saveMirselFile(path, "project", documentToJson(*doc), "", {}, {}, {});
  std::string script = std::string(MIRSEL_TEST_DATA) + "/dump_project.py";
  std::string tree;
  // Both output arguments point at tree, and the ASSERT prints it, so whatever the script wrote is
  // there to explain a failure.
  ASSERT_EQ(runTool({"/usr/bin/python3", script, "tree", path}, &tree, &tree), 0) << tree;
  // These are chosen lines and not the whole dump. They pin the token type as well as the value:
  // 400.0 has to stay a float and 13 an integer. The color 0.1 is kept as a 32-bit float, so as a
  // double it reads 0.10000000149011612.
  const char* expected[] = {
      "keys $ "
      "format,version,job,layers,activeLayer,nextId,nextPart,objects,toolpaths,activeSide,sheets,activeSheet,"
      "guides,notes,noteFiles,modelTabs,sheetStock,sheetNotes,quotes",
      "int $.version 1",
      "keys $.job name,units,width,height,thickness,origin,zZero,resolution,modelingPlane,notes,doubleSided,"
      "flipHorizontal,material,skin",
      "float $.job.width 400.0",
      "float $.job.thickness 19.0",
      "float $.layers[0].color[0] 0.10000000149011612",
      "float $.layers[1].color[0] 1.0",
      "int $.activeLayer 12",
      "int $.nextId 13",
      "keys $.objects[1] id,kind,name,layer,sheet,text,paths",
      "keys $.objects[2] id,kind,name,layer,side,avoid,children",
      "keys $.objects[2].children[0] id,kind,name,layer,side,bitmap,origin,size",
      "keys $.objects[2].children[0].bitmap width,height,png",
      "int $.objects[2].children[0].bitmap.width 2",
      "keys $.objects[0].path.v[1] p,b",
      "keys $.toolpaths[0] "
      "id,name,opKind,tool,visible,enabled,color,params,sourceIds,safeZ,homeX,homeY,homeZ,side,"
      "sourceHash,sourceHashVersion,projected,rested,sheet,colorSet,burnDepth,avoidLeftOut,avoidBlocked,liftsInMaterial,"
      "tabsDropped,"
      "leadsDropped,spoilBoard,moves",
      "keys $.toolpaths[0].moves n,kinds,pts,arcs,feeds,seconds,powers,dwells",
      "int $.toolpaths[0].moves.n 4",
      "float $.toolpaths[0].moves.seconds 12.25",
      "int $.toolpaths[0].sourceHash 0",
      "int $.toolpaths[0].sourceHashVersion 2",
      "float $.toolpaths[0].color[2] 0.25",
      "keys $.toolpaths[1] "
      "id,name,opKind,tool,visible,enabled,color,params,sourceIds,safeZ,homeX,homeY,homeZ,side,"
      "sourceHash,sourceHashVersion,projected,rested",
      "float $.guides[2].pos 0.0000001",
      "float $.guides[3].pos 1e+17",
      "int $.modelTabs.items[0].part 7",
      "float $.modelTabs.items[0].top 6.5",
      "keys $.sheetStock[1] material,skin,thickness,width,height,origin,zZero",
  };
  // The newline ties each match to the end of its line. Without it "int $.nextId 13" would also
  // accept 130, and a key list would accept extra keys at its end.
  for (const char* line : expected) EXPECT_THAT(tree, ::testing::HasSubstr(std::string(line) + "\n")) << line;

  std::string moves;
  ASSERT_EQ(runTool({"/usr/bin/python3", script, "moves", path}, &moves, &moves), 0) << moves;
  // Arcs, feeds, powers and dwells are stored only for the moves that need them, and each row
  // starts with the move's index. So "feeds 3.0 1200.0" gives move 3 the rate 1200, and "arcs 2.0
  // 5.0 0.0" belongs to move 2, whose cx is 5. These are the values the fixture test reads from
  // tp.moves.
  EXPECT_EQ(moves,
            "toolpath 0 n 4 seconds 12.25\n"
            "move 0 kind 0 at 0.0 0.0 5.0\n"
            "move 1 kind 2 at 0.0 0.0 -1.5\n"
            "move 2 kind 3 at 10.0 0.0 -1.5\n"
            "move 3 kind 1 at 10.0 10.0 -1.5\n"
            "arcs 2.0 5.0 0.0\n"
            "feeds 1.0 300.0\n"
            "feeds 3.0 1200.0\n"
            "powers 3.0 50.0\n"
            "dwells 1.0 0.5\n"
            "toolpath 1 no moves\n");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace mirsel
