/*
 * Pins the built-in tools value by value, then takes them through the tool-file format and back.
 * Each table lists its tools in library order, so a row's index finds the tool, and the offsets 0,
 * 13 and 21 find the standard, form and thread-mill groups inside the default library. The
 * separate form and thread-mill libraries hand out tools with id 0; the default library numbers
 * them 1 to 25. The file tests write that library, look into the container, read it back and
 * compare, then check which inputs are refused and with which error.
 */
#include "tools/builtin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/errors.h"
#include "base/jsontree.h"
#include "document/mirselfile.h"
#include "tools/cutter.h"
#include "tools/formtool.h"
#include "document/toolfile.h"

namespace mirsel {
namespace {

// Rows fill these fields by position. Swapping two neighbouring doubles still compiles, so a
// change of order here has to be made in each row as well.
struct StandardCase {
  const char* name;
  ToolKind kind;
  // Lengths are in millimetres and the angle is the full one between the flanks: the tapered ball
  // named 5.4deg expects 10.8, twice its angle per side.
  double d, tipD, angle, flute;
  int32_t flutes;
  double passDepth, stepover, feed, plunge;
  // Independent of the id: the laser is the 13th tool and has id 13, but its tool number is 20.
  int32_t toolNumber;
  double shankD, overall;
};

TEST(BuiltinTools, StandardTools) {
  const StandardCase want[] = {
      {"End Mill 6mm", ToolKind::endMill, 6, 0, 90, 22, 2, 3, 2.4, 1500, 500, 1, 6, 57},
      {"End Mill 3.175mm (1/8\")", ToolKind::endMill, 3.175, 0, 90, 12.7, 2, 1.5, 1.2, 1500, 500, 2, 3.175, 38},
      {"End Mill 1.5mm", ToolKind::endMill, 1.5, 0, 90, 4.5, 2, 0.75, 0.6, 800, 300, 3, 3.175, 38},
      {"Ball Nose 6mm", ToolKind::ballNose, 6, 0, 90, 22, 2, 3, 0.6, 1500, 500, 4, 6, 57},
      {"Ball Nose 3.175mm (1/8\")", ToolKind::ballNose, 3.175, 0, 90, 9.525, 2, 1.5, 0.3, 1500, 500, 5, 3.175, 38},
      {"Ball Nose 1.5mm", ToolKind::ballNose, 1.5, 0, 90, 4.5, 2, 0.75, 0.15, 1000, 500, 6, 3.175, 38},
      {"V-Bit 90deg 12.7mm", ToolKind::vBit, 12.7, 0, 90, 12.7, 2, 3, 1, 1200, 400, 7, 6.35, 50},
      {"V-Bit 60deg 12.7mm", ToolKind::vBit, 12.7, 0, 60, 19, 2, 3, 1, 1200, 400, 8, 6.35, 50},
      {"V-Bit 30deg 6.35mm", ToolKind::vBit, 6.35, 0, 30, 15, 2, 2, 0.5, 1000, 300, 9, 6.35, 50},
      {"Tapered Ball Nose 1mm 5.4deg", ToolKind::taperedBallNose, 6, 1, 10.8, 25, 2, 2, 0.1, 1500, 500, 10, 6.35, 75},
      {"Engraving 0.2mm 20deg", ToolKind::engraving, 3.175, 0.2, 20, 10, 2, 0.5, 0.1, 600, 200, 11, 3.175, 38},
      {"Drill 3mm", ToolKind::drill, 3, 0, 118, 33, 2, 3, 1, 300, 300, 12, 3, 61},
      {"Laser 0.1mm", ToolKind::laser, 0.1, 0, 90, 0, 0, 0, 0.1, 1000, 1000, 20, 0, 0},
  };
  std::vector<Tool> lib = defaultToolLibrary();
  // 13 standard, 8 form and 4 thread-mill tools. The check is fatal because the loop below indexes
  // the vector without a bounds check.
  ASSERT_EQ(lib.size(), 25u);
  for (size_t i = 0; i < std::size(want); ++i) {
    const StandardCase& w = want[i];
    const ToolData& t = *lib[i];
    SCOPED_TRACE(w.name);
    // Ids follow the position, so a tool inserted in the middle renumbers those after it and
    // shifts the offsets 13 and 21 used in the next tests.
    EXPECT_EQ(t.id, static_cast<int32_t>(i + 1));
    EXPECT_EQ(t.name, w.name);
    EXPECT_EQ(t.kind, w.kind);
    // Diameter and flute length may differ by a few units in the last place; the other numbers
    // must be exactly equal.
    EXPECT_DOUBLE_EQ(t.diameter, w.d);
    EXPECT_EQ(t.tipDiameter, w.tipD);
    EXPECT_EQ(t.includedAngle, w.angle);
    EXPECT_DOUBLE_EQ(t.fluteLength, w.flute);
    EXPECT_EQ(t.numFlutes, w.flutes);
    EXPECT_EQ(t.passDepth, w.passDepth);
    EXPECT_EQ(t.stepover, w.stepover);
    EXPECT_EQ(t.feedRate, w.feed);
    EXPECT_EQ(t.plungeRate, w.plunge);
    EXPECT_EQ(t.toolNumber, w.toolNumber);
    EXPECT_EQ(t.shankDiameter, w.shankD);
    EXPECT_EQ(t.overallLength, w.overall);
    // From here on the values are the same for each standard tool and so have no column in the
    // table.
    EXPECT_EQ(t.feedUnits, FeedUnits::mmPerMin);
    EXPECT_FALSE(t.inchUnits);
    EXPECT_TRUE(t.rates.empty());
    EXPECT_TRUE(t.folder.empty());
    EXPECT_EQ(t.price, 0);
    EXPECT_EQ(t.cornerRadius, 0);
    EXPECT_TRUE(t.profile.empty());
    // The laser carries power instead of spindle speed. The branch goes by the expected kind, so a
    // wrong kind in the library is reported by the check above and doesn't pick the other branch.
    if (w.kind == ToolKind::laser) {
      EXPECT_EQ(t.spindleSpeed, 0);
      EXPECT_EQ(t.power, 100);
      EXPECT_EQ(t.notes, "Diameter = beam width (kerf), stepover = line interval");
    } else {
      EXPECT_EQ(t.spindleSpeed, 18000);
      EXPECT_EQ(t.power, 0);
      EXPECT_EQ(t.notes, "");
    }
  }
}

// Flute count, angle and spindle speed are the same for all eight form tools and are checked as
// constants in the loop.
struct FormCase {
  const char* name;
  double d, flute, shankD, neckLength, passDepth, stepover, feed, plunge;
  int32_t toolNumber;
  // Compared with what formToolUndercuts says of the tool. The round-over is the one row with
  // false, for the reason its note gives.
  bool undercuts;
  const char* notes;
};

TEST(BuiltinTools, FormTools) {
  const FormCase want[] = {
      {"T-Slot Cutter 20mm", 20, 5, 8, 20, 5, 2, 1200, 300, 21, true,
       "Blade 20 x 5 mm on an 8 mm neck. Slots from an open edge (Edge Form, on the line) after a straight "
       "slot for the neck."},
      {"Keyhole Cutter 9.5mm (3/8\")", 9.5, 3.5, 6.35, 6, 3.5, 1, 900, 250, 22, true,
       "Blade 9.5 x 3.5 mm on a 4.8 mm neck: keyhole hangers."},
      {"Dovetail 12.7mm 14deg", 12.7, 12.7, 6.35, 5, 12.7, 2, 1000, 300, 23, true,
       "14 degree dovetail, 12.7 mm at the tip, 12.7 mm high: sliding dovetails from an open edge."},
      {"Undercut Cove 16mm (barrel)", 16, 15.401, 6, 10, 4, 2, 1000, 300, 24, true,
       "A 16 mm barrel on a 6 mm neck: a cove under an edge, or a hidden groove at any height."},
      {"Half-Round Edge 19mm", 19, 15.55, 8, 8, 4, 2, 1000, 300, 25, true,
       "A 12.7 mm half-round groove between two full-width flanges: a bullnose on a 12.7 mm edge."},
      {"Round-Over 6.35mm radius", 25.4, 10.16, 0, 0, 6, 3, 1200, 300, 26, false,
       "Rounds an edge to a 6.35 mm radius. No undercut: it can plunge and run in any toolpath."},
      {"Classical Moulding 25mm (two beads)", 25, 16.5, 12.7, 6, 4, 2, 900, 250, 27, true,
       "Two beads with a cove between them: run along an edge it leaves a pocket under each bead with the "
       "cove's rib between."},
      {"Undercut Ball 12mm (lollipop)", 12, 11.553, 6.35, 14, 3, 1, 900, 250, 28, true,
       "A 12 mm ball on a 4 mm neck: undercut edges, grooves inside a hole."},
  };
  std::vector<Tool> forms = formToolLibrary();
  std::vector<Tool> lib = defaultToolLibrary();
  ASSERT_EQ(forms.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const FormCase& w = want[i];
    const ToolData& t = *forms[i];
    SCOPED_TRACE(w.name);
    EXPECT_EQ(t.id, 0);
    // Thirteen standard tools come first, so form tool i sits at index 13 + i with id 14 + i: the
    // T-slot cutter has index 13 and id 14, the lollipop index 20 and id 21.
    EXPECT_EQ(lib[13 + i]->id, static_cast<int32_t>(14 + i));
    EXPECT_EQ(lib[13 + i]->name, w.name);
    EXPECT_EQ(t.name, w.name);
    EXPECT_EQ(t.kind, ToolKind::formTool);
    EXPECT_NEAR(t.diameter, w.d, 1e-12);
    // The table rounds computed heights to three decimals, hence the wide tolerance. The barrel's
    // 15.401 is 8 + 8 * sin(67.5 degrees) + 0.01 = 15.40104.
    EXPECT_NEAR(t.fluteLength, w.flute, 1e-3);
    EXPECT_EQ(t.shankDiameter, w.shankD);
    EXPECT_EQ(t.neckLength, w.neckLength);
    EXPECT_EQ(t.passDepth, w.passDepth);
    EXPECT_EQ(t.stepover, w.stepover);
    EXPECT_EQ(t.feedRate, w.feed);
    EXPECT_EQ(t.plungeRate, w.plunge);
    EXPECT_EQ(t.toolNumber, w.toolNumber);
    EXPECT_EQ(t.numFlutes, 2);
    EXPECT_EQ(t.includedAngle, 90);
    EXPECT_EQ(t.spindleSpeed, 18000);
    EXPECT_EQ(t.notes, w.notes);
    EXPECT_GE(t.profile.size(), 3u);
    EXPECT_EQ(formToolUndercuts(t), w.undercuts);
  }
  // The tool number and not the id, which is 14 at this index.
  EXPECT_EQ(lib[13]->toolNumber, 21);
  // The moulding's section is the nine listed points.
  ASSERT_EQ(forms[6]->profile.size(), 9u);
  // Points are radius and height. The middle one of the nine lies at radius 8, well inside the
  // tool's 12.5, and at height 8 of 16.5.
  EXPECT_TRUE(forms[6]->profile[4] == Vec2(8, 8));
}

// For the three mills with a pitch the flute length is teeth times pitch: 12 x 1 = 12, 12 x 1.25 =
// 15 and 8 x 1.27 = 10.16. The single-point mill has pitch 0 and a length of its own, 1.5.
struct ThreadCase {
  const char* name;
  double d;
  int32_t teeth;
  double flute, shankD, neckLength, pitch, stepover;
  int32_t toolNumber;
  const char* notes;
};

TEST(BuiltinTools, ThreadMills) {
  const ThreadCase want[] = {
      {"Thread Mill M6 x 1.0", 4.8, 12, 12, 6, 0, 1, 0.3, 13,
       "60 degree teeth at 1 mm pitch: M6 x 1 inside a 5 mm hole, and fine M8 x 1 to M12 x 1 threads inside "
       "or out."},
      {"Thread Mill M8 x 1.25", 6, 12, 15, 6, 0, 1.25, 0.35, 14,
       "60 degree teeth at 1.25 mm pitch: M8 x 1.25 inside a 6.8 mm hole, and M10 x 1.25 or M12 x 1.25."},
      {"Thread Mill 1/4\"-20 UNC", 4.8, 8, 10.16, 6.35, 0, 1.27, 0.35, 15,
       "60 degree teeth at 20 threads per inch: 1/4\"-20 UNC inside a 5.1 mm (#7) hole, and other 20 TPI "
       "threads."},
      {"Single-Point Thread Mill 60deg 4.8mm", 4.8, 1, 1.5, 6, 12, 0, 0.3, 16,
       "One row of 60 degree teeth: any pitch from 0.5 to 2 mm (or 48 to 13 TPI), in holes from 6 mm up and "
       "on studs, one turn of thread per turn round."},
  };
  std::vector<Tool> mills = threadMillLibrary();
  std::vector<Tool> lib = defaultToolLibrary();
  ASSERT_EQ(mills.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const ThreadCase& w = want[i];
    const ToolData& t = *mills[i];
    SCOPED_TRACE(w.name);
    EXPECT_EQ(t.id, 0);
    // 13 standard and 8 form tools come before, so thread mill i has index 21 + i and id 22 + i.
    EXPECT_EQ(lib[21 + i]->id, static_cast<int32_t>(22 + i));
    EXPECT_EQ(t.name, w.name);
    EXPECT_EQ(t.kind, ToolKind::threadMill);
    EXPECT_EQ(t.diameter, w.d);
    EXPECT_EQ(t.threadTeeth, w.teeth);
    EXPECT_EQ(t.fluteLength, w.flute);
    // The pass depth equals the whole cutting length, so the table needs no column for it.
    EXPECT_EQ(t.passDepth, w.flute);
    EXPECT_EQ(t.shankDiameter, w.shankD);
    EXPECT_EQ(t.neckLength, w.neckLength);
    EXPECT_EQ(t.threadPitch, w.pitch);
    EXPECT_EQ(t.stepover, w.stepover);
    EXPECT_EQ(t.toolNumber, w.toolNumber);
    EXPECT_EQ(t.numFlutes, 3);
    EXPECT_EQ(t.includedAngle, 60);
    EXPECT_EQ(t.overallLength, 57);
    EXPECT_EQ(t.feedRate, 600);
    EXPECT_EQ(t.plungeRate, 300);
    EXPECT_EQ(t.notes, w.notes);
    // The section isn't stored but worked out from pitch, teeth and angle when it is asked for.
    EXPECT_TRUE(t.profile.empty());
  }
  EXPECT_EQ(lib.back()->id, 25);
  // Tool numbers don't rise with the ids: the thread mills, 13 to 16, come after the form tools,
  // 21 to 28.
  EXPECT_EQ(lib.back()->toolNumber, 16);
  // The M6 cuts with the generated section of 38 points.
  EXPECT_EQ(cuttingProfile(*mills[0]).size(), 38u);
}

TEST(ToolFiles, BuiltinToolsComeBackWithTheirSections) {
  std::vector<Tool> lib = defaultToolLibrary();
  // The picture need not be a real one, as the test just wants its bytes back unchanged. The byte
  // 0x89 can't start a UTF-8 character, so the picture can't pass through as text.
  std::string bytes = toolsToFile(lib, "\x89PNG fake picture");
  MirselFile f = unpackMirsel(bytes, "tools");
  EXPECT_EQ(f.firstBlob, "\x89PNG fake picture");
  EXPECT_TRUE(f.sheets.empty());
  Json root = parseJson(f.json);
  ASSERT_TRUE(root.is_object());
  // Walks the keys in their stored order, so the order itself is under test: format, version,
  // tools. Sorted by name, tools would come before version and the checks would fail. Each ++it
  // moves on for the line after it too.
  auto it = root.begin();
  EXPECT_EQ(it.key(), "format");
  EXPECT_EQ(*it, "mirsel-tools");
  EXPECT_EQ((++it).key(), "version");
  EXPECT_EQ(*it, 1);
  EXPECT_EQ((++it).key(), "tools");
  // Indexes 21 to 24 are the thread mills. Their generated sections must stay out of the file.
  for (size_t i = 21; i < 25; ++i) EXPECT_FALSE(root["tools"][i].contains("profile"));

  std::vector<Tool> back = toolsFromMirstool(bytes);
  ASSERT_EQ(back.size(), lib.size());
  for (size_t i = 0; i < lib.size(); ++i) {
    SCOPED_TRACE(lib[i]->name);
    // Comparing the text covers the fields toolToJson writes. The points below are compared
    // exactly, so the file has to keep enough digits to give back the same doubles.
    EXPECT_EQ(jsonText(toolToJson(*back[i])), jsonText(toolToJson(*lib[i])));
    ASSERT_EQ(back[i]->profile.size(), lib[i]->profile.size());
    for (size_t k = 0; k < lib[i]->profile.size(); ++k)
      EXPECT_TRUE(back[i]->profile[k] == lib[i]->profile[k]);
    // A hash taken before saving must still match after loading, also for tools with an empty
    // profile.
    EXPECT_EQ(formProfileHash(*back[i]), formProfileHash(*lib[i]));
  }
}

struct BadFileCase {
  const char* what;
  std::string bytes;
  const char* message;  // nullptr: any error of the given kind
};

TEST(ToolFiles, ReadingPlainListsAndRefusingOthers) {
  // A bare array is accepted as well as an object with a tools key, and a name is enough for an
  // element.
  std::vector<Tool> one = toolsFromMirstool(R"([{"name": "Only a name"}])");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]->name, "Only a name");
  EXPECT_EQ(one[0]->kind, ToolKind::endMill);
  // Absent numbers are read as 0, not as some usual size or feed, and an absent kind as an end
  // mill.
  EXPECT_EQ(one[0]->diameter, 0);
  EXPECT_EQ(one[0]->feedRate, 0);
  EXPECT_TRUE(toolsFromMirstool(toolsToFile({}, "")).empty());
  // The format key isn't required, but the tools array is: the table below has the reverse case,
  // format without tools, and it is refused.
  EXPECT_TRUE(toolsFromMirstool(R"({"tools": []})").empty());

  // One bad element refuses the whole list: the tool named "a" is well formed, yet the nameless
  // one after it fails the read.
  const BadFileCase bad[] = {
      {"tools is an object", R"({"tools": {}})", "not a Mirsel tool file"},
      {"no tools key", R"({"format": "mirsel-tools"})", "not a Mirsel tool file"},
      {"an element without a name", R"({"tools": [{"name": "a"}, {"kind": "V-Bit"}]})",
       "not a Mirsel tool file"},
      {"a number in the list", R"([1])", "not a Mirsel tool file"},
      {"a number as root", "42", "not a Mirsel tool file"},
  };
  for (const BadFileCase& c : bad) {
    try {
      toolsFromMirstool(c.bytes);
      // Reached when nothing was thrown. An exception of an unrelated type isn't caught here and
      // fails the test through GoogleTest.
      ADD_FAILURE() << c.what;
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
  // JSON that breaks off is a ValueError too, but its wording is left open here.
  EXPECT_THROW(toolsFromMirstool("[{\"name\": "), ValueError);
  // A container of another kind fails in the container layer.
  std::string project = packMirselJson("project", Json::object(), "", {}, {}, {});
  // An intact container holding a project must raise FileFormatError; a plain ValueError, as for
  // bad JSON, would not satisfy this check.
  EXPECT_THROW(toolsFromMirstool(project), FileFormatError);
  // A damaged container too.
  std::string damaged = toolsToFile(defaultToolLibrary(), "");
  // Cutting off the second half leaves the start of the container as it was.
  damaged.resize(damaged.size() / 2);
  EXPECT_THROW(toolsFromMirstool(damaged), FileFormatError);
}

}  // namespace
}  // namespace mirsel
