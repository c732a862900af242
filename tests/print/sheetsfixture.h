// The project the sheet tests print: a double-sided job of three sheets, the second with toolpaths
// on both sides; tools 1, 2 and 1 on its top, one toolpath switched off; a V-bit, a laser and a
// thread mill of pitch 0; notes of the job and of sheet 2 with a heading, a list and one picture
// kept in the project, shown in both.
#pragma once

#include <memory>
#include <string>

#include "codecs/image.h"
#include "codecs/png.h"
#include "document/sheets.h"
#include "print/printstate.h"
#include "printtest.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "gpu/glyphatlas.h"

namespace mirsel::sheetstest {

inline Tool fixtureTool(const char* name, ToolKind kind, int32_t number, double diameter) {
  Tool tool = std::make_shared<ToolData>();
  tool->name = name;
  tool->kind = kind;
  tool->toolNumber = number;
  tool->diameter = diameter;
  tool->fluteLength = 12;
  tool->numFlutes = 2;
  tool->passDepth = 2;
  tool->stepover = diameter * 0.4;
  tool->feedRate = 1500;
  tool->plungeRate = 500;
  tool->spindleSpeed = 18000;
  tool->power = 80;
  return tool;
}

inline Toolpath fixtureCut(const std::string& name, Tool tool, int32_t sheet, int32_t side, double depth) {
  static int32_t nextId = 500;
  Toolpath tp = newToolpath(name, "Profile", std::move(tool));
  tp->id = nextId++;
  tp->sheet = sheet;
  tp->side = side;
  tp->moves = {Move{MoveKind::rapid, 10, 10, 5}, Move{MoveKind::feed, 10, 10, depth}, Move{MoveKind::feed, 90, 10, depth},
               Move{MoveKind::feed, 90, 60, depth}, Move{MoveKind::rapid, 90, 60, 5}};
  return tp;
}

// A 24 x 12 picture: a blue field with a red square.
inline std::string fixturePicturePng(uint8_t red = 220) {
  Image image = newImage(24, 12, 3);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      uint8_t* p = image->data.data() + (size_t(y) * 24 + size_t(x)) * 3;
      bool square = x >= 4 && x < 12 && y >= 2 && y < 10;
      p[0] = square ? red : 40;
      p[1] = square ? 40 : 90;
      p[2] = square ? 40 : 200;
    }
  return encodePng(image, true);
}

// The UI fonts are DejaVu faces, as the program's own when it runs without a display.
inline void useDejaVuFonts(AppContext& app) {
  const char* files[5] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                          "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf"};
  for (size_t i = 0; i < 5; ++i) {
    auto atlas = std::make_shared<GlyphAtlas>();
    atlas->font = printtest::dejaVuFace(files[i]);
    app.uiFonts[i] = atlas;
  }
}

inline const char* kJobNotes =
    "# Before cutting\n\nCheck the clamps.\n\n- Vacuum on\n- Dust shoe down\n\n![logo](embedded:mark.png)\n";
inline const char* kSheetTwoNotes = "## Sheet two\n\nFlip along the long edge.\n\n![logo](embedded:mark.png)\n";

inline AppContextRef sheetsProject() {
  AppContextRef app = printtest::emptyApp();
  useDejaVuFonts(*app);
  DocumentData& doc = *app->document;
  setStockSetup(doc, 600, 400, 18, Origin::bottomLeft, ZZero::materialSurface);
  doc.job.doubleSided = true;
  doc.job.notes = "Use the spoilboard screws.";
  doc.sheets = {"Sheet 1", "Sheet 2", "Sheet 3"};
  doc.notes = kJobNotes;
  setNotes(doc, 1, kSheetTwoNotes);
  doc.noteFiles.push_back({"mark.png", fixturePicturePng()});
  Tool vbit = fixtureTool("V-Bit 90", ToolKind::vBit, 1, 12);
  vbit->includedAngle = 90;
  Tool laser = fixtureTool("Diode 5W", ToolKind::laser, 2, 0.2);
  Tool thread = fixtureTool("Thread mill", ToolKind::threadMill, 3, 8);
  thread->threadPitch = 0;
  doc.toolpaths = {fixtureCut("Face", vbit, 0, 0, -1),
                   fixtureCut("Chamfer", vbit, 1, 0, -2),
                   fixtureCut("Engrave", laser, 1, 0, -0.1),
                   fixtureCut("Chamfer again", vbit, 1, 0, -3),
                   fixtureCut("Thread", thread, 1, 1, -10),
                   fixtureCut("Edge", vbit, 2, 0, -4)};
  doc.toolpaths[3]->enabled = false;
  app->settings.sheetFooter = "Shop copy";
  return app;
}

}  // namespace mirsel::sheetstest
