/*
 * Checks how toolpath entries turn into JSON and back: the move columns, the keys of an entry,
 * lists of entries, and the rates that old params carried. The tests build a Toolpath with the
 * move helpers or splice JSON text together, pass it through the writers or readers, and compare
 * text or fields. Columns are expected as Base64 over packed doubles. Bad input has three outcomes
 * that must stay apart: a default is used, the moves are dropped and needsCalc is set, or an
 * exception is thrown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/base64.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "document/docjson.h"

namespace mirsel {
namespace {

Json parseToolpaths(const std::string& s) {
  return parseJson(s);
}

// Little-endian bytes of the values, built independently of the writer.
std::string le(std::initializer_list<double> values) {
  std::string out;
  for (double v : values) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // Shifting the integer takes the lowest byte first whatever the host's byte order, so the
    // expected text is the same on every machine. 1.0 is 0x3FF0000000000000 and comes out as six
    // zero bytes, then F0 and 3F.
    for (int k = 0; k < 8; ++k) out += static_cast<char>(bits >> (8 * k));
  }
  return out;
}

Toolpath sampleToolpath() {
  Toolpath tp = newToolpath("Profile 1", "Profile", newTool("End Mill 6", ToolKind::endMill, 6));
  return tp;
}

// The text is spliced in as it stands, so it must be a whole JSON value. The empty tool object is
// needed because an entry without "tool" raises KeyError.
Json entryWithMoves(const std::string& movesJson) {
  Json e = parseToolpaths(R"({"tool":{},"moves":)" + movesJson + "}");
  return e;
}

TEST(ToolpathJson, OneRapidMove) {
  Toolpath tp = sampleToolpath();
  rapidMove(*tp, 1, 2, 3);
  tp->time = 0.5;
  Json m = movesToJson(*tp);
  // "AA==" is the single byte 0, the kind of a rapid move. Arcs and feeds are written even when
  // empty, while powers and dwells are left out; comparing the whole text also pins the key order.
  EXPECT_EQ(jsonText(m), R"({"n":1,"kinds":"AA==","pts":")" + base64Encode(le({1, 2, 3})) +
                             R"(","arcs":"","feeds":"","seconds":0.5})");
}

TEST(ToolpathJson, SparseColumns) {
  Toolpath tp = sampleToolpath();
  rapidMove(*tp, 0, 0, 5);
  plungeMove(*tp, 0, 0, -1, 300);
  arcMove(*tp, 10, 0, -1, 5, 0, true, 0);
  feedMove(*tp, 10, 10, -1, 0);
  tp->moves[3].power = 50;
  tp->moves[2].dwell = 1.5;
  // NaN differs from 0, so this rate has to be stored; a move missing from the feeds column reads
  // back with rate 0.
  tp->moves[0].rate = std::nan("");
  Json m = movesToJson(*tp);
  // The length 4 is passed because the first byte is zero and would end a C string at once. The
  // bytes are 0 for the rapid, 2 for the plunge, 4 for the counter-clockwise arc and 1 for the
  // feed.
  EXPECT_EQ(m["kinds"], base64Encode(std::string("\x00\x02\x04\x01", 4)));
  // A sparse column holds a move's index and then its values, all as doubles: the arc at move 2
  // with centre 5, 0 gives 2, 5, 0. The feeds column skips moves 2 and 3, whose rate is 0. Its NaN
  // can be matched because the comparison is of encoded bytes.
  EXPECT_EQ(m["arcs"], base64Encode(le({2, 5, 0})));
  EXPECT_EQ(m["feeds"], base64Encode(le({0, std::nan(""), 1, 300})));
  EXPECT_EQ(m["powers"], base64Encode(le({3, 50})));
  EXPECT_EQ(m["dwells"], base64Encode(le({2, 1.5})));

  ToolpathData back;
  ASSERT_TRUE(movesFromJson(back, m));
  ASSERT_EQ(back.moves.size(), 4u);
  EXPECT_TRUE(std::isnan(back.moves[0].rate));
  EXPECT_EQ(back.moves[1].rate, 300);
  EXPECT_EQ(back.moves[2].kind, MoveKind::arcCcw);
  EXPECT_EQ(back.moves[2].cx, 5);
  EXPECT_EQ(back.moves[2].dwell, 1.5);
  EXPECT_EQ(back.moves[3].power, 50);
  EXPECT_EQ(back.moves[3].rate, 0);
  // Writing the moves that were read covers the fields not checked one by one, such as the points.
  // It also covers the NaN rate, which EXPECT_EQ on the number itself would reject.
  EXPECT_EQ(jsonText(movesToJson(back)), jsonText(m));
}

TEST(ToolpathJson, SparseIndexes) {
  // Five feed moves at the origin: one kind byte each, and 24 zero bytes (three doubles) for each
  // point.
  std::string kinds = base64Encode(std::string(5, '\x01'));
  std::string pts = base64Encode(std::string(5 * 24, '\0'));
  struct Case {
    double index;
    int move;  // -1: no move changes
  };
  // A fractional index is cut toward zero, so 4.99 means move 4 and -0.5 means move 0, while 5 and
  // -1 lie outside 0 to 4. NaN, 1e300 and infinity have no int value, and converting them would be
  // undefined behaviour, so a reader has to turn them away before the conversion.
  const Case cases[] = {{7, -1},
                        {5, -1},
                        {4.99, 4},
                        {2.9, 2},
                        {-0.5, 0},
                        {-1, -1},
                        {std::nan(""), -1},
                        {1e300, -1},
                        {-std::numeric_limits<double>::infinity(), -1}};
  for (const Case& c : cases) {
    Json node = Json::object();
    node["n"] = 5;
    node["kinds"] = kinds;
    node["pts"] = pts;
    // A trailing incomplete pair is ignored.
    node["feeds"] = base64Encode(le({c.index, 900, 1}));
    // An arc record is three doubles wide (index, cx, cy) where a feed is two, so the same index
    // must reach the same move at either width.
    node["arcs"] = base64Encode(le({c.index, 3, 4}));
    ToolpathData tp;
    ASSERT_TRUE(movesFromJson(tp, node));
    for (int i = 0; i < 5; ++i) {
      // With c.move at -1 no i matches, so all five moves must keep 0.
      EXPECT_EQ(tp.moves[i].rate, i == c.move ? 900 : 0) << c.index;
      EXPECT_EQ(tp.moves[i].cy, i == c.move ? 4 : 0) << c.index;
    }
  }
}

TEST(ToolpathJson, InconsistentColumnsAskForRecalculation) {
  std::string one = base64Encode(le({1, 2, 3}));
  std::string two = base64Encode(le({1, 2, 3, 4, 5, 6}));
  struct Case {
    std::string moves;
    bool needsCalc;
  };
  // "AA==" is one kind byte, "AAA=" two and "AAAA" three; "BQ==" is the byte 5, and "AAU=" is 0
  // followed by 5. A point takes 24 bytes, so the text in one fits n = 1 and the text in two fits
  // n = 2. An n written as 1.0 is not taken for the integer 1, and n = 0 counts as having no
  // moves.
  const Case cases[] = {
      {R"({"n":1,"kinds":"AA==","pts":")" + one + R"("})", false},
      {R"({"n":2,"kinds":"AAAA","pts":")" + two + R"("})", true},  // three kind bytes
      {R"({"n":2,"kinds":"AAA=","pts":")" + one + R"("})", true},
      {R"({"n":0,"kinds":"","pts":""})", true},
      {R"({"n":1.0,"kinds":"AA==","pts":")" + one + R"("})", true},
      {R"({"n":1,"kinds":"BQ==","pts":")" + one + R"("})", true},  // kind 5
      {R"([1])", true},
      // Bytes past the last whole value are ignored.
      {R"({"n":1,"kinds":"AA==","pts":")" + base64Encode(le({1, 2, 3}) + "xyz") + R"("})", false},
      // A column of the full length whose padding leaves it a byte short.
      {R"({"n":1,"kinds":"AA==","pts":")" + base64Encode(le({1, 2, 3}).substr(0, 23)) + R"("})", true},
      {R"({"n":2,"kinds":"AAU=","pts":")" + two + R"("})", true},  // kind 5 after a good one
  };
  for (const Case& c : cases) {
    Json e = entryWithMoves(c.moves);
    e["name"] = "kept";
    Toolpath tp = toolpathFromJson(e);
    EXPECT_EQ(tp->needsCalc, c.needsCalc) << c.moves;
    // The moves are taken whole or not at all: a bad kind after a good one leaves none, not one.
    // The rest of the entry, here its name, survives either way.
    EXPECT_EQ(tp->moves.size(), c.needsCalc ? 0u : 1u) << c.moves;
    EXPECT_EQ(tp->name, "kept");
  }
  Toolpath none = toolpathFromJson(parseToolpaths(R"({"tool":{}})"));
  EXPECT_TRUE(none->needsCalc);
  // With restEmptied set, having no moves is the result itself, so even this incomplete moves
  // object does not ask for recalculation.
  Toolpath emptied = toolpathFromJson(parseToolpaths(R"({"tool":{},"restEmptied":true,"moves":{"n":1}})"));
  EXPECT_FALSE(emptied->needsCalc);
  EXPECT_TRUE(emptied->moves.empty());
}

TEST(ToolpathJson, EntryKeysInOrder) {
  Toolpath tp = sampleToolpath();
  tp->id = 4;
  tp->sourceIds = {7, 9};
  std::string text = jsonText(toolpathToJson(*tp));
  std::string head = R"({"id":4,"name":"Profile 1","opKind":"Profile","tool":{)";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // The colour is held as floats and printed as doubles, so 0.2f shows as 0.20000000298023224
  // while 0.5 and 1.0 are exact. This toolpath has no moves, and the text has no "moves" key.
  std::string tail =
      R"(,"visible":true,"enabled":true,"color":[0.20000000298023224,0.5,1.0],"params":{},"sourceIds":[7,9],)"
      R"("safeZ":5.0,"homeX":0.0,"homeY":0.0,"homeZ":20.0,"side":0,"sourceHash":0,"sourceHashVersion":2,"projected":false,"rested":false,)"
      R"("spoilBoard":"ask"})";
  EXPECT_THAT(text, ::testing::EndsWith(tail));

  tp->sheet = 2;
  tp->colorSet = true;
  tp->burnDepth = std::nan("");
  tp->avoidLeftOut = 0.5;
  tp->avoidBlocked = 1;
  tp->liftsInMaterial = 2;
  tp->tabsDropped = 3;
  tp->leadsDropped = 4;
  tp->restEmptied = true;
  tp->spoilBoard = SpoilBoardMode::stop;
  feedMove(*tp, 1, 1, 1, 0);
  Json e = toolpathToJson(*tp);
  std::vector<std::string> keys;
  for (auto it = e.begin(); it != e.end(); ++it) keys.push_back(it.key());
  // The 18 keys from "id" to "rested" also stand in the text checked above, so the comparison
  // starts after them, at the optional ones.
  EXPECT_THAT(std::vector<std::string>(keys.begin() + 18, keys.end()),
              ::testing::ElementsAre("sheet", "colorSet", "burnDepth", "avoidLeftOut", "avoidBlocked",
                                     "liftsInMaterial", "tabsDropped", "leadsDropped", "restEmptied",
                                     "spoilBoard", "moves"));
  // JSON has no number for NaN, so it is written as a string.
  EXPECT_EQ(jsonText(e["burnDepth"]), "\"nan\"");
  // The reader takes a missing key as cut, so cut can be left out. The "ask" of a new toolpath
  // must be written, or it would come back as cut.
  tp->spoilBoard = SpoilBoardMode::cut;
  EXPECT_FALSE(toolpathToJson(*tp).contains("spoilBoard"));
}

TEST(ToolpathJson, EntryReadingRules) {
  // Values of the wrong type or spelling fall back instead of failing: safeZ "nan" gives 5, "Stop"
  // with a capital gives cut, and the colour "x" and the id 1.5 each become 0 in their own place.
  Toolpath tp = toolpathFromJson(parseToolpaths(
      R"({"tool":{"name":"T"},"safeZ":"nan","spoilBoard":"Stop","sourceHash":5000000000,"color":[1,0.5,"x"],)"
      R"("params":{"op":"profile"},"sourceIds":[3,1.5]})"));
  EXPECT_EQ(tp->safeZ, 5);
  EXPECT_EQ(tp->homeZ, 20);
  EXPECT_EQ(tp->spoilBoard, SpoilBoardMode::cut);
  EXPECT_EQ(tp->sourceHash, 0);
  EXPECT_EQ(tp->color, (std::array<float, 3>{1, 0.5f, 0}));
  EXPECT_EQ(tp->tool->name, "T");
  EXPECT_EQ(jsonText(*tp->params), R"({"op":"profile"})");
  EXPECT_THAT(tp->sourceIds, ::testing::ElementsAre(3, 0));
  EXPECT_EQ(toolpathFromJson(parseToolpaths(R"({"tool":{},"sourceHash":-7,"sourceHashVersion":2})"))->sourceHash, -7);
  // A fingerprint of another make, or of none, is unknown.
  EXPECT_EQ(toolpathFromJson(parseToolpaths(R"({"tool":{},"sourceHash":-7})"))->sourceHash, 0);
  EXPECT_EQ(toolpathFromJson(parseToolpaths(R"({"tool":{},"sourceHash":-7,"sourceHashVersion":1})"))->sourceHash, 0);
  EXPECT_EQ(toolpathFromJson(parseToolpaths(R"({"tool":{}})"))->spoilBoard, SpoilBoardMode::cut);
  EXPECT_EQ(toolpathFromJson(parseToolpaths(R"({"tool":{},"spoilBoard":"ask"})"))->spoilBoard, SpoilBoardMode::ask);
  EXPECT_EQ(toolpathFromJson(parseToolpaths(R"({"tool":{}})"))->color, (std::array<float, 3>{0.2f, 0.5f, 1.0f}));

  // These entries are refused outright. The kinds text "A" cannot be decoded as Base64 and raises,
  // whereas columns that decode to the wrong size merely set needsCalc.
  EXPECT_THROW(toolpathFromJson(parseToolpaths(R"({"name":"x"})")), KeyError);
  EXPECT_THROW(toolpathFromJson(parseToolpaths(R"([1])")), ValueError);
  EXPECT_THROW(toolpathFromJson(parseToolpaths(R"({"tool":{},"color":[1,2]})")), ValueError);
  EXPECT_THROW(toolpathFromJson(parseToolpaths(R"({"tool":{},"avoidBlocked":5000000000})")), OverflowError);
  EXPECT_THROW(toolpathFromJson(parseToolpaths(R"({"tool":{},"moves":{"n":1,"kinds":"A","pts":""}})")), ValueError);
  // A point column of the full length with a character outside the alphabet is damage, whatever
  // the kinds say.
  std::string badPts = base64Encode(le({1, 2, 3, 4, 5, 6}));
  // 48 bytes make 64 characters without padding, so position 40 lies inside the data. "AAU=" holds
  // a kind 5, which alone would just ask for recalculation; the bad character must still raise.
  badPts[40] = '!';
  for (const char* kinds : {"AAA=", "AAU="})
    EXPECT_THROW(toolpathFromJson(parseToolpaths(std::string(R"({"tool":{},"moves":{"n":2,"kinds":")") + kinds +
                                                 R"(","pts":")" + badPts + R"("}})")),
                 ValueError)
        << kinds;
}

TEST(ToolpathJson, ListsReadSideBySideKeepOrderAndTheFirstError) {
  std::string list = "[";
  // Entry i has i + 1 moves and the values i * 1000 + k, so entries that swap places or share data
  // show up. For i = 2 that is 3 moves with the values 2000 to 2008, so the last z is 2008. The
  // closing bracket is left off so that bad entries can be appended further down.
  for (int i = 0; i < 40; ++i) {
    std::string pts;
    for (int k = 0; k < 3 * (i + 1); ++k) pts += le({static_cast<double>(i * 1000 + k)});
    list += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i + 1) + R"(,"tool":{},"moves":{"n":)" +
            std::to_string(i + 1) + R"(,"kinds":")" + base64Encode(std::string(size_t(i + 1), '\x01')) +
            R"(","pts":")" + base64Encode(pts) + R"("}})";
  }
  std::vector<Toolpath> read = toolpathsFromJson(parseToolpaths(list + "]"));
  ASSERT_EQ(read.size(), 40u);
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(read[i]->id, i + 1);
    ASSERT_EQ(read[i]->moves.size(), size_t(i + 1));
    EXPECT_EQ(read[i]->moves.back().kind, MoveKind::feed);
    EXPECT_EQ(read[i]->moves.back().z, i * 1000 + 3 * (i + 1) - 1);
  }
  // Of two bad entries the earlier one's error is raised, as reading in order would.
  EXPECT_THROW(toolpathsFromJson(parseToolpaths(list + R"(,{"name":"x"},[1]])")), KeyError);
  EXPECT_THROW(toolpathsFromJson(parseToolpaths(list + R"(,[1],{"name":"x"}])")), ValueError);
}

TEST(ToolpathJson, LegacyRatesMoveIntoTheTool) {
  // Laser Fill with a tool in mm/sec: interval and speed are taken, a power of 0 is dropped.
  Toolpath tp = toolpathFromJson(parseToolpaths(
      R"({"tool":{"name":"L","kind":"Laser","feedRate":10,"feedUnits":"mm/sec","power":40,"stepover":0.3},)"
      R"("params":{"op":"laserfill","p":{"interval":0.1,"power":0,"speed":600,"angle":45},"form":{"ratesCustom":false}}})"));
  // The moved keys leave "p", and so does the dropped power, while the tool keeps its own 40. The
  // speed of 600 per minute is 600 / 60 = 10 in the tool's mm/sec, and the form's rates must agree
  // with the tool.
  EXPECT_EQ(jsonText((*tp->params)["p"]), R"({"angle":45})");
  EXPECT_EQ(tp->tool->stepover, 0.1);
  EXPECT_EQ(tp->tool->power, 40);
  EXPECT_DOUBLE_EQ(tp->tool->feedRate, 10);
  const Json& form = (*tp->params)["form"];
  EXPECT_EQ(form["ratesCustom"], true);
  EXPECT_EQ(form["rates"]["stepover"].get<double>(), 0.1);
  EXPECT_DOUBLE_EQ(form["rates"]["feedRate"].get<double>(), 10);

  // Custom rates start from the form's; a pocket moves only its stepover.
  tp = toolpathFromJson(parseToolpaths(
      R"({"tool":{"stepover":1,"passDepth":2},"params":{"op":"pocket","p":{"stepover":2.5,"passDepth":9},)"
      R"("form":{"ratesCustom":true,"rates":{"passDepth":3,"stepover":1}}}})"));
  // The order counts: the form's rates go onto the tool first, giving passDepth 3 and stepover 1,
  // and then the stepover 2.5 from "p" replaces the 1. The passDepth 9 has no effect and stays in
  // "p".
  EXPECT_EQ(tp->tool->stepover, 2.5);
  EXPECT_EQ(tp->tool->passDepth, 3);
  EXPECT_TRUE((*tp->params)["p"].contains("passDepth"));

  // Nothing kept: the keys still go, the tool and form stay.
  tp = toolpathFromJson(parseToolpaths(
      R"({"tool":{"stepover":1},"params":{"op":"rough3d","p":{"stepover":-1,"passDepth":"x"},"form":{}}})"));
  EXPECT_EQ(jsonText((*tp->params)["p"]), "{}");
  EXPECT_EQ(jsonText((*tp->params)["form"]), "{}");
  EXPECT_EQ(tp->tool->stepover, 1);
  // Other operations and params without "p" are left alone.
  tp = toolpathFromJson(parseToolpaths(R"({"tool":{},"params":{"op":"profile","p":{"stepover":2}}})"));
  EXPECT_EQ(jsonText((*tp->params)["p"]), R"({"stepover":2})");
  tp = toolpathFromJson(parseToolpaths(R"({"tool":{},"params":[1,2]})"));
  EXPECT_EQ(jsonText(*tp->params), "[1,2]");
}

TEST(ToolpathJson, FloatColumns) {
  std::vector<double> v = {0, -0.0, 1e-300, std::numeric_limits<double>::infinity(), 123.456};
  std::string text = floatsToBase64(v);
  EXPECT_EQ(text, base64Encode(le({0, -0.0, 1e-300, std::numeric_limits<double>::infinity(), 123.456})));
  std::vector<double> back = floatsFromBase64(text);
  ASSERT_EQ(back.size(), 5u);
  // -0.0 == 0 holds, so only the sign bit can show that the sign survived.
  EXPECT_TRUE(std::signbit(back[1]));
  EXPECT_EQ(back[4], 123.456);
  // The 11 bytes hold one whole double and three left over, which are ignored.
  EXPECT_EQ(floatsFromBase64(base64Encode(le({7}) + "abc")).size(), 1u);
  EXPECT_THROW(floatsFromBase64("A"), ValueError);
}

}  // namespace
}  // namespace mirsel
