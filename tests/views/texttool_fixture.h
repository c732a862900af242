// A context for the Text tool's tests: the views' fixture with the Text tool and its panel open,
// the process's font registry pointed at a scratch folder holding DejaVu Sans (regular and bold)
// and DejaVu Serif. Also the glyph edges of a line from fontTools.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "document/objects.h"
#include "document/textobjects.h"
#include "document/undo.h"
#include "fonts/registry.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "ui/texteditor.h"
#include "views/texttool.h"
#include "views_fixture.h"

namespace mirsel::viewtest {

inline const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

class TextToolFixture : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    root_ = testsupport::scratchPath("texttool-fonts");
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf"})
      testsupport::writeFile(root_ + "/" + f, testsupport::readFile(kDejaVuFolder + f));
    fontRegistry() = FontRegistry{};
    const std::string root = root_;
    fontRegistry().folders = [root] { return std::vector<std::string>{root}; };
    app.formKind = FormKind::text;
    app.edit.toolMode = ToolMode::text;
  }
  void TearDown() override {
    fontRegistry() = FontRegistry{};
    std::filesystem::remove_all(root_);
    ViewsFixture::TearDown();
  }
  TextToolState& tool() { return app.textTool; }
  // A text object of size 10 in DejaVu Sans, added without an undo step.
  DocObject addText(const std::string& text, Vec2 at) {
    DocObject o = newTextObject(text, 10, at.x, at.y, "DejaVu Sans", false, false, TextAlign::left);
    addObject(doc(), o);
    return o;
  }
  // The panel's once-per-frame update: a changed signature is committed, one undo step per edit.
  void liveUpdate() {
    TextToolState& t = tool();
    const std::string sig = textSettingsSignature(t);
    if (sig == t.signature) return;
    commitText(app, t, t.position.x, t.position.y, !t.undoTaken, false);
    t.undoTaken = true;
    t.signature = sig;
  }
  std::string root_;
};

struct GlyphEdges {
  std::vector<double> x;  // the left edge of each character, then the line's end
  double ascent = 0, descent = 0;
};

// fontTools' edges of one line of DejaVu Sans at the size (mm, capital height) from the anchor.
inline GlyphEdges glyphEdges(const std::string& text, double size, Vec2 anchor) {
  const std::string question = std::string("{\"font\": \"") + kDejaVuFolder + "DejaVuSans.ttf\", \"text\": \"" +
                               text + "\", \"size\": " + std::to_string(size) +
                               ", \"x\": " + std::to_string(anchor.x) + ", \"y\": " + std::to_string(anchor.y) + "}";
  const std::map<std::string, double> a =
      testsupport::askOracle(testsupport::dataPath("glyph_edges.py"), "edges", question, "glyph-edges.json");
  GlyphEdges e;
  for (size_t i = 0;; ++i) {
    const auto it = a.find("edge" + std::to_string(i));
    if (it == a.end()) break;
    e.x.push_back(it->second);
  }
  if (a.count("ascent")) e.ascent = a.at("ascent");
  if (a.count("descent")) e.descent = a.at("descent");
  return e;
}

}  // namespace mirsel::viewtest
